/*
 * Loads pictures as shared sprites, choosing the route by what the current device can do, and
 * falls back to a placeholder when loading fails. LoadSprite looks in a weak cache keyed by path
 * and options, then obtains a texture, or just a size when there is no device. The device pointer
 * and its generation are shared state: changing the device empties the cache and stops older
 * sprites from freeing textures on the new one. PrepareSceneSprites readies pictures ahead of the
 * LoadSprite calls that will want them.
 */
#include "engine/render/sprite.h"

#include "engine/core/render_log.h"
#include "engine/data/content.h"
#include "engine/render/picture_cache.h"
#include "engine/render/render_device.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <span>

namespace engine {
namespace {

RenderDevice* g_device = nullptr;
// Whether cached pictures are read in when wanted (the device can, and has drawn nothing yet); read where scenes
// are parsed, off the main thread.
std::atomic<bool> g_readsWhenWanted{false};

PictureParts PartsToTake() {
    return g_readsWhenWanted ? PictureParts::SizeIfCached : PictureParts::Pixels;
}
std::uint64_t g_deviceGeneration = 0; // counts device changes, so a sprite never frees a texture of another device

// Path and options together identify a sprite, so one picture with two pivots gives two entries.
// An option left out of this comparison would let differing requests share a sprite.
struct CacheKey {
    std::string path;
    SpriteOptions options;
    bool operator<(const CacheKey& o) const {
        if (path != o.path)
            return path < o.path;
        const auto& a = options;
        const auto& b = o.options;
        if (a.pixelsPerUnit != b.pixelsPerUnit)
            return a.pixelsPerUnit < b.pixelsPerUnit;
        if (a.pivotX != b.pivotX)
            return a.pivotX < b.pivotX;
        if (a.pivotY != b.pivotY)
            return a.pivotY < b.pivotY;
        if (a.svgWidth != b.svgWidth)
            return a.svgWidth < b.svgWidth;
        return a.svgHeight < b.svgHeight;
    }
};

// Weak: a picture's texture lives while something (a loaded scene's renderer, a skeleton, an animation) holds its
// sprite, and is freed with the last holder.
std::mutex g_cacheMutex;
std::map<CacheKey, std::weak_ptr<const Sprite>> g_cache;

// A loaded sprite that gives its texture back to the device it came from when the last reference goes.
std::shared_ptr<Sprite> OwningSprite() {
    // Captured at creation: a sprite made in generation 1 and released in generation 2 is deleted
    // without touching any texture.
    const std::uint64_t generation = g_deviceGeneration;
    return std::shared_ptr<Sprite>(new Sprite, [generation](Sprite* s) {
        if (s->texture && !s->placeholder && g_device && g_deviceGeneration == generation)
            g_device->DestroyTexture(s->texture);
        delete s;
    });
}

// Only `s` is lowered, so `suffix` must be given in lower case: "A.SVG" matches ".svg".
bool EndsWith(const std::string& s, const char* suffix) {
    std::string x(suffix);
    if (s.size() < x.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - x.size() + i])) != x[i])
            return false;
    return true;
}

// Without a device the size still matters (bounds, visibility), so read it from the PNG header.
bool PngSize(const std::string& file, int& w, int& h) {
    std::ifstream in(file, std::ios::binary);
    unsigned char b[24];
    if (!in.read(reinterpret_cast<char*>(b), 24))
        return false;
    if (b[0] != 0x89 || b[1] != 'P' || b[2] != 'N' || b[3] != 'G')
        return false;
    // PNG stores width and height as big-endian 32-bit numbers at bytes 16 and 20, so bytes 0, 0,
    // 1, 44 mean 300.
    w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
    h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
    return w > 0 && h > 0;
}

std::shared_ptr<Sprite> Placeholder(const std::string& path, const SpriteOptions& o) {
    auto s = std::make_shared<Sprite>();
    s->path = path;
    s->placeholder = true;
    s->texture = g_device ? g_device->PlaceholderTexture() : 0;
    s->textureWidth = s->textureHeight = 2;
    s->rectW = s->rectH = 2;
    // Keeps the requested pivot, so the square is anchored the way the picture would have been.
    s->pivotX = o.pivotX;
    s->pivotY = o.pivotY;
    s->pixelsPerUnit = 2; // one world unit square
    return s;
}

} // namespace

RenderDevice* CurrentRenderDevice() {
    return g_device;
}
void SetCurrentRenderDevice(RenderDevice* device) {
    if (device != g_device) {
        // Without this, later loads could hand out sprites whose texture ids belong to the
        // previous device.
        ClearSpriteCache();
        ++g_deviceGeneration;
        g_readsWhenWanted = device && device->ReadsPicturesWhenWanted();
    }
    g_device = device;
}

SpriteRef PlaceholderSprite() {
    return Placeholder("placeholder", {});
}

// From here on PartsToTake asks for full pixels, until a change of device decides afresh.
void NoteFirstFrameDrawn() {
    g_readsWhenWanted = false;
}

// Drops weak entries only: sprites still held live on with their textures, but the next load of
// the same key makes a new one.
void ClearSpriteCache() {
    std::lock_guard lock(g_cacheMutex);
    g_cache.clear();
}

