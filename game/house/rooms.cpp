/*
 * Moves the view between two storeys and between the house and its rooms, carrying state across
 * scene loads in two stored integers and one static. A door click saves the room number and the
 * camera's x, then asks for the room scene, where Room::Start reads the number back and activates
 * one entry. Back in the house, Main::Start runs Setup, which uses the saved x once. The storey
 * buttons use the same Setup, so the new storey has to be stored before it runs.
 */
#include "game/house/rooms.h"

#include <algorithm>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/data/prefs.h"
#include "engine/data/reflection.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "game/ads/admob_ads_manager.h"
#include "game/house/camera_drag.h"
#include "game/house/match_width.h"
#include "game/play/audio_manager.h"
#include "game/play/game_manager.h"
#include "game/shell/transition.h"

namespace {

// Without a Transition the request is dropped with a warning and the current scene stays.
void OpenScene(const char* scene) {
    if (Transition* t = Transition::Instance.Get())
        t->TransitionScene(scene);
    else
        engine::LogWarning(std::string("No transition to open ") + scene);
}

// A door sounds through the persistent audio manager: its own object goes with the scene it opens onto.
void PlayDoorSound(const engine::Component& door) {
    const auto* source = door.GetComponent<engine::AudioSource>();
    if (source && AudioManager::Instance)
        AudioManager::Instance->PlayClip(source->clip);
}

} // namespace

void Main::Reflect(engine::StructBuilder<Main>& r) {
    r.Field("UpStairs", &Main::UpStairs)
        .Field("DownStairs", &Main::DownStairs)
        .Field("upstairsCameraPlaceHolder", &Main::upstairsCameraPlaceHolder)
        .Field("downstairsCameraPlaceHolder", &Main::downstairsCameraPlaceHolder)
        .Field("cameraDrag", &Main::cameraDrag)
        .Field("UpCameraDragRight", &Main::UpCameraDragRight)
        .Field("UpCameraDragLeft", &Main::UpCameraDragLeft)
        .Field("DownCameraDragRight", &Main::DownCameraDragRight)
        .Field("DownCameraDragLeft", &Main::DownCameraDragLeft)
        .Field("upButton", &Main::upButton)
        .Field("downButton", &Main::downButton)
        .Field("stairsView", &Main::stairsView)
        .Op("GoUp", &Main::GoUp)
        .Op("GoDown", &Main::GoDown);
}

// False marks a scene start, which lets the x saved by a door apply instead of the stairs view.
void Main::Start() {
    Setup(false);
    if (AdmobAdsManager* ads = AdmobAdsManager::Instance.Get())
        ads->ShowBanner();
}

// Setup takes the storey from the stored value, not from an argument, so the write has to come
// first. True selects the stairs view.
void Main::GoUp() {
    engine::Prefs::SetInt("Downstairs", 1);
    Setup(true);
}

void Main::GoDown() {
    engine::Prefs::SetInt("Downstairs", 0);
    Setup(true);
}

