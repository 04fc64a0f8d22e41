// One full drag (press, 60 drag steps, release with placement) and the release frame alone, in a scene of 500
// draggables and 200 surfaces over a hittable background, under a canvas with a few buttons (as in the house:
// every pointer move asks the interface first, then finds the background or an item), against a bare overlap query
// of the same scene; the allocation counter reports heap allocations per drag step, per whole drag and per whole
// fall drop (released in mid-air) once warm.
#include <benchmark/benchmark.h>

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
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/play/audio_manager.h"
#include "game/play/draggable.h"
#include "game/play/event_manager.h"
#include "game/play/game_manager.h"
#include "game/play/register.h"

namespace {

using engine::Vec2;
using engine::Vec3;

struct DragScene {
    engine::World world;
    engine::Camera* camera = nullptr;
    Draggable* item = nullptr;

    DragScene() {
        camera = &BuildShelvedWorld(world);
        // 500 draggables resting on the shelves and the floor.
        for (int i = 0; i < 500; ++i) {
            engine::SceneObject& o = engine::CreateObject("Item");
            o.SetActive(false);
            o.GetTransform().SetPosition(Vec3(-99.0f + (i % 100) * 2.0f, -1.5f + (i / 100) * 1.8f, 0));
            o.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(0.8f, 0.8f));
            o.AddComponent<engine::SpriteRenderer>();
            auto& d = o.AddComponent<Draggable>();
            d.Surfaces = engine::LayerMask::Of({"Floor", "Default"});
            o.SetActive(true);
            if (!item && o.GetTransform().Position().x > -1.5f)
                item = &d;
        }
        // Behind everything, on a layer that is no surface: a drag that starts on nothing lands here.
        engine::SceneObject& back = engine::CreateObject("Background");
        back.SetLayer(engine::Layers::NameToLayer("Water"));
        back.GetTransform().SetPosition(Vec3(0, 0, 5));
        back.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(400, 40));
        back.AddComponent<engine::SpriteRenderer>().sortingOrder = -100;
        // The interface: buttons in the top corners, away from the drags.
        engine::SceneObject& canvasObj = engine::CreateObject("Canvas");
        canvasObj.AddComponent<engine::Canvas>();
        for (int i = 0; i < 4; ++i) {
            engine::SceneObject& b = engine::CreateObject("Button", &canvasObj.GetTransform());
            auto& rt = b.AddComponent<engine::RectTransform>();
            rt.anchorMin = rt.anchorMax = Vec2(i < 2 ? 0.0f : 1.0f, 1.0f);
            rt.sizeDelta = Vec2(80, 80);
            rt.SetAnchoredPosition(Vec2(i < 2 ? 60.0f + i * 90.0f : -60.0f - (i - 2) * 90.0f, -60.0f));
            b.AddComponent<engine::Image>();
        }
        for (int i = 0; i < 30; ++i)
            world.Step(1.0f / 60.0f);
    }

    Vec2 Screen(Vec2 w) const { return camera->WorldToScreenPoint(Vec3(w.x, w.y, 0)).XY(); }
    void Frame() { world.Step(1.0f / 60.0f); }

    // Press on the item, 60 steps toward `to`, release and let the placement tween finish.
    void FullDrag(Vec2 to) {
        const Vec2 from = item->GetTransform().Position().XY();
        engine::InputQueue::Push(engine::InputEvent::Down(Screen(from)));
        Frame();
        for (int i = 1; i <= 60; ++i) {
            engine::InputQueue::Push(engine::InputEvent::Move(Screen(from + (to - from) * (i / 60.0f))));
            Frame();
        }
        engine::InputQueue::Push(engine::InputEvent::Up(Screen(to)));
        Frame();
        for (int i = 0; i < 15; ++i)
            Frame();
    }
};

