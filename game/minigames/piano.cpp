/*
 * Turns a pointer entering a piano key into a note, a particle and an animation. A key holds just
 * a note index and reaches the clips and the particle template through the manager's static
 * reference. After playing, a key locks itself, and nothing here unlocks it on its own: Unlock is
 * exposed as an operation for scene data to call.
 */
#include "game/minigames/piano.h"

#include "engine/anim/animator.h"
#include "engine/core/scene_object.h"
#include "engine/data/instantiate.h"
#include "engine/data/reflection.h"
#include "engine/input/pointer_dispatch.h"
#include "engine/render/camera.h"
#include "game/ads/admob_ads_manager.h"
#include "game/play/audio_manager.h"
#include "game/shell/transition.h"

engine::Ref<MusicMiniGameManager> MusicMiniGameManager::instance;

void MusicMiniGameManager::Reflect(engine::StructBuilder<MusicMiniGameManager>& r) {
    r.Field("zonaPArticulas", &MusicMiniGameManager::zonaPArticulas)
        .Field("partiucla", &MusicMiniGameManager::partiucla)
        .Field("notaM", &MusicMiniGameManager::notaM)
        .Op("PlaySound", &MusicMiniGameManager::PlaySound)
        .Op("LoadMainMenu", &MusicMiniGameManager::LoadMainMenu);
}

void MusicMiniGameManager::Awake() {
    // The manager that wakes last takes over the reference; an earlier one is not checked for.
    instance = this;
    if (AdmobAdsManager* ads = AdmobAdsManager::Instance.Get())
        ads->ShowBanner();
}

// The depth is flattened, so (2, 3, -10) spawns at (2, 3, 0). Without a template nothing is
// spawned.
void MusicMiniGameManager::CreateParticula(engine::Vec3 pos) {
    if (!partiucla)
        return;
    engine::Instantiate(*partiucla, engine::Vec3(pos.x, pos.y, 0), zonaPArticulas.Get());
}

void MusicMiniGameManager::PlaySound(int i) {
    // A note outside the list is silent, like an empty clip.
    if (i < 0 || static_cast<size_t>(i) >= notaM.size() || !AudioManager::Instance)
        return;
    AudioManager::Instance->PlayClip(notaM[static_cast<size_t>(i)]);
}

void MusicMiniGameManager::LoadMainMenu() {
    if (Transition* t = Transition::Instance.Get())
        t->TransitionScene("02_Main");
}

void TeclaMusicalScript::Reflect(engine::StructBuilder<TeclaMusicalScript>& r) {
    r.Field("notaId", &TeclaMusicalScript::notaId)
        .Op("TocarNota", &TeclaMusicalScript::TocarNota)
        .Op("Lock", &TeclaMusicalScript::Lock)
        .Op("Unlock", &TeclaMusicalScript::Unlock);
}

void TeclaMusicalScript::Start() {
    anim = GetComponent<engine::Animator>();
}

void TeclaMusicalScript::OnPointerEnter(engine::PointerEventData&) {
    TocarNota();
}

void TeclaMusicalScript::TocarNota() {
    if (lockNota)
        return;
    if (MusicMiniGameManager* manager = MusicMiniGameManager::instance.Get()) {
        manager->PlaySound(notaId);
        if (engine::Camera* camera = engine::Camera::Main()) {
            // The depth passed in is 0, and whatever depth comes back is dropped by
            // CreateParticula, so only x and y matter. Without a main camera the note still plays,
            // with no particle.
            const engine::Vec2 screen = engine::Pointers::PrimaryPosition();
            manager->CreateParticula(camera->ScreenToWorldPoint(engine::Vec3(screen.x, screen.y, 0)));
        }
    }
    if (anim)
        anim->SetTrigger("Trigger");
    // Reached even when the manager or the animator is missing, so the key locks after any
    // unlocked attempt, heard or not.
    lockNota = true;
}
