// AdOverlayView: the renderer that puts the ad service's desktop overlay into every frame's draw list, above the
// world and every canvas. It lives on a persistent object that LinkAdServiceToEngine creates; it has no world
// bounds, so it never takes part in visibility notifications.
#pragma once

#include "engine/render/renderer.h"
#include "services/ads/ad_service.h"

#include <memory>

namespace services::ads {

class AdOverlayView : public engine::Renderer {
public:
    AdOverlayView() = default;
    explicit AdOverlayView(std::shared_ptr<AdService> service) : service_(std::move(service)) {}
    void SetService(std::shared_ptr<AdService> service) { service_ = std::move(service); }

    bool WorldBounds(engine::Rect&) const override { return false; }
    void Emit(engine::EmitContext& ctx) override;

private:
    std::shared_ptr<AdService> service_;
};

} // namespace services::ads