void BM_FullDrag(benchmark::State& state) {
    DragScene s;
    const Vec2 targets[2] = {Vec2(3.2f, 1.0f), Vec2(-4.0f, -1.3f)};
    int k = 0;
    for (int i = 0; i < 4; ++i)
        s.FullDrag(targets[k++ & 1]); // warm: first drops, first hovers
    const long long before = bench::AllocationCount();
    long long drags = 0;
    for (auto _ : state) {
        s.FullDrag(targets[k++ & 1]);
        ++drags;
    }
    state.counters["allocs_per_drag"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(drags ? drags : 1);
    state.SetLabel("press, 60 steps, release, placement");
}
BENCHMARK(BM_FullDrag)->Unit(benchmark::kMillisecond);

// The release frame alone: drag end, surface search or fall, re-parenting, re-layering, colliders back on.
void BM_ReleaseWithPlacement(benchmark::State& state) {
    DragScene s;
    const Vec2 targets[2] = {Vec2(3.2f, 1.0f), Vec2(-4.0f, -1.3f)};
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Vec2 from = s.item->GetTransform().Position().XY(), to = targets[k++ & 1];
        engine::InputQueue::Push(engine::InputEvent::Down(s.Screen(from)));
        s.Frame();
        engine::InputQueue::Push(engine::InputEvent::Move(s.Screen((from + to) / 2)));
        s.Frame();
        engine::InputQueue::Push(engine::InputEvent::Move(s.Screen(to)));
        s.Frame();
        engine::InputQueue::Push(engine::InputEvent::Up(s.Screen(to)));
        state.ResumeTiming();
        s.Frame();
        state.PauseTiming();
        for (int i = 0; i < 15; ++i)
            s.Frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReleaseWithPlacement)->Unit(benchmark::kMicrosecond);

// A frame with nothing pressed, the floor under both numbers above.
void BM_IdleFrame(benchmark::State& state) {
    DragScene s;
    for (auto _ : state)
        s.Frame();
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

void BM_OverlapQueryBaseline(benchmark::State& state) {
    DragScene s;
    for (auto _ : state) {
        auto hits = engine::Physics2D::OverlapCircleAll(Vec2(3.2f, 1.0f), 2.0f, engine::LayerMask::Of({"Default"}));
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_OverlapQueryBaseline)->Unit(benchmark::kMicrosecond);

// Heap allocations of one warm drag step (a pointer move and its frame), averaged over a held drag.
void BM_DragStepAllocations(benchmark::State& state) {
    DragScene s;
    const Vec2 from = s.item->GetTransform().Position().XY();
    engine::InputQueue::Push(engine::InputEvent::Down(s.Screen(from)));
    s.Frame();
    for (int i = 1; i <= 10; ++i) {
        engine::InputQueue::Push(engine::InputEvent::Move(s.Screen(from + Vec2(0.1f * i, 0))));
        s.Frame();
    }
    long long steps = 0, allocations = 0;
    float dx = 1.0f;
    for (auto _ : state) {
        dx = dx > 3.0f ? 1.0f : dx + 0.01f;
        const Vec2 at = s.Screen(from + Vec2(dx, 0.2f));
        const long long before = bench::AllocationCount();
        engine::InputQueue::Push(engine::InputEvent::Move(at));
        s.Frame();
        allocations += bench::AllocationCount() - before;
        ++steps;
    }
    engine::InputQueue::Push(engine::InputEvent::Up(s.Screen(from)));
    s.Frame();
    state.counters["allocs_per_step"] = static_cast<double>(allocations) / static_cast<double>(steps ? steps : 1);
}
BENCHMARK(BM_DragStepAllocations)->Unit(benchmark::kMicrosecond);

// A whole fall drop once warm: press an item resting on a lone shelf (far from the others, the camera over it),
// lift it five units up, where nothing is near enough to catch it, release it in mid-air, let it fall (a ray
// down) and land on the shelf. Each drop must end on the shelf, else the figure would measure something else.
void BM_FallDropAllocations(benchmark::State& state) {
    DragScene s;
    engine::SceneObject& shelf = engine::CreateObject("LoneShelf");
    shelf.GetTransform().SetPosition(Vec3(150, -2, 0));
    shelf.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(2.5f, 0.3f));
    shelf.AddComponent<engine::SpriteRenderer>();
    engine::SceneObject& o = engine::CreateObject("Faller");
    o.SetActive(false);
    o.GetTransform().SetPosition(Vec3(150, -1.5f, 0));
    o.AddComponent<engine::BoxCollider2D>().SetSize(Vec2(0.8f, 0.8f));
    o.AddComponent<engine::SpriteRenderer>();
    Draggable& item = o.AddComponent<Draggable>();
    item.Surfaces = engine::LayerMask::Of({"Floor", "Default"});
    o.SetActive(true);
    s.camera->GetTransform().SetPosition(Vec3(150, 0, -10));
    s.Frame();
    const auto fall = [&](float x) {
        const Vec2 from = item.GetTransform().Position().XY(), to(x, 3.0f);
        engine::InputQueue::Push(engine::InputEvent::Down(s.Screen(from)));
        s.Frame();
        for (int i = 1; i <= 20; ++i) {
            engine::InputQueue::Push(engine::InputEvent::Move(s.Screen(from + (to - from) * (i / 20.0f))));
            s.Frame();
        }
        engine::InputQueue::Push(engine::InputEvent::Up(s.Screen(to)));
        for (int i = 0; i < 90; ++i)
            s.Frame();
        return item.GetTransform().Parent() == &shelf.GetTransform() && item.GetTransform().Position().y < -1.0f;
    };
    const float xs[2] = {149.5f, 150.5f};
    int k = 0;
    for (int i = 0; i < 4; ++i)
        fall(xs[k++ & 1]); // warm: the first fall, the first landing on the shelf
    const long long before = bench::AllocationCount();
    long long drops = 0;
    for (auto _ : state) {
        if (!fall(xs[k++ & 1])) {
            state.SkipWithError("the item released in mid-air did not fall onto the shelf");
            return;
        }
        ++drops;
    }
    state.counters["allocs_per_fall_drop"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(drops ? drops : 1);
    state.SetLabel("press, lift, release in mid-air, fall, land");
}
BENCHMARK(BM_FallDropAllocations)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
