#include "services/ads/ad_engine_link.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/platform/input.h"
#include "engine/platform/screen.h"
#include "services/ads/ad_overlay_click.h"
#include "services/ads/ad_overlay_view.h"

namespace services::ads {

namespace {

struct AdEngineLink : engine::WorldExtension {
    explicit AdEngineLink(engine::World& world) : world_(world) {
        hook_ = world.AddPhaseHook(engine::FramePhase::Input, [this](engine::World&) { OnInput(); });
    }
    ~AdEngineLink() override { world_.RemovePhaseHook(hook_); }

    void OnInput() {
        if (!service)
            return;
        OverlayScreen screen{engine::Screen::Width(), engine::Screen::Height(), engine::Screen::Dpi()};
        for (const engine::InputEvent& e : engine::InputQueue::FrameEvents())
            if (e.type == engine::InputEvent::Type::PointerDown)
                ClickAdOverlay(*service, screen, e.position.x, float(screen.height) - e.position.y);
    }

    void Attach(std::shared_ptr<AdService> s) {
        service = std::move(s);
        if (AdOverlayView* v = view.Get()) {
            v->SetService(service);
        } else if (world_.ActiveScene()) {
            engine::SceneObject& o = engine::CreateObject("AdOverlay");
            engine::KeepAcrossLoads(o);
            view = &o.AddComponent<AdOverlayView>(service);
        }
    }

    engine::World& world_;
    engine::World::HookId hook_ = 0;
    std::shared_ptr<AdService> service;
    engine::Ref<AdOverlayView> view;
};

} // namespace

void LinkAdServiceToEngine(engine::World& world, std::shared_ptr<AdService> service) {
    service->SetAppPauseHook([](bool paused) {
        engine::InputQueue::Push(
            engine::InputEvent::Of(paused ? engine::InputEvent::Type::Pause : engine::InputEvent::Type::Resume));
    });
    world.Extension<AdEngineLink>().Attach(std::move(service));
}

} // namespace services::ads
