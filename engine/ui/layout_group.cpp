/*
 * Places a group's active rectangle children one after another along the axis chosen by Vertical()
 * and writes the result into each child's RectTransform. Arrange works in two passes: the first
 * settles sizes and their summed length, the second turns that length, the padding and the
 * alignment into positions. Rows and columns share the same code through along and across values,
 * so a change there affects both.
 */
#include "engine/ui/layout_group.h"

#include "engine/core/scene_object.h"
#include "engine/data/reflection.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

#include <vector>

namespace engine {

void RectOffset::Reflect(StructBuilder<RectOffset>& r) {
    r.Field("left", &RectOffset::left)
        .Field("right", &RectOffset::right)
        .Field("top", &RectOffset::top)
        .Field("bottom", &RectOffset::bottom);
}

void LayoutGroup::Reflect(StructBuilder<LayoutGroup>& r) {
    r.Field("padding", &LayoutGroup::padding)
        .Field("spacing", &LayoutGroup::spacing)
        .Field("childAlignment", &LayoutGroup::childAlignment)
        .Field("childControlWidth", &LayoutGroup::childControlWidth)
        .Field("childControlHeight", &LayoutGroup::childControlHeight)
        .Field("childForceExpandWidth", &LayoutGroup::childForceExpandWidth)
        .Field("childForceExpandHeight", &LayoutGroup::childForceExpandHeight);
}
void HorizontalLayoutGroup::Reflect(StructBuilder<HorizontalLayoutGroup>& r) {
    r.Base<LayoutGroup>();
}
void VerticalLayoutGroup::Reflect(StructBuilder<VerticalLayoutGroup>& r) {
    r.Base<LayoutGroup>();
}

namespace {
// A child without a TextGraphic gives its present rectangle, so controlling its size changes
// nothing until expansion adds to it.
Vec2 Preferred(RectTransform& rt) {
    if (auto* t = rt.Object().GetComponent<TextGraphic>())
        return t->PreferredSize();
    Rect r = rt.GetRect();
    return {r.width, r.height};
}
} // namespace

void LayoutGroup::Arrange() {
    auto* self = Object().GetComponent<RectTransform>();
    if (!self)
        return;
    std::vector<RectTransform*> kids;
    for (Transform* c : GetTransform().Children())
        if (c->Object().ActiveSelf())
            if (auto* rt = c->Object().GetComponent<RectTransform>())
                kids.push_back(rt);
    // The early return also guards kids.size() - 1 below, which is unsigned and would wrap to a
    // huge count for an empty list.
    if (kids.empty())
        return;
    Rect area = self->GetRect();
    float innerW = area.width - padding.left - padding.right;
    float innerH = area.height - padding.top - padding.bottom;
    bool v = Vertical();
    float along = v ? innerH : innerW, across = v ? innerW : innerH;
    bool controlAlong = v ? childControlHeight : childControlWidth;
    bool controlAcross = v ? childControlWidth : childControlHeight;
    bool expandAlong = v ? childForceExpandHeight : childForceExpandWidth;
    bool expandAcross = v ? childForceExpandWidth : childForceExpandHeight;
    std::vector<Vec2> sizes;
    float total = spacing * static_cast<float>(kids.size() - 1);
    for (RectTransform* k : kids) {
        Vec2 p = controlAlong || controlAcross ? Preferred(*k) : Vec2(k->GetRect().width, k->GetRect().height);
        Vec2 cur(k->GetRect().width, k->GetRect().height);
        Vec2 s(v ? (controlAcross ? p.x : cur.x) : (controlAlong ? p.x : cur.x),
               v ? (controlAlong ? p.y : cur.y) : (controlAcross ? p.y : cur.y));
        sizes.push_back(s);
        total += v ? s.y : s.x;
    }
    // Spare room is shared out only if the group also controls sizes along this axis. With 300
    // units, two children of 100 and a spacing of 10, total is 210, so each child gains 45. Total
    // then equals along, which leaves the alignment nothing to shift.
    if (expandAlong && controlAlong && total < along) {
        float extra = (along - total) / static_cast<float>(kids.size());
        for (auto& s : sizes)
            (v ? s.y : s.x) += extra;
        total = along;
    }
    // Relies on TextAnchor running row by row in threes: MiddleRight is 5, so ah is 2 and av is 1,
    // giving factors 1 and 0.5.
    int ah = static_cast<int>(childAlignment) % 3, av = static_cast<int>(childAlignment) / 3;
    float alignAlong = v ? av * 0.5f : ah * 0.5f, alignAcross = v ? ah * 0.5f : av * 0.5f;
    float pos = (along - total) * alignAlong;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        RectTransform* k = kids[i];
        Vec2 s = sizes[i];
        if (expandAcross && controlAcross)
            (v ? s.x : s.y) = across;
        float sa = v ? s.y : s.x, sc = v ? s.x : s.y;
        float crossPos = (across - sc) * alignAcross;
        // Position of the child's top-left corner from the group's top-left, inside the padding.
        float left = padding.left + (v ? crossPos : pos);
        float top = padding.top + (v ? pos : crossPos);
        // With both anchors on one point, sizeDelta is the full size. The anchors must be set
        // before SetAnchoredPosition, which derives the local position from them.
        k->anchorMin = k->anchorMax = {0, 1};
        k->sizeDelta = s;
        k->SetAnchoredPosition({left + k->pivot.x * s.x, -(top + (1 - k->pivot.y) * s.y)});
        pos += sa + spacing;
    }
}

} // namespace engine
