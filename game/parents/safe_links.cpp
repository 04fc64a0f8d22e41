/*
 * Filters link addresses by characters and scheme before anything reaches OpenURL. The caller
 * learns from OpenAddress's result whether the address was passed on.
 */
#include "game/parents/safe_links.h"

#include "engine/data/log.h"
#include "engine/platform/open_url.h"

#include <string>

namespace {

// Only s is folded to lower case, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool IsOpenableAddress(std::string_view address) {
    // As unsigned char, bytes from 0x80 up stay above 0x20; as signed values they would count as
    // control characters.
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7f || c == ' ')
            return false;
    for (std::string_view scheme : {"https://", "http://", "market://"})
        if (StartsWithNoCase(address, scheme))
            return address.size() > scheme.size();
    return false;
}

bool OpenAddress(std::string_view address) {
    if (!IsOpenableAddress(address)) {
        engine::LogWarning("Link refused (only http, https and market: addresses open): " + std::string(address));
        return false;
    }
    engine::Application::OpenURL(address);
    return true;
}
