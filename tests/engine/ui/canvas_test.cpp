/*
 * Lays out panels on a canvas and checks where they land on the screen, what a pointer hits there,
 * and what the dump and the draw list say of them. The fixture fixes the screen at twice the
 * canvas's reference size, so canvas units double into pixels in the figures below. Changes to
 * anchors, sizes or text take effect through a layout, either by calling Layout or by stepping the
 * world, so the tests do one of these before they read positions. Screen y runs upwards from the
 * bottom edge.
 */
#include "engine/core/input_queue.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/pointer_dispatch.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/top/dump.h"
#include "engine/top/register.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "tests/fixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace engine;

namespace {

class CanvasTest : public DollhouseTest {
protected:
    void SetUp() override {
        RegisterEngineTypes();
        Screen::SetSize(800, 600);
        world.SetActiveScene(world.CreateScene("ui"));
        SceneObject& c = CreateObject("Canvas");
        canvas = &c.AddComponent<Canvas>();
        canvas->referenceResolution = {400, 300}; // scale 2
    }
    // Adds a child with the given anchors, offset and size, in canvas units. The pivot keeps its
    // default, the centre, so pos is where the middle of the panel lands relative to its anchors;
    // a test that wants another pivot sets it before the next layout.
    RectTransform& Panel(const char* name, Transform& parent, Vec2 amin, Vec2 amax, Vec2 pos, Vec2 size) {
        SceneObject& o = CreateObject(name, &parent);
        auto& rt = o.AddComponent<RectTransform>();
        rt.anchorMin = amin, rt.anchorMax = amax, rt.sizeDelta = size;
        rt.SetAnchoredPosition(pos);
        return rt;
    }
    World world;
    Canvas* canvas = nullptr;
};

TEST_F(CanvasTest, AnchorsPivotsAndOffsetsPlaceRectanglesOnTheScreen) {
    canvas->Layout();
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 2);
    Transform& root = canvas->GetTransform();
    // Stretched over the right half with 10 units of padding: screen x 420..780, y 20..580.
    auto& right = Panel("Right", root, {0.5f, 0}, {1, 1}, {0, 0}, {-20, -20});
    // Top-left corner child, 50 x 20, its pivot at its own top-left.
    auto& tag = Panel("Tag", right.GetTransform(), {0, 1}, {0, 1}, {5, -5}, {50, 20});
    tag.pivot = {0, 1};
    canvas->Layout();
    // The corners come bottom-left, top-left, top-right, bottom-right. For the tag, the parent's
    // top-left (420, 580) plus (5, -5) doubled gives (430, 570), and 50 x 20 units add 100 to the
    // right and 40 downwards.
    Vec3 c[4];
    right.GetWorldCorners(c);
    EXPECT_NEAR(c[0].x, 420, 1e-3);
    EXPECT_NEAR(c[0].y, 20, 1e-3);
    EXPECT_NEAR(c[2].x, 780, 1e-3);
    EXPECT_NEAR(c[2].y, 580, 1e-3);
    tag.GetWorldCorners(c);
    EXPECT_NEAR(c[1].x, 430, 1e-3); // top-left
    EXPECT_NEAR(c[1].y, 570, 1e-3);
    EXPECT_NEAR(c[3].x, 530, 1e-3); // bottom-right
    EXPECT_NEAR(c[3].y, 530, 1e-3);
    EXPECT_TRUE(tag.ContainsScreenPoint({480, 550}));
    EXPECT_FALSE(tag.ContainsScreenPoint({480, 520}));
    // Offsets are measured in canvas units from the anchors: the 20 units taken off the size are
    // split evenly, 10 on each side.
    EXPECT_EQ(right.OffsetMin(), Vec2(10, 10));
    EXPECT_EQ(right.OffsetMax(), Vec2(-10, -10));
    // Moving the lower left edge must leave the upper right one alone, so size and position have
    // to change together: the size goes from -20 to -10 and the centre shifts by -5.
    right.SetOffsetMin({0, 0});
    canvas->Layout();
    right.GetWorldCorners(c);
    EXPECT_NEAR(c[0].x, 400, 1e-3);
    EXPECT_NEAR(c[2].x, 780, 1e-3);
}

