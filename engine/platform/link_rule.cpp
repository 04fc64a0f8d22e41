/*
 * Sorts an address into a link kind and refuses whatever no rule admits. The characters are
 * checked first, then the scheme picks one rule for the rest, and a failure there is final. All
 * the pieces are views into the caller's text, so nothing is copied.
 */
#include "engine/platform/link_rule.h"

namespace engine {
namespace {

// ASCII only, so the locale has no say.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "scheme:" at the start, compared without case; the rest after the colon goes to *rest.
bool TakeScheme(std::string_view address, std::string_view scheme, std::string_view* rest) {
    // The length test comes first so that the colon's index exists: a bare "https" stops here. The
    // scheme must be passed in lower case, since only the address is lowered.
    if (address.size() <= scheme.size() || address[scheme.size()] != ':')
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (Lower(address[i]) != scheme[i])
            return false;
    *rest = address.substr(scheme.size() + 1);
    return true;
}

// A host name of letters, digits, dots and hyphens with at least one letter or digit, then an optional port.
bool IsHostAndPort(std::string_view authority) {
    const std::size_t colon = authority.find(':');
    const std::string_view host = authority.substr(0, colon);
    if (host.empty() || host.front() == '.' || host.front() == '-')
        return false;
    for (char c : host)
        if (!IsAlnum(c) && c != '.' && c != '-')
            return false;
    if (colon == std::string_view::npos)
        return true;
    const std::string_view port = authority.substr(colon + 1);
    // A colon with nothing after it is refused.
    if (port.empty() || port.size() > 5)
        return false;
    for (char c : port)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsWebPage(std::string_view rest) {
    if (rest.substr(0, 2) != "//")
        return false;
    rest.remove_prefix(2);
    // The authority ends at the first of these characters. A user part would leave an '@' in it,
    // which fails as a host character or as a port digit.
    const std::size_t end = rest.find_first_of("/?#");
    return IsHostAndPort(rest.substr(0, end));
}

// Only the first character after the slashes is checked here.
bool IsStoreLink(std::string_view rest) {
    if (rest.substr(0, 2) != "//")
        return false;
    rest.remove_prefix(2);
    return !rest.empty() && IsAlnum(rest.front());
}

bool IsMailAddress(std::string_view rest) {
    // Drops the subject and other header fields before the checks.
    const std::string_view address = rest.substr(0, rest.find('?'));
    const std::size_t at = address.find('@');
    // Needs exactly one '@' with something before it. The colon test rules out a port, which
    // IsHostAndPort alone would accept.
    return at != std::string_view::npos && at > 0 && address.find('@', at + 1) == std::string_view::npos &&
           IsHostAndPort(address.substr(at + 1)) && address.find(':') == std::string_view::npos;
}

} // namespace

LinkKind ClassifyLink(std::string_view address) {
    // Browsers read a backslash as a slash, which could end the host at a different place than
    // IsWebPage does.
    for (unsigned char c : address)
        if (c <= 0x20 || c >= 0x7f || c == '\\')
            return LinkKind::Refused;
    std::string_view rest;
    if (TakeScheme(address, "https", &rest))
        return IsWebPage(rest) ? LinkKind::Web : LinkKind::Refused;
    if (TakeScheme(address, "market", &rest))
        return IsStoreLink(rest) ? LinkKind::Store : LinkKind::Refused;
    if (TakeScheme(address, "mailto", &rest))
        return IsMailAddress(rest) ? LinkKind::Mail : LinkKind::Refused;
    return LinkKind::Refused;
}

} // namespace engine
