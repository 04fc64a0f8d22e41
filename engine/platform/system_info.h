// Facts about the device and the application: the system language as an English name ("Spanish"), set by the
// front end from the locale or by --language; the application identifier and version; the platform name; the
// editor flag (always false here). All settable for tests.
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
    // From LANGUAGE / LC_ALL / LC_MESSAGES / LANG; "English" when none is set.
    static std::string DetectLanguage();

    static const std::string& ApplicationId();
    static void SetApplicationId(std::string id);
    static const std::string& Version();
    static void SetVersion(std::string version);
    static const std::string& Platform(); // "Android" by default: the game's links follow the Android forms
    static void SetPlatform(std::string platform);
    static bool IsEditor() { return false; }
    // Back to the start-up values: the detected language, the installed context's application id.
    static void Reset();
};

} // namespace engine
