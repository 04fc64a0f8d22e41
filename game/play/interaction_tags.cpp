#include "game/play/interaction_tags.h"

#include <algorithm>

bool InteractionsTags::Contains(InteractionTag tag) const {
    return std::find(Tags.begin(), Tags.end(), tag) != Tags.end();
}

bool InteractionsTags::SharesAny(const std::vector<InteractionTag>& other) const {
    return std::any_of(other.begin(), other.end(), [this](InteractionTag t) { return Contains(t); });
}

const char* InteractionTagName(InteractionTag tag) {
    static const char* const names[] = {
        "Character",      "Cookable",  "Breakable",         "Holdable",      "Hang",           "bookStand",
        "normalSizeItem", "container", "verticalContainer", "visibleInMask", "visibleOutMask", "bed"};
    const auto i = static_cast<int32_t>(tag);
    return i >= 0 && i < 12 ? names[i] : nullptr;
}
