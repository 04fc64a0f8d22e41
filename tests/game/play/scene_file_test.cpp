/*
 * Loads whole rooms from JSON text into a bare world and checks that the components, settings,
 * events and errors come out as the text asks. SceneFixture owns the world and registers the
 * component types before a test loads anything, because the text refers to them by name. Tests
 * then step frames so that falls, drags and events play out, and find the objects again by name.
 * The failure tests edit one piece of the room text and expect the error to say where the mistake
 * is.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/data/scenes.h"
#include "game/play/position_controller.h"
#include "game/play/progress.h"
#include "game/play/trigger.h"
#include "tests/fixture.h"
#include "tests/game/play/play_world.h"

using namespace playtest;

namespace {

// Managers, a floor, a tagged bed and a toy whose drop event (filter "bed") asks the audio manager for a click.
const char* kRoom = R"({"objects": [
  {"name": "Camera", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera"}]},
  {"name": "Managers", "components": [{"type": "EventManager"}, {"type": "AudioManager", "defaultClickClip": "sounds/no_such_click.wav"}, {"type": "GameManager"}]},
  {"name": "Floor", "layer": "Floor", "transform": {"position": [0, -4.5]},
   "components": [{"type": "BoxCollider2D", "size": [40, 1]}]},
  {"name": "Bed", "layer": "Shelf", "transform": {"position": [4, 0]},
   "components": [{"type": "BoxCollider2D", "size": [3, 1]},
                  {"type": "SpriteRenderer", "sortingLayerName": "Furniture", "sortingOrder": 5},
                  {"type": "InteractionsTags", "_InteractionsTags": ["bed"]}, {"type": "Surface"}]},
  {"name": "Toy", "transform": {"position": [-4, -3]},
   "components": [{"type": "BoxCollider2D", "size": [1, 1]},
                  {"type": "SpriteRenderer", "sortingLayerName": "Items"},
                  {"type": "Draggable", "Surfaces": ["Floor", "Shelf"], "_AutoCollider": true, "bounceFall": true,
                   "_DragEvents": {"onBeginDrag": [], "onDrag": [], "onEndDrag": []},
                   "dropEvents": [{"Exclude": false, "_filterTags": ["bed"],
                                   "onDrop": [{"target": "Managers", "component": "AudioManager",
                                               "operation": "PlayClick"}]}]}]}
]})";

// Nothing is placed in the world here: camera, managers and items come from the loaded text, so a
// test has to load before it looks anything up.
struct SceneFixture : DollhouseTest {
    engine::World world;
    void SetUp() override {
        engine::RegisterPhysicsComponents();
        engine::RegisterEngineTypes();
        RegisterPlayComponents();
        engine::Screen::SetSize(1000, 500);
        engine::InstallPointerInput(world);
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            world.Step(1.0f / 60.0f);
    }
};

TEST_F(SceneFixture, DesignersPlaceDraggablesWithTheirSettings) {
    auto loaded = engine::Scenes::LoadTextNow(kRoom, "room", engine::LoadMode::Single);
    ASSERT_TRUE(loaded) << loaded.error();
    engine::SceneObject* toyObject = engine::FindObject("Toy");
    ASSERT_NE(toyObject, nullptr);
    auto* toy = toyObject->GetComponent<Draggable>();
    ASSERT_NE(toy, nullptr);
    // The toy starts above the floor and becomes its child by falling; the 20 frames give it time
    // to land before its parent is read.
    Frame(20);
    EXPECT_TRUE(toy->bounceFall);
    ASSERT_EQ(toy->dropEvents.size(), 1u);
    EXPECT_EQ(toy->dropEvents[0]._filterTags, std::vector<InteractionTag>{InteractionTag::bed});
    EXPECT_EQ(toy->GetTransform().Parent()->Object().Name(), "Floor");

    auto* camera = engine::Camera::Main();
    // Input events carry screen points, so world places go through the camera; the depth 0 is the
    // plane the items lie on.
    auto screen = [&](Vec2 p) { return camera->WorldToScreenPoint(Vec3(p.x, p.y, 0)).XY(); };
    const Vec2 from = WorldXY(*toy);
    engine::InputQueue::Push(engine::InputEvent::Down(screen(from)));
    Frame();
    // Five equal steps, one a frame: i / 5 runs from 0.2 to 1, so the last move ends on the bed's
    // centre (4, 0).
    for (int i = 1; i <= 5; ++i) {
        engine::InputQueue::Push(engine::InputEvent::Move(screen(from + (Vec2(4, 0) - from) * (i / 5.0f))));
        Frame();
    }
    Frame(20);
    engine::InputQueue::Push(engine::InputEvent::Up(screen(Vec2(4, 0))));
    Frame(20);
    EXPECT_EQ(toy->GetTransform().Parent()->Object().Name(), "Bed");
    ASSERT_TRUE(AudioManager::Instance->_audioSource);
    // Only the click clip is set (a silent stand-in): the one sound is the drop event's click.
    EXPECT_EQ(AudioManager::Instance->_audioSource->PlayCount(), 1);
    // Landing on the bed takes over its sorting layer and goes one above its order: 5 gives 6, and
    // the toy's own "Items" is replaced.
    EXPECT_EQ(toy->SpriteRenderers().front()->sortingLayerID, SortingId("Furniture"));
    EXPECT_EQ(toy->SpriteRenderers().front()->sortingOrder, 6);
}

TEST_F(SceneFixture, EveryTagLoadsUnderItsOneName) {
    ASSERT_EQ(InteractionTagNames().size(), 12u);
    for (const auto& [name, tag] : InteractionTagNames()) {
        std::string text = kRoom;
        // 28 is the length of the text searched for. The key is part of the search so that the
        // toy's _filterTags, which also hold "bed", are left alone.
        text.replace(text.find("\"_InteractionsTags\": [\"bed\"]"), 28,
                     std::string("\"_InteractionsTags\": [\"") + name + "\"]");
        auto loaded = engine::Scenes::LoadTextNow(text, "room", engine::LoadMode::Single);
        ASSERT_TRUE(loaded) << name << ": " << loaded.error();
        auto* tags = engine::FindObject("Bed")->GetComponent<InteractionsTags>();
        ASSERT_NE(tags, nullptr);
        EXPECT_EQ(tags->Tags, std::vector<InteractionTag>{tag}) << name;
        EXPECT_STREQ(InteractionTagName(tag), name);
    }
    // The twelve names are expected to use up the values 0 to 11, so 12 has none and gives null
    // instead of another tag's name.
    EXPECT_EQ(InteractionTagName(static_cast<InteractionTag>(12)), nullptr);
}

TEST_F(SceneFixture, UnknownTagFailsTheLoadWithItsPlace) {
    std::string text = kRoom;
    // The first ["bed"] in the room is the bed's own tag list, since the bed comes before the toy
    // and its filter. Moving the toy ahead of it would put the bad tag in another field and break
    // the checks on the place.
    text.replace(text.find("[\"bed\"]"), 7, "[\"sofa\"]");
    auto loaded = engine::Scenes::LoadTextNow(text, "room", engine::LoadMode::Single);
    EXPECT_EQ(loaded.code(), engine::ErrorCode::SceneUnknownValue) << loaded.error();
    const std::string& error = loaded.error().message; // names the object and the field
    EXPECT_NE(error.find("Bed"), std::string::npos) << error;
    EXPECT_NE(error.find("_InteractionsTags"), std::string::npos) << error;
}

// Far-away poses overflow the fall's ray; the load refuses them and names the file, the object and the field.
TEST_F(SceneFixture, PosesOutsideTheWorldFailTheLoadWithTheirPlace) {
    // Every number in these rows still fits a float, whose largest value is about 3.4e38, so only
    // a range check can refuse it. 2e19 looks modest beside the others, but its square, 4e38, is
    // already past that limit.
    struct Case {
        const char* from;
        const char* to;
        const char* field;
    } cases[] = {
        {"\"position\": [-4, -3]", "\"position\": [2e19, -3]", "transform.position"},
        {"\"position\": [-4, -3]", "\"position\": [-4, 3e38]", "transform.position"},
        {"\"position\": [-4, -3]", "\"position\": [-4, -3], \"scale\": 1e30", "transform.scale"},
        {"\"position\": [-4, -3]", "\"position\": [-4, -3], \"rotation\": -3e38", "transform.rotation"},
    };
    for (const Case& c : cases) {
        std::string text = kRoom;
        // The position text occurs once in the room, on the toy, so the edit hits that object; the
        // scale and rotation rows put the position back and add their field after it.
        text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        auto loaded = engine::Scenes::LoadTextNow(text, "room", engine::LoadMode::Single);
        EXPECT_EQ(loaded.code(), engine::ErrorCode::SceneOutOfRange) << c.to << ": " << loaded.error();
        const std::string& error = loaded.error().message;           // names the file, the object and the field
        EXPECT_NE(error.find("<text>"), std::string::npos) << error; // where a file's name goes
        EXPECT_NE(error.find("Toy"), std::string::npos) << error;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
    }
    // Without the loader's check the far toy falls on its first frame; that must not abort either.
    auto loaded = engine::Scenes::LoadTextNow(kRoom, "room", engine::LoadMode::Single);
    ASSERT_TRUE(loaded) << loaded.error();
    // SetPosition does not go through the loader, so these values reach the fall. No expectation
    // follows: getting through the two frames is the result.
    engine::FindObject("Toy")->GetTransform().SetPosition({2e19f, 3e38f, 0});
    engine::FindObject("Toy")->GetComponent<Draggable>()->Fall();
    Frame(2);
}

} // namespace

namespace {

// Scene data reaches Progress.SetValue without an argument (a check without a change) beside its form with one,
// and moves a PositionController to an object's place with the camera it names.
const char* kMeter = R"({"objects": [
  {"name": "Camera", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera"}]},
  {"name": "Managers", "components": [{"type": "EventManager"}, {"type": "AudioManager"}, {"type": "GameManager"}]},
  {"name": "Meter", "components": [{"type": "Progress", "minValue": 0, "maxValue": 1, "currentValue": 2,
   "OnValueMax": [{"target": "Marker", "component": "PositionController", "operation": "SetPosition",
                   "argument": "Goal"}]}]},
  {"name": "Button", "components": [{"type": "Trigger", "OnTrigger": [
     {"target": "Meter", "component": "Progress", "operation": "SetValue"}]}]},
  {"name": "Setter", "components": [{"type": "Trigger", "OnTrigger": [
     {"target": "Meter", "component": "Progress", "operation": "SetValue", "argument": 0.25}]}]},
  {"name": "Marker", "components": [{"type": "PositionController", "_camera": "Camera"}]},
  {"name": "Goal", "transform": {"position": [3, 1]}}
]})";

TEST_F(SceneFixture, SetValueWithoutAnArgumentAndAPositionControllerFromSceneData) {
    auto loaded = engine::Scenes::LoadTextNow(kMeter, "meter", engine::LoadMode::Single);
    ASSERT_TRUE(loaded) << loaded.error();
    Frame();
    auto* meter = engine::FindObject("Meter")->GetComponent<Progress>();
    auto* marker = engine::FindObject("Marker");
    ASSERT_TRUE(meter && marker);
    EXPECT_NE(marker->GetComponent<PositionController>()->_camera.Get(), nullptr);
    engine::FindObject("Button")->GetComponent<Trigger>()->SetTrigger(); // a check: 2 is past the mark
    // The value starts at 2, above maxValue 1, so the check alone marks the progress as done and
    // raises OnValueMax. It is not clamped: the next line still reads 2.
    EXPECT_TRUE(meter->progressDone);
    EXPECT_FLOAT_EQ(meter->currentValue, 2);
    // OnValueMax passes "Goal" to the marker's SetPosition; the 20 frames leave it time to arrive
    // at (3, 1).
    Frame(20);
    EXPECT_NEAR(marker->GetTransform().Position().x, 3, 1e-3f);
    EXPECT_NEAR(marker->GetTransform().Position().y, 1, 1e-3f);
    engine::FindObject("Setter")->GetComponent<Trigger>()->SetTrigger();
    EXPECT_FLOAT_EQ(meter->currentValue, 0.25f);
}

} // namespace
