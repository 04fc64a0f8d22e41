#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/play/overing_interaction.h"
#include "tests/game/play/play_world.h"

using namespace playtest;

namespace {

// A floor, a 4x4 zone centred at (4, 0) and a 1x1 item resting on the floor at (-4, -3.5).
struct Zone {
    std::unique_ptr<PlayWorld> world = std::make_unique<PlayWorld>();
    OveringInteraction* zone = nullptr;
    Draggable* item = nullptr;
    std::vector<std::string> events; // "enter", "exit", "drop"
    std::vector<double> enterAt, exitAt, holdAt;

    Zone(std::optional<std::vector<InteractionTag>> zoneTags, std::optional<std::vector<InteractionTag>> itemTags) {
        PlayWorld& w = *world;
        w.Surface("Floor", "Floor", Vec3(0, -4.5f, 0), Vec2(40, 1));
        engine::SceneObject& z = w.Inactive("Pan", Vec3(4, 0, 0));
        z.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(4, 4));
        if (zoneTags)
            PlayWorld::Tag(z, *zoneTags);
        zone = &z.AddComponent<OveringInteraction>();
        zone->OnDragEnter.AddListener([this] { events.push_back("enter"), enterAt.push_back(engine::Time::Now()); });
        zone->OnDragExit.AddListener([this] { events.push_back("exit"), exitAt.push_back(engine::Time::Now()); });
        zone->OnDropEvent.AddListener([this] { events.push_back("drop"); });
        zone->OnHold.AddListener([this] { holdAt.push_back(engine::Time::Now()); });
        z.SetActive(true);
        item = &w.Item("Egg", Vec3(-4, -3.5f, 0), nullptr, {"Floor"}, false);
        if (itemTags)
            PlayWorld::Tag(item->Object(), *itemTags);
        item->Object().SetActive(true);
        w.Settle();
    }
    PlayWorld& w() { return *world; }
    Vec2 ItemAt() const { return WorldXY(*item); }
    // Press the item, carry it to (0, 0) just left of the zone, then in one step to `to`: the drag has started
    // and, when `to` lies in the zone, the entry happened in the last frame.
    void CarryTo(Vec2 to) {
        const Vec2 from = ItemAt();
        const Vec2 near(0, 0);
        w().Press(from);
        for (int i = 1; i <= 3; ++i)
            w().Move(from + (near - from) * (static_cast<float>(i) / 3));
        w().Move(to);
    }
};

TEST(DropZone, TagFilter) {
    using T = InteractionTag;
    using Tags = std::optional<std::vector<InteractionTag>>;
    struct Case {
        Tags zone, item;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, true},                                       // a zone without tags takes anything
        {std::nullopt, std::vector{T::bed}, true},                                //
        {std::vector<T>{}, std::vector{T::Cookable}, false},                      // an empty list takes nothing
        {std::vector{T::Cookable}, std::nullopt, false},                          // an untagged item is ignored
        {std::vector{T::Cookable}, std::vector{T::Character, T::Cookable}, true}, //
        {std::vector{T::Cookable}, std::vector{T::Character}, false},             //
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        engine::LogCapture log;
        Zone z(c.zone, c.item);
        z.CarryTo(Vec2(4, 0));
        z.w().Frame(10);
        z.w().Move(Vec2(8, 3)); // out again
        z.w().Frame(10);
        z.CarryTo(Vec2(4, 0.5f));
        z.w().Frame(10);
        z.w().Release(Vec2(4, 0.5f));
        z.w().Frame(10);
        const std::vector<std::string> expected =
            c.accepted ? std::vector<std::string>{"enter", "exit", "enter", "drop"} : std::vector<std::string>{};
        EXPECT_EQ(z.events, expected) << "case " << i;
        EXPECT_EQ(log.Contains("EnterEgg"), c.accepted) << "case " << i;
        EXPECT_EQ(log.Contains("Exit Egg"), c.accepted) << "case " << i;
        EXPECT_TRUE(log.Contains("drag 'Egg'")) << "case " << i; // the release's description is always logged
        EXPECT_EQ(z.holdAt.empty(), !c.accepted) << "case " << i;
    }
}

