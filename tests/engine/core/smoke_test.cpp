/*
 * Pulls a wide set of engine headers into one source file and steps a world once, so header
 * conflicts and broken reflection templates show up at compile time. The reflected types below
 * matter mainly for being compiled; no object of type Everything is created.
 */
#include <gtest/gtest.h>

#include "engine/core/inspect.h"
#include "engine/core/layers.h"
#include "engine/core/world.h"
#include "engine/data/component_registry.h"
#include "engine/data/content.h"
#include "engine/data/log.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/data/text_resources.h"
#include "engine/events/bound_event.h"
#include "engine/events/main_queue.h"
#include "engine/platform/clock.h"
#include "engine/platform/frontend.h"
#include "engine/platform/keys.h"
#include "engine/platform/open_url.h"
#include "engine/platform/screen.h"
#include "engine/platform/system_info.h"
#include "engine/tween/tween.h"

namespace {
enum class Mode { Include, Exclude };
// A plain struct, not a component, that describes its own fields, so that lists of reflected
// structs with lists inside them are covered too.
struct Item {
    std::vector<Mode> modes;
    engine::BoundEvent<> fired;
    static void Reflect(engine::StructBuilder<Item>& r) { r.Field("modes", &Item::modes).Field("fired", &Item::fired); }
};
// Holds one field for each kind of value the reflection builder is expected to take, from plain
// numbers to handles, assets, events and nested lists.
struct Everything : engine::Component {
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
    Mode m = Mode::Include;
    engine::Vec2 v2;
    engine::Vec3 v3;
    engine::Color c;
    engine::Rect r;
    engine::LayerMask mask;
    std::vector<int> list;
    engine::Ref<engine::SceneObject> obj;
    engine::Ref<engine::Transform> tr;
    // The class is still incomplete at this point, so Ref must not need the full definition of its
    // target just to be a member.
    engine::Ref<Everything> other;
    engine::AssetRef<int> asset;
    engine::BoundEvent<float> onValue;
    std::vector<Item> items;
    void Ping() {}
    void Set(float) {}
    static void Reflect(engine::StructBuilder<Everything>& r) {
        r.Field("b", &Everything::b).Field("i", &Everything::i).Field("f", &Everything::f).Field("s", &Everything::s);
        r.Field("m", &Everything::m).Field("v2", &Everything::v2).Field("v3", &Everything::v3);
        r.Field("c", &Everything::c).Field("r", &Everything::r).Field("mask", &Everything::mask);
        r.Field("list", &Everything::list).Field("obj", &Everything::obj).Field("tr", &Everything::tr);
        r.Field("other", &Everything::other).Field("asset", &Everything::asset);
        r.Field("onValue", &Everything::onValue).Field("items", &Everything::items);
        // Op takes methods without arguments as well as methods with one, here a float.
        r.Op("Ping", &Everything::Ping).Op("Set", &Everything::Set);
    }
};
} // namespace

TEST(WorldSmoke, StepsAnEmptyWorld) {
    engine::World world;
    engine::ComponentRegistry::Register<Everything>("Everything");
    world.Step(1.0f / 60);
    // The count starts at 0 and rises by one for each Step, even with no objects to update.
    EXPECT_EQ(world.FrameCount(), 1u);
}
