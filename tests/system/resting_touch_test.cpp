// The shipped house and rooms at their resting layout, in-process at 1280 x 720: every draggable's touch area covers
// everything it draws (characters in the pose they rest in), and a press anywhere on an item's own drawn art goes
// to that item, never to a neighbour whose padding reaches over it (only to something drawn over that very point).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/input/pointer_dispatch.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "game/play/draggable.h"
#include "tests/fixture.h"
#include "tests/system/system_support.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// The rectangles `o` draws itself: visible sprites and skeletons of it and its descendants, leaving out those of
// other touch targets below it (an item in a hand) and a carried object's shadow (hidden at rest).
void DrawnRects(const SceneObject& o, bool root, std::vector<Rect>& out) {
    if (!o.ActiveInHierarchy())
        return;
    if (!root && (o.GetComponent<Draggable>() || o.Name() == "Shadow"))
        return;
    for (Component* c : o.Components()) {
        Rect b;
        if (auto* s = dynamic_cast<SpriteRenderer*>(c); s && s->Enabled() && s->color.a > 0 && s->WorldBounds(b))
            out.push_back(b);
        if (auto* m = dynamic_cast<MeshRenderer*>(c); m && m->Enabled() && m->WorldBounds(b))
            out.push_back(b);
    }
    for (const Transform* child : o.GetTransform().Children())
        DrawnRects(child->Object(), false, out);
}

bool OnArt(const SceneObject& o, Vec2 p) {
    std::vector<Rect> rects;
    DrawnRects(o, true, rects);
    for (const Rect& r : rects)
        if (r.Contains(p))
            return true;
    return false;
}

// The object that takes a press on `hit`: the nearest one up with a component that answers presses or taps.
const SceneObject* TargetOf(const SceneObject* hit) {
    for (const SceneObject* at = hit; at;
         at = at->GetTransform().Parent() ? &at->GetTransform().Parent()->Object() : nullptr)
        for (Component* c : at->Components())
            if (dynamic_cast<IPointerDownHandler*>(c) || dynamic_cast<IPointerClickHandler*>(c))
                return at;
    return nullptr;
}

struct Layout {
    const char* scene;
    const char* pref;
    int value;
};

class RestingTouch : public DollhouseTest, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("dollhouse-resting-touch-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        SetContentDir(DOLLHOUSE_SOURCE_DIR "/content");
        system_support::PrepareLaunch(dir_.string(), 1280, 720);
        Prefs::SetInt(GetParam().pref, GetParam().value);
        world_ = std::make_unique<World>();
        auto loaded = Scenes::LoadNow(GetParam().scene, LoadMode::Single);
        ASSERT_TRUE(loaded) << loaded.error();
        // Long enough for the first falls, the poses and every tween of the start to end.
        for (int i = 0; i < 90; ++i)
            world_->Step(1.0f / 60);
    }
    void TearDown() override {
        world_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::vector<Draggable*> Draggables() const {
        std::vector<Draggable*> all;
        for (SceneObject* r : world_->ActiveScene()->RootObjects())
            for (Draggable* d : r->GetComponentsInChildren<Draggable>())
                all.push_back(d);
        return all;
    }

    fs::path dir_;
    std::unique_ptr<World> world_;
};

TEST_P(RestingTouch, EveryTouchAreaCoversWhatItsObjectDraws) {
    const std::vector<Draggable*> all = Draggables();
    ASSERT_FALSE(all.empty());
    for (Draggable* d : all) {
        const auto* collider = d->GetComponent<Collider2D>();
        ASSERT_NE(collider, nullptr) << d->Object().Path();
        std::vector<Rect> rects;
        DrawnRects(d->Object(), true, rects);
        EXPECT_FALSE(rects.empty()) << d->Object().Path() << " draws nothing";
        for (const Rect& r : rects) {
            // Corners a hair inside the picture's rectangle.
            const float e = 1e-3f;
            for (Vec2 corner : {Vec2(r.x + e, r.y + e), Vec2(r.XMax() - e, r.y + e), Vec2(r.x + e, r.YMax() - e),
                                Vec2(r.XMax() - e, r.YMax() - e)})
                EXPECT_TRUE(collider->OverlapPoint(corner))
                    << d->Object().Path() << ": (" << corner.x << ", " << corner.y << ") is drawn but not touchable";
        }
    }
}

TEST_P(RestingTouch, APressOnAnItemsArtNeverGoesToANeighbour) {
    PointerDispatch& dispatch = world_->Extension<PointerDispatch>();
    Camera* camera = Camera::Main();
    ASSERT_NE(camera, nullptr);
    int pressed = 0;
    for (Draggable* d : Draggables()) {
        std::vector<Rect> rects;
        DrawnRects(d->Object(), true, rects);
        for (const Rect& r : rects)
            for (int i = 0; i < 7; ++i)
                for (int j = 0; j < 7; ++j) {
                    const Vec2 p(r.x + r.width * (0.02f + 0.96f * static_cast<float>(i) / 6),
                                 r.y + r.height * (0.02f + 0.96f * static_cast<float>(j) / 6));
                    const Vec3 s = camera->WorldToScreenPoint(Vec3(p.x, p.y, 0));
                    const RaycastResult hit = dispatch.RaycastAt(s.XY());
                    if (hit.isUi)
                        continue; // under an interface button
                    const SceneObject* target = TargetOf(hit.Object());
                    ++pressed;
                    if (target && target != &d->Object()) {
                        EXPECT_TRUE(OnArt(*target, p))
                            << d->Object().Path() << " at (" << p.x << ", " << p.y << ") goes to " << target->Path()
                            << ", which draws nothing there";
                    }
                }
    }
    EXPECT_GT(pressed, 0);
}

INSTANTIATE_TEST_SUITE_P(ShippedScenes, RestingTouch,
                         ::testing::Values(Layout{"02_Main", "Downstairs", 0}, Layout{"02_Main", "Downstairs", 1},
                                           Layout{"05_Room", "currentRoom", 0}, Layout{"05_Room", "currentRoom", 1},
                                           Layout{"05_Room", "currentRoom", 2}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             const std::string scene = info.param.scene;
                             return scene.substr(0, 2) + "_" + info.param.pref + std::to_string(info.param.value);
                         });

} // namespace
