/*
 * Tests what decides when a splash screen gives way to its next scene, and what carries over when
 * scenes change. The timing cases swap the real load for an operation that the test finishes by
 * hand, then watch for the moment when activation is allowed. The scene tests write small JSON
 * scenes, load one and step frames until the active scene or the switch state settles. They then
 * compare singletons, cameras, loaded scenes and log lines. The last test converts the
 * serializable vector and quaternion to engine types and back.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/render/camera.h"
#include "game/shell/scene_switch.h"
#include "game/shell/splash.h"
#include "tests/game/house/house_world.h"

namespace {

using housetest::HouseWorld;
using housetest::PersistentRoot;

// A splash whose load the test paces: ready (0.9, held) or failed at a chosen game time.
struct PacedSplash : Splash_Tavrin {
    // Created together with the component, so the test body can poll and finish the operation
    // through the same pointer that BeginLoad hands out.
    engine::AsyncOperationPtr op = std::make_shared<engine::AsyncOperation>();
    engine::AsyncOperationPtr BeginLoad(const std::string&) override {
        // Activation starts out held, so when the test later sees it allowed, the splash itself
        // has released it.
        op->SetAllowActivation(false);
        return op;
    }
};

struct SplashCase {
    float clip; // < 0: no clip
    float readyAt;
    bool fails;
    float expectedStart; // < 0: never
};

// A case passes when activation comes at the later of clip end and load readiness, or does not
// come at all after a failed load.
class SplashTiming : public HouseWorld, public ::testing::WithParamInterface<SplashCase> {};

TEST_P(SplashTiming, LastsTheLongerOfClipAndLoad) {
    const SplashCase c = GetParam();
    engine::LogCapture log;
    engine::Scene& scene = world_->CreateScene("splash");
    world_->SetActiveScene(scene);
    engine::SceneObject& o = engine::CreateObject("Splash");
    // The object stays inactive while it is put together, so sceneToGo and audioSource are already
    // set when it becomes active.
    o.SetActive(false);
    auto& source = o.AddComponent<engine::AudioSource>();
    if (c.clip >= 0) {
        source.clip.handle = std::make_shared<engine::AudioClip>();
        source.clip.handle->length = c.clip;
    }
    auto& splash = o.AddComponent<PacedSplash>();
    splash.sceneToGo = "02_Main";
    splash.audioSource = &source;
    o.SetActive(true);
    double started = -1;
    // 240 steps of 1/60 s give four seconds of game time, well past the latest expected start of
    // 1.2 s. The failing case uses up the whole loop, which is what shows that activation does not
    // come late either.
    for (int i = 0; i < 240 && started < 0; ++i) {
        world_->Step(1.0f / 60.0f);
        // Acts from the first step at or past readyAt: for 0.3 that is about step 18. The IsDone
        // check keeps a failed operation from being failed again on later steps.
        if (world_->Now() >= c.readyAt && !splash.op->IsDone()) {
            if (c.fails) {
                splash.op->Fail({engine::ErrorCode::SceneUnknownName, "no such scene"});
            } else {
                splash.op->SetProgress(0.9f);
                splash.op->SetReady(true);
            }
        }
        if (splash.op->AllowActivation())
            started = world_->Now();
    }
    if (c.expectedStart < 0) {
        EXPECT_LT(started, 0);
        EXPECT_TRUE(log.Contains("loading '02_Main' failed"));
        EXPECT_EQ(world_->RunningRoutineCount(), 0u) << "a failed load ends the wait";
    } else {
        EXPECT_GE(started, c.expectedStart - 1e-6);
        // Two frames of slack cover the steps between a condition coming true and the splash
        // reacting to it. For an expected start of 1.0 the accepted window is 1.0 to about 1.033
        // s.
        EXPECT_LE(started, c.expectedStart + 2.0 / 60.0);
    }
}

// In order: the clip outlasts the load (1.0 against 0.3), the load outlasts the clip (1.2 against
// 0.5), no clip at all so the load alone decides, and a failure after the clip has ended.
INSTANTIATE_TEST_SUITE_P(Cases, SplashTiming,
                         ::testing::Values(SplashCase{1.0f, 0.3f, false, 1.0f}, SplashCase{0.5f, 1.2f, false, 1.2f},
                                           SplashCase{-1, 0.2f, false, 0.2f}, SplashCase{0.1f, 0.4f, true, -1}));

TEST_F(HouseWorld, SplashHandsOverToTheLoadedSceneAfterItsSound) {
    SceneFile("01_Splash", R"({"objects": [{"name": "Splash", "components": [
        {"type": "AudioSource", "clip": "sounds/splash_jingle.wav"},
        {"type": "Splash_Tavrin", "sceneToGo": "02_Main", "audioSource": "Splash"}]}]})");
    SceneFile("02_Main", R"({"objects": [{"name": "Home"}]})");
    Load("01_Splash");
    // The length has to be read before the frames run, because the splash object is gone once the
    // next scene has taken over.
    const float clip = Find("Splash")->GetComponent<engine::AudioSource>()->clip->length;
    ASSERT_GT(clip, 0) << "the splash jingle has a length";
    const int frames = FramesUntil([&] { return ActiveName() == "02_Main"; });
    ASSERT_GE(frames, 0);
    // Turns the frame count into seconds at 60 frames per second and allows one frame less than
    // the clip.
    EXPECT_GE(frames / 60.0, clip - 1.0 / 60.0);
    EXPECT_EQ(Find("Splash"), nullptr);
}

TEST_F(HouseWorld, SecondPersistentRootDestroysItselfAndSingletonsStayUnique) {
    engine::LogCapture log;
    SceneFile("A", R"({"objects": [)" + PersistentRoot() + "]}");
    SceneFile("B", R"({"objects": [)" + PersistentRoot() + R"(, {"name": "Stuff"}]})");
    Load("A");
    Frames(1);
    // These raw pointers are taken before the second load, so the later comparisons prove that the
    // same instances survived and were not replaced by equal ones.
    DDOL* first = DDOL::current.Get();
    Transition* transition = Transition::Instance.Get();
    GameManager* game = GameManager::Instance.Get();
    ASSERT_TRUE(first && transition && game);
    Load("B");
    // Scene B brings a full second root; these frames give it time to remove itself before the
    // components are counted.
    Frames(2);
    EXPECT_EQ(DDOL::current.Get(), first);
    EXPECT_EQ(Transition::Instance.Get(), transition);
    EXPECT_EQ(GameManager::Instance.Get(), game);
    EXPECT_EQ(engine::FindComponents<DDOL>(true).size(), 1u);
    EXPECT_EQ(engine::FindComponents<Transition>(true).size(), 1u);
    EXPECT_EQ(engine::FindComponents<GameManager>(true).size(), 1u);
    EXPECT_EQ(engine::FindComponents<AudioManager>(true).size(), 1u);
    EXPECT_TRUE(first->Object().Scene()->IsPersistent());
    EXPECT_EQ(first->Object().GetTransform().Children().size(), 2u) << "the first root keeps its children";
    EXPECT_NE(Find("Stuff"), nullptr);
    const auto lines = log.Texts();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Persistent"), 1);
}

TEST_F(HouseWorld, AdditiveSwitchBackToTheHouse) {
    engine::LogCapture log;
    SceneFile("05_Room", R"({"objects": [)" + PersistentRoot() + R"(,
      {"name": "Room Camera", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera"}]},
      {"name": "Back", "components": [{"type": "SceneSwitchAsync"}]}]})");
    // The house camera starts at (5, 0, -10) and the placeholder sits at (9, 1, -10), so the final
    // position shows whether the placeholder was applied.
    SceneFile("02_Main", R"({"objects": [
      {"name": "House Camera", "transform": {"position": [5, 0, -10]}, "components": [{"type": "Camera"}]},
      {"name": "House", "components": [{"type": "Main", "downstairsCameraPlaceHolder": "Place"}]},
      {"name": "Place", "transform": {"position": [9, 1, -10]}}]})");
    Load("05_Room");
    Frames(1);
    ASSERT_EQ(GameManager::Instance->MainCamera->Object().Name(), "Room Camera");
    SceneSwitchAsync& sw = *Find("Back")->GetComponent<SceneSwitchAsync>();
    sw.LoadScene();
    sw.LoadScene(); // ignored: a switch runs
    ASSERT_GE(FramesUntil([] { return !SceneSwitchAsync::Switching(); }), 0);
    Frames(1);
    EXPECT_EQ(ActiveName(), "02_Main");
    // If the second LoadScene call had started its own switch, another copy of the house could
    // show up here.
    ASSERT_EQ(world_->LoadedScenes().size(), 1u) << "the room was unloaded and the house loaded once";
    EXPECT_EQ(world_->LoadedScenes()[0]->Name(), "02_Main");
    ASSERT_TRUE(GameManager::Instance->MainCamera);
    EXPECT_EQ(GameManager::Instance->MainCamera->Object().Name(), "House Camera");
    EXPECT_EQ(GameManager::Instance->MainCamera->GetTransform().Position(), engine::Vec3(9, 1, -10))
        << "the house placed its own camera, not the room's";
    const auto lines = log.Texts();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Unloading"), 1);
    // The covered scene change logs "Transition", so its absence shows that this switch took
    // another path.
    EXPECT_FALSE(log.Contains("Transition"));
}

TEST(Serializable, CopiesAndPrints) {
    const SerializableVector3 v(1, 2, 3);
    const engine::Vec3 e = v;
    EXPECT_EQ(e, engine::Vec3(1, 2, 3));
    const SerializableVector3 back = e;
    EXPECT_EQ(back.x, 1);
    EXPECT_EQ(back.y, 2);
    EXPECT_EQ(back.z, 3);
    // Whole floats print without a decimal point, and 2.5 keeps just the digits it needs.
    EXPECT_EQ(SerializableVector3(1, 2.5f, -3).ToString(), "[1, 2.5, -3]");
    const SerializableQuaternion q(0, 0, 0.5f, 0.25f);
    const engine::Quaternion eq = q;
    // 0.5 and 0.25 are exact in binary floating point, so the comparison needs no tolerance.
    EXPECT_EQ(eq, engine::Quaternion(0, 0, 0.5f, 0.25f));
    EXPECT_EQ(SerializableQuaternion(eq).ToString(), "[0, 0, 0.5, 0.25]");
}

} // namespace
