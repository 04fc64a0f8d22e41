// The real game headless: one drawn frame of "02_Main" and of "05_Room" against a drawn frame of an empty scene,
// a scene switch against a house frame, and cold start of the dollhouse executable against the same executable
// showing an empty scene (with the peak resident memory of each). Frames count operator-new calls once warm
// (allocs/frame): steady play must make none.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/context_at_load.h"
#include "bench/alloc_counter.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/platform/frontend.h"
#include "engine/platform/screen.h"
#include "engine/platform/script.h"
#include "engine/render/renderer.h"
#include "game/components.h"
#include "game/house/house_store.h"
#include "game/play/house_changes.h"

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
    const std::string& dir = CurrentContext().contentDir;
    return !dir.empty() ? dir : DOLLHOUSE_SOURCE_DIR "/content";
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

// Warm frames of `world`, drawn and finished. Beside the whole frame, "logic_ms" is the main-thread time of the
// frame outside drawing (building the draw list and the device's work), the game's own cost.
void DrawnFrames(benchmark::State& state, World& world) {
    using Clock = std::chrono::steady_clock;
    world.Extension<RenderWorld>(); // its draw hook first, so the hooks below bracket it
    Clock::time_point drawStart, drawEnd;
    const World::HookId before = world.AddPhaseHook(FramePhase::PhysicsSync, [&](World&) { drawStart = Clock::now(); });
    const World::HookId after = world.AddPhaseHook(FramePhase::Draw, [&](World&) { drawEnd = Clock::now(); });
    for (int i = 0; i < 180; ++i)
        Frame(world); // starts, first loads of sprites and glyphs, settling tweens
    const long long allocsBefore = bench::AllocationCount();
    long long frames = 0;
    double logicMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        world.Step(kStep);
        const auto stepped = Clock::now();
        Front().Present(world);
        logicMs += std::chrono::duration<double, std::milli>((stepped - start) - (drawEnd - drawStart)).count();
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(bench::AllocationCount() - allocsBefore) / static_cast<double>(frames ? frames : 1);
    state.counters["logic_ms"] = logicMs / static_cast<double>(frames ? frames : 1);
    world.RemovePhaseHook(before);
    world.RemovePhaseHook(after);
}

// Cold start runs first, while this program is still small. The child reports (DOLLHOUSE_TIMING) the first
// presented frame of each scene it shows, with its resident memory at that moment; the clock stops when that line
// for the wanted scene arrives, so the teardown after it is not counted.
struct StartFigures {
    double ms = -1;
    long long resident = -1, peak = -1;
};

// Runs the dollhouse executable headless until its first presented frame of `scene`.
StartFigures RunGame(const std::vector<std::string>& args, const std::string& scene, long frames) {
    using Clock = std::chrono::steady_clock;
    const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "dollhouse";
    std::vector<std::string> all = {exe.string(),           "--headless", "--frames",
                                    std::to_string(frames), "--data-dir", (Scratch() / "data").string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e)
        envStore.emplace_back(*e);
    envStore.emplace_back("DOLLHOUSE_TIMING=1");
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&fa, pipeFds[0]);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return {};
    }
    StartFigures f;
    const std::string want = "timing: first frame of " + scene + " presented at ";
    std::string buffer;
    char chunk[4096];
    for (ssize_t n; f.ms < 0 && (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) {
        const auto now = Clock::now();
        buffer.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t eol; f.ms < 0 && (eol = buffer.find('\n')) != std::string::npos; buffer.erase(0, eol + 1)) {
            const std::string line = buffer.substr(0, eol);
            if (line.rfind(want, 0) != 0)
                continue;
            double childMs = 0;
            if (std::sscanf(line.c_str() + want.size(), "%lf ms, resident %lld, peak %lld", &childMs, &f.resident,
                            &f.peak) == 3)
                f.ms = std::chrono::duration<double, std::milli>(now - start).count();
        }
    }
    close(pipeFds[0]);
    kill(pid, SIGKILL); // the figures are in; what follows is teardown
    int status = 0;
    waitpid(pid, &status, 0);
    return f;
}

std::map<std::string, StartFigures>& StartResults() {
    static std::map<std::string, StartFigures> r;
    return r;
}

