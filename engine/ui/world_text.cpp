/*
 * Lays out a label when its inputs change and emits its glyphs as quads in the world. Refresh
 * compares the fields with the values last laid out and rebuilds info_ only on a difference.
 * Drawing takes its colours from pushed_, a separate copy, so edits made through textInfo show
 * only after UpdateVertexData.
 */
#include "engine/ui/world_text.h"

#include "engine/core/inspect.h"
#include "engine/data/reflection.h"

namespace engine {

void WorldText::Reflect(StructBuilder<WorldText>& r) {
    r.Base<Renderer>()
        .Field("text", &WorldText::text)
        .Field("fontSize", &WorldText::fontSize)
        .Field("color", &WorldText::color)
        .Field("width", &WorldText::width)
        .Field("height", &WorldText::height)
        .Field("pivot", &WorldText::pivot)
        .Field("alignment", &WorldText::alignment)
        .Field("wordWrap", &WorldText::wordWrap);
}

void WorldText::Refresh(float ppu) {
    if (text == laidText_ && fontSize == laidSize_ && width == laidW_ && height == laidH_ && ppu == laidScale_ &&
        color == laidColor_ && alignment == laidAlign_ && wordWrap == laidWrap_)
        return;
    TextStyle style;
    style.fontSize = fontSize;
    style.color = color;
    style.alignment = alignment;
    style.wrap = wordWrap;
    LayoutText(ParseRichText(text), style, width, height, ppu, info_);
    // A new layout replaces both colour sets, so colours changed by hand are lost whenever any
    // compared input changes, including the scale, and must be applied again.
    pushed_.clear();
    for (auto& m : info_.meshInfo)
        pushed_.push_back(m.colors32);
    laidText_ = text, laidSize_ = fontSize, laidW_ = width, laidH_ = height, laidScale_ = ppu;
    laidColor_ = color, laidAlign_ = alignment, laidWrap_ = wordWrap;
}

// Uses the scale of the last Emit, or 100 before the first, so that drawing at an unchanged scale
// keeps this layout and its edited colours.
TextInfo& WorldText::textInfo() {
    Refresh(lastScale_);
    return info_;
}

void WorldText::UpdateVertexData() {
    for (std::size_t m = 0; m < info_.meshInfo.size() && m < pushed_.size(); ++m)
        pushed_[m] = info_.meshInfo[m].colors32;
}

// Bounds the layout box, not the glyphs: width 4 with pivot 0.5 spans -2 to 2 locally, even if the
// text overflows it.
bool WorldText::WorldBounds(Rect& out) const {
    float x0 = -pivot.x * width, y0 = -pivot.y * height;
    return QuadBounds(GetTransform().LocalToWorld(), x0, y0, x0 + width, y0 + height, out);
}

void WorldText::Emit(EmitContext& ctx) {
    lastScale_ = ctx.pixelsPerUnitY * GetTransform().LossyScale().y;
    Refresh(lastScale_);
    const Affine& m = GetTransform().LocalToWorld();
    float left = -pivot.x * width, top = (1 - pivot.y) * height;
    DrawKey key = Key();
    auto& verts = ctx.list.Vertices();
    for (std::size_t k = 0; k < info_.meshInfo.size(); ++k) {
        const TextMeshInfo& mesh = info_.meshInfo[k];
        for (std::size_t q = 0; q + 3 < mesh.vertices.size(); q += 4) {
            float xy[8], uv[8];
            for (int c = 0; c < 4; ++c) {
                const DrawVertex& v = mesh.vertices[q + static_cast<std::size_t>(c)];
                // Layout y runs down from the box's top while local y runs up, hence the
                // subtraction: with height 1 and pivot 0.5, top is 0.5 and a vertex at 0.75 lands
                // at -0.25.
                ctx.ToTarget(m.Apply({left + v.x, top - v.y, 0}), xy[2 * c], xy[2 * c + 1]);
                uv[2 * c] = v.u, uv[2 * c + 1] = v.v;
            }
            DrawItem& item = ctx.list.AddQuad(key, mesh.texture, xy, uv, {});
            // Colours are written after AddQuad because firstVertex tells where the quad landed.
            // Indexing pushed_ this way needs one colour per vertex, so callers must not shorten
            // colors32.
            for (int c = 0; c < 4; ++c)
                verts[item.firstVertex + static_cast<std::uint32_t>(c)].color =
                    pushed_[k][q + static_cast<std::size_t>(c)];
        }
    }
}

void WorldText::Describe(RendererInfo& info) const {
    Renderer::Describe(info);
    info.color = color;
}

} // namespace engine
