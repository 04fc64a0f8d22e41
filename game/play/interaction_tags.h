// Interaction tags that scene objects carry. InteractionsTags has no behaviour: other components ask whether
// its list holds a tag or shares one with another list; order and repeats mean nothing. The scene-data key of
// the list is "_InteractionsTags" (the member cannot share its class's name).
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/component.h"

namespace engine {
template <class S> class StructBuilder;
}

enum class InteractionTag : int32_t {
    Character = 0,
    Cookable = 1,
    Breakable = 2,
    Holdable = 3,
    Hang = 4,
    bookStand = 5,
    normalSizeItem = 6,
    container = 7,
    verticalContainer = 8,
    visibleInMask = 9,
    visibleOutMask = 10,
    bed = 11,
};

class InteractionsTags : public engine::Component {
public:
    std::vector<InteractionTag> Tags;

    bool Contains(InteractionTag tag) const;
    bool SharesAny(const std::vector<InteractionTag>& other) const;

    static void Reflect(engine::StructBuilder<InteractionsTags>& r);
};

// Every tag with its name as scene data writes it ("visibleOutMask"), in the enumeration's order: the one list
// that registration and InteractionTagName read.
std::span<const std::pair<const char*, InteractionTag>> InteractionTagNames();
// Name as scene data writes it; nullptr for a value outside the enumeration.
const char* InteractionTagName(InteractionTag tag);
