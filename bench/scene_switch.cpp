// A scene switch through the masked transition on the real content, drawn on the headless drawing device:
// "02_Main" -> "05_Room" -> "02_Main" per iteration, against a baseline of the house running for the frames of the
// two slides. The iteration time (manual) is the wall time from each request to the cover starting to rise; frames
// are stepped back to back, so the slide costs only its frames' work. Counters give, per switch, the frames from
// request to rise, the frames of the slide itself, the frames beyond it (the load), the milliseconds of the load
// alone, and the longest single frame (drawn and finished) of the first visit and of all of them: a frame over
// 33 ms is a visible stall.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/context_at_load.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/platform/frontend.h"
#include "engine/platform/screen.h"
#include "game/components.h"
#include "game/shell/transition.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kStep = 1.0f / 60.0f;

struct Switch {
    double requestToRiseMs = 0, loadMs = 0, longestFrameMs = 0;
    long frames = 0, slideFrames = 0;
};

// One front end (and GL context) for the whole program; worlds come and go under it.
Frontend& Front() {
    static std::unique_ptr<Frontend> frontend = [] {
        FrontendOptions o;
        o.headless = true;
        std::unique_ptr<Frontend> f = CreateFrontend(o);
        return f ? std::move(f) : std::unique_ptr<Frontend>(std::make_unique<NullFrontend>());
    }();
    return *frontend;
}

// One frame, drawn and finished; its wall time in milliseconds.
double Frame(World& world) {
    const auto start = Clock::now();
    world.Step(kStep);
    Front().Present(world);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

Switch RunSwitch(World& world, const char* scene) {
    Switch s;
    Transition& t = *Transition::Instance;
    const auto start = Clock::now();
    auto loadStart = start;
    t.TransitionScene(scene);
    while (t.CurrentPhase() != Transition::Phase::Uncovering && s.frames < 100000) {
        s.longestFrameMs = std::max(s.longestFrameMs, Frame(world));
        ++s.frames;
        if (s.slideFrames == 0 && t.CurrentPhase() == Transition::Phase::Loading) {
            s.slideFrames = s.frames;
            loadStart = Clock::now();
        }
    }
    const auto rise = Clock::now();
    s.requestToRiseMs = std::chrono::duration<double, std::milli>(rise - start).count();
    s.loadMs = std::chrono::duration<double, std::milli>(rise - loadStart).count();
    for (long n = 0; t.CurrentPhase() != Transition::Phase::Idle && n < 100000; ++n)
        s.longestFrameMs = std::max(s.longestFrameMs, Frame(world));
    return s;
}

std::string Prepare() {
    const std::string data =
        (std::filesystem::temp_directory_path() / ("dollhouse-bench-" + std::to_string(getpid()))).string();
    SetDataDir(data);
    if (CurrentContext().contentDir.empty())
        SetContentDir(DOLLHOUSE_SOURCE_DIR "/content");
    Prefs::Reload();
    LogHistory::SetEcho(false);
    Screen::SetSize(1280, 720);
    RegisterGameComponents();
    Scenes::RegisterContentScenes();
    Front();
    return data;
}

// Baseline: the house running for as many frames as the two slides down take, with no scene change.
void BM_HouseFramesOfTwoSlides(benchmark::State& state) {
    const std::string data = Prepare();
    {
        World world;
        if (!Scenes::LoadNow("02_Main", LoadMode::Single) || !Transition::Instance) {
            state.SkipWithError("house scene");
            return;
        }
        const int frames = 2 * static_cast<int>(Transition::Instance->transitionSpeed * 60 + 0.5f);
        for (auto _ : state) {
            const auto start = Clock::now();
            for (int i = 0; i < frames; ++i)
                Frame(world);
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        }
        state.counters["frames"] = frames;
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
BENCHMARK(BM_HouseFramesOfTwoSlides)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SceneSwitchHouseRoomHouse(benchmark::State& state) {
    const std::string data = Prepare();
    {
        World world;
        auto loaded = Scenes::LoadNow("02_Main", LoadMode::Single);
        if (!loaded || !Transition::Instance) {
            state.SkipWithError(("house scene: " + loaded.error().message).c_str());
            return;
        }
        for (int i = 0; i < 3; ++i)
            Frame(world);
        Switch total;
        long switches = 0;
        double firstVisitLongest = -1;
        for (auto _ : state) {
            double ms = 0;
            for (const char* scene : {"05_Room", "02_Main"}) {
                const Switch s = RunSwitch(world, scene);
                ms += s.requestToRiseMs;
                total.requestToRiseMs += s.requestToRiseMs;
                total.loadMs += s.loadMs;
                total.frames += s.frames;
                total.slideFrames += s.slideFrames;
                total.longestFrameMs = std::max(total.longestFrameMs, s.longestFrameMs);
                ++switches;
            }
            if (firstVisitLongest < 0)
                firstVisitLongest = total.longestFrameMs;
            state.SetIterationTime(ms / 1000.0);
        }
        const double n = static_cast<double>(switches);
        state.counters["frames_to_rise"] = static_cast<double>(total.frames) / n;
        state.counters["slide_frames"] = static_cast<double>(total.slideFrames) / n;
        state.counters["frames_beyond_slide"] = static_cast<double>(total.frames - total.slideFrames) / n;
        state.counters["ms_to_rise"] = total.requestToRiseMs / n;
        state.counters["load_ms"] = total.loadMs / n;
        state.counters["longest_frame_ms"] = total.longestFrameMs;
        state.counters["first_visit_longest_frame_ms"] = firstVisitLongest;
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
BENCHMARK(BM_SceneSwitchHouseRoomHouse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
