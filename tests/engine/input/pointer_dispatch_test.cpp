/*
 * Drives the pointer dispatcher with scripted touches and checks which components are called, in
 * what order and with what event data. Tests place objects with Target, then send input through
 * Down, MoveTo, Up or Frame, each of which queues events and runs one world.Step to deliver them.
 * Recorders append lines such as "A:Down" to the fixture's log through the global gLog, and Take
 * returns those lines and empties the log for the next check.
 */
#include "engine/input/pointer_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/input_queue.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics2d.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "tests/fixture.h"

using namespace engine;

namespace {

// Points at the fixture's log for the length of a test, as a component has no link to the fixture.
// It is null at other times, which Recorder::Log checks.
std::vector<std::string>* gLog = nullptr;

// Logs every pointer event it gets as "<object>:<Event>".
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler {
public:
    // Makes the drag handler cancel the click by clearing a flag in the event that the other
    // handlers see too.
    bool clearClickOnDrag = false;
    PointerEventData* seen = nullptr;
    std::string droppedName;

    void Log(const char* e, PointerEventData& d) {
        seen = &d;
        if (gLog)
            gLog->push_back(Object().Name() + ":" + e);
    }
    void OnPointerDown(PointerEventData& d) override { Log("Down", d); }
    void OnPointerUp(PointerEventData& d) override { Log("Up", d); }
    void OnPointerClick(PointerEventData& d) override { Log("Click", d); }
    void OnPointerEnter(PointerEventData& d) override { Log("Enter", d); }
    void OnPointerExit(PointerEventData& d) override { Log("Exit", d); }
    void OnBeginDrag(PointerEventData& d) override {
        Log("BeginDrag", d);
        if (clearClickOnDrag)
            d.eligibleForClick = false;
    }
    void OnDrag(PointerEventData& d) override { Log("Drag", d); }
    void OnEndDrag(PointerEventData& d) override { Log("EndDrag", d); }
    void OnDrop(PointerEventData& d) override {
        Log("Drop", d);
        droppedName = d.pointerDrag ? d.pointerDrag->Name() : "none";
    }
};

// Only a click handler, for checks that one shared event reaches every component.
class ClickOnly : public Component, public IPointerClickHandler {
public:
    int clicks = 0;
    void OnPointerClick(PointerEventData&) override { ++clicks; }
};

// Screen 1000 x 1000, camera at the origin with size 5: 100 pixels per world unit, screen (500, 500) = world (0, 0).
class PointerTest : public DollhouseTest {
public:
    PointerTest() {
        Screen::SetSize(1000, 1000);
        world.SetActiveScene(world.CreateScene("pointer"));
        camera = &CreateObject("camera").AddComponent<Camera>();
        // Standing at z = -10, the camera is nearer to objects with a smaller z.
        camera->GetTransform().SetPosition({0, 0, -10});
        camera->SetOrthographicSize(5);
        InstallPointerInput(world);
        gLog = &log;
    }
    // Members are destroyed after this body, log before world, so gLog is cleared first in case a
    // Recorder is called while the world is torn down. The hit tester and the ranker are set
    // through static calls and capture a test's locals, so they must not stay behind for the next
    // test.
    ~PointerTest() override {
        gLog = nullptr;
        PointerDispatch::SetUiHitTester(nullptr);
        PointerDispatch::SetDrawRanker(nullptr);
    }

    // An object with a 2x2 box collider at world (x, y, z) and a Recorder.
    Recorder& Target(const char* name, float x, float y, float z = 0, Transform* parent = nullptr) {
        SceneObject& o = CreateObject(name, parent);
        o.GetTransform().SetPosition({x, y, z});
        o.AddComponent<BoxCollider2D>().SetSize({2, 2});
        return o.AddComponent<Recorder>();
    }

    // World (3, 0) gives pixel (800, 500). This does not follow the camera: once a test moves it,
    // the same pixel lies over another world point.
    static Vec2 ScreenOf(float wx, float wy) { return {500 + wx * 100, 500 + wy * 100}; }

    // Events passed together are handled in one Step. An empty list is a frame without input,
    // which still updates what is under the pointer.
    void Frame(std::vector<InputEvent> events) {
        for (auto& e : events)
            InputQueue::Push(e);
        world.Step(1.0f / 60.0f);
    }
    void Down(float wx, float wy, int id = 0) { Frame({InputEvent::Down(ScreenOf(wx, wy), id)}); }
    void MoveTo(float wx, float wy, int id = 0) { Frame({InputEvent::Move(ScreenOf(wx, wy), id)}); }
    void Up(float wx, float wy, int id = 0) { Frame({InputEvent::Up(ScreenOf(wx, wy), id)}); }

