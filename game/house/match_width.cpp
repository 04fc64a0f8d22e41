/*
 * Sizes an orthographic camera so that sceneWidth fills the screen, or zooms in further when the
 * area beside the banner would show more than sceneHeight. Start and Place both go through Fit,
 * which stops adjusting once a camera and a valid screen size were found. The shift that centres
 * the play area is remembered in applied_.
 */
#include "game/house/match_width.h"

#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "game/ads/admob_ads_manager.h"

void MatchWidth::Reflect(engine::StructBuilder<MatchWidth>& r) {
    r.Field("sceneWidth", &MatchWidth::sceneWidth).Field("sceneHeight", &MatchWidth::sceneHeight);
}

void MatchWidth::Start() {
    Fit();
}

void MatchWidth::Fit() {
    if (!adjusted_)
        AdjustCamera();
}

void MatchWidth::AdjustCamera() {
    _camera = GetComponent<engine::Camera>();
    const int width = engine::Screen::Width(), height = engine::Screen::Height();
    if (!_camera || width <= 0 || height <= 0)
        return;
    adjusted_ = true;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    float unitsPerPixel = sceneWidth / w;
    offset_ = {};
    if (sceneHeight > 0) {
        // The banner's strip, kept whether or not an ad has arrived, so the view does not move when one does.
        engine::Rect banner;
        if (AdmobAdsManager* ads = AdmobAdsManager::Instance.Get())
            banner = ads->BannerScreenRect();
        const bool atBottom = banner.height > 0 && banner.y <= 0.5f;
        const bool atTop = banner.height > 0 && banner.YMax() >= h - 0.5f;
        const float below = atBottom ? banner.height : 0, above = atTop ? banner.height : 0;
        const float play = h - below - above;
        if (play > 0 && play * unitsPerPixel > sceneHeight) {
            // With a 1000 by 2000 screen, sceneHeight 9 and a 200 pixel banner below, play is 1800
            // and this gives 0.005. The offset becomes (1000 - 1100) * 0.005 = -0.5.
            unitsPerPixel = sceneHeight / play;
            // The middle of the play area is where the camera's middle would be without a banner.
            offset_.y = (h / 2 - (below + play / 2)) * unitsPerPixel;
        }
    }
    _camera->SetOrthographicSize(unitsPerPixel * 0.5f * h);
    visibleWidth_ = unitsPerPixel * w;
    engine::Transform& t = _camera->GetTransform();
    // Taking off the earlier shift keeps repeated adjustments from adding up.
    t.SetPosition(t.Position() + offset_ - applied_);
    applied_ = offset_;
}

void MatchWidth::Place(engine::Vec3 at) {
    Fit();
    if (!_camera)
        return;
    _camera->GetTransform().SetPosition(at + offset_);
    applied_ = offset_;
}
