// Sprite assets: a rectangle of a texture with a pivot (0..1 from the bottom-left) and a
// pixels-per-unit scale. A file is loaded once per path and options while anything holds its sprite;
// the texture is freed with the last holder. A missing or broken file gives one log line and a magenta
// placeholder of one world unit, never a failure.
#pragma once
#include "engine/render/draw_types.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

struct SpriteOptions {
    float pixelsPerUnit = 100;
    float pivotX = 0.5f, pivotY = 0.5f;
    int svgWidth = 0, svgHeight = 0; // 0: the SVG's own size
    friend bool operator==(const SpriteOptions&, const SpriteOptions&) = default;
};

struct Sprite {
    std::string path;
    TextureId texture = 0;
    int textureWidth = 0, textureHeight = 0;
    float rectX = 0, rectY = 0, rectW = 0, rectH = 0; // pixels of the texture, y down
    float pivotX = 0.5f, pivotY = 0.5f;
    float pixelsPerUnit = 100;
    bool placeholder = false;

    float WorldWidth() const { return rectW / pixelsPerUnit; }
    float WorldHeight() const { return rectH / pixelsPerUnit; }
};

using SpriteRef = std::shared_ptr<const Sprite>;

// Relative paths are resolved against the content folder (engine/data/content.h).
SpriteRef LoadSprite(const std::string& path, const SpriteOptions& options = {});
// Starts preparing the pictures a scene names (paths as in scene data) on worker threads, skipping those whose
// sprites are loaded already; LoadSprite then takes them ready-made.
void PrepareSceneSprites(const std::vector<std::string>& paths);
// A sprite over an existing texture, e.g. one decoded from a download.
SpriteRef CreateSprite(TextureId texture, int textureWidth, int textureHeight, float pivotX, float pivotY,
                       float pixelsPerUnit = 100);
// Decodes downloaded image bytes into a sprite; empty with a log line when they are not an image.
SpriteRef SpriteFromBytes(const std::string& name, const std::uint8_t* data, std::size_t size, float pivotX,
                          float pivotY, float pixelsPerUnit = 100);
// The magenta stand-in of one world unit, without a log line.
SpriteRef PlaceholderSprite();
// Called by a device when it has drawn its first frame. Until then (the first scene of a start) pictures a cache file
// holds are read in when first wanted; later scenes load behind a cover or beside what shows, so their pictures are
// read ahead in full while the cover slides.
void NoteFirstFrameDrawn();
// Forgets cached sprites (textures of sprites still held stay with the device); used when a device is replaced.
void ClearSpriteCache();

} // namespace engine
