// The saved house under SIGKILL: a child process plays the shipped house with the store saving after every change
// (no gap between writes) and a seeded stream of drags, and is killed at a random moment, again and again on the
// same data folder. After every kill the house file is a whole document, as new as the last save the child saw
// finish or newer (a rename done before its report got out), its backup an older whole one; and the next
// start loads it without a complaint, with every item once and inside the house. 200 kills; DOLLHOUSE_SOAK=full
// kills 1,000 times.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/input_queue.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/physics/collider.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "game/components.h"
#include "game/house/house_state.h"
#include "game/house/house_store.h"
#include "game/play/draggable.h"
#include "tests/fixture.h"
#include "tests/game_singletons.h"
#include "tests/system/system_support.h"
#include "tests/test_settings.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr float kStep = 1.0f / 60;

std::vector<Draggable*> Draggables(World& world) {
    std::vector<Draggable*> out;
    if (Scene* s = world.ActiveScene())
        for (SceneObject* r : s->RootObjects())
            for (Draggable* d : r->GetComponentsInChildren<Draggable>(true))
                out.push_back(d);
    return out;
}

// The child: loads the house under the store, then drags items about for ever, reporting on `report` the
// generation of each save it sees finished. It runs in a fresh process (this test program started again), since
// a fork of the test would inherit the ad service's threads' locks.
[[noreturn]] void PlayAndSave(const fs::path& dir, int report, unsigned seed) {
    LogHistory::SetEcho(false);
    SetContentDir(DOLLHOUSE_SOURCE_DIR "/content");
    SetDataDir(dir.string());
    Prefs::Reload();
    RegisterGameComponents();
    Scenes::RegisterContentScenes();
    Screen::SetSize(kWidth, kHeight);
    auto world = std::make_unique<World>();
    HouseStore store(*world, 0.0);
    if (!Scenes::LoadNow("02_Main", LoadMode::Single))
        std::_Exit(3);
    std::mt19937 rng(seed);
    uint64_t reported = ~0ull;
    const auto frame = [&] {
        world->Step(kStep);
        const uint64_t g = store.LastWrittenGeneration();
        if (g != reported) {
            reported = g;
            const std::string line = std::to_string(g) + "\n";
            if (::write(report, line.data(), line.size()) < 0)
                std::_Exit(4);
        }
    };
    for (;;) {
        Camera* cam = Camera::Main();
        std::vector<Vec2> inView;
        for (Draggable* d : Draggables(*world))
            if (cam && d->Object().ActiveInHierarchy()) {
                const Collider2D* c = d->GetComponent<Collider2D>();
                const Vec3 grip = d->GetTransform().TransformPoint(c ? Vec3(c->Offset().x, c->Offset().y, 0) : Vec3());
                const Vec2 p = cam->WorldToScreenPoint(grip).XY();
                if (p.x > 140 && p.x < kWidth - 140 && p.y > 100 && p.y < kHeight - 80)
                    inView.push_back(p);
            }
        if (inView.empty()) {
            frame();
            continue;
        }
        const Vec2 from = inView[std::uniform_int_distribution<size_t>(0, inView.size() - 1)(rng)];
        const Vec2 to(std::uniform_real_distribution<float>(150, kWidth - 150)(rng),
                      std::uniform_real_distribution<float>(110, kHeight - 90)(rng));
        InputQueue::Push(InputEvent::Down(from));
        frame();
        for (int i = 1; i <= 6; ++i) {
            InputQueue::Push(InputEvent::Move(from + (to - from) * (static_cast<float>(i) / 6)));
            frame();
        }
        InputQueue::Push(InputEvent::Up(to));
        for (int i = 0; i < 3; ++i)
            frame();
    }
}

