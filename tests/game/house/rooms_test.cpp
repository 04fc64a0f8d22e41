/*
 * Builds a house scene and a room scene as JSON text, then drives them with frames, direct calls
 * and screen taps to check storeys, doors and the scrolling camera. The fixture registers both
 * scenes before a test loads one, and its helpers look objects up at call time, because a scene
 * change replaces them. The stored preferences "Downstairs" and "currentRoom" carry the storey and
 * the room number across loads. Except on the square screen, tap points count 50 pixels to a world
 * unit, with the camera's position at screen point (500, 250).
 */
#include <gtest/gtest.h>

#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "game/house/camera_drag.h"
#include "game/house/rooms.h"
#include "tests/game/house/house_world.h"

namespace {

using engine::Vec3;
using housetest::HouseWorld;
using housetest::PersistentRoot;

// The scroller comes before the house controller, so its first frame runs first.
std::string HouseScene() {
    // Both start views sit midway between their scroll limits: 25 between 20 and 30 upstairs, 6.5
    // between 2 and 11 downstairs. The background's 200 by 40 collider also covers the door, so a
    // tap there lands on both.
    return R"({"objects": [)" + PersistentRoot() + R"(,
  {"name": "Main Camera", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera"}]},
  {"name": "Background", "components": [{"type": "BoxCollider2D", "size": [200, 40]},
                                        {"type": "SpriteRenderer", "sortingLayerName": "Background"},
                                        {"type": "CameraDrag", "_camera": "Main Camera"}]},
  {"name": "House", "components": [{"type": "Main", "UpStairs": "House/UpStairs", "DownStairs": "House/DownStairs",
      "upstairsCameraPlaceHolder": "House/UpCam", "downstairsCameraPlaceHolder": "House/DownCam",
      "cameraDrag": "Background", "UpCameraDragLeft": 20, "UpCameraDragRight": 30,
      "DownCameraDragLeft": 2, "DownCameraDragRight": 11}],
   "children": [
    {"name": "UpStairs"},
    {"name": "DownStairs", "children": [
      {"name": "Door", "transform": {"position": [3, 0]},
       "components": [{"type": "BoxCollider2D", "size": [2, 3]}, {"type": "RoomDoor", "RoomNumber": 2},
                      {"type": "SpriteRenderer", "sortingLayerName": "Furniture"}]}]},
    {"name": "UpCam", "transform": {"position": [25, 10, -10]}},
    {"name": "DownCam", "transform": {"position": [6.5, 0, -10]}}]}
]})";
}

// R1 starts inactive and the others active, so showing a single room can take switching on as well
// as switching off. The exit sits under R2, the room the house door leads to.
std::string RoomScene() {
    return R"({"objects": [)" + PersistentRoot() + R"(,
  {"name": "Room Camera", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera"}]},
  {"name": "Rooms", "components": [{"type": "Room", "Rooms": ["Rooms/R0", "Rooms/R1", "Rooms/R2", "Rooms/R3"]}],
   "children": [{"name": "R0"}, {"name": "R1", "active": false},
    {"name": "R2", "children": [{"name": "Exit", "transform": {"position": [-6, 0]},
       "components": [{"type": "BoxCollider2D", "size": [2, 3]}, {"type": "ExitRoomDoor"}]}]},
    {"name": "R3"}]}
]})";
}

class Rooms : public HouseWorld {
protected:
    void SetUp() override {
        HouseWorld::SetUp();
        SceneFile("02_Main", HouseScene());
        SceneFile("05_Room", RoomScene());
    }
    Main& House() { return *Find("House")->GetComponent<Main>(); }
    CameraDrag& Scroller() { return *Find("Background")->GetComponent<CameraDrag>(); }
    Vec3 CameraPos() { return GameManager::Instance->MainCamera->GetTransform().Position(); }
    // Reads the object's own flag, not its parents', and dereferences the result of Find, so the
    // path must exist in the active scene.
    bool Shown(const char* path) { return Find(path)->ActiveSelf(); }
    // Frames until the transition has uncovered the scene it was asked for.
    bool ChangeDone(const std::string& scene) {
        return FramesUntil([&] {
                   return ActiveName() == scene && Transition::Instance->CurrentPhase() == Transition::Phase::Idle;
               }) >= 0;
    }
    // Expects the camera exactly at the storey's placeholder, so it does not fit after a scroll or
    // once stairsView is set.
    void ExpectStorey(bool up) {
        EXPECT_EQ(Shown("House/UpStairs"), up);
        EXPECT_EQ(Shown("House/DownStairs"), !up);
        EXPECT_EQ(CameraPos(), up ? Vec3(25, 10, -10) : Vec3(6.5f, 0, -10));
        EXPECT_FLOAT_EQ(Scroller().leftLimit, up ? 20 : 2);
        EXPECT_FLOAT_EQ(Scroller().rightLimit, up ? 30 : 11);
    }
};

