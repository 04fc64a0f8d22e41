// The age gate's verdict on a typed year of birth. Spaces are ignored; an entry with "_" is incomplete; an age
// from 18 to 100 in the given calendar year opens; otherwise four or more characters close and fewer wait.
// Entries that are no number (empty, too long for an int) never open.
#pragma once

#include <string_view>

enum class GateVerdict { Wait, Open, Close };

GateVerdict JudgeEntry(std::string_view entry, int currentYear);
