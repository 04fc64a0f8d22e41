/*
 * Answers tag questions by linear search and maps tags to their scene-data names through one
 * static table.
 */
#include "game/play/interaction_tags.h"

#include <algorithm>

bool InteractionsTags::Contains(InteractionTag tag) const {
    return std::find(Tags.begin(), Tags.end(), tag) != Tags.end();
}

bool InteractionsTags::SharesAny(const std::vector<InteractionTag>& other) const {
    // Searches the own list once per tag in other; if either list is empty the result is false.
    return std::any_of(other.begin(), other.end(), [this](InteractionTag t) { return Contains(t); });
}

std::span<const std::pair<const char*, InteractionTag>> InteractionTagNames() {
    // Row order must match the enumeration's values, from 0 without gaps, because
    // InteractionTagName uses the value as the row index: Hang is 4 and sits in row 4. The table
    // is static because the returned span only points at it.
    static constexpr std::pair<const char*, InteractionTag> names[] = {
        {"Character", InteractionTag::Character},
        {"Cookable", InteractionTag::Cookable},
        {"Breakable", InteractionTag::Breakable},
        {"Holdable", InteractionTag::Holdable},
        {"Hang", InteractionTag::Hang},
        {"bookStand", InteractionTag::bookStand},
        {"normalSizeItem", InteractionTag::normalSizeItem},
        {"container", InteractionTag::container},
        {"verticalContainer", InteractionTag::verticalContainer},
        {"visibleInMask", InteractionTag::visibleInMask},
        {"visibleOutMask", InteractionTag::visibleOutMask},
        {"bed", InteractionTag::bed},
    };
    return names;
}

const char* InteractionTagName(InteractionTag tag) {
    const auto names = InteractionTagNames();
    // A negative value turns into a huge unsigned index, so the one bound check below rejects both
    // -1 and 12.
    const auto i = static_cast<size_t>(static_cast<int32_t>(tag));
    return i < names.size() ? names[i].first : nullptr;
}
