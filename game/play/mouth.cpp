/*
 * Takes food through its last move: its sprites are re-sorted against the character, a tween
 * carries it to the mouth, and the tween's completion handles the animation, the sound, the hiding
 * and the change mark. That last part runs after EatFood has returned, so it works from references
 * it checks again.
 */
#include "game/play/mouth.h"

#include "engine/anim/animator.h"
#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tween.h"
#include "game/play/audio_manager.h"
#include "game/play/draggable.h"
#include "game/play/house_changes.h"

namespace {
constexpr float kEatSpeed = 20.0f; // world units per second
}

void Mouth::EatFood(Draggable& food) {
    // Every cached renderer of the food, not only one on its own object (items may draw on children alone).
    if (CharacterRenderer) {
        const auto& sprites = food.SpriteRenderers();
        for (size_t i = 0; i < sprites.size(); ++i)
            if (auto* r = sprites[i].Get()) {
                r->sortingLayerID = CharacterRenderer->sortingLayerID;
                // Each sprite gets its own order, keeping the list's order: with the character at
                // 10, three sprites get 11, 12 and 13.
                r->sortingOrder = CharacterRenderer->sortingOrder + 1 + static_cast<int>(i);
            }
    }
    engine::Transform& t = food.GetTransform();
    // Read once, so the food does not follow a mouth that moves during the tween.
    const engine::Vec3 target = GetTransform().Position();
    // Scaling the time with the distance keeps the speed constant: 5 units take 0.25 s.
    const float duration = engine::Vec3::Distance(t.Position(), target) / kEatSpeed;
    engine::Ref<Mouth> self(this);
    engine::Ref<engine::SceneObject> foodObject(&food.Object());
    engine::TweenPosition(t, target, duration).OnComplete([self, foodObject] {
        Mouth* mouth = self.Get();
        // Only the animation and sound need the mouth and its clip; the food is hidden and the
        // change marked without them.
        if (mouth && mouth->eatClip) {
            if (mouth->characterAnimator)
                mouth->characterAnimator->SetTrigger("eat");
            if (AudioManager::Instance)
                AudioManager::Instance->PlayClip(mouth->eatClip);
        }
        if (foodObject)
            foodObject->SetActive(false);
        HouseChanges::Mark();
    });
}

void Mouth::Reflect(engine::StructBuilder<Mouth>& r) {
    r.Field("characterAnimator", &Mouth::characterAnimator)
        .Field("CharacterRenderer", &Mouth::CharacterRenderer)
        .Field("eatClip", &Mouth::eatClip);
}
