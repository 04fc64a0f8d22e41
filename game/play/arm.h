// A character's hand: an item dropped onto it stays under the hand and follows the bone `boneName` of the
// character's skeleton through a bone follower, drawn one order above the character (also while she is carried).
// A hand holds one item: a new one makes the item this hand still holds fall. `holdingItem` is cleared as soon as
// the item leaves the hand (taken out, given to another hand, destroyed). Without such a bone the item falls.
#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine {
class SkeletonRenderer;
template <class S> class StructBuilder;
} // namespace engine

class Draggable;

class Arm : public engine::Component {
public:
    engine::Ref<engine::SkeletonRenderer> CharacterSkeleton;
    std::string boneName = "mano_D";
    engine::Ref<Draggable> holdingItem;

    void HoldItem(Draggable& draggable);
    // Whether this hand holds the item now: given here and not left since.
    bool Holds(const Draggable& draggable) const;
    // The item left this hand (a drag took it out, another hand took it).
    void Release(const Draggable& draggable);
    // The held item's sprites one order above the character's body, on the body's sorting layer.
    void LayerHeldItem();

    static void Reflect(engine::StructBuilder<Arm>& r);

private:
    void LayerInFront(Draggable& draggable);
};
