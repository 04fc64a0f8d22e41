#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "game/play/character.h"
#include "tests/game/play/play_world.h"

using namespace playtest;

namespace {

const char* kController = R"({
  "parameters": [{"name": "hey", "type": "trigger"}, {"name": "animationState", "type": "int"}],
  "default": "Idle",
  "states": [{"name": "Idle", "length": 1, "loop": true}, {"name": "Hey", "length": 1}],
  "transitions": [{"from": "Idle", "to": "Hey", "conditions": [{"parameter": "hey"}]},
                  {"from": "Hey", "to": "Idle", "exitTime": 1}]
})";

engine::AssetRef<engine::AudioClip> Clip(const std::string& name) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = name;
    c->silent = true;
    return {name, c};
}

// A sprite of 1 x 2 world units, so visibility follows the view.
engine::AssetRef<engine::Sprite> Body() {
    auto s = std::make_shared<engine::Sprite>();
    s->rectW = 100;
    s->rectH = 200;
    s->path = "body";
    return {"body", s};
}

struct Rig {
    PlayWorld w;
    engine::SceneObject* floor = nullptr;
    Character* character = nullptr;
    engine::Animator* animator = nullptr;
    engine::MeshRenderer* mesh = nullptr;

    Rig() { floor = &w.Surface("Floor", "Floor", Vec3(0, -4.8f, 0), Vec2(60, 0.4f)); }

    // A character with a 1x2 collider, standing at `position` (it falls onto what lies below).
    Character& Make(Vec3 position, std::vector<engine::AssetRef<engine::AudioClip>> clips = {},
                    engine::Transform* parent = nullptr) {
        engine::SceneObject& o = w.Inactive("Mum", position, parent);
        o.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(1, 2));
        o.AddComponent<engine::SpriteRenderer>().sprite = Body();
        mesh = &o.AddComponent<engine::MeshRenderer>();
        mesh->sortingLayerID = SortingId("Character");
        animator = &o.AddComponent<engine::Animator>();
        auto parsed = engine::ParseController(kController);
        EXPECT_TRUE(parsed) << parsed.error();
        animator->SetController(parsed.value_or(nullptr));
        o.AddComponent<Draggable>().Surfaces = engine::LayerMask::Of({"Floor", "Shelf"});
        character = &o.AddComponent<Character>();
        character->clips = std::move(clips);
        character->MeshRenderer = mesh;
        o.SetActive(true);
        return *character;
    }

    int State() const { return animator->GetInteger("animationState"); }
    int Plays() const { return w.audio->_audioSource ? w.audio->_audioSource->PlayCount() : 0; }
    const engine::AudioClip* LastClip() const {
        return w.audio->_audioSource ? w.audio->_audioSource->LastClip() : nullptr;
    }
};

// One world at a time: a table test replaces the rig per case.
struct CharacterTest : ::testing::Test {
    std::unique_ptr<Rig> rig = std::make_unique<Rig>();
    Rig& r() { return *rig; }
};

TEST_F(CharacterTest, TapAndCallOnScreenGreetWithASeededClip) {
    struct Case {
        int clipCount;
        bool byCall;
    };
    for (const Case c : std::vector<Case>{{0, false}, {3, false}, {3, true}, {1, true}}) {
        rig.reset();
        rig = std::make_unique<Rig>();
        Rig& f = r();
        std::vector<engine::AssetRef<engine::AudioClip>> clips;
        for (int i = 0; i < c.clipCount; ++i)
            clips.push_back(Clip("voice" + std::to_string(i) + ".wav"));
        Character& ch = f.Make(Vec3(0, -3, 0), clips);
        f.w.Settle();
        ASSERT_TRUE(ch.isVisible);
        const Vec2 at = WorldXY(*ch.GetComponent<Draggable>()) + Vec2(0, 0.5f);

        engine::Random::SetSeed(11);
        const int expected = c.clipCount > 0 ? engine::Random::Range(0, c.clipCount) : -1;
        engine::Random::SetSeed(11);
        const int before = f.Plays();
        if (c.byCall) {
            ch.Call();
            f.w.Frame();
        } else {
            f.w.Press(at);
            f.w.Release(at);
        }
        EXPECT_TRUE(f.animator->IsInState("Hey")) << c.clipCount << (c.byCall ? " call" : " tap");
        EXPECT_EQ(ch.GetTransform().Parent(), &f.floor->GetTransform()); // a greeting moves nothing
        if (c.clipCount == 0) {
            EXPECT_EQ(f.Plays(), before); // silent
        } else {
            EXPECT_EQ(f.Plays(), before + 1);
            EXPECT_EQ(f.LastClip(), ch.clips[static_cast<size_t>(expected)].Get());
        }
    }
}

TEST_F(CharacterTest, DragHoldsStateTwoThenZeroAndDoesNotGreet) {
    Character& ch = r().Make(Vec3(0, -3, 0), {Clip("voice.wav")});
    r().w.Settle();
    const Vec2 at = WorldXY(*ch.GetComponent<Draggable>()) + Vec2(0, 0.5f);
    r().w.Press(at);
    r().w.Move(at + Vec2(1, 1));
    EXPECT_EQ(r().State(), 2);
    r().w.Move(at + Vec2(2, 2));
    r().w.Frame(10);
    EXPECT_EQ(r().State(), 2);
    const int plays = r().Plays();
    r().w.Release(at + Vec2(2, 2));
    EXPECT_EQ(r().State(), 0);
    r().w.Frame();
    EXPECT_FALSE(r().animator->IsInState("Hey"));
    EXPECT_EQ(r().Plays(), plays);
}

