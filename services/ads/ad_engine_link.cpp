#include "services/ads/ad_engine_link.h"

#include "engine/core/input_queue.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/pointer_dispatch.h"
#include "engine/platform/screen.h"
#include "services/ads/ad_overlay_click.h"
#include "services/ads/ad_overlay_view.h"

namespace services::ads {

namespace {

struct AdEngineLink : engine::WorldExtension {
    explicit AdEngineLink(engine::World& world) : world_(world), shown_(std::make_shared<Shown>()) {
        // The overlay takes its pointer events before the game: a tap on a full-screen ad never reaches what lies
        // under it, and the tap that closes the ad is not a tap on the game either.
        world.Extension<engine::PointerDispatch>().SetPointerFilter([shown = shown_](const engine::InputEvent& e) {
            const std::shared_ptr<AdService> service = shown->service;
            if (!service)
                return false;
            if (e.type != engine::InputEvent::Type::PointerDown)
                return service->FullScreenShown();
            OverlayScreen screen{engine::Screen::Width(), engine::Screen::Height(), engine::Screen::Dpi()};
            return ClickAdOverlay(*service, screen, e.position.x, float(screen.height) - e.position.y);
        });
    }
    ~AdEngineLink() override { shown_->service.reset(); }

    void Attach(std::shared_ptr<AdService> s) {
        service = std::move(s);
        shown_->service = service;
        if (AdOverlayView* v = view.Get()) {
            v->SetService(service);
        } else if (world_.ActiveScene()) {
            engine::SceneObject& o = engine::CreateObject("AdOverlay");
            engine::KeepAcrossLoads(o);
            view = &o.AddComponent<AdOverlayView>(service);
        }
    }

    // What the pointer filter reads; it may outlive this link inside the pointer dispatch.
    struct Shown {
        std::shared_ptr<AdService> service;
    };

    engine::World& world_;
    std::shared_ptr<Shown> shown_;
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
