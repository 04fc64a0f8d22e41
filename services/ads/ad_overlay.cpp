/*
 * Paints the shown ads as coloured quads and text meshes. PaintAdOverlay asks the service for its
 * current banners and full-screen ad, lays them out with LayoutBanner and LayoutFullScreen, and
 * emits them through Rect, Bar and Text. The items share one pass and are stacked by their order
 * number: banners use 0 to 2 and the full-screen ad 10 to 14, so the ad covers the banners. Static
 * buffers and the label cache live on between frames without a lock, so calls must not overlap.
 */
#include "services/ads/ad_overlay.h"

#include "engine/render/render_device.h"
#include "engine/ui/font.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/text_layout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace services::ads {

namespace {

using engine::Color32;
using engine::DrawKey;

void Rect(engine::DrawList& list, int order, const PixelRect& r, Color32 c) {
    const float xy[8] = {r.x, r.y, r.x + r.w, r.y, r.x + r.w, r.y + r.h, r.x, r.y + r.h};
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    list.AddQuad(DrawKey{kAdOverlayPass, 0, order, 0}, 0, xy, uv, c);
}

// A bar of the given thickness from (x0, y0) to (x1, y1).
void Bar(engine::DrawList& list, int order, float x0, float y0, float x1, float y1, float thickness, Color32 c) {
    // (nx, ny) is half the thickness at a right angle to the line. From (0, 0) to (10, 0) with
    // thickness 2 it is (0, 1), so the corners lie at y 1 and y -1.
    float dx = x1 - x0, dy = y1 - y0;
    float len = std::sqrt(dx * dx + dy * dy);
    // A bar without length has no direction, and the next step would divide by zero.
    if (len <= 0)
        return;
    float nx = -dy / len * thickness / 2, ny = dx / len * thickness / 2;
    const float xy[8] = {x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny};
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    list.AddQuad(DrawKey{kAdOverlayPass, 0, order, 0}, 0, xy, uv, c);
}

// A label's meshes, placed in its box. The overlay is painted every frame with the same few labels, so each is
// laid out once and kept: painting a shown banner then allocates nothing.
struct LaidOutText {
    std::string text;
    float x = 0, y = 0, w = 0, h = 0, size = 0;
    Color32 colour;
    std::vector<std::pair<engine::TextureId, std::vector<engine::DrawVertex>>> meshes;
    // Runs parallel to meshes: indices[m] belongs to meshes[m], so both must grow together.
    std::vector<std::vector<int>> indices;
};

// The returned reference points into the cache and holds only until the next call, which may evict
// or move entries; Text uses it up at once.
const LaidOutText& LayOut(const std::string& text, const PixelRect& box, float size, Color32 colour) {
    static std::vector<LaidOutText> cache;
    static const engine::RenderDevice* device = nullptr;
    if (device != engine::CurrentRenderDevice()) { // glyph textures belong to the device
        cache.clear();
        device = engine::CurrentRenderDevice();
    }
    // The floats are compared exactly, which works because an unchanged screen yields the same
    // numbers on each frame.
    for (const LaidOutText& t : cache)
        if (t.text == text && t.x == box.x && t.y == box.y && t.w == box.w && t.h == box.h && t.size == size &&
            t.colour.r == colour.r && t.colour.g == colour.g && t.colour.b == colour.b && t.colour.a == colour.a)
            return t;
    // Evicts by age of entry, not by last use, and so bounds the cache at 16 labels even when
    // banner sizes or unit ids keep changing.
    if (cache.size() >= 16)
        cache.erase(cache.begin());
    LaidOutText& t = cache.emplace_back();
    t.text = text;
    t.x = box.x, t.y = box.y, t.w = box.w, t.h = box.h, t.size = size, t.colour = colour;
    engine::TextStyle style;
    style.fontSize = size;
    style.color = engine::ToColor(colour);
    style.alignment = engine::TextAnchor::MiddleCenter;
    style.wrap = true;
    engine::TextInfo info;
    engine::LayoutText(engine::ParseRichText(text), style, box.w, box.h, 1.0f, info);
    for (const auto& mesh : info.meshInfo) {
        if (mesh.vertices.empty())
            continue;
        // Copied because info is local to this call and the vertices are moved below.
        std::vector<engine::DrawVertex> vertices = mesh.vertices;
        for (size_t i = 0; i < vertices.size(); ++i) {
            // The layout was given only the box's width and height, so the box's corner is added
            // here to get screen positions.
            vertices[i].x += box.x;
            vertices[i].y += box.y;
            // A mesh may carry fewer colours than vertices; the rest keep the colour they came
            // with.
            if (i < mesh.colors32.size())
                vertices[i].color = mesh.colors32[i];
        }
        std::vector<int> indices;
        // Each four vertices form a quad of two triangles: vertices 4 to 7 give 4, 5, 6 and 4, 6,
        // 7. A remainder of fewer than four is left out.
        for (int q = 0; q + 3 < static_cast<int>(vertices.size()); q += 4)
            indices.insert(indices.end(), {q, q + 1, q + 2, q, q + 2, q + 3});
        // The move must come after the index loop, which still reads the vertex count.
        t.meshes.emplace_back(mesh.texture, std::move(vertices));
        t.indices.push_back(std::move(indices));
    }
    return t;
}

void Text(engine::DrawList& list, int order, const std::string& text, const PixelRect& box, float size,
          Color32 colour) {
    const LaidOutText& t = LayOut(text, box, size, colour);
    // A label can span several textures, and each needs a mesh item of its own.
    for (size_t m = 0; m < t.meshes.size(); ++m)
        list.AddMesh(DrawKey{kAdOverlayPass, 0, order, 0}, t.meshes[m].first, t.meshes[m].second, t.indices[m]);
}

Color32 KindColour(AdKind kind) {
    switch (kind) {
    case AdKind::Interstitial:
        return {52, 110, 210, 255};
    case AdKind::Rewarded:
        return {46, 160, 90, 255};
    case AdKind::RewardedInterstitial:
        return {30, 150, 160, 255};
    case AdKind::AppOpen:
        return {230, 140, 40, 255};
    case AdKind::Banner:
        break;
    }
    return {120, 90, 200, 255};
}

const char* KindTitle(AdKind kind) {
    switch (kind) {
    case AdKind::Interstitial:
        return "Interstitial";
    case AdKind::Rewarded:
        return "Rewarded";
    case AdKind::RewardedInterstitial:
        return "Rewarded interstitial";
    case AdKind::AppOpen:
        return "App open";
    case AdKind::Banner:
        break;
    }
    return "Banner";
}

} // namespace

