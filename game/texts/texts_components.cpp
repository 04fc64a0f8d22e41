/*
 * Ties each text component class to the name under which the component registry knows it, one call
 * per class.
 */
#include "game/texts/texts_components.h"

#include "engine/data/component_registry.h"
#include "game/texts/game_texts_container_parental.h"
#include "game/texts/set_text_parental.h"

void RegisterTextsComponents() {
    engine::ComponentRegistry::Register<GameTextsContainerParental>("GameTextsContainerParental");
    engine::ComponentRegistry::Register<SetTextParental>("SetTextParental");
}
