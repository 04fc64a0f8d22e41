/*
 * Checks when steps posted to MainQueue run. A delayed step waits until it is due on the clock in
 * use, wall time or frame time, and Drain runs the steps that are ready and returns how many it
 * ran. The steps capture test locals by reference, so each test runs or clears them before it
 * ends.
 */
#include "engine/core/main_queue.h"

#include <gtest/gtest.h>

#include "tests/fixture.h"

#include <chrono>
#include <string>
#include <thread>

using engine::MainQueue;

namespace {

struct MainQueueDelay : DollhouseTest {};

TEST_F(MainQueueDelay, DelayedStepsWaitForTheirTimeThenRunInDueOrderBeforeTheUndelayedOnes) {
    std::string ran;
    MainQueue::PostAfter(0.06, [&] { ran += "late "; });
    MainQueue::PostAfter(0.03, [&] { ran += "early "; });
    MainQueue::PostAfter(0.03, [&] { ran += "early2 "; });
    EXPECT_EQ(MainQueue::Drain(), 0u);
    EXPECT_EQ(MainQueue::Pending(), 3u);
    // 40 ms is past the two 0.03 s steps but short of the 0.06 s one; the later 30 ms takes the
    // total beyond that.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    MainQueue::Post([&] { ran += "now "; });
    EXPECT_EQ(MainQueue::Drain(), 3u);
    EXPECT_EQ(ran, "early early2 now ");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(MainQueue::Drain(), 1u);
    EXPECT_EQ(ran, "early early2 now late ");
    EXPECT_EQ(MainQueue::Pending(), 0u);
}

TEST_F(MainQueueDelay, AStepPostedWithoutDelayFromADelayedOneRunsInTheNextDrain) {
    int runs = 0;
    MainQueue::PostAfter(0, [&] {
        ++runs;
        // If this ran in the same drain, a step that keeps posting itself would keep Drain from
        // returning.
        MainQueue::PostAfter(0, [&] { ++runs; });
    });
    EXPECT_EQ(MainQueue::Drain(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(MainQueue::Drain(), 1u);
    EXPECT_EQ(runs, 2);
}

TEST_F(MainQueueDelay, OnTheFrameClockDelayedStepsWaitForFrameTimeAloneNotTheWallClock) {
    MainQueue::UseFrameClock(true);
    std::string ran;
    MainQueue::PostAfter(0.05, [&] { ran += "late "; });
    MainQueue::PostAfter(0.02, [&] { ran += "early "; });
    std::this_thread::sleep_for(std::chrono::milliseconds(60)); // wall time alone runs nothing
    EXPECT_EQ(MainQueue::Drain(), 0u);
    MainQueue::AdvanceFrameClock(1.0 / 60);
    EXPECT_EQ(MainQueue::Drain(), 0u);
    // One frame is about 0.017 s, short of the 0.02 s delay; two are about 0.033 s.
    MainQueue::AdvanceFrameClock(1.0 / 60);
    EXPECT_EQ(MainQueue::Drain(), 1u);
    EXPECT_EQ(ran, "early ");
    // Three frames come to about 0.05 s, right at the delay, so two are added before draining to
    // stay clear of rounding.
    MainQueue::AdvanceFrameClock(1.0 / 60);
    MainQueue::AdvanceFrameClock(1.0 / 60);
    EXPECT_EQ(MainQueue::Drain(), 1u);
    EXPECT_EQ(ran, "early late ");
    EXPECT_DOUBLE_EQ(MainQueue::Now(), 4.0 / 60);
    MainQueue::Clear();
    EXPECT_EQ(MainQueue::Now(), 0.0);
}

TEST_F(MainQueueDelay, ClearDropsDelayedSteps) {
    bool ran = false;
    MainQueue::PostAfter(0, [&] { ran = true; });
    MainQueue::Clear();
    // The step would be due in this drain had Clear not removed it.
    MainQueue::Drain();
    EXPECT_FALSE(ran);
}

} // namespace
