/*
 * Pins down the order of work inside a frame and the routine scheduler that runs in it. A routine
 * runs at once up to its first wait; NextFrame resumes it between Update and LateUpdate, and
 * EndOfFrame resumes it after drawing. The test coroutines and the Host component append to the
 * shared g_log, which is cleared before a test relies on it, and world.Step advances one frame.
 * The last tests cover pausing and closures posted to MainQueue from another thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/main_queue.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

std::vector<std::string> g_log;

struct Host : Component {
    void Update() override { g_log.push_back("Update"); }
    void LateUpdate() override { g_log.push_back("LateUpdate"); }
    void OnApplicationPause(bool p) override { g_log.push_back(p ? "Pause" : "Resume"); }
};

// Suspends count times, logging after each wait. With a count of 0 it finishes inside the call
// that starts it, which Outer and Chain use to get children that never suspend.
Routine Steps(std::string name, int count) {
    g_log.push_back(name + ".begin");
    for (int i = 0; i < count; ++i) {
        co_await NextFrame();
        g_log.push_back(name + "." + std::to_string(i));
    }
}

// Records the game clock at the moment of resuming, so the caller can see which frame ended the
// wait.
Routine Timed(std::vector<double>* at, double seconds) {
    co_await Wait(seconds);
    at->push_back(Time::Now());
}

Routine AtEnd(std::string name) {
    co_await EndOfFrame();
    g_log.push_back(name);
}

Routine Outer(int* depth) {
    co_await Steps("inner", 2);
    *depth = 1;
    co_await Steps("inner2", 0); // finishes at once: no suspension
    *depth = 2;
}

// Awaits count children that finish without suspending, so the whole loop runs inside
// StartRoutine. If each finished child resumed its parent by a nested call, the stack would grow
// with count.
Routine Chain(int* n, int count) {
    for (int i = 0; i < count; ++i)
        co_await Steps("x", 0);
    *n = count;
}

Routine UntilFlag(bool* flag, bool* done) {
    co_await Until([flag] { return *flag; });
    *done = true;
}

class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    World world;
    // Members are initialised in declaration order: the object needs the world above it, and host
    // needs the object.
    SceneObject& obj = CreateObject("Host");
    Host& host = obj.AddComponent<Host>();
};

TEST_F(RoutineTest, RunsAtOnceToFirstWaitThenOncePerFrame) {
    host.StartRoutine(Steps("a", 2));
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.begin"}));
    world.Step(0.1f);
    world.Step(0.1f);
    world.Step(0.1f);
    // Frame one gives Resume, Update, a.0, LateUpdate; frame two gives Update, a.1, LateUpdate; by
    // frame three the routine is over and only the component's own calls remain.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.begin", "Resume", "Update", "a.0", "LateUpdate", "Update", "a.1",
                                               "LateUpdate", "Update", "LateUpdate"}));
    EXPECT_EQ(world.RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, WaitSecondsFollowsTheGameClock) {
    std::vector<double> at;
    host.StartRoutine(Timed(&at, 0.25));
    for (int i = 0; i < 10; ++i)
        world.Step(0.1f);
    ASSERT_EQ(at.size(), 1u);
    // The clock reads 0.1, 0.2, 0.3 after the steps, and 0.3 is the first reading at or past 0.25.
    // The tolerance absorbs the rounding of 0.1f.
    EXPECT_NEAR(at[0], 0.3, 1e-5);
    // At half scale a 0.1 step moves the game clock by 0.05, so a wait of 0.1 needs two steps
    // instead of one.
    world.SetTimeScale(0.5f);
    host.StartRoutine(Timed(&at, 0.1));
    world.Step(0.1f);
    EXPECT_EQ(at.size(), 1u);
    world.Step(0.1f);
    EXPECT_EQ(at.size(), 2u);
}

TEST_F(RoutineTest, EndOfFrameResumesAfterDrawingInTheSameFrame) {
    world.AddPhaseHook(FramePhase::Draw, [](World&) { g_log.push_back("Draw"); });
    world.Step(0.1f);
    // Drops the first frame's entries, including its one-off Resume, so the comparison below
    // covers a single ordinary frame.
    g_log.clear();
    host.StartRoutine(AtEnd("end"));
    world.Step(0.1f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"Update", "LateUpdate", "Draw", "end"}));
}

Routine EndTwice() {
    co_await EndOfFrame();
    g_log.push_back("first");
    co_await EndOfFrame(); // from the end-of-frame slot: next frame's
    g_log.push_back("second");
}

TEST_F(RoutineTest, EndOfFrameFromTheEndOfFrameSlotWaitsForTheNextFrame) {
    world.AddPhaseHook(FramePhase::Draw, [](World&) { g_log.push_back("Draw"); });
    host.StartRoutine(EndTwice());
    world.Step(0.1f);
    world.Step(0.1f);
    // Keeps only the entries whose order matters here. Each frame must give one Draw followed by
    // one resumption; resuming both waits in the same slot would give Draw, first, second, Draw.
    std::vector<std::string> kept;
    for (auto& s : g_log)
        if (s == "Draw" || s == "first" || s == "second")
            kept.push_back(s);
    EXPECT_EQ(kept, (std::vector<std::string>{"Draw", "first", "Draw", "second"}));
}

TEST_F(RoutineTest, DeactivationAndHandlesStopRoutines) {
    host.StartRoutine(Steps("a", 5));
    RoutineHandle h = host.StartRoutine(Steps("b", 5));
    world.Step(0.1f);
    host.StopRoutine(h);
    // Stopping through the handle also makes the caller's own copy test false.
    EXPECT_FALSE(h);
    world.Step(0.1f);
    // Deactivating stops routine a, and reactivating does not start it again, so the next Step
    // adds no a.2.
    obj.SetActive(false);
    obj.SetActive(true);
    world.Step(0.1f);
    std::vector<std::string> kept;
    // The second character picks out routine entries such as "a.0" and skips "Update" or "Resume".
    for (auto& s : g_log)
        if (s.size() > 2 && s[1] == '.')
            kept.push_back(s);
    EXPECT_EQ(kept, (std::vector<std::string>{"a.begin", "b.begin", "a.0", "b.0", "a.1"}));
    EXPECT_EQ(world.RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, DestroyedOwnerStopsItsRoutinesAndInactiveOwnerCannotStart) {
    host.StartRoutine(Steps("a", 5));
    Destroy(obj);
    world.Step(0.1f);
    EXPECT_EQ(world.RunningRoutineCount(), 0u);
    SceneObject& off = CreateObject("Off");
    Host& h2 = off.AddComponent<Host>();
    off.SetActive(false);
    // StartRoutine on an inactive owner hands back an empty handle rather than queuing the routine
    // for later.
    EXPECT_FALSE(h2.StartRoutine(Steps("b", 1)));
}

TEST_F(RoutineTest, NestedRoutinesAndLongChainsOfFinishedChildren) {
    int depth = 0, n = 0;
    host.StartRoutine(Outer(&depth));
    host.StartRoutine(Chain(&n, 100000)); // must not overflow the stack
    EXPECT_EQ(n, 100000);
    world.Step(0.1f);
    // After one frame the inner routine still has a wait left. The second frame ends it, and since
    // inner2 never suspends, depth passes through 1 and reaches 2 in that same frame.
    EXPECT_EQ(depth, 0);
    world.Step(0.1f);
    EXPECT_EQ(depth, 2);
}

TEST_F(RoutineTest, StopAllRoutinesFromInsideARoutineIsSafe) {
    struct Stopper {
        static Routine Run(Component* c) {
            co_await NextFrame();
            // The routine stops itself while its body is running. Its frame has to stay alive
            // until the next co_await, because the lines after this call still execute; from that
            // wait it is not resumed.
            c->StopAllRoutines();
            g_log.push_back("after-stop");
            co_await NextFrame();
            g_log.push_back("never");
        }
    };
    host.StartRoutine(Stopper::Run(&host));
    world.Step(0.1f);
    world.Step(0.1f);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "after-stop"), g_log.end());
    EXPECT_EQ(std::find(g_log.begin(), g_log.end(), "never"), g_log.end());
}

TEST_F(RoutineTest, UntilPredicateAndOperationAndInvoke) {
    bool flag = false, done = false;
    host.StartRoutine(UntilFlag(&flag, &done));
    world.Step(0.1f);
    EXPECT_FALSE(done);
    flag = true;
    world.Step(0.1f);
    EXPECT_TRUE(done);

    // Until also accepts a shared operation. Complete ends the wait and leaves Failed false, so
    // the routine writes true.
    auto op = std::make_shared<AsyncOperation>();
    struct W {
        static Routine Run(std::shared_ptr<AsyncOperation> op, bool* out) {
            co_await Until(op);
            *out = !op->Failed();
        }
    };
    bool opDone = false;
    host.StartRoutine(W::Run(op, &opDone));
    world.Step(0.1f);
    op->Complete();
    world.Step(0.1f);
    EXPECT_TRUE(opDone);

    int calls = 0;
    // The delay of 0.15 lies between the first step's 0.1 and the second's 0.2, so the callback
    // runs in the second.
    host.Invoke([&] { ++calls; }, 0.15);
    world.Step(0.1f);
    EXPECT_EQ(calls, 0);
    world.Step(0.1f);
    EXPECT_EQ(calls, 1);
}

TEST(FrameOrder, PhasesRunInTheDocumentedOrder) {
    g_log.clear();
    World world;
    SceneObject& o = CreateObject("Host");
    o.AddComponent<Host>();
    // The hooks are registered out of frame order on purpose, so the logged order can come only
    // from the phases and not from registration.
    for (auto [phase, name] : {std::pair{FramePhase::Draw, "Draw"},
                               {FramePhase::Input, "Input"},
                               {FramePhase::PhysicsSync, "PhysicsSync"},
                               {FramePhase::Tweens, "Tweens"},
                               {FramePhase::SceneLoads, "SceneLoads"},
                               {FramePhase::VisibilityChanges, "Visibility"},
                               {FramePhase::EndOfFrame, "EndOfFrame"}})
        world.AddPhaseHook(phase, [n = std::string(name)](World&) { g_log.push_back(n); });
    MainQueue::Post([] { g_log.push_back("Queue"); });
    struct R {
        static Routine Run() {
            for (;;) {
                co_await NextFrame();
                g_log.push_back("Routine");
            }
        }
    };
    o.GetComponent<Host>()->StartRoutine(R::Run());
    world.Step(0.1f); // first frame: the resume notice, once
    g_log.clear();
    // The closure posted earlier already ran in the first frame, so another is needed for Queue to
    // show up in the measured one.
    MainQueue::Post([] { g_log.push_back("Queue"); });
    world.Step(0.1f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"Input", "Queue", "SceneLoads", "Update", "Routine", "Tweens",
                                               "LateUpdate", "Visibility", "PhysicsSync", "Draw", "EndOfFrame"}));
}

TEST(FrameOrder, ResumeOnceAtLaunchAndPauseBroadcast) {
    g_log.clear();
    World world;
    SceneObject& o = CreateObject("Host");
    o.AddComponent<Host>();
    world.Step(0.1f);
    world.Step(0.1f);
    world.SetPaused(true);
    world.SetPaused(false);
    // One Resume comes from launch, the other from SetPaused(false). A total of 2 after two steps
    // also shows that the launch notice is not repeated in the second frame.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Resume"), 2);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Pause"), 1);
    EXPECT_NEAR(world.Now(), 0.2, 1e-6); // pausing does not stop the game clock
}

TEST(MainQueueTest, StepsFromOtherThreadsRunInOrderOnTheMainThread) {
    World world;
    std::vector<int> seen;
    const auto mainId = std::this_thread::get_id();
    std::atomic<bool> offMain{false};
    std::thread t([&] {
        // The counter is captured by value because the closures run after this loop has ended. The
        // vector needs no lock, as the posting thread never touches it.
        for (int i = 0; i < 100; ++i)
            MainQueue::Post([&, i] {
                if (std::this_thread::get_id() != mainId)
                    offMain = true;
                seen.push_back(i);
            });
    });
    // Joining before the Step guarantees that all 100 closures are queued, so one frame must drain
    // them all.
    t.join();
    world.Step(0.1f);
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], i);
    EXPECT_FALSE(offMain);
}

} // namespace
