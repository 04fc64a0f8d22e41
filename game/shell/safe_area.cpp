/*
 * Turns the safe area, in screen pixels, into interface anchors in two ways. SafeAreaParental
 * stretches its panel over the area; FitInSafeArea puts a box's anchor on the area's centre and
 * shrinks the box if needed. Both look every frame but act only when their input differs from the
 * last fit. That input is stored only once a fit can go ahead, so one skipped for lack of a size
 * is tried again on the next frame.
 */
#include "game/shell/safe_area.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/platform/screen.h"
#include "engine/platform/system_info.h"
#include "engine/ui/canvas.h"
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

engine::Rect UsableScreenArea() {
    return engine::Screen::SafeArea();
}

engine::Rect SafeAreaParental::GetSafeArea() const {
    if (!engine::SystemInfo::IsEditor() && !Simulate)
        return UsableScreenArea();
    // Devices without a branch below, such as Tablet, keep the full screen.
    const std::array<engine::Rect, 2>* table = &NSA_NONE;
    if (Sim == SimDevice::Pixel3XL)
        table = &NSA_Pixel3XL_LSL;
    else if (Sim == SimDevice::iPhoneX)
        table = &NSA_iPhoneX;
    const float w = static_cast<float>(engine::Screen::Width()), h = static_cast<float>(engine::Screen::Height());
    // Portrait means strictly taller than wide, so a square screen takes the landscape element.
    // For iPhoneX at 1125 by 2436 the portrait entry gives y = 102 and height = 2202, leaving 132
    // pixels free at the top.
    const engine::Rect n = (*table)[h > w ? 0 : 1];
    return {n.x * w, n.y * h, n.width * w, n.height * h};
}

void SafeAreaParental::ApplySafeArea(engine::Rect r) {
    const float w = static_cast<float>(engine::Screen::Width()), h = static_cast<float>(engine::Screen::Height());
    // Anchors are fractions of the screen: without a size there is nothing to fit, so the last fit stays.
    if (w <= 0 || h <= 0 || !Panel)
        return;
    // Stored before the axes are widened below, because Refresh compares it with the unwidened
    // area; storing the widened one could cause a new fit every frame.
    LastSafeArea = r;
    if (!ConformX) {
        r.x = 0;
        r.width = w;
    }
    if (!ConformY) {
        r.y = 0;
        r.height = h;
    }
    // With y = 102 and height = 2202 on a screen 2436 high, the vertical anchors become about
    // 0.042 and 0.946.
    Panel->anchorMin = engine::Vec2(r.x / w, r.y / h);
    Panel->anchorMax = engine::Vec2((r.x + r.width) / w, (r.y + r.height) / h);
}

void FitInSafeArea::Reflect(engine::StructBuilder<FitInSafeArea>& r) {
    r.Field("margin", &FitInSafeArea::margin);
}

void FitInSafeArea::Update() {
    auto* box = GetComponent<engine::RectTransform>();
    engine::RectTransform* parent = box ? box->ParentRectTransform() : nullptr;
    const engine::Canvas* canvas = engine::FindCanvas(Object());
    const engine::Rect area = UsableScreenArea();
    if (!parent || !canvas || area.width <= 0 || area.height <= 0)
        return;
    // The box's size counts as input too: new content can resize the box while the safe area stays
    // the same, and the scale must then be worked out again.
    if (area == lastArea_ && box->sizeDelta == lastSize_)
        return;
    // The parent's rectangle on the screen, for anchors that put the box's centre on the safe area's centre.
    engine::Vec3 corners[4];
    parent->GetWorldCorners(corners);
    const engine::Vec2 lo = canvas->WorldToScreen(corners[0]), hi = canvas->WorldToScreen(corners[2]);
    if (hi.x - lo.x <= 0 || hi.y - lo.y <= 0)
        return;
    lastArea_ = area;
    lastSize_ = box->sizeDelta;
    const engine::Vec2 centre = area.Center();
    const engine::Vec2 anchor((centre.x - lo.x) / (hi.x - lo.x), (centre.y - lo.y) / (hi.y - lo.y));
    box->anchorMin = box->anchorMax = anchor;
    // With both anchors on one point, sizeDelta is the box's full size in canvas units; the scale
    // factor converts it to screen pixels, the unit of the area and margin.
    const float pixels = canvas->ScaleFactor();
    const float w = box->sizeDelta.x * pixels, h = box->sizeDelta.y * pixels;
    // Stays 1 for a box without size, which avoids dividing by zero. The 1 in the list below
    // prevents enlarging, and the inner maximum keeps the scale positive when the margins use up
    // the area. Example: area 1000 by 600, margin 8, box 1100 by 500 gives 984/1100 = 0.89 and
    // 584/500 = 1.17, so the scale is 0.89.
    float fit = 1;
    if (w > 0 && h > 0)
        fit =
            std::min({1.0f, std::max(area.width - 2 * margin, 1.0f) / w, std::max(area.height - 2 * margin, 1.0f) / h});
    GetTransform().SetLocalScale(engine::Vec3(fit, fit, 1));
}
