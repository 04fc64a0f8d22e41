/*
 * Tests how the house camera scrolls: by a finger on the background, by the edge signals of a
 * carried item, and by the bring-back from beyond the limits. It also covers LetDragBackground,
 * which passes a drag on from a piece of furniture, and MatchWidth, which fits the view to the
 * scene. ScrollWorld adds a CameraDrag to the play world, and tests either call its handlers
 * directly or send screen positions through the pointer input. Moves take time, so frames are
 * stepped until a move has run out before its end position is read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "game/house/camera_drag.h"
#include "game/house/match_width.h"
#include "game/house/register.h"
#include "tests/game/play/play_world.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using playtest::PlayWorld;

// The play world's camera (view x -10..10 at 50 px a unit) scrolled by a background that covers the view.
struct ScrollWorld : PlayWorld {
    CameraDrag* scroller = nullptr;

    explicit ScrollWorld(float left = -100, float right = 100, bool placeLimits = true) {
        RegisterHouseComponents();
        // Static state from an earlier world is emptied before a new scroller is added.
        CameraDrag::Instance = {};
        engine::SceneObject& bg = engine::CreateObject("Background");
        // Kept inactive while it is built, so that the scroller first becomes active with its
        // camera already set.
        bg.SetActive(false);
        bg.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(200, 20));
        scroller = &bg.AddComponent<CameraDrag>();
        scroller->_camera = camera;
        bg.SetActive(true);
        if (placeLimits)
            scroller->SetLimits(left, right);
    }
    float CameraX() const { return camera->GetTransform().Position().x; }
    // Does not end a running move, so let that run out first. The z of -10 keeps the camera away
    // from the scene's plane at z 0.
    void PlaceCamera(float x) { camera->GetTransform().SetPosition(Vec3(x, 0, -10)); }
    // Calls the handler directly, so the delta is exact and no hit test is involved. One frame
    // passes between steps, far less than a move takes.
    void DragStep(float dx) {
        engine::PointerEventData e;
        e.delta = Vec2(dx, 0);
        scroller->OnDrag(e);
        Frame();
    }
    void EndDrag() {
        engine::PointerEventData e;
        scroller->OnEndDrag(e);
    }
};

// Deltas are screen pixels, positive to the right; expectedX is in world units and has the
// opposite sign, because the camera moves against the finger.
struct DragCase {
    std::vector<float> deltas;
    float expectedX;
};

class BackgroundDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(BackgroundDrag, StepsAreClampedAndAddUp) {
    ScrollWorld w;
    w.Frame(2);
    for (float d : GetParam().deltas)
        w.DragStep(d);
    w.Frame(70); // every 1 s move has run out
    EXPECT_NEAR(w.CameraX(), GetParam().expectedX, 1e-3);
}

// At 50 px a unit, 250 px would be 5 units but is held at 2, the same as 100 px. The last case
// gives -2 - 2 + 0.6 = -3.4: a step adds to where the camera is heading, not to where it is at
// that moment.
INSTANTIATE_TEST_SUITE_P(Cases, BackgroundDrag,
                         ::testing::Values(DragCase{{250}, -2}, DragCase{{-250}, 2}, DragCase{{100}, -2},
                                           DragCase{{10, 10, 10}, -0.6f}, DragCase{{-40, 20}, 0.4f},
                                           DragCase{{250, 250, -30}, -3.4f}));

TEST(CameraDrag, RealPointerDragScrollsAgainstTheFinger) {
    ScrollWorld w;
    w.Frame(2);
    w.PressScreen(Vec2(500, 250));
    for (int i = 1; i <= 10; ++i)
        w.MoveScreen(Vec2(500 + 20.0f * i, 250));
    w.ReleaseScreen(Vec2(700, 250));
    w.Frame(70);
    // 200 px to the right, each step under the clamp: 4 units to the left.
    EXPECT_NEAR(w.CameraX(), -4, 1e-3);
}

struct ReleaseCase {
    float startX;
    float expectedX;
};

class OutsideLimits : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(OutsideLimits, DragIgnoredAndReleaseBringsBack) {
    ScrollWorld w(-5, 5);
    w.Frame(2);
    w.PlaceCamera(GetParam().startX);
    w.DragStep(-80);
    w.Frame(70);
    // The limits themselves count as inside, so a camera exactly at 5 can still be dragged.
    const bool inside = GetParam().startX >= -5 && GetParam().startX <= 5;
    if (!inside) {
        EXPECT_FLOAT_EQ(w.CameraX(), GetParam().startX);
    }
    w.EndDrag();
    w.Frame(35);
    EXPECT_NEAR(w.CameraX(), GetParam().expectedX, 1e-3);
}

// The drag of -80 px is worth 1.6 units to the right. From 5 it leads to 6.6, past the limit, and
// the release brings the camera to 4, one unit inside. From -5 it leads to -3.4, which is within
// the limits and stays. From 5.5 and -8 the drag is ignored and only the bring-back moves the
// camera.
INSTANTIATE_TEST_SUITE_P(Cases, OutsideLimits,
                         ::testing::Values(ReleaseCase{5.5f, 4}, ReleaseCase{-8, -4}, ReleaseCase{5, 4},
                                           ReleaseCase{-5, -3.4f}, ReleaseCase{1, 2.6f}));

TEST(CameraDrag, DragOutsideLimitsStopsARunningBringBack) {
    ScrollWorld w(-5, 5);
    w.Frame(2);
    w.PlaceCamera(9);
    w.EndDrag(); // bring-back towards 4 starts
    // Few enough frames to catch the bring-back on its way, still outside the limit of 5, where a
    // drag scrolls nothing but does end the running move.
    w.Frame(6);
    const float stopped = w.CameraX();
    ASSERT_GT(stopped, 5);
    ASSERT_LT(stopped, 9);
    w.DragStep(10);
    w.Frame(40);
    EXPECT_NEAR(w.CameraX(), stopped, 0.05f);
}

TEST(CameraDrag, FirstFrameBringBackWaitsForTheLimits) {
    ScrollWorld w(0, 0, false);
    w.Frame(40);
    EXPECT_FLOAT_EQ(w.CameraX(), 0) << "no limits yet: the camera must not be pulled to +-1";
    w.PlaceCamera(-6);
    // The bring-back of the first frame has been waiting for this call. The camera stands exactly
    // on the left limit of -6 and is taken one unit inside, to -5.
    w.scroller->SetLimits(-6, 6);
    w.Frame(35);
    EXPECT_NEAR(w.CameraX(), -5, 1e-3);
}

TEST(CameraDrag, EdgeNudgesOnlyWhileAnItemIsHeld) {
    // Right limit 1, camera 0.3 inside it: nudges carry it past the limit and stop at most 2 beyond it.
    ScrollWorld w(-10, 1);
    Draggable& item = w.Item("Toy", Vec3(9.5f, 0, 0), nullptr, {"Floor"});
    (void)item;
    w.Frame(2);
    w.PlaceCamera(0.7f);
    // The pointer in the right edge zone over the background alone does nothing.
    w.PressScreen(Vec2(980, 400));
    w.Frame(30);
    w.ReleaseScreen(Vec2(980, 400));
    w.Frame(40);
    EXPECT_NEAR(w.CameraX(), 0.7f, 0.11f) << "a background press is no held item";
    w.PlaceCamera(0.7f);
    w.Frame(1);
    // Holding the item (screen x 975, in the rightmost tenth) without moving.
    w.PressScreen(w.ToScreen(Vec2(9.5f, 0)));
    w.Frame(90);
    const float held = w.CameraX();
    EXPECT_GT(held, 1);
    // A nudge is 2 units and starts only while the camera is not yet past the limit, so the
    // furthest it can reach is 1 + 2 = 3.
    EXPECT_LE(held, 3 + 1e-4f);
    w.ReleaseScreen(w.ToScreen(Vec2(9.5f, 0)));
    w.Frame(60);
    EXPECT_GT(w.CameraX(), 1);
    EXPECT_LE(w.CameraX(), 3 + 1e-4f);
    // Read after the last nudge has had time to finish, so any later movement would be a
    // bring-back.
    const float dropped = w.CameraX();
    w.Frame(60);
    EXPECT_FLOAT_EQ(w.CameraX(), dropped) << "nothing brings the camera back after edge scrolling";
}

TEST(CameraDrag, LongHeldCarryStaysWithinTwoUnitsOfEitherLimit) {
    // An item carried for five seconds into an edge zone: the camera runs to the limit and past it by 2 at most.
    struct End {
        float screenX, limit, sign;
    };
    // On a screen 1000 px wide, x 990 and x 10 lie in the two edge zones. The sign makes the
    // distance past either limit positive: a camera at -5 with limit -4 gives (-5 + 4) * -1 = 1.
    for (const End end : {End{990, 4, 1}, End{10, -4, -1}}) {
        ScrollWorld w(-4, 4);
        w.Item("Toy", Vec3(0, 0, 0), nullptr, {"Floor"});
        w.Frame(2);
        w.Press(Vec2(0, 0));
        float furthest = -100;
        for (int i = 0; i < 300; ++i) {
            // The y switches between 250 and 251, so each call really moves the pointer.
            w.MoveScreen(Vec2(end.screenX, 250 + static_cast<float>(i % 2)));
            furthest = std::max(furthest, (w.CameraX() - end.limit) * end.sign);
        }
        w.ReleaseScreen(Vec2(end.screenX, 250));
        // A nudge may still be running at the release, so the furthest point is tracked until it
        // has ended.
        for (int i = 0; i < 60; ++i) {
            w.Frame();
            furthest = std::max(furthest, (w.CameraX() - end.limit) * end.sign);
        }
        EXPECT_GT(furthest, 0) << "the camera reaches the limit at x " << end.limit;
        EXPECT_LE(furthest, 2 + 1e-4f) << "past the limit at x " << end.limit;
    }
}

TEST(CameraDrag, ADisabledScrollerStopsListeningToEdgeSignals) {
    ScrollWorld w(-10, 10);
    w.Frame(2);
    w.scroller->SetEnabled(false);
    // Raised by hand, with no item held. A scroller that still listened would move the camera to
    // 2.
    w.events->ItemDragRight.Raise();
    w.Frame(40);
    EXPECT_FLOAT_EQ(w.CameraX(), 0) << "disabled";
    w.scroller->SetEnabled(true);
    w.events->ItemDragRight.Raise();
    w.Frame(40);
    EXPECT_NEAR(w.CameraX(), 2, 1e-3) << "enabled again";
}

TEST(CameraDrag, LeftNudgeStopsBelowTheLeftLimit) {
    ScrollWorld w(-1, 10);
    w.Frame(2);
    // Already past the limit of -1, so the nudge is ignored. Exactly on the limit, as in the
    // second half, it still runs its full 2 units, to -3.
    w.PlaceCamera(-1.5f);
    w.events->ItemDragLeft.Raise();
    w.Frame(40);
    EXPECT_FLOAT_EQ(w.CameraX(), -1.5f);
    w.PlaceCamera(-1);
    w.events->ItemDragLeft.Raise();
    w.Frame(40);
    EXPECT_NEAR(w.CameraX(), -3, 1e-3);
}

// Counts the clicks that reach the sofa, to show that a drag across it does not end as a click.
struct Clicks : engine::Component, engine::IPointerClickHandler {
    int clicks = 0;
    void OnPointerClick(engine::PointerEventData&) override { ++clicks; }
};

TEST(LetDragBackground, ScrollsWithoutClickOrBringBack) {
    ScrollWorld w(-1, 1);
    engine::SceneObject& sofa = engine::CreateObject("Sofa");
    sofa.GetTransform().SetPosition(Vec3(0, 0, 0));
    sofa.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(6, 4));
    auto& r = sofa.AddComponent<engine::SpriteRenderer>();
    r.sortingLayerID = playtest::SortingId("Furniture");
    // The sofa's collider covers the centre of the screen, where the press lands, so the scroll
    // has to be passed on from here to the background.
    sofa.AddComponent<LetDragBackground>();
    Clicks& clicks = sofa.AddComponent<Clicks>();
    w.Frame(2);
    w.PressScreen(Vec2(500, 250));
    for (int i = 1; i <= 4; ++i)
        w.MoveScreen(Vec2(500 - 25.0f * i, 250));
    w.ReleaseScreen(Vec2(400, 250));
    w.Frame(70);
    EXPECT_EQ(clicks.clicks, 0);
    // 100 px to the left scroll 2 units right, past the right limit; no bring-back follows.
    EXPECT_NEAR(w.CameraX(), 2, 1e-3);
    // The first move goes to screen x 475, and 25 px left of the centre are -0.5 units.
    EXPECT_NEAR(w.scroller->dragOrigin.x, -0.5f, 1e-3) << "where the pointer was when the drag started";
}

// The expected size is the camera's orthographic size, half the visible height. A sceneHeight of 0
// means that only the width is fitted.
struct FitCase {
    float sceneWidth;
    int width, height;
    float size;
    float sceneHeight = 0;
};

class MatchWidthFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(MatchWidthFit, VisibleWidthIsTheSceneWidth) {
    PlayWorld w;
    RegisterHouseComponents();
    engine::Screen::SetSize(GetParam().width, GetParam().height);
    // Inactive until the fields are set, because the fit is made once, on the first frame.
    w.camera->Object().SetActive(false);
    MatchWidth& fit = w.camera->Object().AddComponent<MatchWidth>();
    fit.sceneWidth = GetParam().sceneWidth;
    fit.sceneHeight = GetParam().sceneHeight;
    w.camera->Object().SetActive(true);
    w.Frame(1);
    EXPECT_NEAR(w.camera->OrthographicSize(), GetParam().size, 1e-3);
    // Twice the half height times the aspect ratio: 3.65625 * 2 * 1920 / 1080 = 13.
    const float across = GetParam().size * 2 * static_cast<float>(GetParam().width) / GetParam().height;
    EXPECT_NEAR(w.camera->WorldRect().width, across, 1e-3);
    EXPECT_NEAR(fit.VisibleWidth(), across, 1e-3);
    if (GetParam().sceneHeight == 0) {
        EXPECT_NEAR(across, GetParam().sceneWidth, 1e-3);
    }
    engine::Screen::SetSize(800, 800);
    w.Frame(1);
    EXPECT_NEAR(w.camera->OrthographicSize(), GetParam().size, 1e-3) << "fitted once, on the first frame";
}

// With a scene height, the smaller of two sizes wins. At 1024x768 a width of 13 needs 4.875 and a
// height of 7.5 needs 3.75, so 3.75 is used; at 1920x1080 the width needs only 3.65625 and
// decides.
INSTANTIATE_TEST_SUITE_P(Cases, MatchWidthFit,
                         ::testing::Values(FitCase{13, 1920, 1080, 3.65625f}, FitCase{13, 1080, 2340, 14.0833f},
                                           FitCase{13, 1000, 500, 3.25f}, FitCase{20, 1024, 768, 7.5f},
                                           FitCase{13, 2436, 1125, 3.00185f},
                                           // A scene 7.5 high: a tablet and a portrait phone fit the height, a
                                           // wide screen keeps the width.
                                           FitCase{13, 1024, 768, 3.75f, 7.5f}, FitCase{13, 1080, 2340, 3.75f, 7.5f},
                                           FitCase{13, 1920, 1080, 3.65625f, 7.5f}));

// Real fingers on a scrolling background while another finger carries an item, or together with another finger.
struct ScrollWhileCarrying : ::testing::Test {
    ScrollWorld w;
    Draggable* item = nullptr;
    void SetUp() override {
        // The floor's top is at y -4, which gives the cup something to rest on.
        w.Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(200, 1));
        item = &w.Item("Cup", Vec3(0, -3.5f, 0));
        w.Settle();
    }
    // A finger that presses the background at screen x and slides 200 px left in ten steps.
    void SlideLeft(std::vector<int> ids, float y = 400) {
        for (size_t i = 0; i < ids.size(); ++i)
            w.PressScreen(Vec2(700 - 50.0f * static_cast<float>(i), y), ids[i]);
        // Within a step each finger moves once before the next step begins, so several fingers
        // drag side by side rather than in turn.
        for (int step = 1; step <= 10; ++step)
            for (size_t i = 0; i < ids.size(); ++i)
                w.MoveScreen(Vec2(700 - 50.0f * static_cast<float>(i) - 20.0f * step, y), ids[i]);
    }
    // Releases where SlideLeft ended, 200 px left of each press, so it needs the same ids in the
    // same order.
    void Lift(std::vector<int> ids, float y = 400) {
        for (size_t i = 0; i < ids.size(); ++i)
            w.ReleaseScreen(Vec2(500 - 50.0f * static_cast<float>(i), y), ids[i]);
    }
};

TEST_F(ScrollWhileCarrying, AFingerOnTheBackgroundScrollsNothingWhileAnItemIsCarried) {
    const Vec2 at = playtest::WorldXY(*item);
    w.Press(at, 1);
    w.Move(at + Vec2(0.5f, 1), 1);
    // The item must be on its finger before the others come down, or their slide would scroll.
    ASSERT_TRUE(item->IsDragging());
    SlideLeft({2, 3});
    w.Frame(70);
    EXPECT_FLOAT_EQ(w.CameraX(), 0);
    Lift({2, 3});
    w.Release(at + Vec2(0.5f, 1), 1);
    w.Settle();
    EXPECT_NEAR(playtest::WorldXY(*item).x, at.x + 0.5f, 1e-3f); // it stayed under its finger
    // With nothing carried the same slide scrolls again.
    SlideLeft({2});
    w.Frame(70);
    EXPECT_GT(w.CameraX(), 1);
}

TEST_F(ScrollWhileCarrying, TwoFingersOnTheBackgroundScrollAsMuchAsOne) {
    SlideLeft({1});
    w.Frame(70);
    const float one = w.CameraX();
    Lift({1});
    w.Frame(70);
    ASSERT_GT(one, 1);
    // Both slides have to start from the same place for their results to be compared.
    w.PlaceCamera(0);
    SlideLeft({1, 2});
    w.Frame(70);
    // One finger's 200 px are 4 units; counting both fingers would scroll about twice as far.
    EXPECT_NEAR(w.CameraX(), one, 1e-3f);
    Lift({1, 2});
}

} // namespace