TEST(DropZone, EntryHoldsEveryFrameAndExitStopsIt) {
    engine::LogCapture log;
    Zone z(std::vector{InteractionTag::Cookable}, std::vector{InteractionTag::Character, InteractionTag::Cookable});
    z.CarryTo(Vec2(4, 0));
    ASSERT_EQ(z.holdAt.size(), 1u) << "OnHold runs within the entry";
    ASSERT_TRUE(log.Contains("EnterEgg"));
    EXPECT_EQ(z.zone->ObjectDraggedIn.Get(), &z.item->Object());
    const double entered = z.holdAt.front();
    EXPECT_TRUE(z.events.empty());
    z.w().Frame(10);
    EXPECT_EQ(z.holdAt.size(), 11u); // once in every later frame
    ASSERT_EQ(z.enterAt.size(), 1u);
    EXPECT_GE(z.enterAt[0] - entered, 0.1 - 1e-6);
    EXPECT_LT(z.enterAt[0] - entered, 0.1 + 1.5 / 60);

    z.w().Move(Vec2(9, 4));
    ASSERT_TRUE(log.Contains("Exit Egg"));
    EXPECT_FALSE(z.zone->ObjectDraggedIn);
    const size_t holds = z.holdAt.size();
    const double left = engine::Time::Now();
    EXPECT_EQ(z.events, std::vector<std::string>{"enter"});
    z.w().Frame(10);
    EXPECT_EQ(z.holdAt.size(), holds);
    ASSERT_EQ(z.exitAt.size(), 1u);
    EXPECT_GE(z.exitAt[0] - left, 0.1 - 1e-6);
    EXPECT_LT(z.exitAt[0] - left, 0.1 + 1.5 / 60);
}

TEST(DropZone, ReleaseStopsTheHoldFiresOnDropAndTheItemCanComeBack) {
    engine::LogCapture log;
    Zone z(std::nullopt, std::nullopt);
    z.CarryTo(Vec2(4, 0));
    z.w().Frame(3);
    z.w().Release(Vec2(4, 0));
    EXPECT_EQ(z.events, std::vector<std::string>{"drop"}); // at once, before the delayed enter
    const size_t holds = z.holdAt.size();
    z.w().Settle();
    EXPECT_EQ(z.holdAt.size(), holds);
    EXPECT_EQ(z.events, (std::vector<std::string>{"drop", "enter"})); // no exit after a drop
    EXPECT_FALSE(z.zone->ObjectDraggedIn);

    // It fell onto the floor under the zone; carried in again without having left, it counts again.
    z.CarryTo(Vec2(4, 1));
    EXPECT_EQ(z.zone->ObjectDraggedIn.Get(), &z.item->Object());
    z.w().Frame(10);
    EXPECT_EQ(z.events, (std::vector<std::string>{"drop", "enter", "enter"}));
    EXPECT_GT(z.holdAt.size(), holds + 5);
}

TEST(DropZone, HoldEndsWhenTheDragEndsWithoutAnExit) {
    Zone z(std::nullopt, std::nullopt);
    z.CarryTo(Vec2(4, 0));
    z.w().Frame(3);
    engine::Destroy(z.item->Object()); // the carried item goes away under the finger
    z.w().Frame(3);
    const size_t holds = z.holdAt.size();
    z.w().Frame(10);
    EXPECT_EQ(z.holdAt.size(), holds);
    EXPECT_FALSE(z.zone->ObjectDraggedIn);
    EXPECT_FALSE(z.zone->HoldRoutine);
    z.w().Release(Vec2(4, 0));
}

TEST(DropZone, DeactivatingTheZoneDropsPendingEvents) {
    Zone z(std::nullopt, std::nullopt);
    z.CarryTo(Vec2(4, 0));
    z.zone->Object().SetActive(false);
    z.w().Frame(20);
    EXPECT_TRUE(z.events.empty());
    EXPECT_EQ(z.holdAt.size(), 1u);
    EXPECT_FALSE(z.zone->ObjectDraggedIn);
    z.w().Release(Vec2(4, 0));
}

// Two fingers carry two items into one zone: the second replaces the first without an exit for it.
TEST(DropZone, ASecondItemCarriedInReplacesTheFirst) {
    Zone z(std::nullopt, std::nullopt);
    Draggable& second = z.w().Item("Pear", Vec3(-7, -3.5f, 0), nullptr, {"Floor"});
    z.w().Settle();
    z.CarryTo(Vec2(4, 0));
    ASSERT_EQ(z.zone->ObjectDraggedIn.Get(), &z.item->Object());
    const Vec2 from = WorldXY(second);
    z.w().Press(from, 1);
    z.w().Move(from + Vec2(1, 1), 1);
    z.w().Move(Vec2(3, 1), 1);
    EXPECT_EQ(z.zone->ObjectDraggedIn.Get(), &second.Object());
    z.w().Frame(10);
    EXPECT_EQ(z.events, (std::vector<std::string>{"enter", "enter"}));
    z.w().Release(Vec2(3, 1), 1);
    z.w().Release(Vec2(4, 0), 0);
}

} // namespace
