// A frame of 2,000 sprites, without masks (baseline) and with 20 sprite masks and masked sprites,
// on the OpenGL renderer and on the software fallback; plus building the draw list alone.
// The ratio masked / baseline per path is what to report.
#include "app/context_at_load.h"
#include "backends/sdl/render_device.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_mask.h"
#include "engine/render/sprite_renderer.h"
#include "engine/top/register.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace engine;

namespace {

// Times world steps over a scene that Build fills from a fixed random sequence, so every run
// measures the same sprites. Frame steps once untimed, then times each Step together with the
// device's Finish, while the draw-list benchmark calls BuildDrawList directly and neither steps
// the world nor sets a current device. The current render device is shared state: Build sets it on
// request, and Frame clears it before the context that owns the device goes away.
constexpr int kW = 1280, kH = 720, kSprites = 2000, kMasks = 20;

struct Scene {
    // Declared before world because members are destroyed in reverse order: the world goes first,
    // while its device still exists.
    std::unique_ptr<sdl::OffscreenContext> ctx;
    std::unique_ptr<World> world;
};

// masks: 20 masked containers; each holds 30 of the sprites (half visible inside its mask, half
// outside), drawn consecutively as children placed by their parent are. interleaved: instead,
// every sprite's mask interaction alternates, the worst case (one masked run per sprite).
std::unique_ptr<Scene> Build(sdl::RendererKind kind, bool masks, bool device, bool interleaved = false) {
    RegisterEngineTypes();
    Screen::SetSize(kW, kH);
    auto s = std::make_unique<Scene>();
    std::string err;
    s->ctx = sdl::OpenOffscreen(kind, kW, kH, err);
    // Frame turns this null into a skipped benchmark.
    if (!s->ctx)
        return nullptr;
    if (device)
        SetCurrentRenderDevice(s->ctx->device.get());
    // CreateObject is given no world or scene, so both are set up before the first call.
    s->world = std::make_unique<World>();
    s->world->SetActiveScene(s->world->CreateScene("bench"));
    SceneObject& cam = CreateObject("Camera");
    cam.GetTransform().SetPosition({0, 0, -10});
    // The size is half the view's height: 720 / (2 * 3.6) = 100, and the view spans 12.8 x 7.2
    // units.
    cam.AddComponent<Camera>().SetOrthographicSize(3.6f); // 100 pixels a unit

    // Four 64 x 64 textures: a disc, a square and two rings, so batches break on texture changes.
    std::vector<SpriteRef> sprites;
    for (int t = 0; t < 4; ++t) {
        std::vector<std::uint8_t> px(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Pixel indices run from 0 to 63, so 31.5 is the exact centre and the shapes come
                // out symmetric.
                float d = std::hypot(x - 31.5f, y - 31.5f);
                // The rings' inner radius grows with t: 20 pixels for t = 2, 25 for t = 3.
                bool on = t == 1 || (d < 31 && (t == 0 || d > 10 + 5 * t));
                std::uint8_t* p = &px[static_cast<std::size_t>(y * 64 + x) * 4];
                p[0] = static_cast<std::uint8_t>(60 * t + 40), p[1] = 200,
                p[2] = static_cast<std::uint8_t>(255 - 50 * t);
                p[3] = on ? 255 : 0;
            }
        TextureInfo tex = s->ctx->device->CreateTexture(px.data(), 64, 64);
        sprites.push_back(CreateSprite(tex.id, 64, 64, 0.5f, 0.5f, 100));
    }
    // Interleaved scenes draw as many numbers as the baseline, so their layout is identical; the
    // container branch draws two more per child, which shifts the sprites after it.
    std::uint32_t rng = 12345;
    auto rnd = [&] {
        rng = rng * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1; the
        // sorting order below therefore ends at 49.
        return static_cast<float>(rng >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < kSprites; ++i) {
        SceneObject& o = CreateObject("S");
        // Centres stay within 6.2 and 3.4 units of the middle, inside the view's 6.4 and 3.6.
        o.GetTransform().SetPosition({(rnd() - 0.5f) * 12.4f, (rnd() - 0.5f) * 6.8f, 0});
        o.GetTransform().SetRotation(rnd() * 360);
        auto& sr = o.AddComponent<SpriteRenderer>();
        sr.SetSprite(sprites[static_cast<std::size_t>(i % 4)]);
        sr.sortingOrder = static_cast<int>(rnd() * 50);
        if (masks && interleaved) {
            int m = i % 3;
            sr.maskInteraction = m == 0   ? MaskInteraction::None
                                 : m == 1 ? MaskInteraction::VisibleInsideMask
                                          : MaskInteraction::VisibleOutsideMask;
        } else if (masks && i < kMasks * 30) {
            // Sprite 47 is child 17 of container 1: centred near (-4.4, 1.5), order 103, visible
            // outside the mask. Sprites from 600 on stay unmasked.
            int container = i / 30, k = i % 30;
            // Children sit around their container's mask.
            o.GetTransform().SetPosition({-5.5f + 1.1f * (container % 10) + (rnd() - 0.5f) * 1.6f,
                                          (container < 10 ? 1.5f : -1.5f) + (rnd() - 0.5f) * 1.6f, 0});
            // Two orders per container, 100 to 139 in all, keep its inside and outside children in
            // separate runs above the unmasked sprites.
            sr.sortingOrder = 100 + container * 2 + (k < 15 ? 0 : 1);
            sr.maskInteraction = k < 15 ? MaskInteraction::VisibleInsideMask : MaskInteraction::VisibleOutsideMask;
        }
    }
    if (masks)
        for (int i = 0; i < kMasks; ++i) {
            SceneObject& o = CreateObject("M");
            o.GetTransform().SetPosition({-5.5f + 1.1f * (i % 10), i < 10 ? 1.5f : -1.5f, 0});
            // A 64 pixel disc becomes 0.96 units wide, less than the 1.1 between columns, so
            // neighbouring masks do not overlap.
            o.GetTransform().SetLocalScale({1.5f, 1.5f, 1});
            o.AddComponent<SpriteMask>().SetSprite(sprites[0]);
        }
    return s;
}

void Frame(benchmark::State& state, sdl::RendererKind kind, bool masks, bool interleaved = false) {
    auto s = Build(kind, masks, true, interleaved);
    if (!s) {
        state.SkipWithError("renderer not available");
        return;
    }
    // Keeps the first step's one-time work out of the timing.
    s->world->Step(1.0f / 60);
    for (auto _ : state) {
        s->world->Step(1.0f / 60);
        // Inside the timed loop, so work the device still has pending counts towards its own
        // frame.
        s->ctx->device->Finish();
    }
    state.counters["items"] = static_cast<double>(s->world->Extension<RenderWorld>().List().Items().size());
    // The world is torn down while its device is still current and alive; the pointer is then
    // cleared before s releases the context on return.
    s->world.reset();
    SetCurrentRenderDevice(nullptr);
}

void BM_Frame_OpenGL_Baseline(benchmark::State& st) {
    Frame(st, sdl::RendererKind::OpenGL, false);
}
void BM_Frame_OpenGL_20Masks(benchmark::State& st) {
    Frame(st, sdl::RendererKind::OpenGL, true);
}
void BM_Frame_Software_Baseline(benchmark::State& st) {
    Frame(st, sdl::RendererKind::Software, false);
}
void BM_Frame_Software_20Masks(benchmark::State& st) {
    Frame(st, sdl::RendererKind::Software, true);
}
void BM_Frame_OpenGL_Interleaved(benchmark::State& st) {
    Frame(st, sdl::RendererKind::OpenGL, true, true);
}
void BM_Frame_Software_Interleaved(benchmark::State& st) {
    Frame(st, sdl::RendererKind::Software, true, true);
}

void BM_DrawListOnly_20Masks(benchmark::State& state) {
    auto s = Build(sdl::RendererKind::Software, true, false);
    auto& rw = s->world->Extension<RenderWorld>();
    for (auto _ : state) {
        rw.BuildDrawList();
        benchmark::DoNotOptimize(rw.List().Items().data());
    }
}

BENCHMARK(BM_Frame_OpenGL_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame_OpenGL_20Masks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame_Software_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame_Software_20Masks)->Unit(benchmark::kMillisecond);
// Fixed at two iterations instead of letting the library choose, so the figure averages just two
// frames.
BENCHMARK(BM_Frame_OpenGL_Interleaved)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Frame_Software_Interleaved)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DrawListOnly_20Masks)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
