// Scene files are outside input: any text must load or fail with a message, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/context_at_load.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/component_registry.h"
#include "engine/data/scenes.h"

namespace {
// Gives scene text several kinds of field to fill: a number, a list of vectors, references to an
// object and to a component, an event and a mask. Set takes a float, as the event does.
struct Fuzzed : engine::Component {
    int count = 0;
    std::vector<engine::Vec3> points;
    engine::Ref<engine::SceneObject> target;
    engine::Ref<Fuzzed> peer;
    engine::BoundEvent<float> changed;
    engine::LayerMask mask;
    void Set(float) {}
    static void Reflect(engine::StructBuilder<Fuzzed>& r) {
        r.Field("count", &Fuzzed::count).Field("points", &Fuzzed::points).Field("target", &Fuzzed::target);
        r.Field("peer", &Fuzzed::peer).Field("changed", &Fuzzed::changed).Field("mask", &Fuzzed::mask);
        r.Op("Set", &Fuzzed::Set);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input, so registration runs once and later inputs meet the same world.
    static engine::World* world = [] {
        engine::LogHistory::SetEcho(false);
        engine::ComponentRegistry::Register<Fuzzed>("Fuzzed");
        return new engine::World();
    }();
    (void)engine::Scenes::LoadTextNow(std::string(reinterpret_cast<const char*>(data), size), "Fuzz");
    // A refused load is stepped too, so its leftovers must survive a frame.
    world->Step(1.0f / 60);
    return 0;
}
