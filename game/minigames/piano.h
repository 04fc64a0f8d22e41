// The piano. MusicMiniGameManager (the open piano's `instance`) plays notaM[i] through AudioManager, copies the
// particle template under zonaPArticulas at a point with depth 0, and goes back to the house through Transition.
// Each TeclaMusicalScript key plays once when the pointer comes onto it (note, particle under the finger,
// "Trigger"), then stays locked and silent until Unlock().
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/pointer_events.h"
#include "engine/data/assets.h"

namespace engine {
class Animator;
class SceneObject;
class Transform;
template <class S> class StructBuilder;
} // namespace engine

class MusicMiniGameManager : public engine::Component {
public:
    static engine::Ref<MusicMiniGameManager> instance;

    engine::Ref<engine::Transform> zonaPArticulas;
    engine::Ref<engine::SceneObject> partiucla;
    std::vector<engine::AssetRef<engine::AudioClip>> notaM;

    void Awake() override;

    void CreateParticula(engine::Vec3 pos);
    void PlaySound(int i);
    void LoadMainMenu();

    static void Reflect(engine::StructBuilder<MusicMiniGameManager>& r);
};

class TeclaMusicalScript : public engine::Component, public engine::IPointerEnterHandler {
public:
    engine::Ref<engine::Animator> anim;
    bool lockNota = false;
    std::int32_t notaId = 0;

    void Start() override;
    void OnPointerEnter(engine::PointerEventData& eventData) override;

    void TocarNota();
    void Lock() { lockNota = true; }
    void Unlock() { lockNota = false; }

    static void Reflect(engine::StructBuilder<TeclaMusicalScript>& r);
};
