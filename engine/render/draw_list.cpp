/*
 * Collects a frame's quads, meshes, mask shapes and clip rectangles into shared flat buffers, then
 * sorts the items into drawing order. Each item or mask refers to its geometry by offset, so
 * sorting moves the items alone and leaves vertices and indices where they are. A frame starts
 * with Clear(), appends, and calls Sort() once the keys are final.
 */
#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Written as !(v > 0) so that NaN also becomes 0; it would fail a plain v <= 0 test and reach the
// rounding. In between, values round to the nearest step: 0.5 gives 127.5, which becomes 128.
Color32 ToColor32(const Color& c) {
    auto ch = [](float v) {
        if (!(v > 0))
            return std::uint8_t{0};
        if (v >= 1)
            return std::uint8_t{255};
        return static_cast<std::uint8_t>(std::lround(v * 255.0f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

Color ToColor(const Color32& c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

const char* MaskInteractionName(MaskInteraction m) {
    switch (m) {
    case MaskInteraction::VisibleInsideMask:
        return "VisibleInsideMask";
    case MaskInteraction::VisibleOutsideMask:
        return "VisibleOutsideMask";
    default:
        return "None";
    }
}

// Room for 4096 quads at four vertices and six indices each. These are starting sizes, not limits.
DrawList::DrawList() {
    items_.reserve(4096);
    vertices_.reserve(4096 * 4);
    indices_.reserve(4096 * 6);
    masks_.reserve(64);
    clips_.reserve(16);
    near_.reserve(1024);
}

// The sequence restarts with the items, as it only has to order items within one frame. Target
// size and clear colour are kept.
void DrawList::Clear() {
    items_.clear();
    vertices_.clear();
    indices_.clear();
    masks_.clear();
    clips_.clear();
    near_.clear();
    sequence_ = 0;
}

void DrawList::PushQuadVertices(const float xy[8], const float uv[8], Color32 color) {
    for (int i = 0; i < 4; ++i)
        vertices_.push_back({xy[2 * i], xy[2 * i + 1], color, uv[2 * i], uv[2 * i + 1]});
}

// The returned reference lets the caller set fields that aren't parameters, such as maskGroup and
// clip. Use it at once: the next added item may reallocate the list, and Sort() moves items about.
DrawItem& DrawList::AddQuad(const DrawKey& key, TextureId texture, const float xy[8], const float uv[8], Color32 color,
                            MaskInteraction mask, BlendMode blend) {
    DrawItem item;
    item.key = key;
    item.sequence = sequence_++;
    item.texture = texture;
    item.firstVertex = static_cast<std::uint32_t>(vertices_.size());
    item.vertexCount = 4;
    item.firstIndex = static_cast<std::uint32_t>(indices_.size());
    item.indexCount = 6;
    item.mask = mask;
    item.blend = blend;
    PushQuadVertices(xy, uv, color);
    // Two triangles sharing the diagonal from corner 0 to corner 2. Indices count from the item's
    // own first vertex, so a second quad has firstVertex 4 but still stores 0 to 3.
    for (int i : {0, 1, 2, 0, 2, 3})
        indices_.push_back(i);
    items_.push_back(item);
    return items_.back();
}

// Indices must be relative to the given vertices, as they are copied unchanged. Neither span may
// point into this list's own buffers, because the insert can reallocate them while reading.
DrawItem& DrawList::AddMesh(const DrawKey& key, TextureId texture, std::span<const DrawVertex> vertices,
                            std::span<const int> indices, MaskInteraction mask) {
    DrawItem item;
    item.key = key;
    item.sequence = sequence_++;
    item.texture = texture;
    item.firstVertex = static_cast<std::uint32_t>(vertices_.size());
    item.vertexCount = static_cast<std::uint32_t>(vertices.size());
    item.firstIndex = static_cast<std::uint32_t>(indices_.size());
    item.indexCount = static_cast<std::uint32_t>(indices.size());
    item.mask = mask;
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    indices_.insert(indices_.end(), indices.begin(), indices.end());
    items_.push_back(item);
    return items_.back();
}

// The quad goes into the shared vertex buffer but gets no indices and no sequence number, so
// Sort() doesn't affect masks.
void DrawList::AddMask(std::uint16_t group, TextureId texture, const float xy[8], const float uv[8],
                       float alphaCutoff) {
    MaskShape m;
    m.group = group;
    m.texture = texture;
    m.firstVertex = static_cast<std::uint32_t>(vertices_.size());
    m.alphaCutoff = alphaCutoff;
    PushQuadVertices(xy, uv, Color32{});
    masks_.push_back(m);
}

// Returns the index plus one, ready for DrawItem::clip: the first rectangle gives 1, which leaves
// 0 for no clipping.
std::uint16_t DrawList::AddClip(const ClipRect& r) {
    clips_.push_back(r);
    return static_cast<std::uint16_t>(clips_.size());
}

bool DrawList::HasMaskGroup(std::uint16_t group) const {
    return std::any_of(masks_.begin(), masks_.end(), [&](const MaskShape& m) { return m.group == group; });
}

// std::sort doesn't keep the order of equal elements, so the unique sequence number settles ties.
// Without it, overlapping items with equal keys could swap places between frames.
void DrawList::Sort() {
    std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.key.pass != b.key.pass)
            return a.key.pass < b.key.pass;
        if (a.key.layer != b.key.layer)
            return a.key.layer < b.key.layer;
        if (a.key.order != b.key.order)
            return a.key.order < b.key.order;
        if (a.key.depth != b.key.depth)
            return a.key.depth > b.key.depth;
        if (a.key.placed != b.key.placed)
            return a.key.placed < b.key.placed;
        return a.sequence < b.sequence;
    });
}

} // namespace engine
