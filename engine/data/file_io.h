// Plain descriptor writes for the stores that keep files of their own (preferences, the analytics log).
#pragma once

#include <string_view>

namespace engine {

// Writes all of `data` to `fd`, going on after interrupted or short writes; false on any other error.
bool WriteAll(int fd, std::string_view data);

} // namespace engine