TEST_F(CanvasTest, MovingTheTransformMovesTheAnchoredPosition) {
    auto& cover = Panel("Cover", canvas->GetTransform(), {0, 0}, {1, 1}, {0, 0}, {0, 0});
    canvas->Layout();
    Vec3 lp = cover.GetTransform().LocalPosition();
    // The layout has to read this move back into the anchored position. If it simply placed the
    // panel from its old anchored position of 0, the move would be lost.
    cover.GetTransform().SetLocalPosition({lp.x, lp.y + 1000, lp.z}); // as a tween of local y does
    canvas->Layout();
    EXPECT_NEAR(cover.AnchoredPosition().y, 1000, 1e-3);
    EXPECT_NEAR(cover.GetTransform().LocalPosition().y, lp.y + 1000, 1e-3);
    Screen::SetSize(1600, 1200); // the anchored position survives a new screen size
    canvas->Layout();
    EXPECT_NEAR(cover.AnchoredPosition().y, 1000, 1e-3);
}

TEST_F(CanvasTest, VerticalLayoutStacksChildrenInsideThePadding) {
    auto& list = Panel("List", canvas->GetTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 200});
    auto& group = list.Object().AddComponent<VerticalLayoutGroup>();
    // The checks below use the first value, 5, as the left inset and the third, 10, as the top
    // one.
    group.padding = {5, 5, 10, 0};
    group.spacing = 4;
    RectTransform* items[3];
    for (int i = 0; i < 3; ++i)
        items[i] = &Panel("Item", list.GetTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 30});
    items[1]->Object().SetActive(false);
    canvas->Layout();
    // The items are the same size, so one local rectangle serves to find the top-left corner of
    // both.
    Rect r0 = items[0]->GetRect();
    Vec3 tl0 = items[0]->GetTransform().TransformPoint({r0.x, r0.YMax(), 0});
    Vec3 tl2 = items[2]->GetTransform().TransformPoint({r0.x, r0.YMax(), 0});
    // List top-left on screen: (400 - 100, 300 + 200); padding (5, 10) in canvas units, scale 2.
    EXPECT_NEAR(tl0.x, 300 + 10, 1e-3);
    EXPECT_NEAR(tl0.y, 500 - 20, 1e-3);
    // One item's height and gap make 34 units or 68 pixels, so the third item sits at 412; had the
    // inactive one kept its place it would be at 344.
    EXPECT_NEAR(tl2.y, 500 - 20 - 2 * (30 + 4), 1e-3); // the inactive child takes no place
}

