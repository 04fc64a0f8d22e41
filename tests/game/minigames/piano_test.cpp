/*
 * Runs a four-key piano scene and checks that a pointer entering a key plays its note once, leaves
 * a particle and locks the key. The fixture loads the scene for each test; Slide feeds pointer
 * events a frame at a time, Notes reads the play count of the shared audio source and Particles
 * lists the zone's children. The keys' animators start without a controller, so a played key stays
 * locked until a test unlocks it or attaches a controller whose press animation does.
 */
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/render/camera.h"
#include "game/minigames/piano.h"
#include "tests/game/house/house_world.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using housetest::HouseWorld;

// Four keys side by side (world x -4..4, 50 px a unit: screen x 300..700), the particle template off to the side.
std::string PianoScene() {
    // The centres are -3, -1, 1 and 3 and each key is 2 wide, so neighbours touch without
    // overlapping: K1 spans -2 to 0, which is screen x 400 to 500. The comma goes before every key
    // but the first, to keep the JSON list valid.
    std::string keys;
    for (int i = 0; i < 4; ++i)
        keys += std::string(i ? "," : "") + R"({"name": "K)" + std::to_string(i) + R"(", "transform": {"position": [)" +
                std::to_string(-3 + 2 * i) + R"(, 0]},
          "components": [{"type": "BoxCollider2D", "size": [2, 4]}, {"type": "Animator"},
                         {"type": "TeclaMusicalScript", "notaId": )" +
                std::to_string(i) + "}]}";
    return R"({"objects": [)" + housetest::PersistentRoot() + R"(,
  {"name": "Camera", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera"}]},
  {"name": "Template", "transform": {"position": [0, 30]}, "components": [{"type": "RectTransform"}]},
  {"name": "Piano", "components": [{"type": "MusicMiniGameManager", "zonaPArticulas": "Piano/Zone",
      "partiucla": "Template",
      "notaM": ["sounds/piano_C4.wav", "sounds/piano_D4.wav", "sounds/piano_E4.wav", "sounds/piano_F4.wav"]}],
   "children": [{"name": "Zone", "transform": {"position": [0, 0, 5]}}, )" +
           keys + "]}]}";
}

class Piano : public HouseWorld {
protected:
    void SetUp() override {
        HouseWorld::SetUp();
        SceneFile("07_Piano", PianoScene());
        SceneFile("02_Main", R"({"objects": [{"name": "Home"}]})");
        Load("07_Piano");
        Frames(2);
    }
    TeclaMusicalScript& Key(int i) { return *Find("Piano/K" + std::to_string(i))->GetComponent<TeclaMusicalScript>(); }
    int Notes() {
        engine::AudioSource* s = AudioManager::Instance->_audioSource.Get();
        // A missing source counts as nothing played.
        return s ? s->PlayCount() : 0;
    }
    std::vector<engine::Transform*> Particles() { return Find("Piano/Zone")->GetTransform().Children(); }
    // The pointer held down and moved in 10-pixel steps along y = 250.
    void Slide(float fromX, float toX) {
        engine::InputQueue::Push(engine::InputEvent::Down(Vec2(fromX, 250)));
        Frames(1);
        const float step = toX > fromX ? 10.0f : -10.0f;
        // The direction decides which comparison ends the loop. A key is 100 pixels wide, so
        // 10-pixel steps cannot jump over one. With equal ends no move is sent, just the press and
        // the release.
        for (float x = fromX + step; step > 0 ? x <= toX : x >= toX; x += step) {
            engine::InputQueue::Push(engine::InputEvent::Move(Vec2(x, 250)));
            Frames(1);
        }
        engine::InputQueue::Push(engine::InputEvent::Up(Vec2(toX, 250)));
        Frames(1);
    }
};

TEST_F(Piano, SlideOverFourKeysPlaysEachOnceWithAParticleAtDepthZero) {
    Slide(200, 800);
    EXPECT_EQ(Notes(), 4);
    const auto particles = Particles();
    ASSERT_EQ(particles.size(), 4u);
    // Starts left of every key, so the first particle passes the order check too.
    float lastX = -100;
    for (engine::Transform* p : particles) {
        const Vec3 at = p->Position();
        EXPECT_EQ(at.z, 0) << "depth is always 0, whatever the zone's";
        EXPECT_GT(at.x, lastX) << "in the order crossed";
        lastX = at.x;
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Key(i).lockNota);

    Slide(800, 200);
    EXPECT_EQ(Notes(), 4) << "played keys stay silent";
    EXPECT_EQ(Particles().size(), 4u);

    Key(1).Unlock();
    // The way to K1 also crosses K0, which is still locked, so the count rises by one, from 4 to
    // 5.
    Slide(200, 450); // onto K1 (world -2..0)
    EXPECT_EQ(Notes(), 5);
    EXPECT_EQ(Particles().size(), 5u);
}

TEST_F(Piano, LockedKeyStaysSilent) {
    Key(2).Lock();
    Slide(200, 800);
    EXPECT_EQ(Notes(), 3);
    EXPECT_EQ(Particles().size(), 3u);
}

TEST_F(Piano, ParticleAppearsWhereTheCameraMapsThePointer) {
    // This is 40 pixels right of the centre and 50 above it, world (0.8, 1), on K2, which spans 0
    // to 2. No press comes first: moving onto a key is enough to play it.
    engine::InputQueue::Push(engine::InputEvent::Move(Vec2(540, 300)));
    Frames(1);
    ASSERT_EQ(Particles().size(), 1u);
    const Vec3 expected = engine::Camera::Main()->ScreenToWorldPoint(Vec3(540, 300, 0));
    const Vec3 at = Particles()[0]->Position();
    EXPECT_NEAR(at.x, expected.x, 1e-4);
    EXPECT_NEAR(at.y, expected.y, 1e-4);
    EXPECT_EQ(at.z, 0);
    EXPECT_TRUE(Key(2).lockNota);
}

TEST_F(Piano, NoteOutsideTheListIsSilentButTheKeyStillPlays) {
    // The scene lists four notes, so valid ids are 0 to 3.
    Key(0).notaId = 9;
    Key(0).TocarNota();
    EXPECT_EQ(Notes(), 0);
    EXPECT_TRUE(Key(0).lockNota);
}

TEST_F(Piano, ThePianoAsksForTheBanner) {
    EXPECT_GE(BannerLinesLoading("07_Piano"), 1);
}

TEST_F(Piano, BackControlReturnsToTheHouse) {
    MusicMiniGameManager::instance->LoadMainMenu();
    EXPECT_GE(FramesUntil([&] { return ActiveName() == "02_Main"; }), 0);
}

} // namespace

namespace {

// With the piano key's controller, a played key shows its press and the controller frees it again.
TEST_F(Piano, KeyControllerShowsThePressAndUnlocksTheKey) {
    engine::Animator* anim = Find("Piano/K1")->GetComponent<engine::Animator>();
    // Attached before the key is played, with a frame to settle, so that the press has a state to
    // go to.
    anim->SetController(engine::LoadController("controllers/piano_key_white.json"));
    Frames(1);
    Key(1).TocarNota();
    Frames(1);
    EXPECT_TRUE(anim->IsInState("Pressed"));
    EXPECT_TRUE(Key(1).lockNota);
    Frames(20);
    EXPECT_FALSE(Key(1).lockNota) << "the press animation's event unlocks the key";
}

} // namespace
