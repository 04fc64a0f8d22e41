// The characters' skeletons and the shipped animation controllers parse with the engine's own readers, every bone a
// character track moves exists in every skeleton, and the states follow the parameters the game sets.
#include "engine/anim/controller.h"
#include "engine/render/skeleton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kContent = fs::path(DOLLHOUSE_SOURCE_DIR) / "content";

// A file that cannot be opened gives an empty string, so the failure surfaces in the parser that
// receives it.
std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A parse error is recorded as a test failure with the file's name, and null is returned for the
// caller to check.
std::shared_ptr<const engine::AnimatorController> Controller(const std::string& name) {
    auto c = engine::ParseController(ReadFile(kContent / "controllers" / name));
    EXPECT_TRUE(c) << name << ": " << c.error();
    return c.value_or(nullptr);
}

// Advances in fixed steps of 0.02 s, rounding up to a whole step: 0.05 s takes three steps, 0.06 s
// in all. The events gathered on the way are not looked at.
void Play(engine::ControllerRuntime& rt, float seconds) {
    std::vector<std::pair<int, int>> events;
    for (float t = 0; t < seconds; t += 0.02f) {
        rt.Advance(0.02f, events);
    }
}

} // namespace

TEST(AnimationAssets, CharacterTracksMoveBonesEverySkeletonHas) {
    // The final 0 keeps a folder already named in the environment; ReadFile uses kContent either
    // way.
    setenv("DOLLHOUSE_CONTENT_DIR", (kContent.string()).c_str(), 0);
    const auto controller = Controller("character.json");
    ASSERT_TRUE(controller);
    for (const char* who : {"girl", "boy", "mum", "grandpa"}) {
        SCOPED_TRACE(who);
        const auto parsed = engine::ParseSkeleton(ReadFile(kContent / "skeletons" / (std::string(who) + ".json")),
                                                  std::string("skeletons/") + who + ".json");
        ASSERT_TRUE(parsed) << parsed.error();
        const auto& skeleton = *parsed;
        for (const auto& slot : skeleton->slots) {
            ASSERT_TRUE(slot.sprite);
            EXPECT_FALSE(slot.sprite->placeholder) << slot.name;
        }
        for (const auto& state : controller->states) {
            for (const auto& track : state.tracks) {
                // rfind with position 0 matches only at the start, so this is a prefix test.
                ASSERT_EQ(track.property.rfind("bone.", 0), 0u) << state.name << " " << track.property;
                // Takes what lies between "bone." and the last dot: in "bone.arm.x" that dot is at
                // 8, so 8 - 5 = 3 characters give "arm". A bone name may itself contain dots.
                const std::string bone = track.property.substr(5, track.property.rfind('.') - 5);
                EXPECT_GE(skeleton->FindBone(bone), 0) << state.name << " moves missing bone " << bone;
            }
        }
    }
}

// One runtime goes through all the steps, so each part relies on the one before having returned to
// Idle.
TEST(AnimationAssets, CharacterStatesFollowTheGameParameters) {
    engine::ControllerRuntime rt;
    rt.Reset(Controller("character.json"));
    EXPECT_TRUE(rt.IsInState("Idle"));

    rt.SetTrigger("hey");
    Play(rt, 0.1f);
    EXPECT_TRUE(rt.IsInState("Hey"));
    Play(rt, 1.2f);
    EXPECT_TRUE(rt.IsInState("Idle")) << "a greeting ends by itself";

    // Unlike a trigger, the integer keeps its value, so the state has to last until it is set back
    // to 0.
    rt.SetInteger("animationState", 2);
    Play(rt, 0.1f);
    EXPECT_TRUE(rt.IsInState("Held"));
    Play(rt, 2.0f);
    EXPECT_TRUE(rt.IsInState("Held")) << "held lasts as long as the drag";
    rt.SetInteger("animationState", 0);
    Play(rt, 0.1f);
    EXPECT_TRUE(rt.IsInState("Idle"));

    rt.SetInteger("animationState", 1);
    Play(rt, 0.1f);
    EXPECT_TRUE(rt.IsInState("Moving"));
    rt.SetInteger("animationState", 0);
    Play(rt, 0.1f);

    // The trigger is set once; the state must be entered within 0.1 s and left again without any
    // further parameter.
    rt.SetTrigger("eat");
    Play(rt, 0.1f);
    EXPECT_TRUE(rt.IsInState("Eat"));
    Play(rt, 1.5f);
    EXPECT_TRUE(rt.IsInState("Idle"));
}

TEST(AnimationAssets, PianoKeysShowTheirPressedSpriteOnTrigger) {
    for (const char* colour : {"white", "black"}) {
        SCOPED_TRACE(colour);
        const auto controller = Controller(std::string("piano_key_") + colour + ".json");
        ASSERT_TRUE(controller);
        for (const auto& state : controller->states) {
            for (const auto& track : state.tracks) {
                for (const auto& key : track.keys) {
                    // Key texts are image paths relative to the content folder.
                    EXPECT_TRUE(fs::exists(kContent / key.text)) << key.text;
                }
            }
        }
        engine::ControllerRuntime rt;
        rt.Reset(controller);
        rt.SetTrigger("Trigger");
        // Long enough to enter Pressed but short enough not to have left it; the half second after
        // that must bring the key back up.
        Play(rt, 0.05f);
        EXPECT_TRUE(rt.IsInState("Pressed"));
        Play(rt, 0.5f);
        EXPECT_TRUE(rt.IsInState("Up"));
        rt.SetTrigger("Trigger");
        Play(rt, 0.05f);
        EXPECT_TRUE(rt.IsInState("Pressed")) << "every touch presses again";
    }
}
