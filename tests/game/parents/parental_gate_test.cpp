/*
 * Feeds JudgeEntry typed entries with the current year passed in as 2025, so the expected verdicts
 * don't depend on the clock.
 */
#include "game/parents/parental_gate.h"

#include <gtest/gtest.h>

namespace {

TEST(ParentalGateTest, JudgesTypedYearsAgainstTheLocalYear) {
    struct Case {
        const char* entry;
        GateVerdict verdict;
    };
    // Ages 18 to 100 open the gate: 2025 - 2007 = 18 and 2025 - 1925 = 100. Non-digits don't
    // count, so "19_5" still waits for a fourth digit.
    const Case cases[] = {
        {"2007", GateVerdict::Open},
        {"1925", GateVerdict::Open},
        {"2008", GateVerdict::Close},
        {"1924", GateVerdict::Close},
        {"2030", GateVerdict::Close},
        {"2025", GateVerdict::Close},
        {"1", GateVerdict::Wait},
        {"19", GateVerdict::Wait},
        {"198", GateVerdict::Wait},
        {"", GateVerdict::Wait},
        {"19_5", GateVerdict::Wait},
        {"1 9 8 0", GateVerdict::Open},
        {"99999999999999", GateVerdict::Close},
        {"-1", GateVerdict::Wait},
        {"20077", GateVerdict::Close},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeEntry(c.entry, 2025), c.verdict) << '"' << c.entry << '"';
}

} // namespace
