// The real game headless: one drawn frame of "02_Main" and of "05_Room" against a drawn frame of an empty scene,
// a scene switch against a house frame, and cold start of the dollhouse executable against the same executable
// showing an empty scene (with the peak resident memory of each). Frames count operator-new calls once warm
// (allocs/frame): steady play must make none.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/log.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/platform/frontend.h"
#include "engine/platform/screen.h"
#include "game/components.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

constexpr float kStep = 1.0f / 60.0f;
constexpr const char* kEmptyScene =
    R"({"objects": [{"name": "Camera", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera"}]}]})";

fs::path Scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("dollhouse-bench-" + std::to_string(getpid()));
        fs::create_directories(d / "data");
        fs::create_directories(d / "empty" / "scenes");
        std::ofstream(d / "empty" / "scenes" / "Empty.json") << kEmptyScene;
        return d;
    }();
    return dir;
}

std::string Content() {
    const char* env = std::getenv("DOLLHOUSE_CONTENT_DIR");
    return env && *env ? env : DOLLHOUSE_SOURCE_DIR "/content";
}

// One front end (and GL context) for the whole program; worlds come and go under it.
Frontend& Front() {
    static std::unique_ptr<Frontend> frontend = [] {
        LogHistory::SetEcho(false);
        SetContentDir(Content());
        SetDataDir((Scratch() / "data").string());
        Prefs::Reload();
        Screen::SetSize(1280, 720);
        RegisterGameComponents();
        Scenes::RegisterContentScenes();
        FrontendOptions o;
        o.headless = true;
        std::unique_ptr<Frontend> f = CreateFrontend(o);
        return f ? std::move(f) : std::unique_ptr<Frontend>(std::make_unique<NullFrontend>());
    }();
    return *frontend;
}

void Frame(World& world) {
    world.Step(kStep);
    Front().Present(world);
}

void DrawnFrames(benchmark::State& state, World& world) {
    for (int i = 0; i < 180; ++i)
        Frame(world); // starts, first loads of sprites and glyphs, settling tweens
    const long long before = bench::AllocationCount();
    long long frames = 0;
    for (auto _ : state) {
        Frame(world);
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames ? frames : 1);
}

// Cold start runs first, while this program is still small: a spawned child's peak resident memory counts the
// spawning process's pages until the exec.
// Runs the dollhouse executable headless for one frame; its peak resident memory in bytes, or -1.
long long RunGame(const std::vector<std::string>& args) {
    const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "dollhouse";
    std::vector<std::string> all = {exe.string(), "--headless", "--frames",
                                    "1",          "--data-dir", (Scratch() / "data").string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

void ColdStart(benchmark::State& state, const std::vector<std::string>& args) {
    long long resident = 0;
    for (auto _ : state) {
        const long long r = RunGame(args);
        if (r < 0) {
            state.SkipWithError("the dollhouse executable did not run cleanly");
            return;
        }
        resident = std::max(resident, r);
    }
    state.counters["resident_bytes"] = static_cast<double>(resident);
}

void BM_ColdStartEmptySceneBaseline(benchmark::State& state) {
    ColdStart(state, {"--content", (Scratch() / "empty").string(), "--scene", "Empty"});
}
BENCHMARK(BM_ColdStartEmptySceneBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ColdStartHouse(benchmark::State& state) {
    ColdStart(state, {"--content", Content(), "--scene", "02_Main"});
}
BENCHMARK(BM_ColdStartHouse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EmptyFrameBaseline(benchmark::State& state) {
    Front();
    World world;
    Scenes::LoadTextNow(kEmptyScene, "Empty");
    DrawnFrames(state, world);
}
BENCHMARK(BM_EmptyFrameBaseline)->Unit(benchmark::kMillisecond);

void SceneFrame(benchmark::State& state, const char* scene) {
    Front();
    World world;
    std::string error;
    if (!Scenes::LoadNow(scene, LoadMode::Single, &error)) {
        state.SkipWithError(("cannot load " + std::string(scene) + ": " + error).c_str());
        return;
    }
    DrawnFrames(state, world);
    state.SetLabel("baseline=BM_EmptyFrameBaseline");
}

void BM_HouseFrame(benchmark::State& state) {
    SceneFrame(state, "02_Main");
}
BENCHMARK(BM_HouseFrame)->Unit(benchmark::kMillisecond);

void BM_RoomFrame(benchmark::State& state) {
    SceneFrame(state, "05_Room");
}
BENCHMARK(BM_RoomFrame)->Unit(benchmark::kMillisecond);

// One load of the other scene in single mode and its first drawn frame, alternating house and room.
void BM_SceneSwitch(benchmark::State& state) {
    Front();
    World world;
    const char* scenes[2] = {"05_Room", "02_Main"};
    if (!Scenes::LoadNow(scenes[1])) {
        state.SkipWithError("cannot load 02_Main");
        return;
    }
    Frame(world);
    int k = 0;
    for (auto _ : state) {
        if (!Scenes::LoadNow(scenes[k++ & 1])) {
            state.SkipWithError("scene load failed");
            break;
        }
        Frame(world);
    }
    state.SetLabel("baseline=BM_HouseFrame");
}
BENCHMARK(BM_SceneSwitch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Scratch(), ec);
    return 0;
}