size_t PaintAdOverlay(const AdService& service, const OverlayScreen& screen, engine::DrawList& list) {
    // Remembered so that the result counts only the items added here, not what the list already
    // held.
    size_t before = list.Items().size();
    static std::vector<BannerStrip> banners; // reused each frame
    service.VisibleBanners(banners);
    for (const BannerStrip& strip : banners) {
        PixelRect r = LayoutBanner(strip.size, strip.position, screen.width, screen.height, screen.dpi);
        Rect(list, 0, r, {250, 250, 245, 255});
        // The border is 4 % of the strip's height but at least one pixel: a strip 100 pixels high
        // gets 4. It shows because the coloured rectangle is inset over the light one.
        float border = std::max(1.0f, r.h * 0.04f);
        Rect(list, 1, {r.x + border, r.y + border, r.w - 2 * border, r.h - 2 * border}, KindColour(AdKind::Banner));
        static std::string label; // reused, so composing it each frame keeps its storage
        label.assign("Test Ad  ·  Banner ");
        // The label names the final pixel size, after scaling and limiting to the screen, not the
        // size requested.
        label += std::to_string(static_cast<int>(std::round(r.w)));
        label += "×";
        label += std::to_string(static_cast<int>(std::round(r.h)));
        Text(list, 2, label, r, std::max(10.0f, r.h * 0.4f), {255, 255, 255, 255});
    }
    static FullScreenOverlay shownAd; // reused each frame
    if (service.ShownFullScreen(shownAd)) {
        const FullScreenOverlay* shown = &shownAd;
        FullScreenLayout layout = LayoutFullScreen(screen.width, screen.height);
        Rect(list, 10, layout.ad, {10, 12, 20, 230});
        float w = layout.ad.w, h = layout.ad.h;
        // The shares add up to the whole screen, 12 + 76 + 12 across and 14 + 72 + 14 down, which
        // centres the card.
        PixelRect card{w * 0.12f, h * 0.14f, w * 0.76f, h * 0.72f};
        Rect(list, 11, card, KindColour(shown->kind));
        // On 1080 by 1920 the title is 86.4 pixels, the kind 47.5 and the unit id 25.9, as the
        // last two are fractions of the first.
        float titleSize = std::max(14.0f, std::min(w, h) * 0.08f);
        Text(list, 12, "Test Ad", {card.x, card.y + card.h * 0.15f, card.w, card.h * 0.3f}, titleSize,
             {255, 255, 255, 255});
        Text(list, 12, KindTitle(shown->kind), {card.x, card.y + card.h * 0.45f, card.w, card.h * 0.2f},
             titleSize * 0.55f, {255, 255, 255, 230});
        Text(list, 12, shown->adUnitId, {card.x, card.y + card.h * 0.7f, card.w, card.h * 0.2f}, titleSize * 0.3f,
             {235, 240, 255, 200});
        const PixelRect& b = layout.closeButton;
        Rect(list, 13, b, {245, 245, 245, 255});
        float pad = b.w * 0.25f, thick = std::max(2.0f, b.w * 0.12f);
        Color32 ink{30, 30, 40, 255};
        // Two bars along the diagonals, each a quarter of the width in from the corners, make the
        // cross.
        Bar(list, 14, b.x + pad, b.y + pad, b.x + b.w - pad, b.y + b.h - pad, thick, ink);
        Bar(list, 14, b.x + b.w - pad, b.y + pad, b.x + pad, b.y + b.h - pad, thick, ink);
    }
    return list.Items().size() - before;
}

} // namespace services::ads
