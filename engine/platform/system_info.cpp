/*
 * Keeps one process-wide record of language, application id, version and platform, which the
 * getters return by reference and the setters overwrite. The record is filled from the current
 * context when it is first needed, so a later change of context shows only after Reset().
 * LanguageName() doesn't touch the record and works from a fixed table.
 */
#include "engine/platform/system_info.h"

#include "engine/core/context.h"

#include <cctype>

#ifndef DOLLHOUSE_VERSION
#error "DOLLHOUSE_VERSION comes from the CMake project's version"
#endif

namespace engine {
namespace {
struct Info {
    // An empty context language falls back to English.
    std::string language = CurrentContext().language.empty() ? std::string("English") : CurrentContext().language;
    std::string appId = CurrentContext().names.applicationId;
    std::string version = DOLLHOUSE_VERSION;
    std::string platform = "Android";
};
Info& info() {
    static Info i;
    return i;
}

struct LanguageEntry {
    const char* code;
    const char* name;
};
constexpr LanguageEntry kLanguages[] = {
    {"en", "English"},   {"es", "Spanish"}, {"fr", "French"},    {"pt", "Portuguese"}, {"it", "Italian"},
    {"de", "German"},    {"nl", "Dutch"},   {"ru", "Russian"},   {"ja", "Japanese"},   {"zh", "Chinese"},
    {"ko", "Korean"},    {"ar", "Arabic"},  {"pl", "Polish"},    {"tr", "Turkish"},    {"sv", "Swedish"},
    {"ca", "Catalan"},   {"eu", "Basque"},  {"el", "Greek"},     {"fi", "Finnish"},    {"da", "Danish"},
    {"no", "Norwegian"}, {"cs", "Czech"},   {"hu", "Hungarian"}, {"ro", "Romanian"},   {"uk", "Ukrainian"},
};
} // namespace

// Ignores case and tries the full names before the codes. For a code the text is cut at the first
// separator, so "pt_BR" becomes "pt" and gives "Portuguese". Empty text matches neither and gives
// "Unknown".
std::string SystemInfo::LanguageName(std::string_view s) {
    std::string lower;
    for (char c : s)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& l : kLanguages) {
        std::string n = l.name;
        for (char& c : n)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == n)
            return l.name;
    }
    // "es", "es_ES", "es-ES.UTF-8"
    const std::string code = lower.substr(0, lower.find_first_of("_-.@"));
    for (const auto& l : kLanguages)
        if (code == l.code)
            return l.name;
    return "Unknown";
}

const std::string& SystemInfo::Language() {
    return info().language;
}
void SystemInfo::SetLanguage(std::string name) {
    info().language = std::move(name);
}
const std::string& SystemInfo::ApplicationId() {
    return info().appId;
}
void SystemInfo::SetApplicationId(std::string id) {
    info().appId = std::move(id);
}
const std::string& SystemInfo::Version() {
    return info().version;
}
void SystemInfo::SetVersion(std::string version) {
    info().version = std::move(version);
}
const std::string& SystemInfo::Platform() {
    return info().platform;
}
void SystemInfo::SetPlatform(std::string platform) {
    info().platform = std::move(platform);
}
// A new Info runs its initialisers again, so the context is read as it is now, and the version and
// platform return to their defaults too.
void SystemInfo::Reset() {
    info() = Info{};
}

} // namespace engine
