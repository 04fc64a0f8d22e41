/*
 * Breaks parsed text into lines, aligns them and builds one textured mesh per glyph texture.
 * LayoutText measures all glyphs first in whole target pixels, scales them back to canvas units,
 * then chooses the line ranges and finally places boxes and vertices. FindLinkAt later searches
 * those boxes. The font comes from a global provider, looked up at each layout, with a built-in
 * fixed-width font behind it.
 */
#include "engine/ui/text_layout.h"

#include "engine/ui/font.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Stands in for a missing provider or glyph and succeeds for any character. At size 10 it advances
// 6 and has a line height of 12; spaces and breaks get no box, which makes them invisible.
class FixedWidthFont final : public FontProvider {
public:
    bool GetGlyph(char32_t c, int size, Glyph& g) override {
        g = {};
        g.advance = std::round(size * 0.6f);
        if (c == U' ' || c == U'\n')
            return true;
        g.w = g.advance;
        g.h = static_cast<float>(size);
        return true;
    }
    float LineHeight(int size) override { return std::round(size * 1.2f); }
};

FixedWidthFont g_fixed;
FontProvider* g_provider = nullptr;

struct Pending {
    int charIndex;
    Glyph glyph;
    float x;
};

} // namespace

FontProvider* CurrentFontProvider() {
    return g_provider ? g_provider : &g_fixed;
}
// The pointer is not owned, so the provider must outlive its use here. Null brings back the
// built-in font, and finished layouts are not redone.
void SetCurrentFontProvider(FontProvider* provider) {
    g_provider = provider;
}