    std::vector<std::string> Take() { return std::exchange(log, {}); }

    using Log = std::vector<std::string>;
    World world;
    Camera* camera = nullptr;
    std::vector<std::string> log;
};

} // namespace

// The steps share one world, so A and B from the first step stay for the others, and each step
// must end with the pointer up. A covers x from -1 to 1 and B from 2 to 4, with a gap between
// them.
TEST_F(PointerTest, SemanticsTable) {
    struct Step {
        const char* what;
        std::function<void(PointerTest&)> act;
        Log expected;
    };
    Recorder* a = nullptr;
    Recorder* b = nullptr;
    const Step steps[] = {
        {"setup",
         [&](PointerTest& t) {
             a = &t.Target("A", 0, 0);
             b = &t.Target("B", 3, 0);
         },
         {}},
        {"tap: enter on touch-down, then down; up, click, exit",
         [](PointerTest& t) {
             t.Down(0, 0);
             t.Up(0, 0);
         },
         {"A:Enter", "A:Down", "A:Up", "A:Click", "A:Exit"}},
        {"a move under the threshold is no drag and the tap still clicks",
         [](PointerTest& t) {
             t.Down(0, 0);
             // 0.05 units are 5 pixels, too few to start a drag.
             t.MoveTo(0.05f, 0);
             t.Up(0.05f, 0);
         },
         {"A:Enter", "A:Down", "A:Up", "A:Click", "A:Exit"}},
        {"drag from A released over B: up to A, no click, drop on B, end drag on A",
         [](PointerTest& t) {
             t.Down(0, 0);
             t.MoveTo(0.5f, 0);
             // Hover is brought up to date before the drag is reported, so A:Exit and B:Enter come
             // ahead of this Drag.
             t.MoveTo(3, 0);
             t.Up(3, 0);
         },
         {"A:Enter", "A:Down", "A:BeginDrag", "A:Drag", "A:Exit", "B:Enter", "A:Drag", "A:Up", "B:Drop", "A:EndDrag",
          "B:Exit"}},
        {"release over nothing after a drag: up, end drag, no drop",
         [](PointerTest& t) {
             t.Down(3, 0);
             // The top of B is at y = 1, so the pointer has left it when the drag starts. B:Exit
             // therefore precedes B:BeginDrag, and B is still the object dragged.
             t.MoveTo(3, 2);
             t.Up(3, 4);
         },
         {"B:Enter", "B:Down", "B:Exit", "B:BeginDrag", "B:Drag", "B:Up", "B:EndDrag"}},
    };
    for (const Step& s : steps) {
        s.act(*this);
        EXPECT_EQ(Take(), s.expected) << s.what;
    }
    EXPECT_EQ(b->droppedName, "A") << "the drop names the dragged object";
    (void)a;
}

// The event data stays the same object from press to release, so d can be read again after later
// frames, and a change made by one handler is seen by the others.
TEST_F(PointerTest, DragDataAndSharedEvent) {
    Recorder& a = Target("A", 0, 0);
    a.clearClickOnDrag = true;
    ClickOnly& other = a.Object().AddComponent<ClickOnly>();

    Down(0, 0);
    const PointerEventData* d = PointerDispatch::Current()->Pointer(0);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->eligibleForClick);
    EXPECT_FALSE(d->pointerDrag) << "empty until the drag starts";
    EXPECT_FALSE(d->dragging);
    EXPECT_EQ(d->pointerPress.Get(), &a.Object());
    EXPECT_NEAR(d->pointerCurrentRaycast.worldPosition.x, 0.0f, 1e-4f);

    MoveTo(1, 0.5f);
    EXPECT_EQ(d->pointerDrag.Get(), &a.Object());
    EXPECT_TRUE(d->dragging);
    // Movement in pixels since the last event: 1 unit across is 100 and 0.5 units up is 50.
    EXPECT_EQ(d->delta, (Vec2{100, 50}));
    EXPECT_NEAR(d->pointerCurrentRaycast.worldPosition.x, 1.0f, 1e-4f);
    EXPECT_NEAR(d->pointerCurrentRaycast.worldPosition.y, 0.5f, 1e-4f);
    EXPECT_EQ(d->pressPosition, ScreenOf(0, 0));
    EXPECT_NE(d->ToString().find("drag 'A'"), std::string::npos) << d->ToString();

    MoveTo(0, 0); // back over the press point: one handler cleared eligibility for all of them
    Up(0, 0);
    // The release is over the pressed object, so both components would be due a click; the flag
    // cleared in OnBeginDrag stops it for both.
    EXPECT_EQ(other.clicks, 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "A:Click"), 0);
}

