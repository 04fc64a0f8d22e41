// The house file's own form: what SerializeHouse writes, ParseHouse reads back the same, whatever the names hold.
#include <gtest/gtest.h>

#include "game/house/house_state.h"

TEST(HouseState, NamesWithQuotesBackslashesAndControlsRoundTrip) {
    HouseSnapshot house;
    house.generation = 42;
    SavedItem item;
    // Quotes, a backslash, a tab and the byte 0x01 need escaping in quoted text, while the
    // two-byte UTF-8 letters must come through unchanged.
    item.path = "House/A \"quoted\" \\ name\twith\x01 controls/\xc3\xa9t\xc3\xa9";
    item.parent = "House/Floor";
    // Six fixed decimals would turn 3e-7 into 0, so the writer has to keep small values.
    item.position = {1.5f, -0.25f, 3e-7f};
    item.rotation = -12.75f;
    item.lost = true;
    item.sprites.push_back({"Sprite", "Items", 21, 1, {0.1f, 0.2f, 0.3f, 1}});
    item.hasMesh = true;
    item.meshLayer = "Character";
    item.meshOrder = -3;
    item.skeletonMask = 2;
    house.scenes["02_Main"].items.push_back(item);
    house.scenes["02_Main"].hands.emplace_back("House/Mum/Hand", item.path);
    house.scenes["02_Main"].switches.push_back({"House/LampSwitch", true, true});
    house.scenes["05_Room"].progress.push_back({"Rooms/Bath", 0.4f, false});

    const std::string text = SerializeHouse(house);
    HouseSnapshot back;
    std::string error;
    ASSERT_TRUE(ParseHouse(text, back, error)) << error << "\n" << text;
    // Compares all that is written in one go. A field the writer left out would still pass, which
    // is why single values are checked below.
    EXPECT_EQ(SerializeHouse(back), text);
    const SavedItem& b = back.scenes.at("02_Main").items.at(0);
    EXPECT_EQ(b.path, item.path);
    // No tolerance here: the written digits have to give back exactly the same floats.
    EXPECT_EQ(b.position, item.position);
    EXPECT_EQ(b.rotation, item.rotation);
    EXPECT_TRUE(b.lost);
    EXPECT_EQ(b.sprites.at(0).color, item.sprites[0].color);
    EXPECT_EQ(b.meshOrder, -3);
    EXPECT_EQ(back.generation, 42u);
    EXPECT_EQ(back.scenes.at("05_Room").progress.at(0).value, 0.4f);
}
