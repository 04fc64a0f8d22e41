#include "game/play/arm.h"

#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skeleton.h"
#include "engine/render/sprite_renderer.h"
#include "game/play/draggable.h"

void Arm::HoldItem(Draggable& draggable) {
    if (Draggable* old = holdingItem.Get(); old && old != &draggable) {
        if (auto* follower = old->GetComponent<engine::BoneFollower>()) {
            engine::Destroy(*follower);
            old->GetTransform().SetParent(nullptr, true);
            old->Fall();
        }
    }
    engine::SkeletonRenderer* skeleton = CharacterSkeleton.Get();
    if (skeleton) {
        if (auto* body = skeleton->Object().GetComponent<engine::MeshRenderer>()) {
            const auto& sprites = draggable.SpriteRenderers();
            for (size_t i = 0; i < sprites.size(); ++i)
                if (auto* r = sprites[i].Get()) {
                    r->sortingLayerID = body->sortingLayerID;
                    r->sortingOrder = body->sortingOrder + 1 + static_cast<int>(i);
                }
        }
    }
    holdingItem = &draggable;
    // The item stays under the hand (so it hides with its storey); the follower keeps it on the bone.
    if (!skeleton || !skeleton->FindBone(boneName)) {
        draggable.Fall();
        return;
    }
    auto& follower = draggable.Object().AddComponent<engine::BoneFollower>();
    follower.skeletonRenderer = skeleton;
    follower.boneName = boneName;
}

void Arm::Reflect(engine::StructBuilder<Arm>& r) {
    r.Field("CharacterSkeleton", &Arm::CharacterSkeleton).Field("boneName", &Arm::boneName);
}