// Upstairs, off to the right of the view: the call-in brings the character from x = -20 (half a view left of
// the view's left edge) to the view's middle at y = -4 (a tenth of the height up), then it falls on the floor.
TEST_F(CharacterTest, CallInWalksFromTheLeftAndEndsInAFall) {
    engine::SceneObject& upstairs = engine::CreateObject("Upstairs");
    r().w.Surface("UpperFloor", "Floor", Vec3(30, 8, 0), Vec2(10, 0.4f), &upstairs.GetTransform());
    Character& ch = r().Make(Vec3(30, 10, 0), {}, &upstairs.GetTransform());
    r().w.Settle();
    ASSERT_FALSE(ch.isVisible);
    ch.Object().SetActive(false); // a call activates an inactive character first

    ch.Call();
    EXPECT_TRUE(ch.Object().ActiveSelf());
    EXPECT_EQ(ch.GetTransform().Parent(), nullptr);
    EXPECT_EQ(r().mesh->sortingLayerID, SortingId("Dragging"));
    const Vec3 start = ch.GetTransform().Position();
    EXPECT_NEAR(start.x, -20, 1e-4f);
    EXPECT_NEAR(start.y, -5, 1e-4f);
    EXPECT_NEAR(start.z, -10, 1e-4f); // the camera's own depth

    // Frame by frame: state 0 until 0.1 s, 1 until 1.5 s, then 0 and the fall.
    int firstWalking = -1, lastWalking = -1;
    for (int frame = 1; frame <= 120; ++frame) {
        r().w.Frame();
        if (r().State() == 1) {
            if (firstWalking < 0)
                firstWalking = frame;
            lastWalking = frame;
            EXPECT_EQ(ch.GetTransform().Parent(), nullptr) << frame;
        }
        if (frame == 60) { // 1.0 s: on its way, moving right
            EXPECT_GT(ch.GetTransform().Position().x, -20);
            EXPECT_LT(ch.GetTransform().Position().x, 0);
        }
    }
    EXPECT_EQ(firstWalking, 6); // the 6th frame of 1/60 s crosses 0.1 s
    EXPECT_EQ(lastWalking, 89); // 90 frames make 1.5 s
    EXPECT_EQ(r().State(), 0);
    EXPECT_EQ(ch.GetTransform().Parent(), &r().floor->GetTransform());
    EXPECT_NEAR(ch.GetTransform().Position().x, 0, 1e-3f);
    EXPECT_NEAR(ch.GetTransform().Position().y, -4.6f, 1e-3f); // the floor's top
    EXPECT_TRUE(ch.isVisible);
}

// The view goes to the other storey while a called character walks in: the walk ends on a storey no longer shown,
// where the fall finds nothing. The character comes to the storey in view and stands on its floor, off "Dragging".
TEST_F(CharacterTest, ACallInEndsOnTheStoreyInViewWhenTheViewChangedStoreyMeanwhile) {
    engine::SceneObject& upstairs = engine::CreateObject("Upstairs");
    engine::SceneObject& upperFloor =
        r().w.Surface("UpperFloor", "Floor", Vec3(0, 15.2f, 0), Vec2(60, 0.4f), &upstairs.GetTransform());
    Character& ch = r().Make(Vec3(30, -3, 0));
    upstairs.SetActive(false);
    r().w.Settle();
    ASSERT_FALSE(ch.isVisible);
    ch.Call();
    r().w.Frame(45); // on its way along the lower storey
    ASSERT_TRUE(ch.WalkingIn());
    r().floor->SetActive(false); // the view goes upstairs: the lower storey hides, the upper one shows
    upstairs.SetActive(true);
    r().w.camera->GetTransform().SetPosition(Vec3(0, 20, -10));
    r().w.Frame(90);
    r().w.Settle();
    ASSERT_FALSE(ch.WalkingIn());
    EXPECT_EQ(ch.GetTransform().Parent(), &upperFloor.GetTransform());
    EXPECT_NE(ch.MeshRenderer->SortingLayerName(), "Dragging");
    EXPECT_NEAR(ch.GetTransform().Position().y, 15.4f, 1e-3f); // the upper floor's top
    EXPECT_TRUE(ch.isVisible);
    EXPECT_EQ(r().State(), 0);
}

TEST_F(CharacterTest, DragDuringACallInKeepsTheCharacterInTheFinger) {
    Character& ch = r().Make(Vec3(30, -3, 0));
    r().w.Settle();
    ASSERT_FALSE(ch.isVisible);
    ch.Call();
    r().w.Frame(45); // 0.75 s: on screen, still walking
    ASSERT_TRUE(ch.WalkingIn());
    const Vec2 at = ch.GetTransform().Position().XY();
    r().w.Press(at);
    r().w.Move(at + Vec2(0.5f, 2));
    EXPECT_FALSE(ch.WalkingIn());
    EXPECT_EQ(r().State(), 2);
    r().w.Move(at + Vec2(1, 3));
    r().w.Frame(90); // well past the walk-in's end
    EXPECT_EQ(ch.GetTransform().Parent(), nullptr);
    EXPECT_EQ(r().State(), 2);
    EXPECT_NEAR(ch.GetTransform().Position().x, at.x + 1, 1e-3f);
    EXPECT_NEAR(ch.GetTransform().Position().y, at.y + 3, 1e-3f);
    r().w.Release(at + Vec2(1, 3));
    r().w.Settle();
    EXPECT_EQ(r().State(), 0);
    EXPECT_EQ(ch.GetTransform().Parent(), &r().floor->GetTransform());
}

} // namespace
