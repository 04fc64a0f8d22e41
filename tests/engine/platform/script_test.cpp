/*
 * Exercises the input script in its two stages: ParseScript turns text into commands or an error
 * that names the line, and RunScript plays the commands through caller-supplied hooks. The runner
 * pushes input events and calls the frame hook to let time pass, so a test sees the input only if
 * that hook steps a World. A phase hook on the World then records what arrives in each frame, and
 * the order and number of events and frames are compared.
 */
#include <gtest/gtest.h>

#include "engine/core/input_queue.h"
#include "engine/core/world.h"
#include "engine/platform/script.h"

using namespace engine;

namespace {

TEST(ScriptTest, MalformedLinesNameTheirLineNumber) {
    using E = ErrorCode;
    struct Case {
        const char* text;
        ErrorCode code;
        int line;
        const char* names; // the word or value the message quotes, if any
    } cases[] = {{"wait 1\njump 2 3\n", E::ScriptUnknownCommand, 2, "'jump'"},
                 {"# comment\n\ntap 10\n", E::ScriptBadNumber, 3, "'tap'"},
                 {"down 1 2 3 4\n", E::ScriptUnexpected, 1, "'4'"},
                 {"move 1 2 x\n", E::ScriptBadPointer, 1, "'x'"},
                 {"up 1 2 64\n", E::ScriptBadPointer, 1, "'64'"},
                 {"tap 1 2 -1\n", E::ScriptBadPointer, 1, "'-1'"},
                 {"drag 0 0 1 1 0.1 1.5\n", E::ScriptBadPointer, 1, "'1.5'"},
                 {"wait 1 2\n", E::ScriptUnexpected, 1, "'2'"},
                 {"key Escape 1\n", E::ScriptUnexpected, 1, "'1'"},
                 {"wait -1\n", E::ScriptBadDuration, 1, nullptr},
                 {"shot ../x\n", E::ScriptBadName, 1, nullptr},
                 {"move 1 nan\n", E::ScriptBadNumber, 1, "'move'"},
                 {"key\n", E::ScriptBadName, 1, "'key'"},
                 // Numbers a frame count or a position cannot hold are refused, not silently turned into nothing.
                 {"wait 1e9\n", E::ScriptBadDuration, 1, "86400"},
                 {"wait 3e38\n", E::ScriptBadNumber, 1, "'wait'"},
                 {"drag 0 0 1 1 1e9\n", E::ScriptBadDuration, 1, "86400"},
                 {"tap 1e30 5\n", E::ScriptBadNumber, 1, "'tap'"},
                 {"wait inf\n", E::ScriptBadNumber, 1, "'wait'"}};
    for (const Case& c : cases) {
        Result<ParsedScript> s = ParseScript(c.text);
        EXPECT_FALSE(s) << c.text;
        EXPECT_EQ(s.code(), c.code) << c.text << ": " << s.error();
        const std::string& message = s.error().message;
        // Searching backwards from position 0 can match only at the start, so this demands that
        // the message begins with the line number.
        EXPECT_EQ(message.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << message;
        if (c.names) {
            EXPECT_NE(message.find(c.names), std::string::npos) << message;
        }
    }
    // The trailing comment adds no command, which leaves six: wait, drag, key, shot, pause and
    // resume. A hyphen and a digit are accepted in a shot name.
    Result<ParsedScript> good =
        ParseScript("wait 0.5 # half a second\ndrag 0 0 100 50 0.1\nkey Escape\nshot a-1\npause\nresume\n");
    ASSERT_TRUE(good.ok()) << good.error();
    EXPECT_EQ(good->commands.size(), 6u);
    // An editor's byte-order mark is not part of the first command.
    Result<ParsedScript> marked = ParseScript("\xEF\xBB\xBFwait 1\n");
    ASSERT_TRUE(marked.ok()) << marked.error();
    EXPECT_EQ(marked->commands.size(), 1u);
}

TEST(ScriptTest, AStopRequestEndsTheRunBeforeItsNextFrame) {
    Result<ParsedScript> s = ParseScript("wait 10\ntap 1 1\ndrag 0 0 10 0 5\n");
    ASSERT_TRUE(s.ok());
    int frames = 0;
    ScriptHooks hooks;
    // This hook counts frames without stepping a World, so no input is consumed here.
    hooks.frame = [&] { ++frames; };
    // Turns true after the seventh frame, during the ten-second wait. A count of exactly 7 shows
    // that stop is asked again before the next frame, not just between commands.
    hooks.stop = [&] { return frames >= 7; };
    RunScript(*s, hooks);
    EXPECT_EQ(frames, 7);
}

TEST(ScriptTest, RunPushesInputAndAdvancesFrames) {
    World world;
    std::vector<InputEvent::Type> seen;
    std::vector<std::string> shots;
    // Runs in the input phase of each step, while FrameEvents still holds that frame's events.
    world.AddPhaseHook(FramePhase::Input, [&](World&) {
        for (auto& e : InputQueue::FrameEvents())
            seen.push_back(e.type);
    });
    Result<ParsedScript> s = ParseScript("tap 5 5\nwait 0.5\ndrag 0 0 10 0 0.05\nshot one\n");
    ASSERT_TRUE(s.ok());
    ScriptHooks hooks;
    // The step of 1/60 s matches the rate at which the runner turns seconds into frames; the
    // counts below depend on it.
    hooks.frame = [&] { world.Step(1.0f / 60); };
    hooks.shot = [&](const std::string& n) { shots.push_back(n); };
    RunScript(*s, hooks);
    using T = InputEvent::Type;
    // The tap gives a down and an up. The drag of 0.05 s at 60 frames a second gives three moves
    // between its down and up.
    EXPECT_EQ(seen, (std::vector<T>{T::PointerDown, T::PointerUp, T::PointerDown, T::PointerMove, T::PointerMove,
                                    T::PointerMove, T::PointerUp}));
    // Two frames for the tap, 0.5 * 60 = 30 for the wait, and five for the drag, one per event.
    // The shot takes no frame.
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
    // The pointer id is the optional last number: third for down, move, up and tap, sixth for
    // drag, after the duration. Pointer 2 stays down while 1 is lifted, 3 taps and 7 drags.
    Result<ParsedScript> s = ParseScript("down 10 10 1\nmove 20 10\ndown 30 30 2\nup 20 10 1\ntap 5 5 3\n"
                                         "drag 0 0 10 0 0.02 7\nup 30 30 2\n");
    ASSERT_TRUE(s.ok()) << s.error();
    ScriptHooks hooks;
    hooks.frame = [&] { world.Step(1.0f / 60); };
    RunScript(*s, hooks);
    using T = InputEvent::Type;
    // The move without an id reports pointer 0, although that pointer was never pressed. The drag
    // of 0.02 s is 1.2 frames long and yields a single move.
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
