// A character's mouth: food dropped onto it draws just in front of the character, moves to the mouth at 20
// units per second, and is then deactivated (never destroyed); with an eating sound set the character also
// plays its "eat" trigger and the sound.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/data/assets.h"

namespace engine {
class Animator;
class MeshRenderer;
template <class S> class StructBuilder;
} // namespace engine

class Draggable;

class Mouth : public engine::Component {
public:
    engine::Ref<engine::Animator> characterAnimator;
    engine::Ref<engine::MeshRenderer> CharacterRenderer;
    engine::AssetRef<engine::AudioClip> eatClip;

    void EatFood(Draggable& food);

    static void Reflect(engine::StructBuilder<Mouth>& r);
};
