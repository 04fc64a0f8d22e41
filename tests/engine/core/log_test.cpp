#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"

using namespace engine;

namespace {

// A flood (here four objects failing every frame, interleaved) shows each line a few times and then one count;
// lines that come back after others have pushed them out are shown again.
TEST(LogTest, RepeatedLinesAreCountedNotRepeated) {
    LogCapture log;
    for (int frame = 0; frame < 240; ++frame) {
        LogHistory::NextFrame();
        for (int who = 0; who < 4; ++who)
            LogError("animation event: no receiver on Character" + std::to_string(who));
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 12u) << "three of each before counting";
    LogHistory::FlushRepeats();
    EXPECT_TRUE(log.Contains("no receiver on Character0 (repeated 237 times)"));
    EXPECT_TRUE(log.Contains("no receiver on Character3 (repeated 237 times)"));
    EXPECT_EQ(log.Count(LogLevel::Error), 16u);

    // Pushed out of the window by other lines, a line is shown again and its count comes with the push.
    log.Clear();
    for (int i = 0; i < 5; ++i)
        Log("Completed");
    for (int i = 0; i < 20; ++i)
        Log("other " + std::to_string(i));
    EXPECT_TRUE(log.Contains("Completed (repeated 2 times)"));
    log.Clear();
    Log("Completed");
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Completed"}));

    // The same line frames apart is an event each time, however often it comes.
    log.Clear();
    for (int i = 0; i < 10; ++i) {
        LogHistory::NextFrame();
        LogHistory::NextFrame();
        Log("Transition");
    }
    EXPECT_EQ(log.Texts(), std::vector<std::string>(10, "Transition"));
}

} // namespace
