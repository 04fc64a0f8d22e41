#include "game/parents/parental_gate.h"

#include <charconv>
#include <cstdint>
#include <string>

GateVerdict JudgeEntry(std::string_view entry, int currentYear) {
    std::string digits;
    for (char c : entry)
        if (c != ' ')
            digits.push_back(c);
    if (digits.find('_') != std::string::npos)
        return GateVerdict::Wait;
    int year = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), year);
    if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty()) {
        const std::int64_t age = std::int64_t{currentYear} - year;
        if (age >= 18 && age <= 100)
            return GateVerdict::Open;
    }
    return entry.size() >= 4 ? GateVerdict::Close : GateVerdict::Wait;
}

namespace {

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
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7f || c == ' ')
            return false;
    for (std::string_view scheme : {"https://", "http://", "market://"})
        if (StartsWithNoCase(address, scheme))
            return address.size() > scheme.size();
    return false;
}
