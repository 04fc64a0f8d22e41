#include "game/play/register.h"

#include "engine/data/component_registry.h"
#include "game/play/arm.h"
#include "game/play/audio_manager.h"
#include "game/play/draggable.h"
#include "game/play/event_manager.h"
#include "game/play/game_manager.h"
#include "game/play/interaction_tags.h"
#include "game/play/mouth.h"
#include "game/play/position_controller.h"
#include "game/play/surface.h"

void InteractionsTags::Reflect(engine::StructBuilder<InteractionsTags>& r) {
    r.Field("_InteractionsTags", &InteractionsTags::Tags);
}

void RegisterPlayComponents() {
    static bool done = false;
    if (done)
        return;
    done = true;
    engine::RegisterEnum<InteractionTag>({
        {"Character", InteractionTag::Character},
        {"Cookable", InteractionTag::Cookable},
        {"Breakable", InteractionTag::Breakable},
        {"Holdable", InteractionTag::Holdable},
        {"Hang", InteractionTag::Hang},
        {"bookStand", InteractionTag::bookStand},
        {"normalSizeItem", InteractionTag::normalSizeItem},
        {"container", InteractionTag::container},
        {"verticalContainer", InteractionTag::verticalContainer},
        {"visibleInMask", InteractionTag::visibleInMask},
        {"visibleOutMask", InteractionTag::visibleOutMask},
        {"bed", InteractionTag::bed},
    });
    engine::RegisterEnum<Surface::SurfaceType>({
        {"Floor", Surface::SurfaceType::Floor},
        {"Flat", Surface::SurfaceType::Flat},
        {"Wall", Surface::SurfaceType::Wall},
    });
    engine::ComponentRegistry::Register<AudioManager>("AudioManager");
    engine::ComponentRegistry::Register<EventManager>("EventManager");
    engine::ComponentRegistry::Register<GameManager>("GameManager");
    engine::ComponentRegistry::Register<InteractionsTags>("InteractionsTags");
    engine::ComponentRegistry::Register<Surface>("Surface");
    engine::ComponentRegistry::Register<Draggable>("Draggable");
    engine::ComponentRegistry::Register<PositionController>("PositionController");
    engine::ComponentRegistry::Register<Mouth>("Mouth");
    engine::ComponentRegistry::Register<Arm>("Arm");
}
