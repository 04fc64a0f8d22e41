// The per-frame list of things to draw: renderers append quads and meshes in target pixels
// (y down), masks append their shapes, then Sort() orders items by pass, sorting layer, order in
// layer, depth (far first), placement (the renderer placed last draws in front) and submission. Clear() keeps every
// buffer's capacity, so a frame in steady state allocates nothing.
#pragma once
#include "engine/render/draw_types.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

struct DrawKey {
    std::int32_t pass = 0;    // 0 is the world; canvases draw in later passes
    std::int32_t layer = 0;   // sorting layer value (position in the fixed order)
    std::int32_t order = 0;   // order in layer
    float depth = 0;          // larger is farther from the camera and draws first
    std::uint64_t placed = 0; // among equals, the later placed draws in front (0: never placed)
};

struct ClipRect {
    float x = 0, y = 0, w = 0, h = 0;
};

struct DrawItem {
    DrawKey key;
    std::uint32_t sequence = 0;
    TextureId texture = 0;
    std::uint32_t firstVertex = 0, vertexCount = 0;
    std::uint32_t firstIndex = 0, indexCount = 0;
    MaskInteraction mask = MaskInteraction::None;
    BlendMode blend = BlendMode::Alpha;
    std::uint16_t maskGroup = 0; // 0: the world's sprite masks; others: one UI mask each
    std::uint16_t clip = 0;      // 0: none, else index + 1 into Clips()
};

// A mask shape: its texture's alpha (thresholded by the backend) marks where masked items show.
struct MaskShape {
    std::uint16_t group = 0;
    TextureId texture = 0;
    std::uint32_t firstVertex = 0; // always a quad
    float alphaCutoff = 0.2f;
};

class DrawList {
public:
    DrawList();
    void Clear();
    void SetTargetSize(int w, int h) { width_ = w, height_ = h; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // What the frame is cleared to (the main camera's background).
    Color clearColor = Color::Black();

    // Corners in order top-left, top-right, bottom-right, bottom-left of the texture; uv in 0..1.
    DrawItem& AddQuad(const DrawKey& key, TextureId texture, const float xy[8], const float uv[8], Color32 color,
                      MaskInteraction mask = MaskInteraction::None, BlendMode blend = BlendMode::Alpha);
    DrawItem& AddMesh(const DrawKey& key, TextureId texture, std::span<const DrawVertex> vertices,
                      std::span<const int> indices, MaskInteraction mask = MaskInteraction::None);
    void AddMask(std::uint16_t group, TextureId texture, const float xy[8], const float uv[8], float alphaCutoff);
    std::uint16_t AddClip(const ClipRect& r);

    void Sort();

    const std::vector<DrawItem>& Items() const { return items_; }
    std::vector<DrawItem>& Items() { return items_; }
    const std::vector<DrawVertex>& Vertices() const { return vertices_; }
    std::vector<DrawVertex>& Vertices() { return vertices_; }
    const std::vector<int>& Indices() const { return indices_; }
    const std::vector<MaskShape>& Masks() const { return masks_; }
    const std::vector<ClipRect>& Clips() const { return clips_; }
    bool HasMaskGroup(std::uint16_t group) const;
    // Textures of what lies just outside the view this frame: the device keeps them ready (or readies them) so
    // that they can be drawn at once when they come into view.
    void KeepNear(TextureId texture) { near_.push_back(texture); }
    const std::vector<TextureId>& Near() const { return near_; }

private:
    void PushQuadVertices(const float xy[8], const float uv[8], Color32 color);
    int width_ = 0, height_ = 0;
    std::uint32_t sequence_ = 0;
    std::vector<DrawItem> items_;
    std::vector<DrawVertex> vertices_;
    std::vector<int> indices_; // relative to the item's first vertex
    std::vector<MaskShape> masks_;
    std::vector<ClipRect> clips_;
    std::vector<TextureId> near_;
};

} // namespace engine
