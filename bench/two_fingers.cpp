// What a drop costs with many draggables around, and what a second finger adds. Scenes of 500 and 5,000
// draggables over 200 surfaces:
//   - the release with its placement (the pointer's release dispatched alone, outside a frame), and the release
//     frame minus an idle frame of the same world, each against one bare overlap query of the same world;
//   - two full drags carried at once by two fingers against one full drag;
//   - heap allocations per drag step while two fingers carry an item each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "app/context_at_load.h"
#include "bench/alloc_counter.h"
#include "bench/shelved_world.h"
#include "engine/core/input_queue.h"
#include "engine/core/world.h"
#include "engine/input/pointer_dispatch.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/register.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/top/register.h"
#include "game/play/audio_manager.h"
#include "game/play/draggable.h"
#include "game/play/event_manager.h"
#include "game/play/game_manager.h"
#include "game/play/register.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Scene {
    engine::World world;
    engine::Camera* camera = nullptr;
    Draggable* first = nullptr;  // rests near x 0
    Draggable* second = nullptr; // rests near x 4

    explicit Scene(int draggables) {
        camera = &BuildShelvedWorld(world);
        // The draggables rest in five rows over a 200-unit house; beyond 500 they crowd the same places.
        for (int i = 0; i < draggables; ++i) {
            engine::SceneObject& o = engine::CreateObject("Item");
            o.SetActive(false);
            const float x = -99.0f + (i % 100) * 2.0f + 0.01f * static_cast<float>(i / 500);
            o.GetTransform().SetPosition(Vec3(x, -1.5f + ((i / 100) % 5) * 1.8f, 0));
            o.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(0.8f, 0.8f));
            o.AddComponent<engine::SpriteRenderer>();
            auto& d = o.AddComponent<Draggable>();
            d.Surfaces = engine::LayerMask::Of({"Floor", "Default"});
            o.SetActive(true);
            if (!first && x > -1.5f)
                first = &d;
            if (!second && x > 3.5f)
                second = &d;
        }
        Settle();
    }

    engine::PointerDispatch& Dispatch() { return world.Extension<engine::PointerDispatch>(); }
    Vec2 Screen(Vec2 w) const { return camera->WorldToScreenPoint(Vec3(w.x, w.y, 0)).XY(); }
    void Frame() { world.Step(1.0f / 60.0f); }
    void Settle() {
        for (int i = 0; i < 30; ++i)
            Frame();
    }
    Vec2 At(const Draggable& d) const { return d.GetTransform().Position().XY(); }

    // Press `d` with finger `id` and carry it past the drag threshold toward `to`.
    void Lift(const Draggable& d, Vec2 to, int id) {
        const Vec2 from = At(d);
        engine::InputQueue::Push(engine::InputEvent::Down(Screen(from), id));
        Frame();
        engine::InputQueue::Push(engine::InputEvent::Move(Screen((from + to) / 2), id));
        Frame();
        engine::InputQueue::Push(engine::InputEvent::Move(Screen(to), id));
        Frame();
    }
};

const Vec2 kTargets[2] = {Vec2(3.2f, 1.0f), Vec2(-4.0f, -1.3f)};

// One overlap query of the placement's kind at a drop point of the same world: the unit of the other figures.
void BM_OverlapQueryBaseline(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    const engine::LayerMask mask = s.first->Surfaces;
    for (auto _ : state) {
        auto hits = engine::Physics2D::OverlapCircleAll(kTargets[0], 2.0f, mask);
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_OverlapQueryBaseline)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The release alone: the pointer's hit, the drag end and the placement, dispatched outside a frame.
void BM_ReleasePlacement(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    int k = 0;
    for (auto _ : state) {
        const Vec2 to = kTargets[k++ & 1];
        s.Lift(*s.first, to, 0);
        const auto t0 = Clock::now();
        s.Dispatch().Handle(engine::InputEvent::Up(s.Screen(to), 0));
        state.SetIterationTime(Since(t0));
        s.Settle();
    }
    state.SetLabel("one release: hit, drag end, placement");
}
// Each iteration also settles the world untimed: a fixed count keeps the run short.
BENCHMARK(BM_ReleasePlacement)->Arg(500)->Arg(5000)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

// The release frame minus an idle frame of the same world, both timed in the same iteration.
void BM_ReleaseFrameMinusIdle(benchmark::State& state) {
    Scene s(static_cast<int>(state.range(0)));
    int k = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        s.Frame();
        const double idle = Since(t0);
        const Vec2 to = kTargets[k++ & 1];
        s.Lift(*s.first, to, 0);
        engine::InputQueue::Push(engine::InputEvent::Up(s.Screen(to), 0));
        t0 = Clock::now();
        s.Frame();
        state.SetIterationTime(std::max(1e-9, Since(t0) - idle));
        s.Settle();
    }
}
BENCHMARK(BM_ReleaseFrameMinusIdle)
    ->Arg(500)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// A full drag: press, 60 steps, release and the placement's tweens.