void ColdStart(benchmark::State& state, const char* name, const std::vector<std::string>& args,
               const std::string& scene, long frames = 1) {
    StartFigures worst;
    double totalMs = 0;
    int runs = 0;
    for (auto _ : state) {
        const StartFigures f = RunGame(args, scene, frames);
        if (f.ms < 0) {
            state.SkipWithError(("the dollhouse executable showed no frame of " + scene).c_str());
            return;
        }
        state.SetIterationTime(f.ms / 1000.0);
        totalMs += f.ms;
        ++runs;
        worst.resident = std::max(worst.resident, f.resident);
        worst.peak = std::max(worst.peak, f.peak);
    }
    state.counters["resident_bytes"] = static_cast<double>(worst.resident);
    state.counters["peak_bytes"] = static_cast<double>(worst.peak);
    worst.ms = runs ? totalMs / runs : -1;
    StartResults()[name] = worst;
}

void BM_ColdStartEmptySceneBaseline(benchmark::State& state) {
    ColdStart(state, "BM_ColdStartEmptySceneBaseline",
              {"--content", (Scratch() / "empty").string(), "--scene", "Empty"}, "Empty");
}
BENCHMARK(BM_ColdStartEmptySceneBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The first presented frame of the house, started straight into it.
void BM_ColdStartHouse(benchmark::State& state) {
    ColdStart(state, "BM_ColdStartHouse", {"--content", Content(), "--scene", "02_Main"}, "02_Main");
}
BENCHMARK(BM_ColdStartHouse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Through the splash to the house's first frame, which is interactive (the splash lets it in without a cover).
// Frames are stepped back to back, so the jingle's own length is not waited for; its frames' work is counted.
void BM_ColdStartThroughSplash(benchmark::State& state) {
    ColdStart(state, "BM_ColdStartThroughSplash", {"--content", Content()}, "02_Main", 100000);
    state.SetLabel("baseline=BM_ColdStartEmptySceneBaseline");
}
BENCHMARK(BM_ColdStartThroughSplash)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Every "timing:" line of a whole run, and the resident memory of its last one.
struct RunLines {
    std::vector<std::string> lines;
    bool ok = false;
};

RunLines RunGameToEnd(const std::vector<std::string>& args, const fs::path& data = Scratch() / "data") {
    const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path() / "dollhouse";
    std::vector<std::string> all = {exe.string(), "--headless", "--data-dir", data.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::string command = "DOLLHOUSE_TIMING=1";
    for (const auto& a : all)
        command += " '" + a + "'";
    command += " 2>&1 >/dev/null";
    RunLines r;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p)
        return r;
    char line[512];
    while (std::fgets(line, sizeof line, p))
        if (std::strncmp(line, "timing: ", 8) == 0)
            r.lines.emplace_back(line);
    r.ok = pclose(p) == 0;
    return r;
}

long long ResidentOf(const std::string& line) {
    const std::size_t at = line.find("resident ");
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + 9);
}

// Resident memory four seconds into the house (every picture uploaded, the first frame's buffers gone) against
// the empty scene after as long.
void Settled(benchmark::State& state, const char* name, const std::vector<std::string>& args) {
    long long resident = -1;
    for (auto _ : state) {
        const RunLines r = RunGameToEnd(args);
        if (!r.ok || r.lines.empty()) {
            state.SkipWithError("the dollhouse executable did not run cleanly");
            return;
        }
        resident = std::max(resident, ResidentOf(r.lines.back()));
    }
    state.counters["resident_bytes"] = static_cast<double>(resident);
    StartResults()[name].resident = resident;
}

void BM_SettledEmptySceneBaseline(benchmark::State& state) {
    Settled(state, "BM_SettledEmptySceneBaseline",
            {"--content", (Scratch() / "empty").string(), "--scene", "Empty", "--frames", "240"});
}
BENCHMARK(BM_SettledEmptySceneBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SettledHouse(benchmark::State& state) {
    Settled(state, "BM_SettledHouse", {"--content", Content(), "--scene", "02_Main", "--frames", "240"});
}
BENCHMARK(BM_SettledHouse)->Unit(benchmark::kMillisecond)->Iterations(2);

// A failure that must not pass as a figure: the program reports it and exits non-zero after the table.
bool benchFailed = false;
void FailLoudly(benchmark::State& state, const std::string& why) {
    std::fprintf(stderr, "bench: %s\n", why.c_str());
    benchFailed = true;
    state.SkipWithError(why.c_str());
}

// The hall at the end of the house's scroll: drags past the limit, so the view is the same whatever came before.
std::string ScrollToHall() {
    std::string s;
    for (int i = 0; i < 5; ++i)
        s += "drag 915 660 365 660 1.0\nwait 0.5\n";
    return s + "wait 0.6\n";
}

// Where each of the hall's doors is on screen once scrolled there, from a dump of the house. Empty when one is
// missing or off screen.
std::vector<std::string> DoorTaps(const fs::path& data) {
    const char* doors[] = {"GardenDoor", "GarageDoor", "MusicDoor", "PianoDoor"};
    const fs::path script = Scratch() / "to_hall.txt", dump = Scratch() / "hall.json";
    std::ofstream(script) << ScrollToHall();
    const RunLines r = RunGameToEnd(
        {"--content", Content(), "--scene", "02_Main", "--script", script.string(), "--dump", dump.string()}, data);
    std::ifstream in(dump);
    const nlohmann::json d = nlohmann::json::parse(in, nullptr, false);
    if (!r.ok || !d.is_object() || !d.contains("objects"))
        return {};
    const double width = d["screen"]["size"][0].get<double>(), height = d["screen"]["size"][1].get<double>();
    std::vector<std::string> taps;
    for (const char* door : doors)
        for (const auto& o : d["objects"]) {
            const std::string path = o.value("path", "");
            const auto& at = o["screen"];
            if (!path.ends_with(std::string("/").append(door)))
                continue;
            if (!at.is_array() || at[0].get<double>() < 0 || at[0].get<double>() >= width || at[1].get<double>() < 0 ||
                at[1].get<double>() >= height)
                return {};
            taps.push_back(std::to_string(at[0].get<int>()) + " " + std::to_string(at[1].get<int>()));
            break;
        }
    return taps.size() == std::size(doors) ? taps : std::vector<std::string>{};
}

// Every room visited twice from the house: the resident memory at each return to the house must stay flat. The
// doors are tapped where a dump of the scrolled house shows them, and every visit must reach its room and come back.
void BM_RoomsTwiceResident(benchmark::State& state) {
    // A fresh data folder for each run: the house remembers its storey and its things.
    const fs::path data = Scratch() / "rooms-data";
    std::error_code ec;
    fs::remove_all(data, ec);
    const std::vector<std::string> taps = DoorTaps(data);
    if (taps.empty()) {
        FailLoudly(state, "rooms twice: the hall's four doors are not all on screen in a dump of the scrolled house");
        return;
    }
    std::string script;
    for (int round = 0; round < 2; ++round)
        for (const std::string& door : taps)
            script += ScrollToHall() + "tap " + door + "\nwait 2.5\nkey Escape\nwait 2.5\n";
    script += "wait 4\n";
    const fs::path file = Scratch() / "rooms_twice.txt";
    std::ofstream(file) << script;
    const std::size_t visits = 2 * taps.size();
    std::vector<long long> returns;
    for (auto _ : state) {
        fs::remove_all(data, ec);
        const RunLines r =
            RunGameToEnd({"--content", Content(), "--scene", "02_Main", "--script", file.string()}, data);
        if (!r.ok) {
            FailLoudly(state, "rooms twice: the dollhouse executable did not run cleanly");
            return;
        }
        returns.clear();
        std::size_t rooms = 0;
        for (const auto& l : r.lines) {
            rooms += l.find("first frame of 05_Room") != std::string::npos;
            if (l.find("first frame of 02_Main") != std::string::npos || l.find("run finished") != std::string::npos)
                returns.push_back(ResidentOf(l));
        }
        // The first frame, a return per visit, the end.
        if (rooms != visits || returns.size() != visits + 2) {
            FailLoudly(state, "rooms twice: " + std::to_string(rooms) + " of " + std::to_string(visits) +
                                  " visits reached a room and " +
                                  std::to_string(returns.size() < 2 ? 0 : returns.size() - 2) +
                                  " came back to the house");
            return;
        }
    }
    state.counters["house_returns"] = static_cast<double>(returns.size() - 2);
    state.counters["house_first_frame_MiB"] = static_cast<double>(returns[0]) / (1 << 20);
    state.counters["after_round_1_MiB"] = static_cast<double>(returns[taps.size()]) / (1 << 20);
    state.counters["after_round_2_MiB"] = static_cast<double>(returns[visits]) / (1 << 20);
    state.counters["settled_end_MiB"] = static_cast<double>(returns.back()) / (1 << 20);
}
BENCHMARK(BM_RoomsTwiceResident)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_EmptyFrameBaseline(benchmark::State& state) {
    Front();
    World world;
    (void)Scenes::LoadTextNow(kEmptyScene, "Empty");
    DrawnFrames(state, world);
}
BENCHMARK(BM_EmptyFrameBaseline)->Unit(benchmark::kMillisecond);

void SceneFrame(benchmark::State& state, const char* scene) {
    Front();
    World world;
    if (auto loaded = Scenes::LoadNow(scene, LoadMode::Single); !loaded) {
        state.SkipWithError(("cannot load " + std::string(scene) + ": " + loaded.error().message).c_str());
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

// A minute of real play in the house, from the scripted play-through: scrolls to the hall, then the hall, the
// living room, the kitchen, the stairs, the nursery, the bedroom and the bathroom with their drags, drops and taps.
std::string HousePlayScript() {
    std::ifstream in(DOLLHOUSE_SOURCE_DIR "/tests/system/playthrough.txt");
    std::string script = "drag 915 660 365 660 1.0\nwait 0.5\ndrag 915 660 365 660 1.0\nwait 0.5\n"
                         "drag 915 660 365 660 1.0\nwait 1.1\n";
    bool on = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# Hall:", 0) == 0)
            on = true;
        if (on && line.rfind("shot ", 0) != 0 && line.rfind("dump ", 0) != 0)
            script += line + "\n";
    }
    return script;
}

// The same minute twice: the first warms what a first visit makes (glyphs, pictures, pools), the second counts the
// heap allocations of every frame (step and present), which steady play must not make.
void BM_ScriptedPlayAllocations(benchmark::State& state) {
    Front();
    const Result<ParsedScript> parsed = ParseScript(HousePlayScript());
    if (!parsed || parsed->commands.empty()) {
        state.SkipWithError(("play script: " + parsed.error().message).c_str());
        return;
    }
    const ParsedScript& script = *parsed;
    long long frames = 0, allocs = 0, worst = 0, framesWithAllocs = 0, otherThreads = 0;
    bool counting = false;
    ScriptHooks hooks;
    hooks.frame = [&] {
        const long long before = bench::ThreadAllocationCount(), allBefore = bench::AllocationCount();
        Frame(*World::Current());
        if (!counting)
            return;
        // The frame's own allocations, on this thread; the service threads' (timers, fake network) go beside.
        const long long n = bench::ThreadAllocationCount() - before;
        otherThreads += bench::AllocationCount() - allBefore - n;
        ++frames;
        allocs += n;
        worst = std::max(worst, n);
        framesWithAllocs += n > 0;
    };
    for (auto _ : state) {
        World world;
        if (!Scenes::LoadNow("02_Main")) {
            state.SkipWithError("cannot load 02_Main");
            return;
        }
        counting = false;
        RunScript(script, hooks);
        counting = true;
        RunScript(script, hooks);
    }
    state.counters["allocs/frame"] = static_cast<double>(allocs) / static_cast<double>(frames ? frames : 1);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["frames_with_allocs"] = static_cast<double>(framesWithAllocs);
    state.counters["most_allocs_in_a_frame"] = static_cast<double>(worst);
    state.counters["other_threads_allocs"] = static_cast<double>(otherThreads);
    state.SetLabel("baseline=BM_EmptyFrameBaseline");
}
BENCHMARK(BM_ScriptedPlayAllocations)->Unit(benchmark::kMillisecond)->Iterations(1);

// The saved house. One save's main-thread share (the capture of every item and prop and its serialisation; the
// file is written by the store's worker) against one drawn house frame; goal: under 5 % of a frame.
void BM_HouseSaveCapture(benchmark::State& state) {
    Front();
    World world;
    HouseStore store(world);
    if (!Scenes::LoadNow("02_Main")) {
        state.SkipWithError("cannot load 02_Main");
        return;
    }
    for (int i = 0; i < 60; ++i)
        Frame(world);
    size_t bytes = 0;
    for (auto _ : state)
        bytes = store.CaptureText().size();
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.SetLabel("baseline=BM_HouseFrame");
}
BENCHMARK(BM_HouseSaveCapture)->Unit(benchmark::kMillisecond);

// A drawn house frame on which a save starts (something changed, the gap is over) against a house frame: what a
// child could feel on that frame. The worker's write and sync finish between iterations, untimed, as they do in
// play, where a save comes at most once a second.
void BM_HouseFrameStartingAWrite(benchmark::State& state) {
    Front();
    World world;
    HouseStore store(world, 0.0);
    if (!Scenes::LoadNow("02_Main")) {
        state.SkipWithError("cannot load 02_Main");
        return;
    }
    for (int i = 0; i < 180; ++i)
        Frame(world);
    const uint64_t before = store.WritesStarted();
    for (auto _ : state) {
        HouseChanges::Mark();
        Frame(world);
        state.PauseTiming();
        store.Flush();
        state.ResumeTiming();
    }
    state.counters["writes/frame"] =
        static_cast<double>(store.WritesStarted() - before) / static_cast<double>(state.iterations());
    state.SetLabel("baseline=BM_HouseFrame");
}
BENCHMARK(BM_HouseFrameStartingAWrite)->Unit(benchmark::kMillisecond);

// Loading the house and its first frame with the store on, with a saved house to restore against none: the
// restore's own cost, the part of the cold start it adds.
void HouseLoad(benchmark::State& state, bool restored) {
    Front();
    const fs::path data = Scratch() / (restored ? "load-restored" : "load-empty");
    fs::create_directories(data);
    SetDataDir(data.string());
    if (restored) {
        World world;
        HouseStore store(world);
        if (Scenes::LoadNow("02_Main"))
            for (int i = 0; i < 30; ++i)
                world.Step(kStep);
        store.SaveNow();
        store.Flush();
    }
    for (auto _ : state) {
        World world;
        HouseStore store(world);
        if (!Scenes::LoadNow("02_Main")) {
            state.SkipWithError("cannot load 02_Main");
            break;
        }
        world.Step(kStep);
    }
    SetDataDir((Scratch() / "data").string());
}
void BM_HouseLoadBaseline(benchmark::State& state) {
    HouseLoad(state, false);
}
BENCHMARK(BM_HouseLoadBaseline)->Unit(benchmark::kMillisecond);
void BM_HouseLoadRestored(benchmark::State& state) {
    HouseLoad(state, true);
    state.SetLabel("baseline=BM_HouseLoadBaseline");
}
BENCHMARK(BM_HouseLoadRestored)->Unit(benchmark::kMillisecond);

// Cold start into the house with a saved house to restore (every item placed, the props set) against the same
// start with none: the restore's share of the cold start.
void BM_ColdStartHouseRestored(benchmark::State& state) {
    const fs::path data = Scratch() / "restored";
    if (!fs::exists(data / "house.json")) {
        Front();
        fs::create_directories(data);
        SetDataDir(data.string());
        {
            World world;
            HouseStore store(world);
            if (Scenes::LoadNow("02_Main"))
                for (int i = 0; i < 30; ++i)
                    Frame(world);
            store.SaveNow();
            store.Flush();
        }
        SetDataDir((Scratch() / "data").string());
        // One start first, so its picture cache is as warm as the other cold starts' folder.
        RunGame({"--content", Content(), "--scene", "02_Main", "--data-dir", data.string()}, "02_Main", 1);
    }
    ColdStart(state, "BM_ColdStartHouseRestored",
              {"--content", Content(), "--scene", "02_Main", "--data-dir", data.string()}, "02_Main");
    state.SetLabel("baseline=BM_ColdStartHouse");
}
BENCHMARK(BM_ColdStartHouseRestored)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const auto& r = StartResults();
    const auto empty = r.find("BM_ColdStartEmptySceneBaseline");
    for (const char* name : {"BM_ColdStartHouse", "BM_ColdStartThroughSplash"}) {
        const auto it = r.find(name);
        if (empty == r.end() || it == r.end())
            continue;
        std::printf("note: %s: first frame at %.2fx the empty scene's\n", name, it->second.ms / empty->second.ms);
        std::printf("note: %s: resident at its first frame %.1f MiB above the empty scene's (peak %.1f MiB above)\n",
                    name, static_cast<double>(it->second.resident - empty->second.resident) / (1 << 20),
                    static_cast<double>(it->second.peak - empty->second.peak) / (1 << 20));
    }
    const auto settledEmpty = r.find("BM_SettledEmptySceneBaseline"), settledHouse = r.find("BM_SettledHouse");
    if (settledEmpty != r.end() && settledHouse != r.end())
        std::printf("note: BM_SettledHouse: resident after 4 s %.1f MiB above the empty scene's\n",
                    static_cast<double>(settledHouse->second.resident - settledEmpty->second.resident) / (1 << 20));
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Scratch(), ec);
    return benchFailed ? 1 : 0;
}
