/*
 * Start passes the clip's length to LoadRoutine, which begins the load through BeginLoad before
 * waiting, so sound and loading overlap. Playback starts separately, through
 * PlaySoundFromAnimation. DDOL instances share the static current, which decides which one stays.
 */
#include "game/shell/splash.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/data/scenes.h"

engine::Ref<DDOL> DDOL::current;

void Splash_Tavrin::Reflect(engine::StructBuilder<Splash_Tavrin>& r) {
    r.Field("sceneToGo", &Splash_Tavrin::sceneToGo)
        .Field("audioSource", &Splash_Tavrin::audioSource)
        .Op("PlaySoundFromAnimation", &Splash_Tavrin::PlaySoundFromAnimation);
}

void Splash_Tavrin::Start() {
    float length = 0;
    if (audioSource && audioSource->clip)
        length = audioSource->clip->length;
    LoadScene(sceneToGo, length);
}

void Splash_Tavrin::LoadScene(std::string scene, float waitTime) {
    StartRoutine(LoadRoutine(std::move(scene), waitTime));
}

void Splash_Tavrin::PlaySoundFromAnimation() {
    if (audioSource)
        audioSource->Play();
}

engine::AsyncOperationPtr Splash_Tavrin::BeginLoad(const std::string& scene) {
    engine::AsyncOperationPtr op = engine::Scenes::LoadAsync(scene, engine::LoadMode::Single);
    op->SetAllowActivation(false);
    return op;
}

// The name is taken by value: the coroutine still reads it after suspending, when a caller's
// string may be gone.
engine::Routine Splash_Tavrin::LoadRoutine(std::string scene, float waitTime) {
    engine::AsyncOperationPtr op = BeginLoad(scene);
    // With a 3 s clip and a 5 s load, activation comes at about 5 s, not 8.
    co_await engine::Wait(waitTime);
    while (!op->IsReadyToActivate()) {
        // Without this exit, a load that ended without becoming ready would be polled every frame
        // forever.
        if (op->IsDone()) {
            if (op->Failed())
                engine::LogError("Splash: loading '" + scene + "' failed: " + op->Error());
            co_return;
        }
        co_await engine::NextFrame();
    }
    op->SetAllowActivation(true);
}

void DDOL::Awake() {
    if (current && current.Get() != this) {
        engine::Destroy(Object());
        // Returning here leaves current pointing at the first instance.
        return;
    }
    current = this;
    engine::Log(Object().Name());
    engine::KeepAcrossLoads(Object());
}
