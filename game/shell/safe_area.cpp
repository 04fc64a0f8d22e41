#include "game/shell/safe_area.h"

#include <string>

#include "engine/core/scene_object.h"
#include "engine/data/log.h"
#include "engine/data/reflection.h"
#include "engine/platform/screen.h"
#include "engine/platform/system_info.h"
#include "engine/ui/rect_transform.h"

void SafeAreaParental::Reflect(engine::StructBuilder<SafeAreaParental>& r) {
    r.Field("ConformX", &SafeAreaParental::ConformX).Field("ConformY", &SafeAreaParental::ConformY);
}

void SafeAreaParental::Awake() {
    Panel = GetComponent<engine::RectTransform>();
    if (!Panel) {
        engine::LogError("Cannot apply safe area - no RectTransform found on " + Object().Name());
        engine::Destroy(Object());
        return;
    }
    Refresh();
}

void SafeAreaParental::Update() {
    Refresh();
}

void SafeAreaParental::Refresh() {
    const engine::Rect area = GetSafeArea();
    if (area != LastSafeArea)
        ApplySafeArea(area);
}

engine::Rect SafeAreaParental::GetSafeArea() const {
    const engine::Rect device = engine::Screen::SafeArea();
    if (!engine::SystemInfo::IsEditor() && !Simulate)
        return device;
    const std::array<engine::Rect, 2>* table = &NSA_NONE;
    if (Sim == SimDevice::Pixel3XL)
        table = &NSA_Pixel3XL_LSL;
    else if (Sim == SimDevice::iPhoneX)
        table = &NSA_iPhoneX;
    const float w = static_cast<float>(engine::Screen::Width()), h = static_cast<float>(engine::Screen::Height());
    const engine::Rect n = (*table)[h > w ? 0 : 1];
    return {n.x * w, n.y * h, n.width * w, n.height * h};
}

void SafeAreaParental::ApplySafeArea(engine::Rect r) {
    const float w = static_cast<float>(engine::Screen::Width()), h = static_cast<float>(engine::Screen::Height());
    // Anchors are fractions of the screen: without a size there is nothing to fit, so the last fit stays.
    if (w <= 0 || h <= 0 || !Panel)
        return;
    LastSafeArea = r;
    if (!ConformX) {
        r.x = 0;
        r.width = w;
    }
    if (!ConformY) {
        r.y = 0;
        r.height = h;
    }
    Panel->anchorMin = engine::Vec2(r.x / w, r.y / h);
    Panel->anchorMax = engine::Vec2((r.x + r.width) / w, (r.y + r.height) / h);
}
