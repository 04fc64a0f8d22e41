/*
 * Renders characters with SDL_ttf on first use and packs them into atlas textures of the render
 * device. GetGlyph finds or opens the font at the asked pixel size through SizeFor, returns a
 * cached glyph if there is one, and otherwise rasterises it, uploads it at the pen position and
 * caches the result. The pen (penX_, penY_, rowH_) and the current page are shared by all sizes.
 * If the font file cannot be opened, the provider does not register itself and GetGlyph returns
 * false.
 */
#include "backends/sdl/font.h"

#include "engine/core/render_log.h"
#include "engine/render/render_device.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace engine::sdl {

namespace {
// Every size of the font shares one atlas, grown a page at a time: most screens use a few hundred glyphs.
constexpr int kPageWidth = 1024, kPageHeight = 256;
} // namespace

// One opened pixel size with the glyphs made so far; font is null when opening that size failed.
struct SdlFontProvider::Size {
    TTF_Font* font = nullptr;
    int height = 0;
    std::unordered_map<char32_t, Glyph> glyphs;
};

SdlFontProvider::SdlFontProvider(RenderDevice* device, std::string fontPath)
    : device_(device), path_(std::move(fontPath)) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        RenderLog(std::string("fonts: ") + TTF_GetError());
        return;
    }
    // Opened only to learn whether the file is usable; the sizes really drawn are opened on demand
    // by SizeFor.
    TTF_Font* probe = TTF_OpenFont(path_.c_str(), 12);
    if (!probe) {
        RenderLog("font \"" + path_ + "\": " + TTF_GetError() + "; text uses a fixed-width stand-in");
        return;
    }
    TTF_CloseFont(probe);
    ok_ = true;
    SetCurrentFontProvider(this);
}

SdlFontProvider::~SdlFontProvider() {
    if (CurrentFontProvider() == this)
        SetCurrentFontProvider(nullptr);
    for (auto& [px, s] : sizes_)
        if (s->font)
            TTF_CloseFont(s->font);
}

SdlFontProvider::Size* SdlFontProvider::SizeFor(int px) {
    auto it = sizes_.find(px);
    if (it != sizes_.end())
        return it->second.get();
    auto s = std::make_unique<Size>();
    s->font = TTF_OpenFont(path_.c_str(), px);
    if (s->font)
        s->height = TTF_FontHeight(s->font);
    // A size that failed to open is stored too, so it is not tried again for every glyph.
    Size* raw = s.get();
    sizes_.emplace(px, std::move(s));
    return raw;
}

float SdlFontProvider::LineHeight(int px) {
    Size* s = ok_ ? SizeFor(px) : nullptr;
    // Without a font the line height is estimated: 20 pixels give 24.
    return s && s->font ? static_cast<float>(TTF_FontLineSkip(s->font)) : px * 1.2f;
}

bool SdlFontProvider::GetGlyph(char32_t c, int px, Glyph& out) {
    Size* s = ok_ ? SizeFor(px) : nullptr;
    if (!s || !s->font)
        return false;
    if (auto it = s->glyphs.find(c); it != s->glyphs.end()) {
        out = it->second;
        return true;
    }
    Glyph g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    if (TTF_GlyphMetrics32(s->font, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &adv) == 0)
        g.advance = static_cast<float>(adv);
    // Blank characters get an advance but no texels, so their texture stays unset.
    if (c != U' ' && c != U'\n' && c != U'\t') {
        SDL_Surface* surf = TTF_RenderGlyph32_Blended(s->font, static_cast<Uint32>(c), SDL_Color{255, 255, 255, 255});
        SDL_Surface* rgba = surf ? SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        if (surf)
            SDL_FreeSurface(surf);
        if (rgba && device_ && rgba->w <= kPageWidth) {
            // Rows fill left to right with a one-texel gap that keeps neighbours from bleeding in
            // when filtered. With the pen at 1000, a glyph 30 wide needs 1031 of 1024, so it
            // starts a new row below the tallest glyph of this one.
            if (penX_ + rgba->w + 1 > kPageWidth)
                penX_ = 0, penY_ += rowH_ + 1, rowH_ = 0;
            // A full page is replaced, not destroyed: glyphs cached earlier still point into it. A
            // glyph taller than kPageHeight gets a page of its own height.
            if (!page_ || penY_ + rgba->h > pageHeight_) {
                pageHeight_ = std::max(kPageHeight, rgba->h);
                std::vector<std::uint8_t> clear(static_cast<std::size_t>(kPageWidth) * pageHeight_ * 4, 0);
                page_ = device_->CreateTexture(clear.data(), kPageWidth, pageHeight_).id;
                penX_ = penY_ = rowH_ = 0;
            }
            std::vector<std::uint8_t> px4(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
            SDL_LockSurface(rgba);
            // Surface rows may be padded to pitch, while UpdateTexture takes tightly packed ones.
            for (int row = 0; row < rgba->h; ++row)
                std::memcpy(&px4[static_cast<std::size_t>(row) * rgba->w * 4],
                            static_cast<std::uint8_t*>(rgba->pixels) + row * rgba->pitch,
                            static_cast<std::size_t>(rgba->w) * 4);
            SDL_UnlockSurface(rgba);
            device_->UpdateTexture(page_, penX_, penY_, rgba->w, rgba->h, px4.data());
            const float pw = kPageWidth, ph = static_cast<float>(pageHeight_);
            g.texture = page_;
            g.w = static_cast<float>(rgba->w);
            g.h = static_cast<float>(rgba->h);
            g.u0 = static_cast<float>(penX_) / pw;
            g.v0 = static_cast<float>(penY_) / ph;
            g.u1 = static_cast<float>(penX_ + rgba->w) / pw;
            g.v1 = static_cast<float>(penY_ + rgba->h) / ph;
            penX_ += rgba->w + 1;
            rowH_ = std::max(rowH_, rgba->h);
        }
        if (rgba)
            SDL_FreeSurface(rgba);
    }
    // A glyph that could not be rendered is cached as well, with whatever advance was found, and
    // is not attempted again.
    s->glyphs.emplace(c, g);
    out = g;
    return true;
}

} // namespace engine::sdl
