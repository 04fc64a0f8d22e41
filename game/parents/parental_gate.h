// The age gate's verdict on a typed year of birth, and the address policy for the parents' links.
// JudgeEntry: spaces are ignored; an entry with "_" is incomplete; an age from 18 to 100 in the given calendar
// year opens; otherwise four or more characters close and fewer wait. Entries that are no number (empty,
// too long for an int) never open. IsOpenableAddress admits only http(s) and the store's market: addresses.
#pragma once

#include <string_view>

enum class GateVerdict { Wait, Open, Close };

GateVerdict JudgeEntry(std::string_view entry, int currentYear);

bool IsOpenableAddress(std::string_view address);
