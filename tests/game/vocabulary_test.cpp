// The game's names reach the engine through the installed context: every test sees the game's own table, so a
// layer a test names sits in the same slot as in the shipped game.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/context.h"
#include "engine/core/layers.h"
#include "engine/platform/system_info.h"
#include "engine/render/sorting_layers.h"
#include "game/vocabulary.h"

namespace {

TEST(Vocabulary, TestsSeeTheGamesLayersInTheGamesSlots) {
    const engine::Vocabulary game = GameVocabulary();
    // The loop below compares two tables that come from the same source, so a moved layer would
    // still agree with itself. Pinning one slot by its literal name catches that.
    EXPECT_EQ(game.physicsLayers[12], "Shelf");
    for (int i = 0; i < engine::Layers::kCount; ++i)
        EXPECT_EQ(engine::Layers::LayerToName(i), game.physicsLayers[static_cast<size_t>(i)]) << "slot " << i;
    ASSERT_EQ(engine::SortingLayer::Count(), static_cast<int>(game.sortingLayers.size()));
    // A sorting layer's value is its index in the game's list, so inserting a name shifts the
    // value of those after it.
    for (size_t i = 0; i < game.sortingLayers.size(); ++i)
        EXPECT_EQ(engine::SortingLayer::GetLayerValueFromName(game.sortingLayers[i]), static_cast<int>(i));
    EXPECT_EQ(engine::SystemInfo::ApplicationId(), game.applicationId);
    EXPECT_EQ(engine::CurrentContext().names.folderName, "dollhouse");
}

TEST(Vocabulary, TheEngineAloneKnowsOnlyItsOwnNames) {
    const engine::Layers::Names builtIn = engine::Layers::BuiltInNames();
    EXPECT_EQ(builtIn[0], "Default");
    EXPECT_EQ(builtIn[2], "Ignore Raycast");
    for (const char* game : {"Floor", "Arms", "Mouth", "Shelf"})
        EXPECT_EQ(std::count(builtIn.begin(), builtIn.end(), game), 0) << game;
    // A default-built vocabulary must carry no game names, or the engine would depend on the game.
    const engine::Vocabulary bare;
    EXPECT_TRUE(bare.applicationId.empty());
    EXPECT_EQ(std::count(bare.sortingLayers.begin(), bare.sortingLayers.end(), "Furniture"), 0);
}

TEST(Vocabulary, ASortingOrderWithoutDefaultGetsItBehindTheRest) {
    // Default is missing from this list and is put in front: Default 0, Floor 1, Top 2, which
    // makes three.
    engine::SortingLayer::SetOrder({"Floor", "Top"});
    EXPECT_EQ(engine::SortingLayer::Count(), 3);
    EXPECT_EQ(engine::SortingLayer::GetLayerValueFromName("Default"), 0);
    EXPECT_EQ(engine::SortingLayer::GetLayerValueFromName("Top"), 2);
    // The order is shared state that outlives this test, so the game's own order is put back for
    // whatever runs next.
    engine::SortingLayer::SetOrder(GameVocabulary().sortingLayers);
    EXPECT_EQ(engine::SortingLayer::GetLayerValueFromName("Furniture"), 2);
}

} // namespace