TEST_F(Rooms, AHeightFittedViewScrollsAsFarTowardsEachEnd) {
    // A square screen would show 13 units of height: fitted to 7.5, the view is 7.5 across, 5.5 less than the
    // limits were set for, so each limit moves 2.75 outwards.
    std::string scene = HouseScene();
    const std::string plain = R"("components": [{"type": "Camera"}])";
    // The text must match the scene's camera entry exactly: otherwise find returns npos and
    // replace throws std::out_of_range.
    scene.replace(
        scene.find(plain), plain.size(),
        R"("components": [{"type": "Camera"}, {"type": "MatchWidth", "sceneWidth": 13, "sceneHeight": 7.5}])");
    SceneFile("02_Main", scene);
    // Set before the load, so the scene's first frames already see the square screen.
    engine::Screen::SetSize(1000, 1000);
    Load("02_Main");
    Frames(2);
    // The orthographic size is half the visible height: 7.5 / 2 = 3.75.
    EXPECT_NEAR(GameManager::Instance->MainCamera->OrthographicSize(), 3.75f, 1e-4);
    EXPECT_EQ(CameraPos(), Vec3(6.5f, 0, -10));
    EXPECT_FLOAT_EQ(Scroller().leftLimit, 2 - 2.75f);
    EXPECT_FLOAT_EQ(Scroller().rightLimit, 11 + 2.75f);
}

TEST_F(Rooms, TheHouseAsksForTheBanner) {
    EXPECT_GE(BannerLinesLoading("02_Main"), 1);
}

TEST_F(Rooms, FreshStartShowsTheLowerStoreyAndStaysPut) {
    Load("02_Main");
    Frames(2);
    ExpectStorey(false);
    // The scroller's first frame ran before the limits were placed: no bring-back may pull the camera away.
    Frames(60);
    EXPECT_EQ(CameraPos(), Vec3(6.5f, 0, -10));
}

TEST_F(Rooms, GoUpIsStoredAndSurvivesAReload) {
    Load("02_Main");
    Frames(2);
    House().GoUp();
    ExpectStorey(true);
    // Under this key 1 stands for upstairs and 0 for downstairs.
    EXPECT_EQ(engine::Prefs::GetInt("Downstairs"), 1);
    // Saving and then reloading makes the second load depend on what was written out, not on
    // values still held in memory.
    ASSERT_TRUE(engine::Prefs::Save());
    engine::Prefs::Reload();
    Load("02_Main");
    Frames(2);
    ExpectStorey(true);
    House().GoDown();
    ExpectStorey(false);
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(engine::Prefs::GetInt("Downstairs", -1), 0);
}

TEST_F(Rooms, AnyStoredValueButZeroIsUpstairs) {
    engine::Prefs::SetInt("Downstairs", 7);
    Load("02_Main");
    Frames(2);
    ExpectStorey(true);
}

TEST_F(Rooms, ChangingStoreyStopsRunningCameraMoves) {
    Load("02_Main");
    Frames(2);
    // This move is ten frames in when the storey changes. The 70 frames that follow give it time
    // to drag the camera away from 25 if it were still running.
    engine::TweenPositionX(GameManager::Instance->MainCamera->GetTransform(), -40, 1);
    Frames(10);
    House().GoUp();
    Frames(70);
    EXPECT_EQ(CameraPos(), Vec3(25, 10, -10));
}