SpriteRef LoadSprite(const std::string& path, const SpriteOptions& options) {
    // Held through the whole load, so two threads wanting the same picture cannot both create it.
    std::lock_guard lock(g_cacheMutex);
    CacheKey key{path, options};
    if (auto it = g_cache.find(key); it != g_cache.end()) {
        if (SpriteRef held = it->second.lock())
            return held;
        // The last holder is gone. The dead entry has to be removed because emplace below would
        // not replace it.
        g_cache.erase(it);
    }

    std::string file = ResolveContentPath(path);
    std::shared_ptr<Sprite> sprite;
    std::string error;
    int w = 0, h = 0;
    TextureId tex = 0;
    // Here the picture is taken first and handed to the device. Other devices load the file
    // themselves, and with no device the file is only checked and measured.
    if (g_device && g_device->TakesPictures()) {
        Picture p = TakePicture(file, options.svgWidth, options.svgHeight, PartsToTake());
        error = p.error;
        if (error.empty()) {
            TextureInfo info =
                p.cacheFile.empty()
                    ? g_device->AdoptTexture(std::move(p.rgba), p.width, p.height)
                    : g_device->AdoptCachedPicture(std::move(p.rgba), p.width, p.height,
                                                   {file, options.svgWidth, options.svgHeight, p.cacheFile});
            tex = info.id, w = info.width, h = info.height;
            if (!tex)
                error = "cannot create texture";
        }
    } else if (g_device) {
        TextureInfo info = g_device->LoadTexture(file, options.svgWidth, options.svgHeight, error);
        tex = info.id, w = info.width, h = info.height;
    } else if (FileRead read = ReadRegularFile(file, kMaxPictureFileBytes); !read.ok()) {
        error = read.status == FileRead::Status::Missing ? "file not found" : read.reason;
    } else if (EndsWith(file, ".svg") && options.svgWidth > 0 && options.svgHeight > 0) {
        w = options.svgWidth, h = options.svgHeight;
    } else if (!PngSize(file, w, h)) {
        w = h = 100; // size unknown without a decoder; only bounds depend on it
    }
    if (!error.empty()) {
        RenderLog("sprite \"" + path + "\": " + error + "; drawing a placeholder");
        sprite = Placeholder(path, options);
    } else {
        sprite = OwningSprite();
        sprite->path = path;
        sprite->texture = tex;
        sprite->textureWidth = w;
        sprite->textureHeight = h;
        sprite->rectW = static_cast<float>(w);
        sprite->rectH = static_cast<float>(h);
        sprite->pivotX = options.pivotX;
        sprite->pivotY = options.pivotY;
        sprite->pixelsPerUnit = options.pixelsPerUnit > 0 ? options.pixelsPerUnit : 100;
    }
    // Placeholders are cached as well, but weakly: once nobody holds one, the next request tries
    // the file again.
    g_cache.emplace(key, sprite);
    return sprite;
}

void PrepareSceneSprites(const std::vector<std::string>& paths) {
    std::vector<std::string> wanted;
    {
        if (!HasPictureDecoder())
            return;
        std::lock_guard lock(g_cacheMutex);
        // Pictures still on show (held by the scene being left, or kept across loads) are shared, not made again.
        for (const std::string& p : paths) {
            auto it = g_cache.find(CacheKey{p, SpriteOptions{}});
            if (it == g_cache.end() || it->second.expired())
                wanted.push_back(p);
        }
    }
    // Runs after the block above has released the cache lock, so sprite loads on other threads
    // aren't held up by it.
    PreparePictures(wanted, PartsToTake());
}

// Covers the whole texture, stays out of the cache and has no texture-freeing deleter, so dropping
// the sprite leaves the texture in place.
SpriteRef CreateSprite(TextureId texture, int textureWidth, int textureHeight, float pivotX, float pivotY,
                       float pixelsPerUnit) {
    auto s = std::make_shared<Sprite>();
    s->texture = texture;
    s->textureWidth = textureWidth;
    s->textureHeight = textureHeight;
    s->rectW = static_cast<float>(textureWidth);
    s->rectH = static_cast<float>(textureHeight);
    s->pivotX = pivotX;
    s->pivotY = pivotY;
    s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    return s;
}

// Returns null instead of a placeholder: silently without a device, with a log line when decoding
// fails.
SpriteRef SpriteFromBytes(const std::string& name, const std::uint8_t* data, std::size_t size, float pivotX,
                          float pivotY, float pixelsPerUnit) {
    if (!g_device)
        return nullptr;
    std::string error;
    TextureInfo info = g_device->DecodeTexture(std::span<const std::uint8_t>(data, size), error);
    if (!info.id) {
        RenderLog("image \"" + name + "\": " + error);
        return nullptr;
    }
    auto s = CreateSprite(info.id, info.width, info.height, pivotX, pivotY, pixelsPerUnit);
    // CreateSprite made the object as a non-const Sprite, so casting the const away to write the
    // name is allowed.
    std::const_pointer_cast<Sprite>(s)->path = name;
    return s;
}

} // namespace engine
