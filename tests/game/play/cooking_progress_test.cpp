#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/play/cook_childs.h"
#include "game/play/destroy_in_seconds.h"
#include "game/play/image_collection.h"
#include "game/play/progress.h"
#include "tests/game/play/play_world.h"

using namespace playtest;

namespace {

struct Pan {
    PlayWorld w;
    engine::SceneObject* pan = nullptr;
    CookChilds* cook = nullptr;

    Pan(float cookTime, float cookSpeed) {
        pan = &engine::CreateObject("Pan");
        cook = &pan->AddComponent<CookChilds>();
        cook->cookTime = cookTime;
        cook->cookSpeed = cookSpeed;
    }
    // A child of the pan; `cookable` tags it, `sprite` gives it its own renderer with `color`.
    engine::SpriteRenderer* Food(const std::string& name, bool cookable, bool sprite = true,
                                 engine::Color color = engine::Color::White()) {
        engine::SceneObject& o = engine::CreateObject(name, &pan->GetTransform());
        if (cookable)
            PlayWorld::Tag(o, {InteractionTag::Holdable, InteractionTag::Cookable});
        if (!sprite)
            return nullptr;
        auto& r = o.AddComponent<engine::SpriteRenderer>();
        r.color = color;
        return &r;
    }
};

TEST(Cooking, OnlyActiveCookableItemsWithTheirOwnSpriteDarken) {
    Pan p(0.5f, 0.1f);
    auto* egg = p.Food("Egg", true);
    auto* bacon = p.Food("Bacon", true);
    auto* plate = p.Food("Plate", false);
    auto* hidden = p.Food("Hidden", true);
    hidden->Object().SetActive(false);
    p.Food("Bread", true, false);
    engine::SceneObject& crust = engine::CreateObject("Crust", &engine::FindObject("Pan/Bread")->GetTransform());
    auto& crustSprite = crust.AddComponent<engine::SpriteRenderer>(); // not tagged itself

    p.cook->Cook();
    EXPECT_EQ(p.cook->RunningCount(), 2);
    p.w.Frame(60);
    EXPECT_LT(egg->color.r, 0.95f);
    EXPECT_FLOAT_EQ(egg->color.r, bacon->color.r);
    EXPECT_EQ(plate->color, engine::Color::White());
    EXPECT_EQ(hidden->color, engine::Color::White());
    EXPECT_EQ(crustSprite.color, engine::Color::White());
}

// cookTime 0.5 at the fixed 0.1 per second lasts 5 s; at cookSpeed 0.2 each channel drops by 0.2 * 5 = 1.0.
TEST(Cooking, ARunLastsCookTimeTimesTenAndLowersEachChannelBySpeedTimesThat) {
    Pan p(0.5f, 0.2f);
    auto* bright = p.Food("Egg", true, true, engine::Color(2, 1.8f, 1.6f, 0.7f)); // colours are unclamped
    auto* white = p.Food("Toast", true);
    p.cook->Cook();
    p.w.Frame(149); // 2.5 s with the step at the call
    EXPECT_NEAR(bright->color.r, 1.5f, 0.01f);
    p.w.Frame(140); // 4.83 s
    EXPECT_EQ(p.cook->RunningCount(), 2);
    p.w.Frame(12); // 5.03 s
    EXPECT_EQ(p.cook->RunningCount(), 0);
    EXPECT_NEAR(bright->color.r, 1.0f, 0.01f);
    EXPECT_NEAR(bright->color.g, 0.8f, 0.01f);
    EXPECT_NEAR(bright->color.b, 0.6f, 0.01f);
    EXPECT_FLOAT_EQ(bright->color.a, 0.7f);
    EXPECT_EQ(white->color, engine::Color(0, 0, 0, 1)); // black, never below
    const engine::Color done = bright->color;
    p.w.Frame(30);
    EXPECT_EQ(bright->color, done);
}

TEST(Cooking, StopKeepsTheColourAndALaterCookContinues) {
    Pan p(0.5f, 0.2f);
    auto* egg = p.Food("Egg", true);
    p.cook->Cook();
    p.w.Frame(119); // 2 s
    p.cook->StopCooking();
    EXPECT_EQ(p.cook->RunningCount(), 0);
    const float reached = egg->color.r;
    EXPECT_NEAR(reached, 0.6f, 0.01f);
    p.w.Frame(60);
    EXPECT_FLOAT_EQ(egg->color.r, reached);
    p.cook->Cook();
    p.w.Frame(59);
    EXPECT_NEAR(egg->color.r, reached - 0.2f, 0.01f);
}

TEST(Cooking, RepeatedCookKeepsOneRunPerSprite) {
    Pan p(0.5f, 0.2f);
    auto* egg = p.Food("Egg", true);
    p.cook->Cook();
    p.w.Frame(30);
    p.cook->Cook(); // the running one gets its full time again instead of a second run
    p.cook->Cook();
    EXPECT_EQ(p.cook->RunningCount(), 1);
    p.w.Frame(29);
    EXPECT_NEAR(egg->color.r, 0.8f, 0.01f); // 1 s at 0.2 per second, not faster
    p.w.Frame(240);                         // 5 s after the last call: still running, 0.5 s short of its renewed end
    EXPECT_EQ(p.cook->RunningCount(), 1);
    p.w.Frame(35);
    EXPECT_EQ(p.cook->RunningCount(), 0);
}

TEST(Cooking, FoodTakenOutKeepsDarkeningAndAGoneSpriteEndsItsRun) {
    Pan p(0.5f, 0.2f);
    auto* egg = p.Food("Egg", true);
    auto* bacon = p.Food("Bacon", true);
    p.cook->Cook();
    p.w.Frame(10);
    egg->GetTransform().SetParent(nullptr, true);
    engine::Destroy(bacon->Object());
    p.w.Frame(50);
    EXPECT_NEAR(egg->color.r, 0.8f, 0.01f);
    EXPECT_EQ(p.cook->RunningCount(), 1);
}

// Cook() turns the heat on: food put into the vessel afterwards starts by itself, and nothing does once
// StopCooking() has turned it off.
TEST(Cooking, FoodPutIntoAHotVesselCooksAndIntoAColdOneDoesNot) {
    Pan p(0.5f, 0.2f);
    engine::SpriteRenderer* early = p.Food("Sausage", true);
    p.cook->Cook();
    EXPECT_TRUE(p.cook->Heating());
    p.w.Frame(10);
    engine::SpriteRenderer* late = p.Food("Egg", true);
    p.w.Frame(30);
    EXPECT_LT(late->color.r, 0.95f);
    EXPECT_EQ(p.cook->RunningCount(), 2);
    EXPECT_LT(early->color.r, late->color.r); // the earlier one was not given its full time again

    p.cook->StopCooking();
    EXPECT_FALSE(p.cook->Heating());
    engine::SpriteRenderer* cold = p.Food("Fish", true);
    p.w.Frame(30);
    EXPECT_EQ(cold->color, engine::Color::White());
    EXPECT_EQ(p.cook->RunningCount(), 0);
}

// With a cooked colour, food browns in a straight line to it over the run's time and is then done: a later Cook()
// leaves it alone, and a picture list beside the renderer moves on once (the raw egg shows the fried one).
TEST(Cooking, BrowningReachesTheCookedColourStopsThereAndTurnsThePicture) {
    Pan p(0.3f, 0.05f);
    p.cook->cookedColor = engine::Color(0.8f, 0.6f, 0.4f, 1);
    engine::SpriteRenderer* egg = p.Food("Egg", true, true, engine::Color(1, 1, 1, 0.9f));
    auto& look = egg->Object().AddComponent<ImageCollection>();
    look._spriteRenderer = egg;
    look._sprites = {engine::AssetRef<engine::Sprite>(), engine::AssetRef<engine::Sprite>()};
    p.cook->Cook();
    p.w.Frame(89); // 1.5 s of the 3 s run with the step at the call: half way
    EXPECT_NEAR(egg->color.r, 0.9f, 0.01f);
    EXPECT_NEAR(egg->color.b, 0.7f, 0.01f);
    EXPECT_EQ(look.currentSprite, 0);
    p.w.Frame(100);
    EXPECT_EQ(p.cook->RunningCount(), 0);
    EXPECT_EQ(egg->color, engine::Color(0.8f, 0.6f, 0.4f, 0.9f)); // alpha kept
    EXPECT_EQ(look.currentSprite, 1);
    p.cook->Cook();
    EXPECT_EQ(p.cook->RunningCount(), 0);
    p.w.Frame(60);
    EXPECT_EQ(egg->color, engine::Color(0.8f, 0.6f, 0.4f, 0.9f));
    EXPECT_EQ(look.currentSprite, 1);
}

TEST(ProgressTest, ChangeEveryCheckMinAndALatchedMax) {
    struct Step {
        std::string op;
        float value;
        std::vector<std::string> fired;
        float after;
    };
    struct Case {
        float min, max;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {0,
         1,
         {{"add", 0.5f, {"change 0.5"}, 0.5f},
          {"add", 0.5f, {"change 1", "max"}, 1.0f},
          {"add", 0.5f, {}, 1.5f},
          {"set", -3, {}, -3},
          {"reset", 0, {"change 0", "min"}, 0},
          {"add", -0.5f, {"change -0.5", "min"}, -0.5f},
          {"check", 0, {"change -0.5", "min"}, -0.5f}}},
        {0, 0, {{"set", 0, {"change 0", "min", "max"}, 0}, {"set", 0, {}, 0}}},
    };
    for (const Case& c : cases) {
        PlayWorld w;
        Progress& pr = engine::CreateObject("Meter").AddComponent<Progress>();
        pr.minValue = c.min;
        pr.maxValue = c.max;
        std::vector<std::string> fired;
        auto num = [](float v) {
            std::string s = std::to_string(v);
            s.erase(s.find_last_not_of('0') + 1);
            if (s.back() == '.')
                s.pop_back();
            return s;
        };
        pr.OnValueChange.AddListener([&](float v) { fired.push_back("change " + num(v)); });
        pr.OnValueMin.AddListener([&] { fired.push_back("min"); });
        pr.OnValueMax.AddListener([&] {
            fired.push_back("max");
            pr.AddValue(10); // latched before the event: no further events from in here
        });
        for (const Step& s : c.steps) {
            fired.clear();
            if (s.op == "add")
                pr.AddValue(s.value);
            else if (s.op == "set")
                pr.SetValue(s.value);
            else if (s.op == "reset")
                pr.ResetValue();
            else
                pr.SetValue();
            EXPECT_EQ(fired, s.fired) << s.op << " " << s.value;
            if (!s.fired.empty() && s.fired.back() == "max")
                EXPECT_FLOAT_EQ(pr.currentValue, s.after + 10);
            else
                EXPECT_FLOAT_EQ(pr.currentValue, s.after) << s.op << " " << s.value;
            if (!s.fired.empty() && s.fired.back() == "max")
                pr.currentValue = s.after;
        }
    }
}

TEST(DestroyInSecondsTest, DestroysOnlyAfterMoreThanItsTime) {
    PlayWorld w;
    engine::SceneObject& o = engine::CreateObject("Puff");
    o.AddComponent<DestroyInSeconds>();
    engine::Ref<engine::SceneObject> puff(&o);
    w.world.Step(0.25f); // first frame: the clock starts here
    for (int i = 0; i < 6; ++i)
        w.world.Step(0.25f); // exactly 1.5 s later: not yet
    EXPECT_TRUE(puff);
    w.world.Step(0.25f);
    EXPECT_FALSE(puff);
}

// A vessel whose cooking component is switched off stops darkening what it holds.
TEST(Cooking, AVesselSwitchedOffStopsCooking) {
    Pan p(0.5f, 0.1f);
    engine::SpriteRenderer* egg = p.Food("Egg", true);
    p.w.Frame();
    p.cook->Cook();
    p.w.Frame(30);
    p.cook->SetEnabled(false);
    const float reached = egg->color.r;
    EXPECT_LT(reached, 1.0f);
    p.w.Frame(60);
    EXPECT_EQ(egg->color.r, reached);
}

} // namespace