TEST_F(PointerTest, DragTargetStaysFixedAndNothingUnderThePointerStillGivesAWorldPoint) {
    Target("A", 0, 0);
    Target("B", 3, 0);
    Down(0, 0);
    MoveTo(3, 0);
    MoveTo(3.5f, 0);
    MoveTo(4.5f, 4);
    Up(4.5f, 4);
    for (const std::string& e : Take())
        EXPECT_EQ(e.find("B:Drag"), std::string::npos) << e;
    // Over empty space the hit point is the camera's projection of the pointer, not the origin.
    Down(-4, 4);
    const PointerEventData* d = PointerDispatch::Current()->Pointer(0);
    ASSERT_NE(d, nullptr);
    // No collider was hit, yet worldPosition is still filled in: pixel (100, 900) is world (-4,
    // 4).
    EXPECT_FALSE(d->pointerCurrentRaycast.IsValid());
    EXPECT_NEAR(d->pointerCurrentRaycast.worldPosition.x, -4.0f, 1e-4f);
    EXPECT_NEAR(d->pointerCurrentRaycast.worldPosition.y, 4.0f, 1e-4f);
    Up(-4, 4);
}

// Child has a collider but no handler. The release finds Child as well, whose nearest drop handler
// is Parent, so Parent gets a Drop of itself. The click still comes after the drag, because press,
// drag and release all resolve to Parent and nothing cleared the flag.
TEST_F(PointerTest, EventsBubbleToTheNearestParentWithAHandler) {
    Recorder& parent = Target("Parent", 10, 10); // off to the side: only its child is under the pointer
    SceneObject& child = CreateObject("Child", &parent.GetTransform());
    child.GetTransform().SetPosition({0, 0, 0});
    child.AddComponent<BoxCollider2D>().SetSize({2, 2});
    Down(0, 0);
    MoveTo(0.5f, 0);
    Up(0.5f, 0);
    // Enter and exit go to the child's chain (the parent included); the rest bubbles to the parent.
    EXPECT_EQ(Take(), (Log{"Parent:Enter", "Parent:Down", "Parent:BeginDrag", "Parent:Drag", "Parent:Up",
                           "Parent:Click", "Parent:Drop", "Parent:EndDrag", "Parent:Exit"}));
}

TEST_F(PointerTest, HitsRankUiThenDrawOrderThenDepthThenCreation) {
    Recorder& first = Target("First", 0, 0, 0);
    Recorder& second = Target("Second", 0, 0, 0);
    // Reads the name while the pointer is still down, as pointerPress belongs to a press in
    // progress, then releases so that the next call starts a new press.
    auto pressed = [&]() {
        Down(0, 0);
        std::string who = PointerDispatch::Current()->Pointer(0)->pointerPress->Name();
        Up(0, 0);
        return who;
    };
    EXPECT_EQ(pressed(), "First") << "full tie: the earlier created";

    // Second is now 9 units from the camera and First 10.
    second.GetTransform().SetPosition({0, 0, -1});
    EXPECT_EQ(pressed(), "Second") << "nearer the camera";

    PointerDispatch::SetDrawRanker([&](const SceneObject& o) -> std::optional<DrawRank> {
        if (&o == &first.Object())
            return DrawRank{2, 0};
        return std::nullopt; // no renderer: ranks as the fallback (0, 0)
    });
    EXPECT_EQ(pressed(), "First") << "drawn on top beats depth";

    SceneObject& ui = CreateObject("Ui");
    ui.AddComponent<Recorder>();
    // The press is at pixel (500, 500), so y > 400 holds and Ui is returned although it has no
    // collider.
    PointerDispatch::SetUiHitTester([&](Vec2 s) -> SceneObject* { return s.y > 400 ? &ui : nullptr; });
    EXPECT_EQ(pressed(), "Ui") << "interface elements come first";

    // The ranker still favours First, so only its disabled collider can let Second win.
    first.GetComponent<BoxCollider2D>()->SetEnabled(false);
    PointerDispatch::SetUiHitTester(nullptr);
    EXPECT_EQ(pressed(), "Second") << "a disabled collider is not hit";
}