TEST_F(Rooms, OnlyTheButtonThatChangesStoreyShowsAndAChangeLandsAtTheStairs) {
    Load("02_Main");
    Frames(2);
    Main& house = House();
    engine::SceneObject& upButton = engine::CreateObject("Up");
    engine::SceneObject& downButton = engine::CreateObject("Down");
    engine::SceneObject& stairs = engine::CreateObject("StairsView");
    stairs.GetTransform().SetPosition(Vec3(24, 0, 0));
    // The scene text leaves these fields unset, which is why a storey change in the other tests
    // lands at the placeholder.
    house.upButton = &upButton;
    house.downButton = &downButton;
    house.stairsView = &stairs.GetTransform();
    struct Step {
        bool up;
        Vec3 camera;
    };
    // Up from the kitchen end, then down again: each change lands at the stairs on the new storey.
    for (const Step& s : {Step{true, Vec3(24, 10, -10)}, Step{false, Vec3(24, 0, -10)}}) {
        if (s.up)
            house.GoUp();
        else
            house.GoDown();
        // The x comes from the stairs, the y and z from the storey's placeholder: 24 with 10 and
        // -10 upstairs. No frame runs in between, so the call itself has to place the camera.
        EXPECT_EQ(CameraPos(), s.camera) << (s.up ? "up" : "down");
        EXPECT_EQ(upButton.ActiveSelf(), !s.up) << "the up button shows downstairs only";
        EXPECT_EQ(downButton.ActiveSelf(), s.up) << "the down button shows upstairs only";
    }
}

TEST_F(Rooms, BackFromARoomTheViewIsWhereTheChildLeft) {
    Load("02_Main");
    Frames(2);
    // 5 lies within the lower limits of 2 to 11 but differs from the placeholder's 6.5, so the
    // check after the return can tell a kept view from a fresh start.
    GameManager::Instance->MainCamera->GetTransform().SetPosition(Vec3(5, 0, -10));
    Tap(engine::Vec2(400, 250)); // the door at world (3, 0) under the camera at 5
    ASSERT_TRUE(ChangeDone("05_Room"));
    Tap(engine::Vec2(200, 250));
    ASSERT_TRUE(ChangeDone("02_Main"));
    EXPECT_EQ(CameraPos(), Vec3(5, 0, -10));
    // A later load of the house (a restart) opens at the storey's placeholder again.
    Load("02_Main");
    Frames(2);
    EXPECT_EQ(CameraPos(), Vec3(6.5f, 0, -10));
}

TEST_F(Rooms, DoorOpensItsRoomAndTheExitReturnsToTheStoredStorey) {
    engine::LogCapture log;
    Load("02_Main");
    Frames(2);
    // The door is 3.5 units left of the camera: 500 - 3.5 * 50 = 325.
    Tap(engine::Vec2(325, 250)); // the door at world (3, 0) under the camera at 6.5
    EXPECT_EQ(engine::Prefs::GetInt("currentRoom", -1), 2);
    ASSERT_TRUE(ChangeDone("05_Room"));
    for (const char* r : {"Rooms/R0", "Rooms/R1", "Rooms/R3"})
        EXPECT_FALSE(Shown(r)) << r;
    EXPECT_TRUE(Shown("Rooms/R2"));
    EXPECT_EQ(Find("House"), nullptr) << "the house was replaced";

    Tap(engine::Vec2(200, 250)); // the exit at world (-6, 0)
    ASSERT_TRUE(ChangeDone("02_Main"));
    ExpectStorey(false);
    const auto lines = log.Texts();
    auto count = [&](const std::string& s) { return std::count(lines.begin(), lines.end(), s); };
    EXPECT_EQ(count("Salir"), 1);
    EXPECT_EQ(count("Transition"), 2);
    EXPECT_EQ(count("Completed"), 2);
    // The root is part of both scene texts, so it has been loaded three times by now: house, room,
    // house.
    EXPECT_EQ(count("Persistent"), 1) << "only the first persistent root logs its name";
}

class StoredRoom : public Rooms, public ::testing::WithParamInterface<int> {};

TEST_P(StoredRoom, OutsideTheListShowsTheFirstRoomAndForgetsTheNumber) {
    engine::LogCapture log;
    // Stored before the load, because the scene picks the room to show as it starts.
    engine::Prefs::SetInt("currentRoom", GetParam());
    Load("05_Room");
    Frames(2);
    EXPECT_TRUE(Shown("Rooms/R0"));
    for (const char* r : {"Rooms/R1", "Rooms/R2", "Rooms/R3"})
        EXPECT_FALSE(Shown(r)) << r;
    EXPECT_TRUE(log.Contains("is not among the 4 rooms"));
    // A number left untouched would read as 4, 9 or -1 and a deleted key as -1, so 0 proves that
    // the fallback was written back.
    EXPECT_EQ(engine::Prefs::GetInt("currentRoom", -1), 0);
}

// Valid indexes run from 0 to 3: 4 is the first past the end, 9 lies further out and -1 is below
// the start.
INSTANTIATE_TEST_SUITE_P(Numbers, StoredRoom, ::testing::Values(4, 9, -1));

} // namespace
