/*
 * Drives animator controllers parsed from JSON text through timed steps and checks the resulting
 * states, events and parameters. kCharacter is the shared state machine: Parse turns it into a
 * controller, Reset hands that to a fresh runtime, and parameters set between Advance calls take
 * effect in the next Advance. Two further tests need no runtime: one samples a hand-built track,
 * the other feeds ParseController bad documents and checks the error code and the place named in
 * the message.
 */
#include "engine/anim/controller.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Held and Walk are entered from Any, so no state needs its own edge to them, and both return to
// Idle when animationState is 0. Hey leaves on exitTime alone, where 1 means one full pass of its
// 0.5 s length.
const char* kCharacter = R"({
  "parameters": [{"name": "hey", "type": "trigger"}, {"name": "animationState", "type": "int"}],
  "default": "Idle",
  "states": [
    {"name": "Idle", "length": 1, "loop": true,
     "tracks": [{"target": "Head", "property": "rotation", "keys": [[0, 0], [0.5, 10], [1, 0]]}]},
    {"name": "Hey", "length": 0.5,
     "events": [{"time": 0, "function": "Start"}, {"time": 0.25, "function": "Wave", "argument": 2}]},
    {"name": "Held", "loop": true, "length": 1},
    {"name": "Walk", "loop": true, "length": 1}
  ],
  "transitions": [
    {"from": "Idle", "to": "Hey", "conditions": [{"parameter": "hey"}]},
    {"from": "Hey", "to": "Idle", "exitTime": 1},
    {"from": "Any", "to": "Held", "conditions": [{"parameter": "animationState", "mode": "equals", "threshold": 2}]},
    {"from": "Any", "to": "Walk", "conditions": [{"parameter": "animationState", "mode": "equals", "threshold": 1}]},
    {"from": "Held", "to": "Idle", "conditions": [{"parameter": "animationState", "mode": "equals", "threshold": 0}]},
    {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "animationState", "mode": "equals", "threshold": 0}]}
  ]})";

std::shared_ptr<const AnimatorController> Parse(const char* text) {
    auto c = ParseController(text);
    EXPECT_TRUE(c) << c.error();
    // A parse failure is recorded without stopping the test, and the caller then gets a null
    // controller.
    return c.value_or(nullptr);
}

TEST(Controller, TriggerRunsStateWithEventsThenExitsBack) {
    ControllerRuntime rt;
    rt.Reset(Parse(kCharacter));
    std::vector<std::pair<int, int>> ev;
    rt.Advance(0.1f, ev);
    EXPECT_TRUE(rt.IsInState("Idle"));
    rt.SetTrigger("hey");
    rt.Advance(0.1f, ev);
    EXPECT_TRUE(rt.IsInState("Hey"));
    rt.Advance(0.1f, ev); // event at 0 fires on the first step in the state
    ASSERT_EQ(ev.size(), 1u);
    // Takes the time in Hey to about 0.3 s, past the Wave event at 0.25.
    rt.Advance(0.2f, ev);
    ASSERT_EQ(ev.size(), 2u);
    // The second number is the event's index in the state's list: Wave is at index 1, while its
    // argument is 2.
    EXPECT_EQ(ev[1].second, 1);
    // About 0.6 s is beyond Hey's length, so the exit transition fires, and no event is repeated
    // on the way out.
    rt.Advance(0.3f, ev);
    EXPECT_TRUE(rt.IsInState("Idle"));
    EXPECT_EQ(ev.size(), 2u);
    // The trigger was consumed by the transition.
    rt.Advance(0.1f, ev);
    EXPECT_TRUE(rt.IsInState("Idle"));
}

TEST(Controller, IntegerParameterDrivesAnyStateWithoutRestarting) {
    ControllerRuntime rt;
    rt.Reset(Parse(kCharacter));
    std::vector<std::pair<int, int>> ev;
    rt.SetInteger("animationState", 2);
    rt.Advance(0.1f, ev);
    EXPECT_TRUE(rt.IsInState("Held"));
    // The condition from Any to Held still holds during this step, so entering the state again
    // would put its time back to the start.
    rt.Advance(0.3f, ev);
    EXPECT_GT(rt.StateTime(), 0.25f); // not restarted each frame
    rt.SetInteger("animationState", 1);
    rt.Advance(0.1f, ev);
    EXPECT_TRUE(rt.IsInState("Walk"));
    rt.SetInteger("animationState", 0);
    rt.Advance(0.1f, ev);
    EXPECT_TRUE(rt.IsInState("Idle"));
    EXPECT_EQ(rt.GetInteger("animationState"), 0);
    EXPECT_FALSE(rt.SetInteger("nope", 1));
}

TEST(Controller, SamplesLinearAndSteppedTracks) {
    Track t;
    t.keys = {{0, 0, ""}, {1, 10, ""}};
    EXPECT_FLOAT_EQ(SampleTrack(t, 0.25f), 2.5f);
    // Past the last key the last value holds.
    EXPECT_FLOAT_EQ(SampleTrack(t, 5), 10);
    t.stepped = true;
    EXPECT_FLOAT_EQ(SampleTrack(t, 0.99f), 0);
}

TEST(Controller, BadDocumentsGiveAnErrorNamingThePlace) {
    struct Case {
        const char* json;
        ErrorCode code;
        const char* place; // where in the document the message says it broke
    };
    using E = ErrorCode;
    // In the last case the key times run 1 then 0, so the error points to keys[1], the first key
    // out of order.
    const Case cases[] = {
        {"{", E::ControllerSyntax, "line 1, column 2"},
        {"[]", E::ControllerBadData, nullptr},
        {R"({"states": []})", E::ControllerBadData, "states"},
        {R"({"states": [{"name": "A", "tracks": [{"property": "wobble", "keys": [[0, 1]]}]}]})", E::ControllerBadData,
         "states[0] \"A\".tracks[0]"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]})",
         E::ControllerBadData, "transitions[0]"},
        {R"({"states": [{"name": "A"}], "transitions": [{"to": "A", "conditions": [{"parameter": "p"}]}]})",
         E::ControllerBadData, "transitions[0].conditions[0]"},
        {R"({"states": [{"name": "A", "tracks": [{"property": "rotation", "keys": [[1, 0], [0, 1]]}]}]})",
         E::ControllerBadData, "states[0] \"A\".tracks[0].keys[1]"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseController(c.json);
        EXPECT_FALSE(parsed) << c.json;
        EXPECT_EQ(parsed.code(), c.code) << c.json << ": " << parsed.error();
        // A case without a place checks only the code.
        if (c.place) {
            EXPECT_NE(parsed.error().message.find(c.place), std::string::npos) << parsed.error();
        }
    }
}

} // namespace