TEST_F(PointerTest, HoverIsRetestedEveryFrame) {
    Recorder& a = Target("A", 0, 0);
    Target("B", 3, 0);
    Down(0, 0);
    Take();
    // The camera scrolls under a still finger.
    camera->GetTransform().SetPosition({3, 0, -10});
    // No input is sent, yet hover changes: the pointer stays at pixel (500, 500), which is world
    // (3, 0) now that the camera has moved. No drag starts, as the pointer has not moved on the
    // screen.
    Frame({});
    EXPECT_EQ(Take(), (Log{"A:Exit", "B:Enter"}));
    EXPECT_NEAR(PointerDispatch::Current()->Pointer(0)->pointerCurrentRaycast.worldPosition.x, 3.0f, 1e-4f);
    // The collider under it switches off mid-press.
    camera->GetTransform().SetPosition({0, 0, -10});
    Frame({});
    Take();
    a.GetComponent<BoxCollider2D>()->SetEnabled(false);
    Frame({});
    EXPECT_EQ(Take(), (Log{"A:Exit"}));
    Up(0, 0);
    EXPECT_EQ(Take(), (Log{"A:Up"})) << "release goes to the pressed object; no click off it";
}

// Pointer 1 goes down first and is the primary one. Each id has its own event data, so two drags
// run side by side with separate targets.
TEST_F(PointerTest, SeveralPointersAtOnceAndThePrimaryPosition) {
    Recorder& a = Target("A", -3, 0);
    Recorder& b = Target("B", 3, 0);
    Down(-3, 0, 1);
    Down(3, 0, 2);
    EXPECT_EQ(Pointers::DownCount(), 2);
    EXPECT_EQ(Pointers::PrimaryPosition(), ScreenOf(-3, 0));
    Frame({InputEvent::Move(ScreenOf(-2, 0), 1), InputEvent::Move(ScreenOf(4, 1), 2)});
    EXPECT_EQ(Pointers::PrimaryPosition(), ScreenOf(-2, 0));
    const PointerEventData* p1 = PointerDispatch::Current()->Pointer(1);
    const PointerEventData* p2 = PointerDispatch::Current()->Pointer(2);
    ASSERT_TRUE(p1 && p2);
    EXPECT_NE(p1, p2);
    EXPECT_EQ(p1->pointerDrag.Get(), &a.Object());
    EXPECT_EQ(p2->pointerDrag.Get(), &b.Object());
    Up(-2, 0, 1);
    EXPECT_EQ(Pointers::PrimaryPosition(), ScreenOf(4, 1)) << "the remaining finger becomes primary";
    Up(4, 1, 2);
    EXPECT_EQ(Pointers::DownCount(), 0);
    EXPECT_EQ(Pointers::PrimaryPosition(), ScreenOf(4, 1)) << "last known position stays readable";
}

// The two events are handled one by one within a single Step. Looking only at the state at the end
// of the frame would show no finger and lose the tap.
TEST_F(PointerTest, ATapWithinOneFrameIsStillATap) {
    Target("A", 0, 0);
    Frame({InputEvent::Down(ScreenOf(0, 0)), InputEvent::Up(ScreenOf(0, 0))});
    EXPECT_EQ(Take(), (Log{"A:Enter", "A:Down", "A:Up", "A:Click", "A:Exit"}));
}

TEST_F(PointerTest, DestroyedPressTargetGetsNoRelease) {
    Recorder& a = Target("A", 0, 0);
    Down(0, 0);
    // The Take after this drops the Enter and Down of the press, so an empty log at the end means
    // that Up reached nobody.
    Destroy(a.Object());
    Take();
    Up(0, 0);
    EXPECT_TRUE(Take().empty());
}

namespace {
// Switches its own collider off when a drag starts and back on when it ends, as carried items do.
class Carried : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    // Left on, the collider of an item that follows the pointer would compete with the shelf for
    // the hit.
    void OnBeginDrag(PointerEventData&) override { GetComponent<Collider2D>()->SetEnabled(false); }
    void OnDrag(PointerEventData& d) override { GetTransform().SetPosition(d.pointerCurrentRaycast.worldPosition); }
    // EndDrag comes after Drop, so the collider is back on only once the drop has found its
    // target.
    void OnEndDrag(PointerEventData&) override { GetComponent<Collider2D>()->SetEnabled(true); }
};
} // namespace

