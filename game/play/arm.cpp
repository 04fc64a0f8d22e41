/*
 * Ties an item to a character's hand through two links that must agree: the hand's holdingItem and
 * the item's HeldBy. HoldItem undoes old ties first, then sets both links and adds the follower
 * that moves the item with the bone. Release clears only the hand's side, leaving the item to the
 * caller.
 */
#include "game/play/arm.h"

#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skeleton.h"
#include "engine/render/sprite_renderer.h"
#include "game/play/draggable.h"

// Both sides are checked, since one link alone may be left over from an earlier hold.
bool Arm::Holds(const Draggable& draggable) const {
    return holdingItem.Get() == &draggable && draggable.HeldBy() == this;
}

void Arm::Release(const Draggable& draggable) {
    if (holdingItem.Get() == &draggable)
        holdingItem.Reset();
}

void Arm::HoldItem(Draggable& draggable) {
    // Only an item this very hand still holds is let go; one another hand took since is left alone.
    if (Draggable* old = holdingItem.Get(); old && old != &draggable && Holds(*old)) {
        // The follower goes first, or it would keep pulling the falling item back to the bone.
        if (auto* follower = old->GetComponent<engine::BoneFollower>())
            engine::Destroy(*follower);
        old->SetHeldBy(nullptr);
        old->GetTransform().SetParent(nullptr, true);
        old->Fall();
    }
    holdingItem.Reset();
    // The former hand only forgets the item; it must not make it fall, as it is changing hands.
    if (Arm* previous = draggable.HeldBy(); previous && previous != this)
        previous->Release(draggable);
    draggable.SetHeldBy(nullptr);
    // Done before the bone check, so an item that ends up falling has been layered too.
    LayerInFront(draggable);
    engine::SkeletonRenderer* skeleton = CharacterSkeleton.Get();
    // The item stays under the hand (so it hides with its storey); the follower keeps it on the bone.
    if (!skeleton || !skeleton->FindBone(boneName)) {
        draggable.Fall();
        return;
    }
    holdingItem = &draggable;
    draggable.SetHeldBy(this);
    auto& follower = draggable.Object().AddComponent<engine::BoneFollower>();
    follower.skeletonRenderer = skeleton;
    follower.boneName = boneName;
}

void Arm::LayerHeldItem() {
    if (Draggable* item = holdingItem.Get(); item && Holds(*item))
        LayerInFront(*item);
}

void Arm::LayerInFront(Draggable& draggable) {
    engine::SkeletonRenderer* skeleton = CharacterSkeleton.Get();
    if (!skeleton)
        return;
    auto* body = skeleton->Object().GetComponent<engine::MeshRenderer>();
    if (!body)
        return;
    const auto& sprites = draggable.SpriteRenderers();
    for (size_t i = 0; i < sprites.size(); ++i)
        if (auto* r = sprites[i].Get()) {
            // Sprites stack in list order: with the body at order 5, three sprites get 6, 7 and 8.
            // An empty entry still uses up its number.
            r->sortingLayerID = body->sortingLayerID;
            r->sortingOrder = body->sortingOrder + 1 + static_cast<int>(i);
        }
}

void Arm::Reflect(engine::StructBuilder<Arm>& r) {
    r.Field("CharacterSkeleton", &Arm::CharacterSkeleton).Field("boneName", &Arm::boneName);
}
