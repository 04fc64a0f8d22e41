// Facts about the device and the application: the system language as an English name ("Spanish"), from the
// installed context (the program reads the locale) or --language; the application identifier (the context's) and
// version; the platform name; the editor flag (always false here). All settable for tests.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class SystemInfo {
public:
    static const std::string& Language();
    static void SetLanguage(std::string name);
    // "es", "es_ES.UTF-8", "Spanish" -> "Spanish"; unknown codes -> "Unknown".
    static std::string LanguageName(std::string_view codeOrName);

    static const std::string& ApplicationId();
    static void SetApplicationId(std::string id);
    static const std::string& Version();
    static void SetVersion(std::string version);
    static const std::string& Platform(); // "Android" by default: the game's links follow the Android forms
    static void SetPlatform(std::string platform);
    static bool IsEditor() { return false; }
    // Back to the start-up values: the installed context's language and application id.
    static void Reset();
};

} // namespace engine
