#include "game/house/match_width.h"

#include "engine/data/reflection.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"

void MatchWidth::Reflect(engine::StructBuilder<MatchWidth>& r) {
    r.Field("sceneWidth", &MatchWidth::sceneWidth);
}

void MatchWidth::Start() {
    _camera = GetComponent<engine::Camera>();
    AdjustCamera();
}

void MatchWidth::AdjustCamera() {
    const int width = engine::Screen::Width(), height = engine::Screen::Height();
    if (!_camera || width <= 0 || height <= 0)
        return;
    _camera->SetOrthographicSize(sceneWidth / static_cast<float>(width) * 0.5f * static_cast<float>(height));
}
