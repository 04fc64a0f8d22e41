// 1,000 pointer dispatches (press/release pairs at scattered points) over 2,000 box colliders, each object with
// press, release and click handlers and a draw rank. Baseline: the same hit tests by a plain loop over every
// collider's box, with no handlers called; it runs first so scripts/bench reports the dispatch as a ratio to it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/context_at_load.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/pointer_dispatch.h"
#include "engine/physics/physics2d.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"

using namespace engine;

namespace {

constexpr int kColliders = 2000;
constexpr int kDispatches = 1000;

class Tappable : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
public:
    int hits = 0;
    void OnPointerDown(PointerEventData&) override { ++hits; }
    void OnPointerUp(PointerEventData&) override { ++hits; }
    void OnPointerClick(PointerEventData&) override { ++hits; }
};

// The fixed seed gives every Scene2000 the same boxes and points, so both benchmarks test
// identical input. The state wraps modulo 2^32. Next() drops the low 8 bits, and the 24 that
// remain fit a float exactly, so the result is at least 0 and stays below 1.
struct Lcg {
    std::uint32_t s = 12345;
    float Next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    }
};

// The world owns the scene's contents; objects and camera only point into it and are valid as long
// as this struct lives.
struct Scene2000 {
    World world;
    std::vector<SceneObject*> objects;
    std::vector<Vec2> points; // screen points of the dispatches
    Camera* camera = nullptr;

    Scene2000() {
        Screen::SetSize(1000, 1000);
        world.SetActiveScene(world.CreateScene("bench"));
        SceneObject& cam = CreateObject("camera");
        cam.GetTransform().SetPosition({0, 0, -10});
        camera = &cam.AddComponent<Camera>();
        camera->SetOrthographicSize(20); // 40 x 40 world units on screen
        // Half the view height: 20 on a square screen shows -20 to 20 on both axes, the range the
        // items are scattered over.
        InstallPointerInput(world);
        Lcg rng;
        for (int i = 0; i < kColliders; ++i) {
            SceneObject& o = CreateObject("item");
            o.GetTransform().SetPosition({rng.Next() * 40 - 20, rng.Next() * 40 - 20, 0});
            o.AddComponent<BoxCollider2D>().SetSize({1, 1});
            o.AddComponent<Tappable>();
            objects.push_back(&o);
        }
        // Ranks run from 0 to 6, so overlapping boxes often tie. The baseline computes the same
        // InstanceId() % 7.
        PointerDispatch::SetDrawRanker([](const SceneObject& o) -> std::optional<DrawRank> {
            return DrawRank{0, static_cast<int>(o.InstanceId() % 7)};
        });
        // Half as many points as dispatches, since each point is used for a press and a release:
        // 500 points make 1,000.
        for (int i = 0; i < kDispatches / 2; ++i)
            points.push_back({rng.Next() * 1000, rng.Next() * 1000});
        // No world step runs in either benchmark, so the positions set above are handed to physics
        // here, before the first hit test.
        Physics2D::SyncTransforms();
    }
    // The ranker is set through a static call and is not tied to this world, so it is cleared
    // before the next scene is built.
    ~Scene2000() { PointerDispatch::SetDrawRanker(nullptr); }
};

void BM_PointerDispatch(benchmark::State& state) {
    Scene2000 s;
    PointerDispatch& d = *PointerDispatch::Current();
    for (auto _ : state) {
        for (Vec2 p : s.points) {
            d.Handle(InputEvent::Down(p));
            d.Handle(InputEvent::Up(p));
        }
    }
    state.SetItemsProcessed(state.iterations() * kDispatches);
}

void BM_LinearHitTestBaseline(benchmark::State& state) {
    Scene2000 s;
    std::vector<const BoxCollider2D*> boxes;
    for (SceneObject* o : s.objects)
        boxes.push_back(o->GetComponent<BoxCollider2D>());
    for (auto _ : state) {
        for (Vec2 p : s.points) {
            // Two passes per point, matching the separate hit tests of the press and the release.
            for (int rep = 0; rep < 2; ++rep) {
                Vec3 w = s.camera->ScreenToWorldPoint({p.x, p.y, 0});
                const SceneObject* best = nullptr;
                // Starts below the lowest rank, 0, so the first box hit is taken; the strict
                // comparison below then keeps the earliest box among equal ranks.
                int bestOrder = -1;
                for (const BoxCollider2D* b : boxes) {
                    Vec3 c = b->GetTransform().Position();
                    Vec2 h = b->Size() * 0.5f;
                    // Edges count as inside: a 1-unit box centred at x = 3 accepts 2.5 through
                    // 3.5.
                    if (w.x < c.x - h.x || w.x > c.x + h.x || w.y < c.y - h.y || w.y > c.y + h.y)
                        continue;
                    int order = static_cast<int>(b->Object().InstanceId() % 7);
                    if (order > bestOrder) {
                        bestOrder = order;
                        best = &b->Object();
                    }
                }
                // Keeps the compiler from removing the search, whose result is otherwise unused.
                benchmark::DoNotOptimize(best);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kDispatches);
}
BENCHMARK(BM_LinearHitTestBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointerDispatch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
