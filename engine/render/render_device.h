// What the engine needs from a drawing backend: textures (loaded from PNG/SVG files, decoded from
// downloaded bytes, or made from pixels) and the execution of a sorted draw list. The engine keeps
// no SDL types; the SDL backend implements this and registers itself as the current device.
// Without a device, textures are 0 and nothing is drawn, but sizes are still known where possible.
#pragma once
#include "engine/render/draw_types.h"

#include "engine/render/picture_cache.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

class DrawList;

struct TextureInfo {
    TextureId id = 0;
    int width = 0, height = 0;
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    // PNG or SVG; an SVG is rasterised at svgWidth x svgHeight when both are > 0. id 0 and error set on failure.
    virtual TextureInfo LoadTexture(const std::string& path, int svgWidth, int svgHeight, std::string& error) = 0;
    virtual TextureInfo DecodeTexture(std::span<const std::uint8_t> bytes, std::string& error) = 0;
    // Pixels are RGBA, 8 bits a channel, rows top to bottom.
    virtual TextureInfo CreateTexture(const std::uint8_t* rgba, int width, int height) = 0;
    // The same, taking the pixels over: the device may upload them later, when first drawn or when it has time
    // between frames. The sizes are known at once.
    virtual TextureInfo AdoptTexture(std::vector<std::uint8_t>&& rgba, int width, int height) {
        return CreateTexture(rgba.data(), width, height);
    }
    // The same for a picture that a cache file also holds (origin.cacheFile): the device may free the texture
    // while it is neither drawn nor near the view, and read it back from that file before it is drawn again.
    virtual TextureInfo AdoptCachedPicture(std::vector<std::uint8_t>&& rgba, int width, int height,
                                           const PictureOrigin& /*origin*/) {
        return AdoptTexture(std::move(rgba), width, height);
    }
    // True when AdoptCachedPicture also takes a picture without its pixels (empty `rgba`, the size given): the
    // device then reads them from the cache file when the picture is first wanted.
    virtual bool ReadsPicturesWhenWanted() const { return false; }
    virtual void UpdateTexture(TextureId id, int x, int y, int w, int h, const std::uint8_t* rgba) = 0;
    virtual void DestroyTexture(TextureId id) = 0;
    // A 2x2 opaque magenta texture, shown in place of missing or broken assets.
    virtual TextureId PlaceholderTexture() = 0;
    virtual void Draw(const DrawList& list) = 0;
    // True when sprites should come through the picture cache (engine/render/picture_cache.h), prepared off the
    // main thread and handed over with CreateTexture, rather than through LoadTexture.
    virtual bool TakesPictures() const { return false; }
};

RenderDevice* CurrentRenderDevice();
void SetCurrentRenderDevice(RenderDevice* device);

} // namespace engine
