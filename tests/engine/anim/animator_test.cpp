/*
 * Drives Animator and AudioSource through a real World, stepping it by fixed times so that each
 * expected value follows from the key times. The controllers are JSON texts, parsed directly or
 * written to a temporary file first, and the fixture registers the component types that they name.
 * The tests cover interpolated tracks, transitions and events, sprite frames, a broken controller
 * file and sound playback.
 */
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/data/component_registry.h"
#include "engine/render/sprite_renderer.h"
#include "engine/top/register.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace engine;

namespace {

// Records what animation events call: closed counts the calls of Close, and last holds the
// argument of Set. Reflect publishes both under the names that the controller's events use.
struct Panel : Component {
    int closed = 0;
    float last = 0;
    void Close() { ++closed; }
    void Set(float v) { last = v; }
    static void Reflect(StructBuilder<Panel>& r) { r.Op("Close", &Panel::Close).Op("Set", &Panel::Set); }
};

// Open fades and moves Box in over 0.5 s. Close, entered by the trigger, has events at 0.1 s and
// 0.15 s and switches Box off at 0.2 s.
const char* kPanel = R"({
  "parameters": [{"name": "CloseTrigger", "type": "trigger"}],
  "default": "Open",
  "states": [
    {"name": "Open", "length": 0.5,
     "tracks": [{"target": "Box", "property": "scale", "keys": [[0, 0], [0.5, 1]]},
                {"target": "Box", "property": "anchoredPosition.y", "keys": [[0, -100], [0.5, 0]]},
                {"target": "Box", "property": "alpha", "keys": [[0, 0], [0.5, 1]]}]},
    {"name": "Close", "length": 0.2,
     "tracks": [{"target": "Box", "property": "active", "keys": [[0, 1], [0.2, 0]]}],
     "events": [{"time": 0.1, "function": "Close"}, {"time": 0.15, "component": "Panel", "function": "Set", "argument": 2.5}]}
  ],
  "transitions": [{"from": "Open", "to": "Close", "conditions": [{"parameter": "CloseTrigger"}]}]
})";

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEngineTypes();
        // SetUp runs before every test, but the initialiser of a static runs once per process, so
        // Panel is registered a single time.
        static bool once = [] {
            ComponentRegistry::Register<Panel>("Panel");
            return true;
        }();
        (void)once;
        world.SetActiveScene(world.CreateScene("a"));
    }
    World world;
};

TEST_F(AnimatorTest, StatesDrivePanelsAndEventsCallOperations) {
    SceneObject& root = CreateObject("Root");
    auto& panel = root.AddComponent<Panel>();
    SceneObject& box = CreateObject("Box", &root.GetTransform());
    auto& rt = box.AddComponent<RectTransform>();
    auto& img = box.AddComponent<Image>();
    auto parsed = ParseController(kPanel);
    ASSERT_TRUE(parsed) << parsed.error();
    auto c = *parsed;
    auto& anim = root.AddComponent<Animator>();
    anim.SetController(c);
    // Half of Open's 0.5 s: the scale goes from 0 to 1 and reaches 0.5, y from -100 to 0 reaches
    // -50, and alpha reaches 0.5.
    world.Step(0.25f);
    EXPECT_NEAR(box.GetTransform().LocalScale().x, 0.5f, 1e-4);
    EXPECT_NEAR(rt.AnchoredPosition().y, -50, 1e-3);
    EXPECT_NEAR(img.color.a, 0.5f, 1e-4);
    anim.SetTrigger("CloseTrigger");
    // This step takes the transition. The checks below expect the time in Close to count from its
    // end: were the 0.05 s included, the next step would reach 0.17 s and already fire Set.
    world.Step(0.05f);
    EXPECT_TRUE(anim.IsInState("Close"));
    // Close is now at 0.12 s, past the event at 0.1 s but short of the one at 0.15 s.
    world.Step(0.12f);
    EXPECT_EQ(panel.closed, 1);
    EXPECT_FLOAT_EQ(panel.last, 0);
    // At 0.17 s the second event is passed and Set receives 2.5.
    world.Step(0.05f);
    EXPECT_FLOAT_EQ(panel.last, 2.5f);
    // At 0.27 s, beyond the length of 0.2 s, the last key holds and Box is off. The state does not
    // loop, so Close is not called a second time.
    world.Step(0.1f);
    EXPECT_FALSE(box.ActiveSelf());
    EXPECT_EQ(panel.closed, 1);
    // Re-enabling restarts from the default state.
    root.SetActive(false);
    root.SetActive(true);
    EXPECT_TRUE(anim.IsInState("Open"));
}

