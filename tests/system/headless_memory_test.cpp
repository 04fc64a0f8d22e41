// A long headless run of the house must keep its memory flat: every presented frame is handed to the driver, so
// nothing piles up behind frames that were drawn but never finished.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "backends/headless/headless_frontend.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/scenes.h"
#include "engine/render/render_device.h"
#include "game/components.h"
#include "tests/system/heap_in_use.h"
#include "tests/system/system_support.h"

namespace {

TEST(HeadlessMemory, TwentySecondsOfTheHouseStayUnderHalfAGigabyte) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer shadow memory swamps the measure";
#endif
    const auto data = std::filesystem::temp_directory_path() / ("dollhouse-memory-" + std::to_string(getpid()));
    const std::string cmd = system_support::DollhouseBinary().string() + " --headless --content " +
                            system_support::ContentDir().string() + " --data-dir " + data.string() +
                            " --scene 02_Main --frames 1200 >/dev/null 2>&1";
    ASSERT_EQ(system_support::ExitStatus(std::system(cmd.c_str())), 0);
    std::filesystem::remove_all(data);
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    const long peakMegabytes = usage.ru_maxrss / 1024; // kilobytes on Linux
    EXPECT_LT(peakMegabytes, 500) << "peak resident memory of the run";
}

// In process: every headless frame is drawn on the GL device; presenting must finish it, or the driver keeps each
// frame's queued work and a long run grows by megabytes a second.
TEST(HeadlessMemory, PresentedFramesOfTheHouseKeepTheHeapFlat) {
    engine::SetContentDir(system_support::ContentDir().string());
    engine::LogHistory::SetEcho(false);
    RegisterGameComponents();
    engine::Scenes::RegisterContentScenes();
    engine::FrontendOptions o;
    o.width = 1280;
    o.height = 720;
    auto frontend = std::make_unique<engine::headless::HeadlessFrontend>(o);
    if (!frontend->Drawing())
        GTEST_SKIP() << "no drawing device";
    {
        engine::World world;
        auto loaded = engine::Scenes::LoadNow("02_Main", engine::LoadMode::Single);
        ASSERT_TRUE(loaded) << loaded.error();
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) {
                world.Step(1.0f / 60.0f);
                frontend->Present(world);
            }
        };
        frames(60);
        const std::size_t before = HeapInUse();
        frames(240);
        const std::size_t after = HeapInUse();
        EXPECT_LT(after, before + (8u << 20)) << "heap went from " << before << " to " << after << " bytes";
    }
    frontend.reset();
    engine::SetCurrentRenderDevice(nullptr);
}

} // namespace
