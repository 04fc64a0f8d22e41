// The test programs' own switches (DOLLHOUSE_SHOTS, DOLLHOUSE_SOAK, SOAK_DEBUG, ...), read from the environment
// once by the tests' main, as the engine's settings are read into its context: a test asks here, never the
// environment itself.
#pragma once

#include <map>
#include <string>

namespace testsettings {
inline std::map<std::string, std::string>& Values() {
    static std::map<std::string, std::string> values;
    return values;
}
} // namespace testsettings

// The switch's value as the environment gave it at start; null when it was not set.
inline const char* TestSetting(const char* name) {
    const auto& values = testsettings::Values();
    const auto it = values.find(name);
    return it == values.end() ? nullptr : it->second.c_str();
}
