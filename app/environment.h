// The one reading of the environment: the program's context from the game's names and the variables the README
// lists (DOLLHOUSE_SEED, DOLLHOUSE_NO_THREADS, DOLLHOUSE_RENDERER, the folders, the service stand-ins' knobs, the
// locale and the XDG folders). The app calls it at start, as do the tests' main, the benches and the fuzz targets,
// so each runs with the same names and knobs; below app/ nothing reads the environment.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/context.h"
#include "engine/platform/system_info.h"
#include "engine/setup/setup.h"
#include "game/vocabulary.h"

namespace environment {

// Unset and empty read alike.
inline std::string Text(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

// Set at all, even empty: some knobs tell the two apart.
inline std::optional<std::string> Given(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

// From LANGUAGE / LC_ALL / LC_MESSAGES / LANG, the first that names a known language; "English" when none does.
inline std::string Language() {
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = Text(var);
        if (value.empty())
            continue;
        value = value.substr(0, value.find(':'));
        if (value == "C" || value == "POSIX" || value.rfind("C.", 0) == 0)
            continue;
        const std::string name = engine::SystemInfo::LanguageName(value);
        if (name != "Unknown")
            return name;
    }
    return "English";
}

// $<xdg> if set, else ~/<fallback>, with the folder name below.
inline std::string XdgDir(const char* xdg, const char* fallback, const std::string& folder) {
    const std::string base = Text(xdg);
    if (!base.empty())
        return (std::filesystem::path(base) / folder).string();
    const std::string home = Text("HOME");
    const std::filesystem::path root = home.empty() ? std::filesystem::path(".") : std::filesystem::path(home);
    return (root / fallback / folder).string();
}

} // namespace environment

inline engine::Context ContextFromEnvironment() {
    using namespace environment;
    engine::Context c;
    c.names = GameVocabulary();
    if (const std::string seed = Text("DOLLHOUSE_SEED"); !seed.empty())
        c.seed = std::strtoull(seed.c_str(), nullptr, 10);
    c.noThreads = Text("DOLLHOUSE_NO_THREADS") == "1";
    c.replayable = Text("DOLLHOUSE_REPLAYABLE") == "1";
    c.renderer = Text("DOLLHOUSE_RENDERER");
    c.language = Language();
    c.contentDir = Text("DOLLHOUSE_CONTENT_DIR");
    c.dataDir = Text("DOLLHOUSE_DATA_DIR");
    c.cacheDir = Text("DOLLHOUSE_CACHE_DIR");
    c.defaultDataDir = XdgDir("XDG_DATA_HOME", ".local/share", c.names.folderName);
    c.defaultCacheDir = XdgDir("XDG_CACHE_HOME", ".cache", c.names.folderName);
    c.services.reviewRequestError = Text("DOLLHOUSE_REVIEW_REQUEST_ERROR");
    c.services.reviewLaunchError = Text("DOLLHOUSE_REVIEW_LAUNCH_ERROR");
    c.services.reviewLatencyMs = Given("DOLLHOUSE_REVIEW_LATENCY_MS").value_or("");
    c.services.analyticsStatus = Given("DOLLHOUSE_ANALYTICS_STATUS");
    c.services.analyticsDelayMs = Given("DOLLHOUSE_ANALYTICS_DELAY_MS");
    c.services.remoteConfigUrl = Text("DOLLHOUSE_REMOTE_CONFIG_URL");
    return c;
}

// Reads the environment and installs the result: the whole start-up set-up of a program.
inline void InstallContextFromEnvironment() {
    engine::InstallContext(ContextFromEnvironment());
}
