/*
 * Turns the typed text into a verdict by stripping spaces, parsing the rest as a whole number and
 * checking the age it gives.
 */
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
    // The whole text must parse, so "19a0" is no year.
    if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty()) {
        // 64-bit arithmetic keeps the subtraction from overflowing for extreme years.
        const std::int64_t age = std::int64_t{currentYear} - year;
        if (age >= 18 && age <= 100)
            return GateVerdict::Open;
    }
    // The raw length counts here, spaces included.
    return entry.size() >= 4 ? GateVerdict::Close : GateVerdict::Wait;
}