// This test program again, running only the child below, which reports on fd 3.
pid_t StartChild(const fs::path& dir, int report, unsigned seed) {
    return system_support::SpawnQuiet(
        {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=HouseCrashChild.PlaysUntilKilled"}, {},
        {"DOLLHOUSE_HOUSE_CRASH_CHILD=" + dir.string() + "|" + std::to_string(seed)}, report);
}

// The child's body; skipped unless the test below started it.
TEST(HouseCrashChild, PlaysUntilKilled) {
    const char* setting = TestSetting("DOLLHOUSE_HOUSE_CRASH_CHILD");
    if (!setting)
        GTEST_SKIP() << "runs only as the crash test's child";
    const std::string s = setting;
    const size_t bar = s.rfind('|');
    PlayAndSave(s.substr(0, bar), 3, static_cast<unsigned>(std::stoul(s.substr(bar + 1))));
}

class HouseCrash : public DollhouseTest {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("dollhouse-house-crash-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        SetContentDir(DOLLHOUSE_SOURCE_DIR "/content");
        system_support::PrepareLaunch(dir_.string(), kWidth, kHeight);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The generation of a whole house file; -1 (and a failure) when it is not one.
    static long long Generation(const fs::path& file, const std::string& what) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        HouseSnapshot house;
        std::string error;
        if (!ParseHouse(text.str(), house, error)) {
            ADD_FAILURE() << what << ": " << file << " is not a whole house: " << error;
            return -1;
        }
        return static_cast<long long>(house.generation);
    }

    fs::path dir_;
};

TEST_F(HouseCrash, KilledWhileSavingTheNextStartHasAWholeRecentHouse) {
    const bool full = TestSetting("DOLLHOUSE_SOAK") && std::string(TestSetting("DOLLHOUSE_SOAK")) == "full";
    const int kills = full ? 1000 : 200;
    std::mt19937 rng(141414);
    int withFile = 0;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        const pid_t pid = StartChild(dir_, fds[1], static_cast<unsigned>(k));
        ASSERT_GT(pid, 0);
        ::close(fds[1]);
        // Reads the child's reports until the deadline; the last generation it saw written.
        long long seen = -1;
        std::string pending;
        const auto readUntil = [&](std::chrono::steady_clock::time_point until, bool stopAtFirst) {
            for (;;) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
                if (left.count() <= 0)
                    return;
                pollfd p{fds[0], POLLIN, 0};
                if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                    return;
                char buf[256];
                const ssize_t n = ::read(fds[0], buf, sizeof buf);
                if (n <= 0)
                    return;
                pending.append(buf, static_cast<size_t>(n));
                for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
                    seen = std::stoll(pending.substr(0, nl));
                    if (stopAtFirst)
                        return;
                }
            }
        };
        // The first report comes once the house is loaded (bounded, for a loaded machine); then a random moment.
        readUntil(std::chrono::steady_clock::now() + std::chrono::seconds(20), true);
        ASSERT_GE(seen, 0) << "the child never loaded the house";
        const int delay = std::uniform_int_distribution<int>(0, 40)(rng);
        readUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(delay), false);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended on its own, status " << status;
        readUntil(std::chrono::steady_clock::now(), false); // what was already in the pipe
        ::close(fds[0]);

        const fs::path file = dir_ / "house.json", backup = dir_ / "house.json.bak";
        if (fs::exists(file)) {
            ++withFile;
            const long long g = Generation(file, "the house");
            ASSERT_GE(g, 0);
            EXPECT_GE(g, seen) << "a save the child saw finish is not on disk";
            if (fs::exists(backup)) {
                const long long b = Generation(backup, "the backup");
                EXPECT_LT(b, g) << "the backup is not an older save";
            }
        }

        // The next start: the house loads without a word about its file, every item once and inside the house.
        LogCapture log;
        {
            World world;
            HouseStore store(world);
            auto loaded = Scenes::LoadNow("02_Main", LoadMode::Single);
            ASSERT_TRUE(loaded) << loaded.error();
            for (int i = 0; i < 3; ++i)
                world.Step(kStep);
            std::map<std::string, int> seenPaths;
            float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
            for (SceneObject* r : world.ActiveScene()->RootObjects())
                for (SpriteRenderer* s : r->GetComponentsInChildren<SpriteRenderer>(true)) {
                    Rect b;
                    if (s->Object().GetComponentInParent<Draggable>() || !s->WorldBounds(b))
                        continue;
                    x0 = std::min(x0, b.x), y0 = std::min(y0, b.y);
                    x1 = std::max(x1, b.x + b.width), y1 = std::max(y1, b.y + b.height);
                }
            for (Draggable* d : Draggables(world)) {
                ++seenPaths[d->Object().Name()];
                const Vec3 p = d->GetTransform().Position();
                EXPECT_TRUE(p.x >= x0 - 0.5f && p.x <= x1 + 0.5f && p.y >= y0 - 0.5f && p.y <= y1 + 0.5f)
                    << d->Object().Path() << " at (" << p.x << ", " << p.y << ") is outside the house";
            }
            for (const auto& [name, n] : seenPaths)
                EXPECT_EQ(n, 1) << name;
            ResetGameSingletons();
        }
        for (const std::string& t : log.Texts())
            EXPECT_EQ(t.find("House: "), std::string::npos) << t;
        EXPECT_FALSE(fs::exists(dir_ / ("house.json.tmp" + std::to_string(pid)))) << "a stale temporary file stayed";
        if (HasFailure())
            break;
    }
    EXPECT_GT(withFile, kills / 2) << "too few kills found a saved house";
}

} // namespace