void Main::Setup(bool storeyChange) {
    const bool up = engine::Prefs::GetInt("Downstairs", 0) != 0;
    if (upButton)
        upButton->SetActive(!up);
    if (downButton)
        downButton->SetActive(up);
    // Taken and cleared up front, so a saved x serves one Setup at most. A storey change discards
    // it too, and a later start without a door click uses the placeholder.
    const std::optional<float> returnX = ReturnViewX;
    ReturnViewX.reset();
    engine::SceneObject* show = up ? UpStairs.Get() : DownStairs.Get();
    engine::SceneObject* hide = up ? DownStairs.Get() : UpStairs.Get();
    // In both branches UpStairs is switched before DownStairs, whichever of them is being turned
    // on.
    if (up) {
        if (show)
            show->SetActive(true);
        if (hide)
            hide->SetActive(false);
    } else {
        if (hide)
            hide->SetActive(false);
        if (show)
            show->SetActive(true);
    }

    engine::Transform* place = up ? upstairsCameraPlaceHolder.Get() : downstairsCameraPlaceHolder.Get();
    engine::Camera* camera = GameManager::Instance ? GameManager::Instance->MainCamera.Get() : nullptr;
    MatchWidth* fit = camera ? camera->GetComponent<MatchWidth>() : nullptr;
    // VisibleWidth means nothing until the camera is fitted, and this may run before MatchWidth's
    // own Start, so the fit is forced here.
    if (fit)
        fit->Fit();
    // The limits are set for a view `sceneWidth` across; a narrower one (a height-fitted tablet) may go as much
    // further at each end, so the house's ends still come into view.
    const float spare = fit && fit->VisibleWidth() > 0 ? (fit->sceneWidth - fit->VisibleWidth()) / 2 : 0;
    // With sceneWidth 13 and a visible width of 9, spare is 2, so limits of -5 and 5 become -7 and
    // 7. Without a fitted width spare is 0 and the limits stay as set.
    const float left = (up ? UpCameraDragLeft : DownCameraDragLeft) - spare;
    const float right = (up ? UpCameraDragRight : DownCameraDragRight) + spare;
    if (camera && place) {
        // A scroll or bring-back still running would pull the camera back towards the old storey.
        engine::KillTweens(camera->GetTransform());
        // The scroller may hold another camera than the game manager's; if it is the same one, its
        // tweens were ended just above.
        if (CameraDrag* scroller = cameraDrag.Get())
            if (scroller->_camera && scroller->_camera.Get() != camera)
                engine::KillTweens(scroller->_camera->GetTransform());
        engine::Vec3 at = place->Position();
        // Only x is replaced; y and z stay the placeholder's. With limits -7 and 7 a saved x of 9
        // becomes 7. std::clamp requires a low bound no greater than the high one, so with left
        // not below right the saved x is used unclamped.
        if (storeyChange && stairsView)
            at.x = stairsView->Position().x;
        else if (!storeyChange && returnX)
            at.x = left < right ? std::clamp(*returnX, left, right) : *returnX;
        if (fit)
            fit->Place(at);
        else
            camera->GetTransform().SetPosition(at);
    }
    // The limits are passed on even when there was no camera or placeholder to move.
    if (CameraDrag* scroller = cameraDrag.Get())
        scroller->SetLimits(left, right);
}

void RoomDoor::Reflect(engine::StructBuilder<RoomDoor>& r) {
    r.Field("RoomNumber", &RoomDoor::RoomNumber);
}

void RoomDoor::OnPointerClick(engine::PointerEventData&) {
    engine::Prefs::SetInt("currentRoom", RoomNumber);
    // Kept in a static because the Main component goes away with its scene. Without a main camera
    // ReturnViewX keeps what it held.
    if (GameManager::Instance && GameManager::Instance->MainCamera)
        Main::ReturnViewX = GameManager::Instance->MainCamera->GetTransform().Position().x;
    PlayDoorSound(*this);
    OpenScene("05_Room");
}

void Room::Reflect(engine::StructBuilder<Room>& r) {
    r.Field("Rooms", &Room::Rooms);
}

// Every entry is hidden before one is shown, so the active states saved in the scene file do not
// matter. An empty list returns before the stored number is read.
void Room::Start() {
    for (auto& room : Rooms)
        if (room)
            room->SetActive(false);
    if (Rooms.empty())
        return;
    int n = engine::Prefs::GetInt("currentRoom", 0);
    // With three rooms, 0 to 2 pass, while 3 or -1 falls back to 0. The correction is stored as
    // well, so the next load does not meet the same bad number.
    if (n < 0 || static_cast<size_t>(n) >= Rooms.size()) {
        engine::LogWarning("Stored room " + std::to_string(n) + " is not among the " + std::to_string(Rooms.size()) +
                           " rooms: showing the first");
        n = 0;
        engine::Prefs::SetInt("currentRoom", 0);
    }
    if (Rooms[static_cast<size_t>(n)])
        Rooms[static_cast<size_t>(n)]->SetActive(true);
}

// Nothing about the view is saved here: the x stored on the way in is still waiting for Main's
// next Setup.
void ExitRoomDoor::OnPointerClick(engine::PointerEventData&) {
    engine::Log("Salir");
    PlayDoorSound(*this);
    OpenScene("02_Main");
}
