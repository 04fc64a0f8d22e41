// The environment reaches the engine only through the context the program reads at start: each variable scripts
// and tests rely on lands in its field, and what the engine and services then do follows the context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/environment.h"
#include "engine/data/content.h"
#include "services/review/review_service.h"

namespace {

// Sets variables for one test and puts the old values back.
class ScopedEnvironment {
public:
    // Remembers the old value on the first call for a name only; a second call for the same name
    // would otherwise save the test's own value as the old one. A nullopt value removes the
    // variable, which is not the same as setting it to empty text.
    void Set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            // Copied into a string at once, because the setenv below may invalidate the pointer
            // getenv returned.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    // Goes through Set again, which adds nothing to the map during this loop because each name is
    // already in it. Variables that did not exist before are removed again.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_)
            Set(name, value);
    }

private:
    // Values from before the first change; nullopt marks a variable that was not set.
    std::map<std::string, std::optional<std::string>> saved_;
};

// Each row sets its variables, reads a fresh context from the environment and hands it to the
// row's check. Variables a row does not name keep whatever value the test process was started
// with, so a row must also name those that could override the ones it tests, as the language rows
// do with all four locale variables.
TEST(Environment, EachVariableLandsInItsContextField) {
    struct Case {
        std::map<std::string, std::optional<std::string>> vars;
        std::function<void(const engine::Context&)> check;
    };
    // Flags are not read as loose truth values: "1" turns noThreads on while "yes" leaves it off.
    const Case cases[] = {
        {{{"DOLLHOUSE_SEED", "42"}}, [](const engine::Context& c) { EXPECT_EQ(c.seed, 42u); }},
        {{{"DOLLHOUSE_SEED", ""}}, [](const engine::Context& c) { EXPECT_FALSE(c.seed); }},
        {{{"DOLLHOUSE_NO_THREADS", "1"}}, [](const engine::Context& c) { EXPECT_TRUE(c.noThreads); }},
        {{{"DOLLHOUSE_NO_THREADS", "yes"}}, [](const engine::Context& c) { EXPECT_FALSE(c.noThreads); }},
        {{{"DOLLHOUSE_REPLAYABLE", "1"}}, [](const engine::Context& c) { EXPECT_TRUE(c.replayable); }},
        {{{"DOLLHOUSE_RENDERER", "software"}}, [](const engine::Context& c) { EXPECT_EQ(c.renderer, "software"); }},
        {{{"DOLLHOUSE_CONTENT_DIR", "/c"}, {"DOLLHOUSE_DATA_DIR", "/d"}, {"DOLLHOUSE_CACHE_DIR", "/k"}},
         [](const engine::Context& c) {
             EXPECT_EQ(c.contentDir, "/c");
             EXPECT_EQ(c.dataDir, "/d");
             EXPECT_EQ(c.cacheDir, "/k");
         }},
        {{{"XDG_DATA_HOME", "/xd"}, {"XDG_CACHE_HOME", "/xc"}},
         [](const engine::Context& c) {
             // The program's own folder name is added to the XDG base: /xd becomes /xd/dollhouse.
             EXPECT_EQ(c.defaultDataDir, "/xd/dollhouse");
             EXPECT_EQ(c.defaultCacheDir, "/xc/dollhouse");
         }},
        {{{"XDG_DATA_HOME", std::nullopt}, {"XDG_CACHE_HOME", ""}, {"HOME", "/h"}},
         [](const engine::Context& c) {
             // With XDG_DATA_HOME unset the default is built from HOME instead: /h gives
             // /h/.local/share/dollhouse.
             EXPECT_EQ(c.defaultDataDir, "/h/.local/share/dollhouse");
             EXPECT_EQ(c.defaultCacheDir, "/h/.cache/dollhouse");
         }},
        {{{"LANGUAGE", ""}, {"LC_ALL", "C"}, {"LC_MESSAGES", std::nullopt}, {"LANG", "es_ES.UTF-8"}},
         [](const engine::Context& c) { EXPECT_EQ(c.language, "Spanish"); }},
        {{{"LANGUAGE", "xx:fr"}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", "C.UTF-8"}},
         [](const engine::Context& c) { EXPECT_EQ(c.language, "English"); }},
        {{{"DOLLHOUSE_REVIEW_REQUEST_ERROR", "NetworkError"}, {"DOLLHOUSE_REVIEW_LATENCY_MS", "250"}},
         [](const engine::Context& c) {
             EXPECT_EQ(c.services.reviewRequestError, "NetworkError");
             // The latency stays text in the context; turning it into a duration, and refusing bad
             // values, happens later in ReviewSettings::FromContext.
             EXPECT_EQ(c.services.reviewLatencyMs, "250");
         }},
        {{{"DOLLHOUSE_ANALYTICS_STATUS", ""}, {"DOLLHOUSE_ANALYTICS_DELAY_MS", std::nullopt}},
         [](const engine::Context& c) {
             // The optional keeps a set variable apart from an unset one: the status holds a
             // value, the delay holds none.
             EXPECT_EQ(c.services.analyticsStatus, std::optional<std::string>(""));
             EXPECT_FALSE(c.services.analyticsDelayMs);
         }},
        {{{"DOLLHOUSE_REMOTE_CONFIG_URL", "file:///r.json"}},
         [](const engine::Context& c) { EXPECT_EQ(c.services.remoteConfigUrl, "file:///r.json"); }},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that its destructor restores the environment after each row;
        // otherwise one row's variables would leak into the next.
        ScopedEnvironment env;
        std::string label;
        for (const auto& [name, value] : c.vars) {
            env.Set(name, value);
            label += name + "=" + value.value_or("(unset)") + " ";
        }
        // The checks sit in shared lambdas, so a failure is told apart by this list of the row's
        // variables.
        SCOPED_TRACE(label);
        c.check(ContextFromEnvironment());
    }
}

// What the engine and a service do follows the installed context, not whatever the environment says later.
TEST(Environment, TheEngineFollowsTheInstalledContext) {
    // The installed context outlives this test, so it is kept here and installed again at the end.
    const engine::Context before = engine::CurrentContext();
    engine::Context c = before;
    // Without a cache folder of its own, the context must yield one below the data folder:
    // /from/context gives /from/context/cache.
    c.cacheDir.clear();
    c.dataDir = "/from/context";
    c.services.reviewLaunchError = "PlayStoreNotFound";
    c.services.reviewLatencyMs = "70000"; // beyond a minute: ignored, as before
    engine::InstallContext(c);
    ScopedEnvironment env;
    env.Set("DOLLHOUSE_DATA_DIR", "/from/environment");
    env.Set("DOLLHOUSE_REVIEW_LAUNCH_ERROR", "NetworkError");
    engine::SetDataDir("");
    EXPECT_EQ(engine::DataDir(), "/from/context");
    EXPECT_EQ(engine::CacheDir(), "/from/context/cache");
    const services::ReviewSettings review = services::ReviewSettings::FromContext();
    EXPECT_EQ(review.launchError, services::ReviewErrorCode::PlayStoreNotFound);
    // The 70000 ms set above is dropped whole rather than cut down to the limit, so no latency
    // remains.
    EXPECT_EQ(review.latency.count(), 0);
    // The checks above are EXPECTs, not ASSERTs, so a failed one still reaches this line and later
    // tests get their context back.
    engine::InstallContext(before);
}

} // namespace
