// Glyph source for text layout. The SDL backend rasterises DejaVu Sans into atlas textures; with no
// backend a fixed-width stand-in keeps layout (and hit-testing) working, without texture.
#pragma once
#include "engine/render/draw_types.h"

namespace engine {

struct Glyph {
    float advance = 0;
    float left = 0, top = 0; // bitmap box offset from the pen and from the line top, pixels
    float w = 0, h = 0;
    TextureId texture = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

class FontProvider {
public:
    virtual ~FontProvider() = default;
    virtual bool GetGlyph(char32_t c, int pixelSize, Glyph& out) = 0;
    virtual float LineHeight(int pixelSize) = 0;
};

FontProvider* CurrentFontProvider(); // never null: falls back to the fixed-width stand-in
void SetCurrentFontProvider(FontProvider* provider);

} // namespace engine
