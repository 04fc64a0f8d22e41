#include <gtest/gtest.h>

#include "engine/core/input_queue.h"
#include "engine/core/world.h"
#include "engine/platform/script.h"

using namespace engine;

namespace {

TEST(ScriptTest, MalformedLinesNameTheirLineNumber) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {{"wait 1\njump 2 3\n", "line 2: unknown command 'jump'"},
                 {"# comment\n\ntap 10\n", "line 3: 'tap' needs 2 numbers of at most 1000000000"},
                 {"down 1 2 3 4\n", "line 1: unexpected '4'"},
                 {"move 1 2 x\n", "line 1: a pointer id is a whole number from 0 to 63, not 'x'"},
                 {"up 1 2 64\n", "line 1: a pointer id is a whole number from 0 to 63, not '64'"},
                 {"tap 1 2 -1\n", "line 1: a pointer id is a whole number from 0 to 63, not '-1'"},
                 {"drag 0 0 1 1 0.1 1.5\n", "line 1: a pointer id is a whole number from 0 to 63, not '1.5'"},
                 {"wait 1 2\n", "line 1: unexpected '2'"},
                 {"key Escape 1\n", "line 1: unexpected '1'"},
                 {"wait -1\n", "line 1: a duration cannot be negative"},
                 {"shot ../x\n", "line 1: names are letters, digits, '_', '-' and '.'"},
                 {"move 1 nan\n", "line 1: 'move' needs 2 numbers of at most 1000000000"},
                 {"key\n", "line 1: 'key' needs a name"},
                 // Numbers a frame count or a position cannot hold are refused, not silently turned into nothing.
                 {"wait 1e9\n", "line 1: a duration is at most 86400 seconds"},
                 {"wait 3e38\n", "line 1: 'wait' needs 1 numbers of at most 1000000000"},
                 {"drag 0 0 1 1 1e9\n", "line 1: a duration is at most 86400 seconds"},
                 {"tap 1e30 5\n", "line 1: 'tap' needs 2 numbers of at most 1000000000"},
                 {"wait inf\n", "line 1: 'wait' needs 1 numbers of at most 1000000000"}};
    for (const Case& c : cases) {
        ParsedScript s = ParseScript(c.text);
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(s.error, c.error);
    }
    ParsedScript good =
        ParseScript("wait 0.5 # half a second\ndrag 0 0 100 50 0.1\nkey Escape\nshot a-1\npause\nresume\n");
    ASSERT_TRUE(good.ok()) << good.error;
    EXPECT_EQ(good.commands.size(), 6u);
    // An editor's byte-order mark is not part of the first command.
    ParsedScript marked = ParseScript("\xEF\xBB\xBFwait 1\n");
    ASSERT_TRUE(marked.ok()) << marked.error;
    EXPECT_EQ(marked.commands.size(), 1u);
}

TEST(ScriptTest, AStopRequestEndsTheRunBeforeItsNextFrame) {
    ParsedScript s = ParseScript("wait 10\ntap 1 1\ndrag 0 0 10 0 5\n");
    ASSERT_TRUE(s.ok());
    int frames = 0;
    ScriptHooks hooks;
    hooks.frame = [&] { ++frames; };
    hooks.stop = [&] { return frames >= 7; };
    RunScript(s, hooks);
    EXPECT_EQ(frames, 7);
}

TEST(ScriptTest, RunPushesInputAndAdvancesFrames) {
    World world;
    std::vector<InputEvent::Type> seen;
    std::vector<std::string> shots;
    world.AddPhaseHook(FramePhase::Input, [&](World&) {
        for (auto& e : InputQueue::FrameEvents())
            seen.push_back(e.type);
    });
    ParsedScript s = ParseScript("tap 5 5\nwait 0.5\ndrag 0 0 10 0 0.05\nshot one\n");
    ASSERT_TRUE(s.ok());
    ScriptHooks hooks;
    hooks.frame = [&] { world.Step(1.0f / 60); };
    hooks.shot = [&](const std::string& n) { shots.push_back(n); };
    RunScript(s, hooks);
    using T = InputEvent::Type;
    EXPECT_EQ(seen, (std::vector<T>{T::PointerDown, T::PointerUp, T::PointerDown, T::PointerMove, T::PointerMove,
                                    T::PointerMove, T::PointerUp}));
    EXPECT_EQ(world.FrameCount(), 2u + 30u + 5u);
    EXPECT_EQ(shots, (std::vector<std::string>{"one"}));
}

TEST(ScriptTest, PointerIdsInterleave) {
    World world;
    std::vector<std::pair<InputEvent::Type, int>> seen;
    world.AddPhaseHook(FramePhase::Input, [&](World&) {
        for (auto& e : InputQueue::FrameEvents())
            seen.emplace_back(e.type, e.pointerId);
    });
    ParsedScript s = ParseScript("down 10 10 1\nmove 20 10\ndown 30 30 2\nup 20 10 1\ntap 5 5 3\n"
                                 "drag 0 0 10 0 0.02 7\nup 30 30 2\n");
    ASSERT_TRUE(s.ok()) << s.error;
    ScriptHooks hooks;
    hooks.frame = [&] { world.Step(1.0f / 60); };
    RunScript(s, hooks);
    using T = InputEvent::Type;
    EXPECT_EQ(seen, (std::vector<std::pair<T, int>>{{T::PointerDown, 1},
                                                    {T::PointerMove, 0},
                                                    {T::PointerDown, 2},
                                                    {T::PointerUp, 1},
                                                    {T::PointerDown, 3},
                                                    {T::PointerUp, 3},
                                                    {T::PointerDown, 7},
                                                    {T::PointerMove, 7},
                                                    {T::PointerUp, 7},
                                                    {T::PointerUp, 2}}));
}

} // namespace