// Item has no Recorder, so the log shows Shelf alone. Shelf covers x from 2 to 4 and is entered by
// the second move.
TEST_F(PointerTest, DropReachesTheSurfaceUnderACarriedItemWhoseColliderIsOff) {
    Recorder& shelf = Target("Shelf", 3, 0, 0);
    SceneObject& item = CreateObject("Item");
    item.GetTransform().SetPosition({0, 0, -1});
    item.AddComponent<BoxCollider2D>().SetSize({1, 1});
    item.AddComponent<Carried>();
    Down(0, 0);
    MoveTo(1.5f, 0);
    MoveTo(3, 0); // the item follows the pointer, above the shelf, but its collider is off
    EXPECT_NEAR(item.GetTransform().Position().x, 3.0f, 1e-4f);
    Up(3, 0);
    EXPECT_EQ(Take(), (Log{"Shelf:Enter", "Shelf:Drop", "Shelf:Exit"}));
    EXPECT_EQ(shelf.droppedName, "Item");
    EXPECT_TRUE(item.GetComponent<BoxCollider2D>()->InWorld());
}

namespace {
class DragOnly : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
public:
    void OnBeginDrag(PointerEventData&) override { gLog->push_back(Object().Name() + ":BeginDrag"); }
    void OnDrag(PointerEventData&) override { gLog->push_back(Object().Name() + ":Drag"); }
    void OnEndDrag(PointerEventData&) override { gLog->push_back(Object().Name() + ":EndDrag"); }
};
} // namespace

// Button takes the press, but the drag goes up to Background, the nearest parent with a drag
// handler. As the two differ, the click is lost even though the pointer never leaves Button, which
// reaches x = 1. In the bubbling test one object takes both and keeps its click.
TEST_F(PointerTest, ScrollingFromAButtonOnTheBackgroundReleasesTheButtonAndNeverClicksIt) {
    SceneObject& background = CreateObject("Background");
    background.AddComponent<BoxCollider2D>().SetSize({20, 20});
    background.AddComponent<DragOnly>();
    SceneObject& button = CreateObject("Button", &background.GetTransform());
    button.GetTransform().SetPosition({0, 0, -1});
    button.AddComponent<BoxCollider2D>().SetSize({2, 2});
    button.AddComponent<ClickOnly>();
    Down(0, 0);
    MoveTo(0.5f, 0);
    MoveTo(0, 0);
    Up(0, 0);
    EXPECT_EQ(button.GetComponent<ClickOnly>()->clicks, 0);
    EXPECT_EQ(Take(), (Log{"Background:BeginDrag", "Background:Drag", "Background:Drag", "Background:EndDrag"}));
    Down(0, 0);
    Up(0, 0);
    EXPECT_EQ(button.GetComponent<ClickOnly>()->clicks, 1) << "a plain tap still clicks";
}

namespace {

// What a layer drawn over the game (an ad) or a paused application keeps from the game's pointer handlers.
TEST_F(PointerTest, AFilterOrAPauseKeepsPointerEventsFromTheGame) {
    Target("A", 0, 0);
    bool cover = false;
    // Returning true takes the event away from the game. The lambda refers to the local cover,
    // which the fixture's world outlives, so the filter is removed at the end of the test.
    world.Extension<PointerDispatch>().SetPointerFilter([&](const InputEvent&) { return cover; });

    cover = true;
    Down(0, 0);
    Up(0, 0);
    EXPECT_EQ(Take(), Log{}) << "a taken tap";

    cover = false;
    Down(0, 0);
    Take();
    cover = true;
    // The press began before the cover came, so A must still hear that it ended; only the click is
    // withheld.
    Up(0, 0);
    EXPECT_EQ(Take(), (Log{"A:Up", "A:Exit"})) << "a press held when the cover came ends without a click";

    cover = false;
    // Pause goes through the same queue as touches, and touches after it are ignored until Resume.
    Frame({InputEvent::Of(InputEvent::Type::Pause)});
    Down(0, 0);
    Up(0, 0);
    EXPECT_EQ(Take(), Log{}) << "a tap while paused";
    Frame({InputEvent::Of(InputEvent::Type::Resume)});
    Down(0, 0);
    Up(0, 0);
    EXPECT_EQ(Take(), (Log{"A:Enter", "A:Down", "A:Up", "A:Click", "A:Exit"})) << "after the resume";
    world.Extension<PointerDispatch>().SetPointerFilter(nullptr);
}

} // namespace
