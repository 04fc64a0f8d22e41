// Which addresses may leave the game: the one rule that the parents' links, the cross-promotion link and the
// desktop opener all apply. Admitted are https pages with a plain host (no user part, so
// "https://store.example@evil.example/" is refused), the store's market:// links and mailto: addresses;
// schemes in any case. Anything with spaces, control characters or bytes outside ASCII is refused.
#pragma once

#include <string_view>

namespace engine {

enum class LinkKind { Refused, Web, Store, Mail };

LinkKind ClassifyLink(std::string_view address);
inline bool MayLeaveGame(std::string_view address) {
    return ClassifyLink(address) != LinkKind::Refused;
}

} // namespace engine