TEST_F(CanvasTest, RaycastFindsTheTopmostTargetAndRespectsMasks) {
    Transform& root = canvas->GetTransform();
    auto& back = Panel("Back", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    back.Object().AddComponent<Image>();
    auto& front = Panel("Front", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50});
    front.Object().AddComponent<Image>();
    // The clip covers screen 0..100 both ways, while the inner panel reaches 250. The point (150,
    // 150) therefore lies inside the inner panel but outside its mask, and the hit falls through
    // to the back.
    auto& clip = Panel("Clip", root, {0, 0}, {0, 0}, {25, 25}, {50, 50});
    clip.Object().AddComponent<RectMask2D>();
    auto& inner = Panel("Inner", clip.GetTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    inner.Object().AddComponent<Image>();
    // The ghost is added last and covers the whole canvas, so it would take each hit below if it
    // counted as a target.
    auto& ghost = Panel("Ghost", root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    ghost.Object().AddComponent<Image>().raycastTarget = false;
    canvas->Layout();
    auto hit = [&](Vec2 p) {
        Graphic* g = RaycastUI(p);
        return g ? g->Object().Name() : std::string("-");
    };
    EXPECT_EQ(hit({400, 300}), "Front");
    EXPECT_EQ(hit({600, 500}), "Back");
    EXPECT_EQ(hit({40, 40}), "Inner");
    EXPECT_EQ(hit({150, 150}), "Back"); // Inner is clipped there
    canvas->Object().SetActive(false);
    EXPECT_EQ(hit({400, 300}), "-");
}

TEST_F(CanvasTest, ButtonClickThroughPointerDispatch) {
    InstallPointerInput(world);
    auto& rt = Panel("Play", canvas->GetTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {60, 30});
    rt.Object().AddComponent<Image>();
    auto& button = rt.Object().AddComponent<Button>();
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    // This first step lays the button out, giving it screen x 340..460 and y 270..330 before any
    // pointer event arrives.
    world.Step(0.016f);
    InputQueue::Push(InputEvent::Down({400, 300}));
    // Press and release reach the dispatcher in the same step, and a slip of a few pixels within
    // the button still counts as a click.
    InputQueue::Push(InputEvent::Up({402, 301}));
    world.Step(0.016f);
    EXPECT_EQ(clicks, 1);
    InputQueue::Push(InputEvent::Down({10, 10}));
    InputQueue::Push(InputEvent::Up({10, 10}));
    world.Step(0.016f);
    EXPECT_EQ(clicks, 1);
}

TEST_F(CanvasTest, CameraCanvasPlacesElementsInTheWorldUnderTheirScreenPoints) {
    SceneObject& camObj = CreateObject("Camera");
    camObj.GetTransform().SetPosition({3, 2, -10});
    auto& cam = camObj.AddComponent<Camera>();
    cam.SetOrthographicSize(5); // 600 pixels show 10 units
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = &cam;
    auto& zone = Panel("Zone", canvas->GetTransform(), {0, 0}, {0, 0}, {100, 75}, {40, 40}); // screen (200, 150)
    canvas->Layout();
    Vec3 w = zone.GetTransform().Position();
    // At 60 pixels a unit, screen (200, 150) is 200 left of and 150 below the middle, so the world
    // point is (3 - 3.333, 2 - 2.5) = (-0.333, -0.5).
    Vec3 expect = cam.ScreenToWorldPoint({200, 150, 0});
    EXPECT_NEAR(w.x, expect.x, 1e-4);
    EXPECT_NEAR(w.y, expect.y, 1e-4);
    // The zone's corners are now in world units, so the test needs the camera to compare them with
    // a screen point. Its 40 units span screen x 160..240, which leaves 260 outside.
    EXPECT_TRUE(zone.ContainsScreenPoint({210, 160}, canvas->EventCamera()));
    EXPECT_FALSE(zone.ContainsScreenPoint({260, 160}, canvas->EventCamera()));
    zone.Object().AddComponent<Image>();
    Graphic* g = RaycastUI({200, 150});
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Object().Name(), "Zone");
}

TEST_F(CanvasTest, DumpGivesInterfaceObjectsTheirScreenPlaceWhateverTheCanvasMode) {
    // The same panel, screen (200, 150) with 80 x 80 pixels, on an overlay and on a camera canvas far from the
    // origin: a dump read through the main camera would put the overlay one far off the screen.
    SceneObject& camObj = CreateObject("Camera");
    // Reading the overlay's 200 as a world x through this camera would give 400 + (200 - 300) * 60
    // = -5600, far off the screen.
    camObj.GetTransform().SetPosition({300, 2, -10});
    auto& cam = camObj.AddComponent<Camera>();
    cam.SetOrthographicSize(5);
    for (RenderMode mode : {RenderMode::ScreenSpaceOverlay, RenderMode::ScreenSpaceCamera}) {
        canvas->renderMode = mode;
        // The camera is set in both rounds, so the overlay has to ignore it.
        canvas->worldCamera = &cam;
        auto& zone = Panel("Zone", canvas->GetTransform(), {0, 0}, {0, 0}, {100, 75}, {40, 40});
        world.Step(0.016f);
        const nlohmann::json d = nlohmann::json::parse(DumpWorld(world));
        const nlohmann::json* found = nullptr;
        for (const auto& o : d["objects"])
            if (o["path"] == "Canvas/Zone")
                found = &o;
        ASSERT_TRUE(found);
        EXPECT_NEAR((*found)["screen"][0].get<double>(), 200, 1e-2);
        EXPECT_NEAR((*found)["screen"][1].get<double>(), 150, 1e-2);
        // The rectangle is its lower left corner, then width and height: 200 - 40 = 160, 150 - 40
        // = 110, and 80 each way.
        const auto& r = (*found)["screenRect"];
        ASSERT_EQ(r.size(), 4u);
        EXPECT_NEAR(r[0].get<double>(), 160, 1e-2);
        EXPECT_NEAR(r[1].get<double>(), 110, 1e-2);
        EXPECT_NEAR(r[2].get<double>(), 80, 1e-2);
        EXPECT_NEAR(r[3].get<double>(), 80, 1e-2);
        // The panel is cleared out before the next round, which makes another with the same path;
        // the search above would otherwise meet both.
        engine::Destroy(zone.Object());
        world.Step(0.016f);
    }
}

TEST_F(CanvasTest, TextThatDoesNotFitItsBoxIsLaidOutSmaller) {
    struct Case {
        const char* text;
        bool wrap, bestFit;
        bool fits;
    };
    // The stand-in font: 0.6 units a character per unit of size; a box 60 x 30 at size 20.
    for (const Case& c : {Case{"abcdefghij", false, true, true}, Case{"abcdefghij", false, false, false},
                          Case{"abc def ghi jkl mno", true, true, true}, Case{"abc", false, true, true}}) {
        auto& rt = Panel("Label", canvas->GetTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {60, 30});
        auto& label = rt.Object().AddComponent<Text>();
        label.fontSize = 20;
        label.minFontSize = 4;
        label.wordWrap = c.wrap;
        label.bestFit = c.bestFit;
        label.alignment = TextAnchor::MiddleCenter;
        label.text = c.text;
        canvas->Layout();
        // Glyph corners are compared in the box's own units, so the canvas scale plays no part.
        // Characters marked invisible are passed over, and half a unit is allowed for rounding.
        bool inside = true;
        for (const auto& ch : label.GetTextInfo().characterInfo)
            inside =
                inside && (!ch.isVisible || (ch.x0 >= -0.5f && ch.x1 <= 60.5f && ch.y0 >= -0.5f && ch.y1 <= 30.5f));
        EXPECT_EQ(inside, c.fits) << c.text << (c.bestFit ? " with" : " without") << " best fit";
        if (std::string(c.text) == "abc") {
            const auto& first = label.GetTextInfo().characterInfo[0];
            EXPECT_NEAR(first.x1 - first.x0, 12, 1e-3) << "text that fits keeps its size";
        }
        Destroy(rt.Object());
        // The step lets the destroyed label go before the next case makes its own.
        world.Step(0.016f);
    }
}

TEST_F(CanvasTest, LinksUnderThePointerAndPushedVertexColours) {
    auto& rt = Panel("Label", canvas->GetTransform(), {0, 1}, {0, 1}, {0, 0}, {300, 40});
    // With anchor and pivot both at the top-left, the text starts at screen (0, 600), so y 596
    // falls in the first line.
    rt.pivot = {0, 1};
    auto& label = rt.Object().AddComponent<RichText>();
    label.fontSize = 10; // the stand-in font: 6 units a character
    label.text = "ab <link=\"one\">cd</link> <link=\"two\">ef</link>";
    canvas->Layout();
    // Canvas units to screen: x * 2, y from the top of a 600-pixel screen.
    EXPECT_EQ(FindIntersectingLink(label, {2 * 3 * 6 + 4, 596}, nullptr), 0);
    // Tags take no room, so the text counts as "ab cd ef": the first link starts at character 3
    // and the second at 6, where x is 2 * 6 * 6 + 4 = 76. The point below is on the a, which
    // belongs to no link.
    EXPECT_EQ(FindIntersectingLink(label, {2 * 6 * 6 + 4, 596}, nullptr), 1);
    EXPECT_EQ(FindIntersectingLink(label, {2, 596}, nullptr), -1);
    TextInfo& info = label.textInfo();
    ASSERT_EQ(info.linkInfo.size(), 2u);
    EXPECT_EQ(info.linkInfo[1].GetLinkID(), "two");
    const TextCharacterInfo& c =
        info.characterInfo[static_cast<std::size_t>(info.linkInfo[0].linkTextfirstCharacterIndex)];
    ASSERT_TRUE(c.isVisible);
    // A character names its mesh by material index and its first vertex; the four corners of its
    // quad follow one after another, so the loop recolours exactly that quad.
    auto& colors = info.meshInfo[static_cast<std::size_t>(c.materialReferenceIndex)].colors32;
    for (int k = 0; k < 4; ++k)
        colors[static_cast<std::size_t>(c.vertexIndex + k)] = {60, 120, 255, 255};
    // The colours were written into the label's own text data; this call passes them on to what is
    // drawn, without a new layout that would rebuild them.
    label.UpdateVertexData();
    auto& rw = world.Extension<RenderWorld>();
    rw.BuildDrawList();
    const auto& items = rw.List().Items();
    // Eight characters less two spaces leave six quads. In reading order item 2 is the recoloured
    // c, and item 1, the b, must still be white.
    ASSERT_EQ(items.size(), 6u); // one quad per visible character
    EXPECT_EQ(rw.List().Vertices()[items[2].firstVertex].color, (Color32{60, 120, 255, 255}));
    EXPECT_EQ(rw.List().Vertices()[items[1].firstVertex].color, (Color32{255, 255, 255, 255}));
    EXPECT_EQ(&label.textInfo(), &info); // no new layout
    EXPECT_EQ(label.textInfo().meshInfo[0].colors32[static_cast<std::size_t>(c.vertexIndex)].b, 255);
}

} // namespace
