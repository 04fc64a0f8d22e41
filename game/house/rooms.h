// The house and its rooms. Main shows the storey stored under "Downstairs" (0 lower, anything else upper) on its
// first frame and on GoUp/GoDown: one storey root active, the camera jumped to the storey's placeholder with its
// running tweens killed, the scroller's limits set. A RoomDoor stores its RoomNumber under "currentRoom" and opens
// "05_Room"; Room shows only Rooms[currentRoom] (the first room, and the key reset, for a number outside the list);
// ExitRoomDoor logs "Salir" and returns to "02_Main". Scene changes go through Transition. Only the storey button
// that changes storey shows; a storey change puts the view at the stairs (stairsView); coming back from a room
// the view is where it was when the child went through the door.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/pointer_events.h"

namespace engine {
class SceneObject;
class Transform;
template <class S> class StructBuilder;
} // namespace engine

class CameraDrag;

class Main : public engine::Component {
public:
    engine::Ref<engine::SceneObject> UpStairs;
    engine::Ref<engine::SceneObject> DownStairs;
    engine::Ref<engine::Transform> upstairsCameraPlaceHolder;
    engine::Ref<engine::Transform> downstairsCameraPlaceHolder;
    engine::Ref<CameraDrag> cameraDrag;
    float UpCameraDragRight = 0;
    float UpCameraDragLeft = 0;
    float DownCameraDragRight = 0;
    float DownCameraDragLeft = 0;
    // Optional: the up and down buttons, each shown only on the storey it leaves; where a storey change puts the
    // view across (its x), else the storey's placeholder.
    engine::Ref<engine::SceneObject> upButton;
    engine::Ref<engine::SceneObject> downButton;
    engine::Ref<engine::Transform> stairsView;

    // The view's x when a door was taken, for the house to come back to (for this run only).
    static inline std::optional<float> ReturnViewX;

    void Start() override;
    void GoUp();
    void GoDown();

    static void Reflect(engine::StructBuilder<Main>& r);

private:
    void Setup(bool storeyChange);
};

class RoomDoor : public engine::Component, public engine::IPointerClickHandler {
public:
    std::int32_t RoomNumber = 0;

    void OnPointerClick(engine::PointerEventData& eventData) override;

    static void Reflect(engine::StructBuilder<RoomDoor>& r);
};

class Room : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> Rooms;

    void Start() override;

    static void Reflect(engine::StructBuilder<Room>& r);
};

class ExitRoomDoor : public engine::Component, public engine::IPointerClickHandler {
public:
    void OnPointerClick(engine::PointerEventData& eventData) override;
};
