/*
 * Turns images and labels into textured quads on the canvas's draw list and passes button clicks
 * on to their event. The canvas calls EmitUI with the current mask, clip and scale; corners go
 * from local space through the transform and ToTarget to the render target. Labels first pass
 * through Refresh, which lays out again only when an input changed and fills info_ and pushed_.
 * Drawing takes its colours from pushed_, so RichText can recolour characters without a new
 * layout.
 */
#include "engine/ui/graphic.h"

#include "engine/data/reflection.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Screen y counts from the bottom, target y from the top: with a target 1080 high, 1000 becomes
// 80.
void UIEmit::ToTarget(Vec3 world, float& x, float& y) const {
    Vec2 s = canvas->WorldToScreen(world);
    x = s.x;
    y = ctx->targetH - s.y;
}

RectTransform* Graphic::Rect() const {
    return Object().GetComponent<RectTransform>();
}

void Graphic::Reflect(StructBuilder<Graphic>& r) {
    r.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

void Graphic::EmitRect(UIEmit& e, TextureId tex, const float uv[8], Color c) const {
    RectTransform* rt = Rect();
    if (!rt)
        return;
    engine::Rect r = rt->GetRect();
    const Transform& t = GetTransform();
    // Corners run top left, top right, bottom right, bottom left; the UV pairs must follow the
    // same order or the picture is flipped or twisted.
    const Vec3 local[4] = {{r.x, r.YMax(), 0}, {r.XMax(), r.YMax(), 0}, {r.XMax(), r.y, 0}, {r.x, r.y, 0}};
    float xy[8];
    for (int i = 0; i < 4; ++i)
        e.ToTarget(t.TransformPoint(local[i]), xy[2 * i], xy[2 * i + 1]);
    DrawItem& item = e.ctx->list.AddQuad(*e.key, tex, xy, uv, ToColor32(c), e.mask);
    item.maskGroup = e.maskGroup;
    item.clip = e.clip;
}

void Image::Reflect(StructBuilder<Image>& r) {
    r.Base<Graphic>().Field("sprite", &Image::sprite).Field("preserveAspect", &Image::preserveAspect);
}

void Image::SetSprite(SpriteRef s) {
    sprite.handle = std::const_pointer_cast<Sprite>(s);
    sprite.path = s ? s->path : std::string();
}

void Image::SetNativeSize() {
    RectTransform* rt = Rect();
    if (!rt || !sprite)
        return;
    rt->sizeDelta = {sprite->rectW, sprite->rectH};
}

void Image::EmitUI(UIEmit& e) {
    float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const Sprite* s = sprite.Get();
    if (s)
        SpriteRenderer::SpriteUV(*s, false, false, uv);
    EmitRect(e, s ? s->texture : 0, uv, color);
}

void TextGraphic::Reflect(StructBuilder<TextGraphic>& r) {
    r.Base<Graphic>()
        .Field("text", &TextGraphic::text)
        .Field("fontSize", &TextGraphic::fontSize)
        .Field("alignment", &TextGraphic::alignment)
        .Field("wordWrap", &TextGraphic::wordWrap)
        .Field("lineSpacing", &TextGraphic::lineSpacing)
        .Field("bestFit", &TextGraphic::bestFit)
        .Field("minFontSize", &TextGraphic::minFontSize);
}

void Text::Reflect(StructBuilder<Text>& r) {
    r.Base<TextGraphic>();
}
void RichText::Reflect(StructBuilder<RichText>& r) {
    r.Base<TextGraphic>();
}

namespace {

// Whether every visible character's box lies inside a rectangle of this size.
bool FitsIn(const TextInfo& info, float width, float height) {
    // Half a unit of overhang is tolerated: in a box 100 wide, a right edge at 100.4 fits and
    // 100.6 does not.
    constexpr float kSlack = 0.5f;
    for (const TextCharacterInfo& c : info.characterInfo)
        if (c.isVisible && (c.x0 < -kSlack || c.y0 < -kSlack || c.x1 > width + kSlack || c.y1 > height + kSlack))
            return false;
    return true;
}

} // namespace

// The laid* fields remember every input of the last layout. A new input must be added to this
// comparison and stored at the end, or changing it leaves stale text. Returning early also keeps
// colours set by UpdateVertexData; a new layout replaces them.
void TextGraphic::Refresh(float pixelScale) {
    RectTransform* rt = Rect();
    engine::Rect r = rt ? rt->GetRect() : engine::Rect(0, 0, 0, 0);
    if (text == laidText_ && fontSize == laidSize_ && r.width == laidW_ && r.height == laidH_ &&
        pixelScale == laidScale_ && color == laidColor_ && alignment == laidAlign_ && wordWrap == laidWrap_ &&
        lineSpacing == laidSpacing_ && bestFit == laidFit_ && minFontSize == laidMin_)
        return;
    ParsedRichText parsed;
    if (RichMarkup()) {
        parsed = ParseRichText(text);
    } else {
        for (char32_t c : DecodeUtf8(text)) {
            RichTextChar rc;
            rc.code = c;
            parsed.chars.push_back(rc);
        }
    }
    TextStyle style;
    style.fontSize = fontSize;
    style.color = color;
    style.alignment = alignment;
    style.wrap = wordWrap;
    style.lineSpacing = lineSpacing;
    LayoutText(parsed, style, r.width, r.height, pixelScale, info_);
    if (bestFit && r.width > 0 && r.height > 0 && !FitsIn(info_, r.width, r.height)) {
        // The largest whole size that fits, found by halving: a handful of layouts once per change of text or box.
        float lo = std::min(minFontSize, fontSize), hi = fontSize;
        // lo is the best size known to fit, hi one that failed. From 10 to 36 with 20 as the true
        // limit, it tries 23, 16, 19, 21, 20, 20. If nothing fits, lo stays at the minimum and the
        // text overflows.
        for (int i = 0; i < 6 && hi - lo > 0.5f; ++i) {
            style.fontSize = std::floor((lo + hi) / 2);
            LayoutText(parsed, style, r.width, r.height, pixelScale, info_);
            (FitsIn(info_, r.width, r.height) ? lo : hi) = style.fontSize;
        }
        // The last size tried may have been one that failed, so info_ must be laid out again at
        // lo.
        style.fontSize = lo;
        LayoutText(parsed, style, r.width, r.height, pixelScale, info_);
    }
    pushed_.clear();
    for (auto& m : info_.meshInfo)
        pushed_.push_back(m.colors32);
    laidText_ = text, laidSize_ = fontSize, laidW_ = r.width, laidH_ = r.height, laidScale_ = pixelScale;
    laidColor_ = color, laidAlign_ = alignment, laidWrap_ = wordWrap, laidSpacing_ = lineSpacing;
    laidFit_ = bestFit, laidMin_ = minFontSize;
}

const TextInfo& TextGraphic::GetTextInfo() {
    // Before the first draw the scale comes from the canvas, so the layout matches what will be drawn.
    if (Canvas* c = FindCanvas(Object()); c && c->renderMode != RenderMode::WorldSpace)
        lastScale_ = c->ScaleFactor();
    Refresh(lastScale_);
    return info_;
}

// No real font size equals -1, so the next comparison fails and forces a layout, which also drops
// pushed colours.
void TextGraphic::ForceMeshUpdate() {
    laidSize_ = -1;
    Refresh(lastScale_);
}

// Measures the current layout, so the result reflects wrapping and best fit in the present
// rectangle. Empty text gives zero.
Vec2 TextGraphic::PreferredSize() {
    const TextInfo& info = GetTextInfo();
    float w = 0, h = 0;
    for (const auto& c : info.characterInfo)
        w = std::max(w, c.x1), h = std::max(h, c.y1);
    return {w, h};
}

// Call it after editing the colours in textInfo(), since drawing reads only this copy. The colour
// lists must keep one entry per vertex, because EmitUI indexes them by vertex.
void RichText::UpdateVertexData() {
    for (std::size_t m = 0; m < info_.meshInfo.size() && m < pushed_.size(); ++m)
        pushed_[m] = info_.meshInfo[m].colors32;
}

void TextGraphic::EmitUI(UIEmit& e) {
    lastScale_ = e.pixelScale;
    Refresh(e.pixelScale);
    RectTransform* rt = Rect();
    if (!rt)
        return;
    engine::Rect r = rt->GetRect();
    const Transform& t = GetTransform();
    auto& verts = e.ctx->list.Vertices();
    for (std::size_t m = 0; m < info_.meshInfo.size(); ++m) {
        const TextMeshInfo& mesh = info_.meshInfo[m];
        for (std::size_t q = 0; q + 3 < mesh.vertices.size(); q += 4) {
            float xy[8], uv[8];
            for (int k = 0; k < 4; ++k) {
                const DrawVertex& v = mesh.vertices[q + static_cast<std::size_t>(k)];
                // Layout y runs down from the top of the rectangle, local y runs up: with YMax 50,
                // a vertex at 20 lands at 30.
                e.ToTarget(t.TransformPoint({r.x + v.x, r.YMax() - v.y, 0}), xy[2 * k], xy[2 * k + 1]);
                uv[2 * k] = v.u, uv[2 * k + 1] = v.v;
            }
            DrawItem& item = e.ctx->list.AddQuad(*e.key, mesh.texture, xy, uv, {}, e.mask);
            item.maskGroup = e.maskGroup;
            item.clip = e.clip;
            // Each corner keeps its own pushed colour.
            for (int k = 0; k < 4; ++k)
                verts[item.firstVertex + static_cast<std::uint32_t>(k)].color =
                    pushed_[m][q + static_cast<std::size_t>(k)];
        }
    }
}

// Reverses the mapping used in drawing, from local space to layout coordinates: with the
// rectangle's left edge at -100, local x -30 becomes 70.
int FindIntersectingLink(RichText& label, Vec2 screen, const Camera* camera) {
    RectTransform* rt = label.Rect();
    if (!rt)
        return -1;
    const TextInfo& info = label.GetTextInfo();
    Vec3 l = rt->ScreenToLocal(screen, camera);
    engine::Rect r = rt->GetRect();
    return FindLinkAt(info, l.x - r.x, r.YMax() - l.y);
}

void Button::Reflect(StructBuilder<Button>& r) {
    r.Field("onClick", &Button::onClick).Field("interactable", &Button::interactable);
}

void Button::Click() {
    if (interactable && IsActiveAndEnabled())
        onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) {
    Click();
}

void Mask::Reflect(StructBuilder<Mask>& r) {
    r.Field("showMaskGraphic", &Mask::showMaskGraphic).Field("alphaCutoff", &Mask::alphaCutoff);
}

void RectMask2D::Reflect(StructBuilder<RectMask2D>&) {}

} // namespace engine
