// A character's hand: an item dropped onto it stays under the hand and follows the bone `boneName` of the
// character's skeleton through a bone follower, drawn one order above the character. A hand holds one item: a
// new one makes the previous item (while it still follows the bone) fall. Without such a bone the item falls.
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

    static void Reflect(engine::StructBuilder<Arm>& r);
};
