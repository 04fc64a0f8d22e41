/*
 * Builds the engine's vocabulary for this game from fixed names.
 */
#include "game/vocabulary.h"

engine::Vocabulary GameVocabulary() {
    engine::Vocabulary v;
    // Starting from the built-in names keeps the engine's own slots; only 8, 9, 10 and 12 are
    // assigned here.
    v.physicsLayers = engine::Layers::BuiltInNames();
    v.physicsLayers[8] = "Floor";
    v.physicsLayers[9] = "Arms";
    v.physicsLayers[10] = "Mouth";
    v.physicsLayers[12] = "Shelf";
    v.sortingLayers = {"Background", "Default",  "Furniture", "Items", "Character",
                       "Foreground", "Dragging", "Effects",   "UI",    "Overlay"};
    v.applicationId = "com.dollhouse.game";
    v.title = "Dollhouse";
    v.folderName = "dollhouse";
    return v;
}
