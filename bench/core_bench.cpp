// Engine core benchmarks: a frame over 10,000 updating objects, 5,000 running tweens, a 2,000-object scene
// load. Every benchmark counts heap allocations per iteration (allocs/iter); a steady-state frame makes none.
// GCC 12 at -O3 warns falsely on string concatenation (-Wrestrict).
#pragma GCC diagnostic ignored "-Wrestrict"
#include <benchmark/benchmark.h>

#include <string>

#include "app/context_at_load.h"
#include "bench/alloc_counter.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/component_registry.h"
#include "engine/data/scenes.h"
#include "engine/tween/tween.h"

using namespace engine;
using bench::AllocationCount;

namespace {

struct Spinner : Component {
    float speed = 1;
    int count = 0;
    std::string label;
    Vec3 offset;
    void Update() override {
        GetTransform().SetLocalRotation(GetTransform().LocalRotation() + speed * Time::DeltaTime());
    }
    static void Reflect(StructBuilder<Spinner>& r) {
        r.Field("speed", &Spinner::speed).Field("count", &Spinner::count).Field("label", &Spinner::label);
        r.Field("offset", &Spinner::offset);
    }
};

// Steps `world` a frame an iteration, after three frames of start-up work, and reports allocations per frame.
void StepFrames(benchmark::State& state, World& world) {
    for (int i = 0; i < 3; ++i)
        world.Step(1.0f / 60);
    const long long before = AllocationCount();
    long frames = 0;
    for (auto _ : state) {
        world.Step(1.0f / 60);
        ++frames;
    }
    state.counters["allocs/iter"] = static_cast<double>(AllocationCount() - before) / static_cast<double>(frames);
}

// The frame loop's fixed cost: what the frames below are measured against.
void BM_EmptyFrameBaseline(benchmark::State& state) {
    World world;
    StepFrames(state, world);
}
BENCHMARK(BM_EmptyFrameBaseline)->Unit(benchmark::kMicrosecond);

void BM_Frame10kObjects(benchmark::State& state) {
    World world;
    for (int i = 0; i < 10000; ++i)
        CreateObject("O" + std::to_string(i)).AddComponent<Spinner>();
    StepFrames(state, world);
    state.counters["items"] = 10000;
}
BENCHMARK(BM_Frame10kObjects)->Unit(benchmark::kMillisecond);

void BM_Advance5kTweens(benchmark::State& state) {
    World world;
    for (int i = 0; i < 5000; ++i) {
        Transform& t = CreateObject("T").GetTransform();
        TweenLocalPosition(t, {10, 5, 0}, 2.0f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutQuad);
    }
    StepFrames(state, world);
    state.counters["items"] = ActiveTweenCount();
}
BENCHMARK(BM_Advance5kTweens)->Unit(benchmark::kMillisecond);

std::string MakeScene(int objects) {
    std::string s = "{\"objects\": [";
    for (int i = 0; i < objects / 4; ++i) {
        if (i)
            s += ",";
        s += "{\"name\": \"Room" + std::to_string(i) + "\", \"transform\": {\"position\": [" + std::to_string(i) +
             ", 0, 0]}, \"children\": [";
        for (int c = 0; c < 3; ++c) {
            if (c)
                s += ",";
            s += "{\"name\": \"Item" + std::to_string(c) +
                 "\", \"layer\": \"Floor\", \"components\": [{\"type\": "
                 "\"Spinner\", \"speed\": 2.5, \"count\": 3, \"label\": \"toy\", \"offset\": [1, 2, 0]}]}";
        }
        s += "]}";
    }
    return s + "]}";
}

void LoadScene(benchmark::State& state, int objects) {
    LogHistory::SetEcho(false);
    World world;
    ComponentRegistry::Register<Spinner>("Spinner");
    const std::string text = MakeScene(objects);
    const long long before = AllocationCount();
    long loads = 0;
    for (auto _ : state) {
        Scene* s = Scenes::LoadTextNow(text, "Big", LoadMode::Single).value_or(nullptr);
        benchmark::DoNotOptimize(s);
        ++loads;
    }
    state.counters["allocs/iter"] = static_cast<double>(AllocationCount() - before) / static_cast<double>(loads);
    state.counters["items"] = objects;
}

// A scene file of one room (four objects): the 2,000-object load over it shows the cost per object.
void BM_LoadScene4ObjectsBaseline(benchmark::State& state) {
    LoadScene(state, 4);
}
BENCHMARK(BM_LoadScene4ObjectsBaseline)->Unit(benchmark::kMicrosecond);

void BM_LoadScene2kObjects(benchmark::State& state) {
    LoadScene(state, 2000);
}
BENCHMARK(BM_LoadScene2kObjects)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
