/*
 * Checks the shared services of a play world: the audio, event and game managers that are reached
 * through a static Instance, and the tags an object can carry. Each test builds its own PlayWorld
 * first, whose managers take the Instance places, and then adds its own objects or clips.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/audio_source.h"
#include "tests/game/play/play_world.h"

using namespace playtest;

namespace {

// A clip made in memory and marked silent, so a test needs no sound file.
engine::AssetRef<engine::AudioClip> Clip(const char* name) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = name;
    c->silent = true;
    return {name, c};
}

TEST(AudioManager, AbsentClipCreatesNoSourceAndCuesOverlap) {
    PlayWorld w;
    w.audio->PlayClip(engine::AssetRef<engine::AudioClip>{});
    EXPECT_FALSE(w.audio->_audioSource);
    w.audio->PlayClip(Clip("a.wav"));
    w.audio->PlayClip(Clip("b.wav"));
    ASSERT_TRUE(w.audio->_audioSource);
    EXPECT_EQ(w.audio->_audioSource->PlayCount(), 2); // one-shots: the second does not stop the first
    // One source serves both cues; overlap does not need a second component.
    EXPECT_EQ(w.audio->Object().GetComponents<engine::AudioSource>().size(), 1u);
}

TEST(PlayManagers, FirstCreatedIsInstanceAndLaterOnesStayIdle) {
    PlayWorld w;
    engine::SceneObject& again = engine::CreateObject("Again");
    auto& audio2 = again.AddComponent<AudioManager>();
    auto& events2 = again.AddComponent<EventManager>();
    auto& game2 = again.AddComponent<GameManager>();
    EXPECT_EQ(AudioManager::Instance.Get(), w.audio);
    EXPECT_EQ(EventManager::Instance.Get(), w.events);
    EXPECT_EQ(GameManager::Instance.Get(), w.game);
    EXPECT_TRUE(audio2.Object().Alive() && events2.Enabled() && game2.Enabled());
    w.Frame();
    EXPECT_FALSE(audio2._audioSource);
}

TEST(PlayManagers, GameManagerKeepsALiveCameraAndReplacesADestroyedOne) {
    PlayWorld w;
    EXPECT_EQ(w.game->MainCamera.Get(), w.camera);
    // A second scene whose camera appears while the first one lives: the held camera stays.
    engine::Scene& other = w.world.CreateScene("other");
    w.world.SetActiveScene(other);
    engine::SceneObject& cam2 = engine::CreateObject("Camera2");
    auto& camera2 = cam2.AddComponent<engine::Camera>();
    // No scene is loaded from data here, so the event is raised by hand.
    w.world.SceneLoaded().Raise(other, engine::LoadMode::Additive);
    EXPECT_EQ(w.game->MainCamera.Get(), w.camera);
    engine::Destroy(w.camera->Object());
    // The frame comes before the event so that the destroyed camera is gone when the manager looks
    // again.
    w.Frame();
    w.world.SceneLoaded().Raise(other, engine::LoadMode::Single);
    EXPECT_EQ(w.game->MainCamera.Get(), &camera2);
}

TEST(InteractionsTags, ContainsAndShares) {
    PlayWorld w;
    engine::SceneObject& o = engine::CreateObject("Tagged");
    auto& tags = o.AddComponent<InteractionsTags>();
    tags.Tags = {InteractionTag::bed, InteractionTag::bed, InteractionTag::Cookable};
    EXPECT_TRUE(tags.Contains(InteractionTag::bed));
    EXPECT_FALSE(tags.Contains(InteractionTag::visibleOutMask));
    // One tag in common is enough: Hang is absent, Cookable is present. An empty list shares
    // nothing.
    EXPECT_TRUE(tags.SharesAny({InteractionTag::Hang, InteractionTag::Cookable}));
    EXPECT_FALSE(tags.SharesAny({}));
}

} // namespace
