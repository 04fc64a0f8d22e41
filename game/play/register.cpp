/*
 * Ties the play components to the names that scene data uses for them. RegisterPlayComponents
 * first registers the enumerations, then the component classes, and last installs the function
 * that lists prop states for dumps. The two small Reflect methods here describe the fields of
 * InteractionsTags and Surface; Progress, Switch, Trigger and PositionController describe theirs
 * in their own source files.
 */
#include "game/play/register.h"

#include "engine/core/inspect.h"
#include "engine/core/scene_object.h"
#include "engine/data/component_registry.h"
#include "game/play/arm.h"
#include "game/play/audio_manager.h"
#include "game/play/background_music.h"
#include "game/play/character.h"
#include "game/play/cook_childs.h"
#include "game/play/destroy_in_seconds.h"
#include "game/play/draggable.h"
#include "game/play/event_manager.h"
#include "game/play/game_manager.h"
#include "game/play/image_collection.h"
#include "game/play/interaction_tags.h"
#include "game/play/markers.h"
#include "game/play/mouth.h"
#include "game/play/opneable.h"
#include "game/play/overing_interaction.h"
#include "game/play/position_controller.h"
#include "game/play/progress.h"
#include "game/play/surface.h"
#include "game/play/switch.h"
#include "game/play/trigger.h"

void InteractionsTags::Reflect(engine::StructBuilder<InteractionsTags>& r) {
    // The scene key differs from the member name: "_InteractionsTags" fills Tags.
    r.Field("_InteractionsTags", &InteractionsTags::Tags);
}

void Surface::Reflect(engine::StructBuilder<Surface>& r) {
    r.Field("surfaceType", &Surface::surfaceType);
}

void RegisterPlayComponents() {
    // The flag lasts for the life of the process, so a second call returns before it registers
    // anything again.
    static bool done = false;
    if (done)
        return;
    done = true;
    engine::RegisterEnum(InteractionTagNames());
    // A value added to SurfaceType needs its own pair here, or this table has no name for it.
    engine::RegisterEnum<Surface::SurfaceType>({
        {"Floor", Surface::SurfaceType::Floor},
        {"Flat", Surface::SurfaceType::Flat},
        {"Wall", Surface::SurfaceType::Wall},
        {"Seat", Surface::SurfaceType::Seat},
        {"Bed", Surface::SurfaceType::Bed},
    });
    // The string is the name the class is registered under. Keep the odd spellings such as
    // "Opneable" and "CookChilds", since data that uses a registered name stops matching when the
    // string changes.
    engine::ComponentRegistry::Register<AudioManager>("AudioManager");
    engine::ComponentRegistry::Register<EventManager>("EventManager");
    engine::ComponentRegistry::Register<GameManager>("GameManager");
    engine::ComponentRegistry::Register<InteractionsTags>("InteractionsTags");
    engine::ComponentRegistry::Register<Surface>("Surface");
    engine::ComponentRegistry::Register<Draggable>("Draggable");
    engine::ComponentRegistry::Register<PositionController>("PositionController");
    engine::ComponentRegistry::Register<Mouth>("Mouth");
    engine::ComponentRegistry::Register<Arm>("Arm");
    engine::ComponentRegistry::Register<Character>("Character");
    engine::ComponentRegistry::Register<Switch>("Switch");
    engine::ComponentRegistry::Register<Trigger>("Trigger");
    engine::ComponentRegistry::Register<Opneable>("Opneable");
    engine::ComponentRegistry::Register<ImageCollection>("ImageCollection");
    engine::ComponentRegistry::Register<Container>("Container");
    engine::ComponentRegistry::Register<ConnectDots>("ConnectDots");
    engine::ComponentRegistry::Register<Bin>("Bin");
    engine::ComponentRegistry::Register<SwitchScene>("SwitchScene");
    engine::ComponentRegistry::Register<OveringInteraction>("OveringInteraction");
    engine::ComponentRegistry::Register<CookChilds>("CookChilds");
    engine::ComponentRegistry::Register<Progress>("Progress");
    engine::ComponentRegistry::Register<DestroyInSeconds>("DestroyInSeconds");
    engine::ComponentRegistry::Register<BackgroundMusic>("BackgroundMusic");

    // Dumps show the props' states, as the house store keeps them.
    engine::Inspect::SetStateLister([](const engine::SceneObject& o, std::vector<std::pair<std::string, double>>& out) {
        // The components are looked up independently, so an object with both a Switch and a
        // Progress adds entries for both, and an object with none of the four adds nothing. A
        // switch in its second state and locked gives Switch.state 1 and Switch.lock 1.
        if (auto* c = o.GetComponent<Opneable>())
            out.emplace_back("Opneable.open", c->_open ? 1 : 0);
        if (auto* c = o.GetComponent<Switch>()) {
            out.emplace_back("Switch.state", c->currentState ? 1 : 0);
            out.emplace_back("Switch.lock", c->lockState ? 1 : 0);
        }
        if (auto* c = o.GetComponent<ImageCollection>())
            out.emplace_back("ImageCollection.index", c->currentSprite);
        // This is the raw value, which can lie outside minValue to maxValue because Progress does
        // not clamp.
        if (auto* c = o.GetComponent<Progress>())
            out.emplace_back("Progress.value", c->currentValue);
    });
}