void FullDrags(Scene& s, bool two, int k) {
    const Vec2 to0 = kTargets[k & 1], to1 = kTargets[(k + 1) & 1] + Vec2(1, 0);
    const Vec2 from0 = s.At(*s.first), from1 = s.At(*s.second);
    engine::InputQueue::Push(engine::InputEvent::Down(s.Screen(from0), 0));
    if (two)
        engine::InputQueue::Push(engine::InputEvent::Down(s.Screen(from1), 1));
    s.Frame();
    for (int i = 1; i <= 60; ++i) {
        const float t = static_cast<float>(i) / 60.0f;
        engine::InputQueue::Push(engine::InputEvent::Move(s.Screen(from0 + (to0 - from0) * t), 0));
        if (two)
            engine::InputQueue::Push(engine::InputEvent::Move(s.Screen(from1 + (to1 - from1) * t), 1));
        s.Frame();
    }
    engine::InputQueue::Push(engine::InputEvent::Up(s.Screen(to0), 0));
    if (two)
        engine::InputQueue::Push(engine::InputEvent::Up(s.Screen(to1), 1));
    s.Frame();
    for (int i = 0; i < 15; ++i)
        s.Frame();
}

void BM_OneFullDragBaseline(benchmark::State& state) {
    Scene s(500);
    int k = 0;
    for (auto _ : state)
        FullDrags(s, false, k++);
    state.SetLabel("press, 60 steps, release, placement");
}
BENCHMARK(BM_OneFullDragBaseline)->Unit(benchmark::kMillisecond);

void BM_TwoFullDragsAtOnce(benchmark::State& state) {
    Scene s(500);
    int k = 0;
    for (auto _ : state)
        FullDrags(s, true, k++);
    state.SetLabel("baseline=BM_OneFullDragBaseline two fingers in the same frames");
}
BENCHMARK(BM_TwoFullDragsAtOnce)->Unit(benchmark::kMillisecond);

// Heap allocations of one warm frame in which two carrying fingers move.
void BM_TwoFingerStepAllocations(benchmark::State& state) {
    Scene s(500);
    const Vec2 from0 = s.At(*s.first), from1 = s.At(*s.second);
    s.Lift(*s.first, from0 + Vec2(0.5f, 0.5f), 0);
    s.Lift(*s.second, from1 + Vec2(0.5f, 0.5f), 1);
    for (int i = 0; i < 10; ++i)
        s.Frame();
    long long steps = 0, allocations = 0;
    float dx = 1.0f;
    for (auto _ : state) {
        dx = dx > 3.0f ? 1.0f : dx + 0.01f;
        const long long before = bench::AllocationCount();
        engine::InputQueue::Push(engine::InputEvent::Move(s.Screen(from0 + Vec2(dx, 0.2f)), 0));
        engine::InputQueue::Push(engine::InputEvent::Move(s.Screen(from1 + Vec2(dx, 0.4f)), 1));
        s.Frame();
        allocations += bench::AllocationCount() - before;
        ++steps;
    }
    engine::InputQueue::Push(engine::InputEvent::Up(s.Screen(from0), 0));
    engine::InputQueue::Push(engine::InputEvent::Up(s.Screen(from1), 1));
    s.Frame();
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps ? steps : 1);
}
BENCHMARK(BM_TwoFingerStepAllocations)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
