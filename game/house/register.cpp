/*
 * Ties the names used in scene files to the house's component classes, through one function that
 * does its work on the first call and returns at once on later ones.
 */
#include "game/house/register.h"

#include "engine/data/component_registry.h"
#include "game/house/camera_drag.h"
#include "game/house/carry_to_storey.h"
#include "game/house/match_width.h"
#include "game/house/rooms.h"

void RegisterHouseComponents() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // Each string matches its class name letter for letter, and both are kept in step by hand.
    engine::ComponentRegistry::Register<CameraDrag>("CameraDrag");
    engine::ComponentRegistry::Register<LetDragBackground>("LetDragBackground");
    engine::ComponentRegistry::Register<MatchWidth>("MatchWidth");
    engine::ComponentRegistry::Register<Main>("Main");
    engine::ComponentRegistry::Register<RoomDoor>("RoomDoor");
    engine::ComponentRegistry::Register<Room>("Room");
    engine::ComponentRegistry::Register<ExitRoomDoor>("ExitRoomDoor");
    engine::ComponentRegistry::Register<CarryToStorey>("CarryToStorey");
}