// The track names no target and so drives the animator's own object. The steps reach 0.1 s, 0.6 s
// and 1.1 s; the last wraps round the 1 s loop to 0.1 s and shows the first frame again.
TEST_F(AnimatorTest, SpriteFramesSwapTheRenderersSprite) {
    auto parsed = ParseController(R"({"states": [{"name": "Blink", "length": 1, "loop": true,
        "tracks": [{"property": "sprite", "keys": [[0, "sprites/a.png"], [0.5, "sprites/b.png"]]}]}]})");
    ASSERT_TRUE(parsed) << parsed.error();
    auto c = *parsed;
    SceneObject& o = CreateObject("Eye");
    auto& sr = o.AddComponent<SpriteRenderer>();
    o.AddComponent<Animator>().SetController(c);
    LogCapture log; // the frames are missing files: one line each, placeholders drawn
    world.Step(0.1f);
    EXPECT_EQ(sr.sprite.path, "sprites/a.png");
    world.Step(0.5f);
    EXPECT_EQ(sr.sprite.path, "sprites/b.png");
    world.Step(0.5f);
    EXPECT_EQ(sr.sprite.path, "sprites/a.png");
    // Two lines for three checks: returning to the first sprite does not report its missing file
    // again.
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(AnimatorTest, BadControllerFileIsOneLogLineAndDoesNothing) {
    std::string file = ::testing::TempDir() + "/bad_controller.json";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(file) << R"({"states": [{"name": "A", "tracks": [{"property": "wobble", "keys": [[0, 1]]}]}]})";
    // Must exist before LoadController runs, or the one expected line would be missed.
    LogCapture log;
    SceneObject& o = CreateObject("O");
    auto& anim = o.AddComponent<Animator>();
    anim.SetController(LoadController(file));
    // The trigger, the integer and both steps must add nothing to the log: a controller that
    // failed to load leaves the animator idle.
    anim.SetTrigger("anything");
    anim.SetInteger("animationState", 2);
    world.Step(0.1f);
    world.Step(0.1f);
    // An assertion that ends the test, because the next line reads the first entry.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("wobble"), std::string::npos);
}

TEST_F(AnimatorTest, AudioSourceOneShotsOverlapAndPlayUsesTheClip) {
    std::string file = ::testing::TempDir() + "/half.wav";
    {
        std::ofstream out(file, std::ios::binary);
        auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out << "RIFF";
        u32(36 + 8000);
        out << "WAVEfmt ";
        // A 16-byte format block: PCM, one channel, 8000 samples a second, 16000 bytes a second, 2
        // bytes a frame, 16 bits. The 8000 data bytes therefore last 0.5 s.
        u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
        out << "data";
        u32(8000);
        std::string zeros(8000, '\0');
        out << zeros;
    }
    auto clip = LoadAudioClip(file);
    EXPECT_FLOAT_EQ(clip->length, 0.5f);
    SceneObject& o = CreateObject("Speaker");
    auto& src = o.AddComponent<AudioSource>();
    EXPECT_EQ(src.LastClip(), nullptr);
    src.PlayOneShot(clip);
    src.PlayOneShot(clip);
    // Puts the loaded clip straight into the source's own slot, which Play uses; the cast is
    // needed because the loader returns it as const.
    src.clip.handle = std::const_pointer_cast<AudioClip>(clip);
    src.Play();
    // Two one-shots and one Play; the second one-shot counts although the first has not ended.
    EXPECT_EQ(src.PlayCount(), 3);
    EXPECT_EQ(src.LastClip(), clip.get());
}

} // namespace
