// Shared main of the test programs: installs the game's context (its layer names, identity and the environment's
// knobs) the way the app does, and gives every test the headless drivers, the source tree's content folder and a
// private temporary folder per test process (TMPDIR, so gtest's TempDir() and std::filesystem's temporary path both
// point there) holding the data folder, unless the caller chose otherwise. Test processes run in parallel, also from
// other checkouts on the same machine, so no two of them may share a file by a fixed name. The engine's types and
// its two hooks are wired as the app wires them: pausing saves the preferences, a shown world takes pointer input.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

#include "app/environment.h"
#include "engine/core/world.h"
#include "engine/data/prefs.h"
#include "engine/input/pointer_dispatch.h"
#include "engine/render/camera.h"
#include "engine/top/register.h"
#include "tests/test_settings.h"

int main(int argc, char** argv) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("DOLLHOUSE_CONTENT_DIR", DOLLHOUSE_SOURCE_DIR "/content", 0);

    std::error_code ec;
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / "dollhouse-tests-XXXXXX").string();
    const char* own = mkdtemp(tmpl.data());
    if (own) {
        setenv("TMPDIR", own, 1);
        setenv("TEST_TMPDIR", own, 1);
        setenv("DOLLHOUSE_DATA_DIR", (std::string(own) + "/data").c_str(), 0);
    } else {
        setenv("DOLLHOUSE_DATA_DIR", DOLLHOUSE_TEST_DATA_DIR, 0);
    }

    // The one reading of the environment: the engine's context, as in the app, and the tests' own switches
    // (tests/test_settings.h), of which DOLLHOUSE_TEST_LOG puts log lines on stderr.
    engine::Context context = ContextFromEnvironment();
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        if (eq != std::string::npos && (entry.rfind("DOLLHOUSE_", 0) == 0 || entry.rfind("SOAK_", 0) == 0))
            testsettings::Values()[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    context.logEcho = TestSetting("DOLLHOUSE_TEST_LOG") != nullptr;
    engine::InstallContext(std::move(context));
    engine::RegisterEngineTypes();
    engine::World::SetPauseHook([](bool paused) {
        if (paused)
            engine::Prefs::Save();
    });
    engine::Camera::SetEnabledHook(engine::InstallPointerInput);

    testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    if (own)
        std::filesystem::remove_all(own, ec);
    return rc;
}
