/*
 * Connects the engine's layers through registries and callbacks, so that lower layers need not
 * include the higher ones. A call first fills the component, enum and asset tables behind a once
 * flag, then installs the callbacks that Inspect and PointerDispatch go through. The helpers above
 * the entry point are such callbacks: ListRenderers supplies the dump with its renderer entries,
 * and RankOf tells the pointer code how far in front an object is drawn. The callbacks look up the
 * camera, the canvas and the audio device when they run, so these may appear or change after
 * registration.
 */
#include "engine/top/register.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/inspect.h"
#include "engine/data/component_registry.h"
#include "engine/data/content.h"
#include "engine/data/scenes.h"
#include "engine/input/pointer_dispatch.h"
#include "engine/physics/register.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/picture_cache.h"
#include "engine/render/skeleton.h"
#include "engine/render/sprite_mask.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/world_text.h"

#include <algorithm>
#include <mutex>

namespace engine {

namespace {

// Appends to the list without clearing it: renderers first, then a sprite mask, then interface
// graphics. Enabled is not tested here, so a disabled component can be listed too; the dump names
// those separately.
void ListRenderers(const SceneObject& o, std::vector<RendererInfo>& out) {
    for (Renderer* r : o.GetComponents<Renderer>()) {
        RendererInfo info;
        r->Describe(info);
        out.push_back(info);
    }
    if (auto* m = o.GetComponent<SpriteMask>()) {
        RendererInfo info;
        info.type = m->TypeName();
        // A mask has no sorting layer or mask interaction of its own, so it gets fixed values.
        info.sortingLayer = "";
        info.mask = "None";
        out.push_back(info);
    }
    for (Graphic* g : o.GetComponents<Graphic>()) {
        RendererInfo info;
        info.type = g->TypeName();
        Canvas* c = FindCanvas(o);
        // A graphic sorts with its canvas; outside one it is reported as layer "UI" with order 0.
        info.sortingLayer = c ? SortingLayer::IDToName(c->sortingLayerID) : "UI";
        info.order = c ? c->sortingOrder : 0;
        bool masked = false;
        // The walk starts at the parent, so a Mask on the graphic's own object does not count. It
        // ends at the first enabled Mask; disabled ones are passed over.
        for (const Transform* t = o.GetTransform().Parent(); t && !masked; t = t->Parent())
            if (auto* mk = t->Object().GetComponent<Mask>(); mk && mk->Enabled())
                masked = true;
        info.mask = masked ? "VisibleInsideMask" : "None";
        info.color = g->color;
        out.push_back(info);
    }
}

// The highest rank among the object's enabled renderers, or empty when it has none. An object with
// several renderers is thus ranked by its frontmost one.
std::optional<DrawRank> RankOf(const SceneObject& o) {
    std::optional<DrawRank> best;
    o.ForEachComponent<Renderer>([&](Renderer& r) {
        if (!r.Enabled())
            return;
        // Uses the layer's value, not its ID, followed by the order within the layer and the
        // placing serial.
        DrawRank d{SortingLayer::GetLayerValueFromID(r.sortingLayerID), r.sortingOrder, r.PlacedSerial()};
        if (!best || *best < d)
            best = d;
    });
    return best;
}

} // namespace

void RegisterEngineTypes() {
    static std::once_flag once;
    // Callers on other threads wait here until the tables are filled. If the body throws, the flag
    // stays unset and the next call runs it again from the top.
    std::call_once(once, [] {
        RegisterPhysicsComponents();
        ComponentRegistry::Register<Camera>("Camera");
        RegisterEnum<MaskInteraction>({{"None", MaskInteraction::None},
                                       {"VisibleInsideMask", MaskInteraction::VisibleInsideMask},
                                       {"VisibleOutsideMask", MaskInteraction::VisibleOutsideMask}});
        RegisterEnum<RenderMode>({{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                                  {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                                  {"WorldSpace", RenderMode::WorldSpace}});
        RegisterEnum<TextAnchor>({{"UpperLeft", TextAnchor::UpperLeft},
                                  {"UpperCenter", TextAnchor::UpperCenter},
                                  {"UpperRight", TextAnchor::UpperRight},
                                  {"MiddleLeft", TextAnchor::MiddleLeft},
                                  {"MiddleCenter", TextAnchor::MiddleCenter},
                                  {"MiddleRight", TextAnchor::MiddleRight},
                                  {"LowerLeft", TextAnchor::LowerLeft},
                                  {"LowerCenter", TextAnchor::LowerCenter},
                                  {"LowerRight", TextAnchor::LowerRight}});

        ComponentRegistry::Register<SpriteRenderer>("SpriteRenderer");
        ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
        ComponentRegistry::Register<SpriteMask>("SpriteMask");
        ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
        ComponentRegistry::Register<SkeletonRenderer>("SkeletonRenderer");
        ComponentRegistry::Register<BoneFollower>("BoneFollower");
        ComponentRegistry::Register<Animator>("Animator");
        ComponentRegistry::Register<AudioSource>("AudioSource");
        ComponentRegistry::Register<Canvas>("Canvas");
        ComponentRegistry::Register<RectTransform>("RectTransform");
        ComponentRegistry::Register<Image>("Image");
        ComponentRegistry::Register<Text>("Text");
        ComponentRegistry::Register<RichText>("RichText");
        ComponentRegistry::Register<Button>("Button");
        ComponentRegistry::Register<Mask>("Mask");
        ComponentRegistry::Register<RectMask2D>("RectMask2D");
        ComponentRegistry::Register<WorldText>("WorldText");
        ComponentRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
        ComponentRegistry::Register<VerticalLayoutGroup>("VerticalLayoutGroup");

        // The loader returns a pointer to const while the asset handle wants a mutable one. The
        // cast shares ownership and copies nothing, so a change made through the handle would show
        // for every holder of that sprite.
        Assets::SetResolver<Sprite>(
            [](const std::string& p) { return std::const_pointer_cast<Sprite>(LoadSprite(p)); });
        Assets::SetResolver<AudioClip>(
            [](const std::string& p) { return std::const_pointer_cast<AudioClip>(LoadAudioClip(p)); });
        Assets::SetResolver<AnimatorController>(
            [](const std::string& p) { return std::const_pointer_cast<AnimatorController>(LoadController(p)); });
        Assets::SetResolver<SkeletonData>([](const std::string& p) { return LoadSkeleton(p); });
        Scenes::SetPictureHooks(PrepareSceneSprites, DiscardPreparedPictures);
        // Without an audio device the paths are dropped, and nothing is queued for a device that
        // comes later.
        Scenes::SetSoundHook([](const std::vector<std::string>& paths) {
            if (AudioDevice* device = CurrentAudioDevice())
                for (const std::string& p : paths)
                    device->PrepareSound(ResolveContentPath(p));
        });
    });
    // The seams are process-wide and tests may replace them, so they are set on every call.
    Inspect::SetRendererLister(ListRenderers);
    // Empty without a main camera, which the dump then writes as null. The depth in s.z is
    // dropped.
    Inspect::SetWorldToScreen([](Vec3 w) -> std::optional<Vec2> {
        Camera* c = Camera::Main();
        if (!c)
            return std::nullopt;
        Vec3 s = c->WorldToScreenPoint(w);
        return Vec2(s.x, s.y);
    });
    Inspect::SetObjectScreen([](const SceneObject& o) -> std::optional<ScreenPlace> {
        const Canvas* canvas = FindCanvas(o);
        // An empty result sends DumpObject on to the main camera.
        if (!canvas)
            return std::nullopt;
        ScreenPlace place;
        place.point = canvas->WorldToScreen(o.GetTransform().Position());
        if (const auto* rt = o.GetComponent<RectTransform>()) {
            Vec3 corners[4];
            rt->GetWorldCorners(corners);
            // The box starts as a single point and grows over the four corners, so it also
            // encloses a rotated rectangle. Screen corners (10,20), (10,60), (110,60) and (110,20)
            // give x 10, y 20, width 100, height 40.
            Vec2 lo = canvas->WorldToScreen(corners[0]), hi = lo;
            for (const Vec3& c : corners) {
                const Vec2 s = canvas->WorldToScreen(c);
                lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
                hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
            }
            place.hasRect = true;
            place.rect = Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
        }
        return place;
    });
    PointerDispatch::SetUiHitTester([](Vec2 screen) -> SceneObject* {
        // Hands back the hit graphic's object, or null when no graphic is under the point.
        Graphic* g = RaycastUI(screen);
        return g ? &g->Object() : nullptr;
    });
    PointerDispatch::SetDrawRanker(RankOf);
}

} // namespace engine
