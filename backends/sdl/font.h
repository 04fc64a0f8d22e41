// DejaVu Sans through SDL_ttf: glyphs are rendered once per size and packed into one atlas (pages of
// 1024 x 256 texels, added as needed) of the current render device. Registers itself as the engine's font provider
// while alive.
#pragma once
#include "engine/render/draw_types.h"
#include "engine/ui/font.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class RenderDevice;
}

namespace engine::sdl {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class SdlFontProvider final : public FontProvider {
public:
    explicit SdlFontProvider(RenderDevice* device, std::string fontPath = kDefaultFontPath);
    ~SdlFontProvider() override;
    SdlFontProvider(const SdlFontProvider&) = delete;
    SdlFontProvider& operator=(const SdlFontProvider&) = delete;
    bool Ok() const { return ok_; }

    bool GetGlyph(char32_t c, int pixelSize, Glyph& out) override;
    float LineHeight(int pixelSize) override;

private:
    struct Size;
    Size* SizeFor(int px);
    RenderDevice* device_;
    std::string path_;
    bool ok_ = false;
    std::map<int, std::unique_ptr<Size>> sizes_;
    TextureId page_ = 0; // the atlas page glyphs go into now
    int pageHeight_ = 0, penX_ = 0, penY_ = 0, rowH_ = 0;
};

} // namespace engine::sdl