void LayoutText(const ParsedRichText& text, const TextStyle& style, float width, float height, float pixelScale,
                TextInfo& out) {
    out.characterInfo.clear();
    out.meshInfo.clear();
    out.linkInfo = text.links;
    FontProvider* font = CurrentFontProvider();
    // Written as a negation so that NaN also falls back to 1, as do zero and negative scales,
    // before the division below.
    if (!(pixelScale > 0))
        pixelScale = 1;
    // A font size of 36 at scale 2 is measured at 72 pixels, and inv of 0.5 brings the metrics
    // back to canvas units.
    int px = std::max(1, static_cast<int>(std::lround(style.fontSize * pixelScale)));
    float inv = 1.0f / pixelScale;
    float lineH = font->LineHeight(px) * inv * style.lineSpacing;
    std::size_t n = text.chars.size();
    out.characterInfo.resize(n);
    std::vector<Glyph> glyphs(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!font->GetGlyph(text.chars[i].code, px, glyphs[i]))
            g_fixed.GetGlyph(text.chars[i].code, px, glyphs[i]);
        auto& ci = out.characterInfo[i];
        ci.character = text.chars[i].code;
        ci.index = static_cast<int>(i);
    }
    // Break into lines: explicit breaks, then word wrap at spaces when the line would overflow.
    std::vector<std::pair<std::size_t, std::size_t>> lines; // [begin, end)
    std::size_t begin = 0;
    // The bound includes n, so empty text still gives one line and a trailing line break adds an
    // empty one.
    while (begin <= n) {
        float x = 0;
        std::size_t i = begin, lastSpace = SIZE_MAX;
        std::size_t end = n, next = n + 1;
        for (; i < n; ++i) {
            char32_t c = text.chars[i].code;
            if (c == U'\n') {
                end = i, next = i + 1;
                break;
            }
            float adv = glyphs[i].advance * inv;
            // Spaces never cause a wrap, and i > begin keeps at least one character on a line,
            // without which a too narrow width would loop forever. With width 50 and advances of
            // 10, "abc defg" overflows at 'e' and breaks at the space, which belongs to neither
            // line.
            if (style.wrap && width > 0 && x + adv > width + 0.01f && i > begin && c != U' ') {
                if (lastSpace != SIZE_MAX)
                    end = lastSpace, next = lastSpace + 1;
                else
                    end = i, next = i;
                break;
            }
            if (c == U' ')
                lastSpace = i;
            x += adv;
        }
        lines.emplace_back(begin, end);
        if (next > n)
            break;
        begin = next;
    }
    out.lineCount = static_cast<int>(lines.size());
    out.characterCount = static_cast<int>(n);
    float totalH = lineH * static_cast<float>(lines.size());
    int av = static_cast<int>(style.alignment) / 3, ah = static_cast<int>(style.alignment) % 3;
    // Text taller than the rectangle gives a negative start, so middle alignment overflows equally
    // at both ends.
    float y = av == 0 ? 0 : av == 1 ? (height - totalH) / 2 : height - totalH;
    Color32 base = ToColor32(style.color);
    for (std::size_t li = 0; li < lines.size(); ++li, y += lineH) {
        auto [b, e] = lines[li];
        float w = 0;
        for (std::size_t i = b; i < e; ++i)
            w += glyphs[i].advance * inv;
        float x = ah == 0 ? 0 : ah == 1 ? (width - w) / 2 : width - w;
        for (std::size_t i = b; i < e; ++i) {
            auto& ci = out.characterInfo[i];
            const Glyph& g = glyphs[i];
            ci.lineNumber = static_cast<int>(li);
            ci.x0 = x;
            ci.x1 = x + g.advance * inv;
            ci.y0 = y;
            ci.y1 = y + lineH;
            ci.isVisible = g.w > 0 && g.h > 0 && text.chars[i].code != U' ';
            if (ci.isVisible) {
                // Characters sharing a texture share a mesh, and the mesh index is what the
                // character stores.
                std::size_t m = 0;
                while (m < out.meshInfo.size() && out.meshInfo[m].texture != g.texture)
                    ++m;
                if (m == out.meshInfo.size())
                    out.meshInfo.push_back({g.texture, {}, {}});
                auto& mesh = out.meshInfo[m];
                ci.materialReferenceIndex = static_cast<int>(m);
                ci.vertexIndex = static_cast<int>(mesh.vertices.size());
                float gx0 = x + g.left * inv, gy0 = y + g.top * inv;
                float gx1 = gx0 + g.w * inv, gy1 = gy0 + g.h * inv;
                Color32 c = text.chars[i].hasColor ? text.chars[i].color : base;
                mesh.vertices.push_back({gx0, gy0, c, g.u0, g.v0});
                mesh.vertices.push_back({gx1, gy0, c, g.u1, g.v0});
                mesh.vertices.push_back({gx1, gy1, c, g.u1, g.v1});
                mesh.vertices.push_back({gx0, gy1, c, g.u0, g.v1});
                // Four colours per quad keep colors32 parallel to vertices, so vertexIndex
                // addresses both.
                for (int k = 0; k < 4; ++k)
                    mesh.colors32.push_back(c);
            }
            x += g.advance * inv;
        }
        // The break lies outside the line's range, so it gets its line number here, with a
        // zero-width box at the line's end that no point can hit.
        if (e < n && text.chars[e].code == U'\n') {
            auto& ci = out.characterInfo[e];
            ci.lineNumber = static_cast<int>(li);
            ci.x0 = ci.x1 = x;
            ci.y0 = y, ci.y1 = y + lineH;
        }
    }
    // Invisible characters point at the next visible one's vertices, so indices stay monotonic.
    int nextIndex = 0;
    // Testing before the decrement lets the unsigned index reach 0 without wrapping.
    for (std::size_t i = n; i-- > 0;) {
        auto& ci = out.characterInfo[i];
        if (ci.isVisible)
            nextIndex = ci.vertexIndex;
        else
            ci.vertexIndex = nextIndex;
    }
}

int FindLinkAt(const TextInfo& info, float x, float y) {
    for (std::size_t l = 0; l < info.linkInfo.size(); ++l) {
        const auto& link = info.linkInfo[l];
        for (int k = 0; k < link.linkTextLength; ++k) {
            std::size_t i = static_cast<std::size_t>(link.linkTextfirstCharacterIndex + k);
            if (i >= info.characterInfo.size())
                break;
            const auto& c = info.characterInfo[i];
            // Boxes are half-open, so neighbours never both claim a shared edge. They span the
            // full line height, so the space around a glyph and spaces within a link count as
            // hits.
            if (x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1)
                return static_cast<int>(l);
        }
    }
    return -1;
}

} // namespace engine
