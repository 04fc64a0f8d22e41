/*
 * Draws lists of textured triangles into frame_, a texture of fixed logical size, which Present
 * shows and SavePng saves. Draw marks the pictures a list needs, draws its items in order as
 * batches, then lets StreamPending spread uploads and evictions over frames. Masked items pass
 * through scratch_ and mask_ first, using blend modes on OpenGL and the CPU on the software
 * renderer. Picture pixels wait in pending, sit in an SDL texture, or stay in a cache file until
 * wanted. Work that alters a texture sets texturesChanged_, without which an unchanged list may be
 * skipped.
 */
#include "backends/sdl/render_device.h"

#include "backends/sdl/thread_state.h"
#include "engine/core/context.h"
#include "engine/core/render_log.h"
#include "engine/data/file_io.h"
#include "engine/render/picture_cache.h"
#include "engine/render/picture_limits.h"
#include "engine/render/sprite.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::sdl {

// One picture slot. Its pixels wait in pending, are uploaded in texture, or, when origin names a
// cache file, may be in neither. The size stays known in every state, so a freed picture keeps its
// id and can be checked against what is read back.
struct SdlRenderDevice::Tex {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    // Alpha of a picture once it has served as a mask shape (read back from the texture on that first use), so a
    // new cutoff needs no read-back; other pictures keep no pixels on this side.
    std::vector<std::uint8_t> alpha;
    std::vector<std::uint8_t> pending; // adopted pixels not uploaded yet (texture is null until then)
    SDL_Texture* mask = nullptr;
    float maskCutoff = -1;
    // Set for a picture a cache file holds: freed while unwanted (no texture, no pixels) and read back when wanted.
    PictureOrigin origin;
    std::uint64_t wantedFrame = 0; // the last frame it was drawn or near the view
    // Keeps an id from entering reloadQueue_ twice; StreamPending clears it when the id leaves the
    // queue.
    bool reloadQueued = false;
    bool Reloadable() const { return !origin.cacheFile.empty(); }
    // A picture with neither texture nor pixels but no cache file does not count as freed: there
    // is nothing to read it back from, so Resident does not try.
    bool Freed() const { return !texture && pending.empty() && Reloadable(); }
};

namespace {

// DrawBatch and BuildMask pass DrawVertex arrays to SDL by pointer cast, so the layouts must
// match. A change to DrawVertex that moves these fields stops the build here.
static_assert(sizeof(DrawVertex) == sizeof(SDL_Vertex));
static_assert(offsetof(DrawVertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(DrawVertex, u) == offsetof(SDL_Vertex, tex_coord));

// Multiplies what is already in the target, colour and alpha alike, by the mask's alpha: 0 erases
// the pixel, 255 leaves it. The mask's own colour adds nothing. Scaling both keeps the target
// premultiplied.
SDL_BlendMode InsideMode() {
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                      SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}
// The reverse of InsideMode: the target is multiplied by one minus the mask's alpha, so it
// survives where the mask is empty.
SDL_BlendMode OutsideMode() {
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                      SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                      SDL_BLENDOPERATION_ADD);
}
// The scratch target holds premultiplied colour (sprites were blended onto transparent black).
SDL_BlendMode PremultipliedOver() {
    // The source colour factor is one because alpha is already in the colour. Half-transparent
    // white is stored as 0.5; the usual blend would multiply it again to 0.25 and darken soft
    // edges.
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

SDL_Texture* MakeTarget(SDL_Renderer* r, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (t)
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

// The pixels of a decoded surface as RGBA rows; frees the surface.
bool SurfacePixels(SDL_Surface* s, Picture& out) {
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) {
        out.error = std::string("cannot convert image: ") + SDL_GetError();
        return false;
    }
    out.width = c->w;
    out.height = c->h;
    // Rows are packed without padding, so a picture 3 wide takes 12 bytes a row. The surface may
    // pad its rows, hence the copy row by row using its pitch.
    out.rgba.resize(static_cast<std::size_t>(c->w) * c->h * 4);
    SDL_LockSurface(c);
    for (int row = 0; row < c->h; ++row)
        std::memcpy(&out.rgba[static_cast<std::size_t>(row) * c->w * 4],
                    static_cast<std::uint8_t*>(c->pixels) + row * c->pitch, static_cast<std::size_t>(c->w) * 4);
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
    return true;
}

// SDL_image keeps no state between calls (the SVG rasteriser is made per call), and SDL's error text is per
// thread, so this runs on the picture workers.
bool DecodePicture(std::span<const std::uint8_t> bytes, bool svg, int svgWidth, int svgHeight, Picture& out) {
    // Tested on the encoded bytes and the requested size before any decoding. The size the decoder
    // really produced is tested again below, before the pixels are converted and copied.
    if (!PictureBytesWithinLimits(bytes, svg, svgWidth, svgHeight, out.error))
        return false;
    FreeSdlStateWhenThreadEnds();
    SDL_RWops* rw = bytes.empty() ? nullptr : SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        out.error = "cannot decode image: no data";
        return false;
    }
    // An SVG is rasterised at the requested size only if both sides are above zero; otherwise the
    // general loader picks the size. Neither call closes rw, so it is closed right after.
    SDL_Surface* s =
        svg && svgWidth > 0 && svgHeight > 0 ? IMG_LoadSizedSVG_RW(rw, svgWidth, svgHeight) : IMG_Load_RW(rw, 0);
    SDL_RWclose(rw);
    if (!s || s->w <= 0 || s->h <= 0) {
        out.error = std::string("cannot decode image") + (s ? " (empty)" : std::string(": ") + IMG_GetError());
        if (s)
            SDL_FreeSurface(s);
        return false;
    }
    if (!PictureSizeWithinLimits(s->w, s->h, out.error)) {
        SDL_FreeSurface(s);
        return false;
    }
    return SurfacePixels(s, out);
}

// Uses the SDL_image library linked at run time, not the headers compiled against, and adds the
// pixel layout that DecodePicture produces.
std::string DecoderVersion() {
    const SDL_version* v = IMG_Linked_Version();
    return "SDL_image " + std::to_string(v->major) + "." + std::to_string(v->minor) + "." + std::to_string(v->patch) +
           " RGBA32";
}

} // namespace

// The device uses the renderer but does not own it. The three targets share the logical size, so a
// box in frame coordinates also fits scratch_ and mask_.
SdlRenderDevice::SdlRenderDevice(SDL_Renderer* renderer, int logicalWidth, int logicalHeight)
    : renderer_(renderer), width_(logicalWidth), height_(logicalHeight) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    software_ = info.name && std::strcmp(info.name, "software") == 0;
    frame_ = MakeTarget(renderer_, width_, height_);
    scratch_ = MakeTarget(renderer_, width_, height_);
    mask_ = MakeTarget(renderer_, width_, height_);
    // Masking on the CPU needs the mask and the run's pixels in memory and a streaming texture to
    // send the result back. All are sized for the whole frame, the largest box RunBox can give.
    if (software_) {
        upload_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
        SDL_SetTextureBlendMode(upload_, SDL_BLENDMODE_BLEND);
        maskPixels_.resize(static_cast<std::size_t>(width_) * height_);
        runPixels_.resize(static_cast<std::size_t>(width_) * height_);
    }
    batchVertices_.reserve(16384);
    batchIndices_.reserve(24576);
    IMG_Init(IMG_INIT_PNG); // once here, before any worker decodes
    SetPictureDecoder(DecodePicture, DecoderVersion());
}

// The renderer must still exist here, as the textures belong to it. Slots emptied by
// DestroyTexture are null and skipped.
SdlRenderDevice::~SdlRenderDevice() {
    if (CurrentRenderDevice() == this)
        SetCurrentRenderDevice(nullptr);
    for (auto& t : textures_) {
        if (!t)
            continue;
        if (t->texture)
            SDL_DestroyTexture(t->texture);
        if (t->mask)
            SDL_DestroyTexture(t->mask);
    }
    for (SDL_Texture* t : {frame_, scratch_, mask_, upload_})
        if (t)
            SDL_DestroyTexture(t);
}

// Ids are the slot number plus one, and 0 means no texture. Slots are not reused, so an old id
// still in a queue finds null rather than another picture.
SdlRenderDevice::Tex* SdlRenderDevice::Find(TextureId id) {
    if (id == 0 || id > textures_.size())
        return nullptr;
    return textures_[id - 1].get();
}

// Uploads at once and takes tightly packed RGBA rows. An empty size or a failed SDL call gives an
// empty result and uses up no id.
TextureInfo SdlRenderDevice::CreateTexture(const std::uint8_t* rgba, int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!t)
        return {};
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    auto tex = std::make_unique<Tex>();
    tex->texture = t;
    tex->w = width;
    tex->h = height;
    SDL_UpdateTexture(t, nullptr, rgba, width * 4);
    textures_.push_back(std::move(tex));
    return {static_cast<TextureId>(textures_.size()), width, height};
}

// Takes over the pixels without uploading: the id is valid at once, and the texture is made when
// the picture is first drawn or when StreamPending reaches it. A buffer that is not exactly width
// x height x 4 bytes is refused.
TextureInfo SdlRenderDevice::AdoptTexture(std::vector<std::uint8_t>&& rgba, int width, int height) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4)
        return {};
    auto tex = std::make_unique<Tex>();
    tex->w = width;
    tex->h = height;
    tex->pending = std::move(rgba);
    textures_.push_back(std::move(tex));
    const auto id = static_cast<TextureId>(textures_.size());
    streamQueue_.push_back(id);
    return {id, width, height};
}

TextureInfo SdlRenderDevice::AdoptCachedPicture(std::vector<std::uint8_t>&& rgba, int width, int height,
                                                const PictureOrigin& origin) {
    // Empty pixels with a known size and a cache file are a valid case, not an error; AdoptTexture
    // would refuse them.
    if (rgba.empty() && width > 0 && height > 0 && !origin.cacheFile.empty()) {
        // Not read yet: a freed picture from the start, read in when it is first wanted.
        auto tex = std::make_unique<Tex>();
        tex->w = width;
        tex->h = height;
        tex->origin = origin;
        textures_.push_back(std::move(tex));
        return {static_cast<TextureId>(textures_.size()), width, height};
    }
    TextureInfo info = AdoptTexture(std::move(rgba), width, height);
    if (Tex* t = Find(info.id)) {
        t->origin = origin;
        t->wantedFrame = frameNumber_; // adopted for this frame's drawing, or dropped after it
    }
    return info;
}

// Moves pending into a texture. If that fails, the pixels are still dropped: a picture with a
// cache file then counts as freed and is tried again when drawn, and another one stays without a
// texture.
void SdlRenderDevice::Upload(Tex& t) {
    texturesChanged_ = true;
    SDL_Texture* x = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, t.w, t.h);
    if (x) {
        SDL_SetTextureBlendMode(x, SDL_BLENDMODE_BLEND);
        SDL_UpdateTexture(x, nullptr, t.pending.data(), t.w * 4);
    } else {
        RenderLog(std::string("texture of ") + std::to_string(t.w) + "x" + std::to_string(t.h) +
                  ": cannot create: " + SDL_GetError());
    }
    uploadedThisFrame_ += t.pending.size();
    // Swapping with an empty vector releases the memory; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(t.pending);
    t.texture = x;
}

// Gives the texture for drawing, uploading or reading it back on the spot if needed. That work
// counts in uploadedThisFrame_, which makes StreamPending hold back its own uploads for the frame.
// May return null.
SDL_Texture* SdlRenderDevice::Resident(Tex* t) {
    if (!t)
        return nullptr;
    if (!t->texture && !t->pending.empty())
        Upload(*t);
    else if (t->Freed())
        Reload(*t);
    return t->texture;
}

// Reads a freed picture back from its cache file straight into a texture; if that file is gone (the cache folder
// was cleared), the picture is made again from its own file.
bool SdlRenderDevice::Reload(Tex& t) {
    // Set before the outcome is known, since even a failed read changes what the picture's items
    // look like.
    texturesChanged_ = true;
    const std::uint8_t* pixels = nullptr;
    // reloadPixels_ is a member so that one buffer serves successive reloads.
    if (ReadCachedPixels(t.origin.cacheFile, t.w, t.h, reloadPixels_)) {
        pixels = reloadPixels_.data();
    } else {
        Picture p = TakePicture(t.origin.file, t.origin.svgWidth, t.origin.svgHeight);
        // The new pixels must match the recorded size, because ids handed out earlier and the
        // texture made below rely on it.
        if (!p.error.empty() || p.width != t.w || p.height != t.h) {
            RenderLog("picture \"" + t.origin.file +
                      "\": cannot read it back: " + (p.error.empty() ? std::string("its size changed") : p.error));
            // Without an origin the picture is no longer reloadable, so a broken file is read and
            // logged once and not on every frame.
            t.origin = {};
            return false;
        }
        // Making the picture again may have given it another cache file, and the next reload
        // should start from that one.
        t.origin.cacheFile = p.cacheFile;
        reloadPixels_ = std::move(p.rgba);
        pixels = reloadPixels_.data();
    }
    SDL_Texture* x = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, t.w, t.h);
    if (!x)
        return false;
    SDL_SetTextureBlendMode(x, SDL_BLENDMODE_BLEND);
    SDL_UpdateTexture(x, nullptr, pixels, t.w * 4);
    uploadedThisFrame_ += static_cast<std::size_t>(t.w) * t.h * 4;
    t.texture = x;
    return true;
}

// Drops the texture and any waiting pixels but keeps the slot, the size, the origin and a mask
// already made from it. Call it only for reloadable pictures; others could not come back.
void SdlRenderDevice::Evict(Tex& t) {
    texturesChanged_ = true;
    if (t.texture)
        SDL_DestroyTexture(t.texture);
    t.texture = nullptr;
    if (!t.pending.empty())
        FreePixelsLater(std::move(t.pending));
    // A moved-from vector has no promised contents, and Freed relies on pending being empty.
    t.pending = {};
}

// Records that a picture is in use, which delays its eviction. Pictures without a cache file are
// not evicted and need no record. Only near ones are queued for reading back; drawn ones are read
// by Resident when their batch comes.
void SdlRenderDevice::MarkWanted(TextureId id, bool near) {
    Tex* t = Find(id);
    if (!t || !t->Reloadable())
        return;
    t->wantedFrame = frameNumber_;
    if (near && t->Freed() && !t->reloadQueued) {
        t->reloadQueued = true;
        reloadQueue_.push_back(id);
    }
}

// Advances the frame count, against which all wantedFrame values are measured, so it must run once
// per Draw and before the drawing and StreamPending.
void SdlRenderDevice::MarkWanted(const DrawList& list) {
    if (++frameNumber_ == 1)
        NoteFirstFrameDrawn();
    for (const DrawItem& it : list.Items())
        MarkWanted(it.texture, false);
    for (const MaskShape& m : list.Masks())
        MarkWanted(m.texture, false);
    for (TextureId id : list.Near())
        MarkWanted(id, true);
}

void SdlRenderDevice::StreamPending() {
    constexpr std::size_t kBytesPerFrame = std::size_t(6) << 20; // about two room backgrounds
    // A frame that had to upload what it shows (a scene's first) streams nothing more: it is the long one.
    const bool onDemand = uploadedThisFrame_ > 0;
    // The budget is tested before each upload, so the last picture may run past it; one larger
    // than the whole budget still gets through.
    while (!onDemand && streamHead_ < streamQueue_.size() && uploadedThisFrame_ < kBytesPerFrame) {
        Tex* t = Find(streamQueue_[streamHead_++]);
        // A picture with a cache file that this frame did not want is passed over and evicted
        // below. One without a cache file is uploaded regardless, since its pixels exist nowhere
        // else.
        if (t && !t->texture && !t->pending.empty() && !(t->Reloadable() && t->wantedFrame < frameNumber_))
            Upload(*t); // the rest is freed below
    }
    // streamHead_ walks the queue instead of erasing from its front; the storage is reset once all
    // of it has been taken.
    if (streamHead_ == streamQueue_.size()) {
        streamQueue_.clear();
        streamHead_ = 0;
    }
    // Freed pictures that came near the view again, nearest-in-time first.
    std::size_t kept = 0;
    // Compacts the queue in place: ids that must wait move down to kept in their order, the others
    // leave it. An id leaves when its picture was loaded, destroyed or has not been wanted lately.
    for (std::size_t i = 0; i < reloadQueue_.size(); ++i) {
        Tex* t = Find(reloadQueue_[i]);
        if (!t || !t->Freed()) {
            if (t)
                t->reloadQueued = false;
            continue;
        }
        // The age test is the opposite of the eviction test below, so a picture is not read back
        // just to be freed in the same call.
        if (!onDemand && uploadedThisFrame_ < kBytesPerFrame && t->wantedFrame + kKeepFrames > frameNumber_) {
            t->reloadQueued = false;
            Reload(*t);
        } else if (t->wantedFrame + kKeepFrames > frameNumber_) {
            reloadQueue_[kept++] = reloadQueue_[i];
        } else {
            t->reloadQueued = false;
        }
    }
    reloadQueue_.resize(kept);
    // Pictures far from the view give their memory back: at once if they were never uploaded (not wanted on the
    // frame they were made for), else after a while.
    for (auto& t : textures_) {
        if (!t || !t->Reloadable())
            continue;
        // A picture last wanted on frame 100 loses its texture on frame 100 + kKeepFrames; one
        // still waiting in pending loses its pixels on frame 101.
        if (t->texture ? t->wantedFrame + kKeepFrames <= frameNumber_
                       : !t->pending.empty() && t->wantedFrame < frameNumber_)
            Evict(*t);
    }
    // Reset at the end and not at the start of a frame, so uploads made between two Draw calls
    // count towards the next one.
    uploadedThisFrame_ = 0;
}

// A rectangle that is empty or reaches outside the picture is ignored as a whole, not cut to fit.
void SdlRenderDevice::UpdateTexture(TextureId id, int x, int y, int w, int h, const std::uint8_t* rgba) {
    Tex* t = Find(id);
    if (!t || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > t->w || y + h > t->h)
        return;
    texturesChanged_ = true;
    // Only part of the picture is replaced, so a freed one needs the rest of its pixels back
    // first.
    if (t->Freed())
        Resident(t);
    // Clearing the origin also protects the change: the picture can no longer be evicted and read
    // back in its old form.
    t->origin = {}; // no longer the cache file's pixels
    // MaskTexture works from this copy without looking at the texture again, so it has to follow
    // the change.
    if (!t->alpha.empty())
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                t->alpha[static_cast<std::size_t>(y + row) * t->w + x + col] =
                    rgba[(static_cast<std::size_t>(row) * w + col) * 4 + 3];
    if (!t->pending.empty()) {
        for (int row = 0; row < h; ++row)
            std::memcpy(&t->pending[(static_cast<std::size_t>(y + row) * t->w + x) * 4],
                        rgba + static_cast<std::size_t>(row) * w * 4, static_cast<std::size_t>(w) * 4);
    } else {
        SDL_Rect r{x, y, w, h};
        SDL_UpdateTexture(t->texture, &r, rgba, w * 4);
    }
    // Makes the cached mask miss on its next use, so that it is rebuilt from the new alpha.
    t->maskCutoff = -1;
}

// The placeholder is shared by everyone who asked for it, so a request to destroy it is ignored.
// Ids left in the queues are harmless, as Find returns null for them.
void SdlRenderDevice::DestroyTexture(TextureId id) {
    Tex* t = Find(id);
    if (!t || id == placeholder_)
        return;
    texturesChanged_ = true;
    if (t->texture)
        SDL_DestroyTexture(t->texture);
    if (t->mask)
        SDL_DestroyTexture(t->mask);
    textures_[id - 1].reset();
}

// Made on first request, then the same id is returned for the life of the device.
TextureId SdlRenderDevice::PlaceholderTexture() {
    if (!placeholder_) {
        const std::uint8_t px[16] = {255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255};
        placeholder_ = CreateTexture(px, 2, 2).id;
    }
    return placeholder_;
}

// Reads, decodes and uploads in one blocking call and records no origin, so the texture is not
// evicted. Failures return an empty result with the reason in error.
TextureInfo SdlRenderDevice::LoadTexture(const std::string& path, int svgWidth, int svgHeight, std::string& error) {
    FileRead file = ReadRegularFile(path, kMaxPictureFileBytes);
    if (!file.ok()) {
        error = file.status == FileRead::Status::Missing ? "cannot open file" : file.reason;
        return {};
    }
    // Only all-lowercase and all-uppercase endings count as SVG; the requested size has no effect
    // on other files.
    const bool svg = path.size() > 4 && (path.ends_with(".svg") || path.ends_with(".SVG"));
    Picture p;
    const bool ok = DecodePicture({reinterpret_cast<const std::uint8_t*>(file.text.data()), file.text.size()}, svg,
                                  svgWidth, svgHeight, p);
    if (!ok) {
        error = p.error;
        return {};
    }
    TextureInfo info = CreateTexture(p.rgba.data(), p.width, p.height);
    if (!info.id)
        error = std::string("cannot create texture: ") + SDL_GetError();
    return info;
}

TextureInfo SdlRenderDevice::DecodeTexture(std::span<const std::uint8_t> bytes, std::string& error) {
    if (bytes.empty()) {
        error = "no data";
        return {};
    }
    Picture p;
    if (!DecodePicture(bytes, false, 0, 0, p)) {
        error = p.error;
        return {};
    }
    return CreateTexture(p.rgba.data(), p.width, p.height);
}

// Fills alpha with one byte per pixel, from pending if the pixels are still in memory, else from
// the texture. Returns false if there is no texture or it cannot be read.
bool SdlRenderDevice::ReadAlpha(Tex& t) {
    if (t.Freed())
        Resident(&t);
    if (!t.pending.empty()) {
        t.alpha.resize(static_cast<std::size_t>(t.w) * t.h);
        for (std::size_t i = 0; i < t.alpha.size(); ++i)
            t.alpha[i] = t.pending[i * 4 + 3];
        return true;
    }
    if (!t.texture)
        return false;
    // Copy the texture unblended into a target of its size and read that back: texel for texel.
    SDL_Texture* target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, t.w, t.h);
    if (!target)
        return false;
    // This can run in the middle of BuildMask, which is drawing into mask_, so the target in use
    // is saved and put back.
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, target);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
    // With blending on, colour and alpha would be mixed with the cleared target. The mode is set
    // back to the one other code expects.
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, t.texture, nullptr, nullptr);
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(t.w) * t.h);
    const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), t.w * 4) == 0;
    SDL_SetRenderTarget(renderer_, previous);
    SDL_DestroyTexture(target);
    if (!ok)
        return false;
    t.alpha.resize(px.size());
    for (std::size_t i = 0; i < px.size(); ++i)
        t.alpha[i] = static_cast<std::uint8_t>(px[i] >> 24);
    return true;
}

// Returns a white copy of the picture whose alpha is fully on or off by the cutoff. One mask is
// kept per picture, so shapes using the same picture with different cutoffs rebuild it each time
// they alternate.
SDL_Texture* SdlRenderDevice::MaskTexture(Tex& t, float cutoff) {
    if (t.mask && t.maskCutoff == cutoff)
        return t.mask;
    texturesChanged_ = true;
    if (t.alpha.empty() && !ReadAlpha(t))
        return nullptr;
    if (!t.mask) {
        t.mask = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, t.w, t.h);
        if (!t.mask)
            return nullptr;
        SDL_SetTextureBlendMode(t.mask, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t.mask, SDL_ScaleModeNearest);
    }
    std::vector<std::uint8_t> px(t.alpha.size() * 4);
    // A cutoff of 0.5 becomes 127, so alpha 128 is inside and 127 outside. At 0 any alpha above
    // zero counts; at 1 nothing does.
    const auto threshold = static_cast<std::uint8_t>(std::clamp(cutoff, 0.0f, 1.0f) * 255.0f);
    for (std::size_t i = 0; i < t.alpha.size(); ++i) {
        px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = 255;
        px[i * 4 + 3] = t.alpha[i] > threshold ? 255 : 0;
    }
    SDL_UpdateTexture(t.mask, nullptr, px.data(), t.w * 4);
    t.maskCutoff = cutoff;
    return t.mask;
}

// Draws items from..to-1 with a single SDL call. The caller ensures that they share texture, blend
// mode and clip, because those are read from the first item only. The range must not be empty. dx
// and dy move the items to their slot in scratch_, and slotClip then takes the place of the item's
// own clip.
void SdlRenderDevice::DrawBatch(std::size_t from, std::size_t to, const DrawList& list, SDL_Texture* target, float dx,
                                float dy, const SDL_Rect* slotClip) {
    const auto& items = list.Items();
    const auto& verts = list.Vertices();
    const auto& idx = list.Indices();
    batchVertices_.clear();
    batchIndices_.clear();
    for (std::size_t i = from; i < to; ++i) {
        const DrawItem& it = items[i];
        // Each item's indices count from its own first vertex, so they are shifted by what is
        // already batched: after an item of 4 vertices, index 2 becomes 6.
        int base = static_cast<int>(batchVertices_.size());
        batchVertices_.insert(batchVertices_.end(), verts.begin() + it.firstVertex,
                              verts.begin() + it.firstVertex + it.vertexCount);
        for (std::uint32_t k = 0; k < it.indexCount; ++k)
            batchIndices_.push_back(base + idx[it.firstIndex + k]);
    }
    if (dx != 0 || dy != 0)
        for (DrawVertex& v : batchVertices_)
            v.x += dx, v.y += dy;
    const DrawItem& first = items[from];
    SDL_Texture* tex = Resident(Find(first.texture));
    // SDL takes the blend mode from the texture when there is one and from the draw state when
    // there is not, so the right one of the two is set.
    SDL_BlendMode mode = first.blend == BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
    if (tex)
        SDL_SetTextureBlendMode(tex, mode);
    else
        SDL_SetRenderDrawBlendMode(renderer_, mode);
    SDL_SetRenderTarget(renderer_, target);
    // RunBox has already cut the run's box to the item's clip, so clipping to the slot covers both
    // and keeps sprites out of neighbouring slots.
    if (slotClip) {
        SDL_RenderSetClipRect(renderer_, slotClip);
    } else if (first.clip) {
        // Clip numbers start at 1; 0 means no clip.
        const ClipRect& c = list.Clips()[first.clip - 1];
        SDL_Rect r{static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(c.y)),
                   static_cast<int>(std::ceil(c.w)), static_cast<int>(std::ceil(c.h))};
        SDL_RenderSetClipRect(renderer_, &r);
    }
    SDL_RenderGeometry(renderer_, tex, reinterpret_cast<const SDL_Vertex*>(batchVertices_.data()),
                       static_cast<int>(batchVertices_.size()), batchIndices_.data(),
                       static_cast<int>(batchIndices_.size()));
    if (first.clip || slotClip)
        SDL_RenderSetClipRect(renderer_, nullptr);
}

// Redraws mask_ as the union of the group's shapes. It leaves mask_ as the render target, so
// callers set their own target afterwards.
void SdlRenderDevice::BuildMask(const DrawList& list, std::uint16_t group) {
    SDL_SetRenderTarget(renderer_, mask_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    // Every mask shape is four vertices in order around the quad, drawn as two triangles.
    const int quad[6] = {0, 1, 2, 0, 2, 3};
    for (const MaskShape& m : list.Masks()) {
        if (m.group != group)
            continue;
        Tex* t = Find(m.texture);
        // Without a usable picture the quad is drawn from its vertex colours alone, blended so
        // that it adds to earlier shapes instead of overwriting them.
        SDL_Texture* tex = t ? MaskTexture(*t, m.alphaCutoff) : nullptr;
        if (!tex)
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(renderer_, tex, reinterpret_cast<const SDL_Vertex*>(&list.Vertices()[m.firstVertex]), 4,
                           quad, 6);
    }
    // The software path applies the mask on the CPU and needs its pixels; reading them once per
    // built mask serves all runs of the group.
    if (software_)
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, maskPixels_.data(), width_ * 4);
    builtMaskGroup_ = group;
}

// Finds the whole-pixel box a run can touch inside the frame, or returns false if there is none,
// so that clearing and copying stay small. The first item's clip stands for the run, as runs are
// split where the clip changes.
bool SdlRenderDevice::RunBox(std::size_t from, std::size_t to, const DrawList& list, SDL_Rect& box) const {
    const auto& items = list.Items();
    const auto& verts = list.Vertices();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (std::size_t i = from; i < to; ++i)
        for (std::uint32_t k = 0; k < items[i].vertexCount; ++k) {
            const DrawVertex& v = verts[items[i].firstVertex + k];
            x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
        }
    if (items[from].clip) {
        const ClipRect& c = list.Clips()[items[from].clip - 1];
        x0 = std::max(x0, c.x), y0 = std::max(y0, c.y), x1 = std::min(x1, c.x + c.w), y1 = std::min(y1, c.y + c.h);
    }
    // Rounds outwards so that partly covered pixels are kept: x from 10.2 to 20.5 gives box.x 10
    // and box.w 11.
    box.x = std::max(0, static_cast<int>(std::floor(x0)));
    box.y = std::max(0, static_cast<int>(std::floor(y0)));
    box.w = std::min(width_, static_cast<int>(std::ceil(x1))) - box.x;
    box.h = std::min(height_, static_cast<int>(std::ceil(y1))) - box.y;
    return box.w > 0 && box.h > 0;
}

// Draws one run of items that share mask mode, mask group and clip: sprites go into scratch_, the
// mask is applied there to the result, and that is blended onto the frame. Masking the finished
// run keeps the blending among its sprites intact.
void SdlRenderDevice::DrawMaskedRun(std::size_t from, std::size_t to, const DrawList& list) {
    const auto& items = list.Items();
    SDL_Rect box;
    if (!RunBox(from, to, list, box))
        return;
    // Neighbouring runs of one group reuse the mask built for the first.
    if (builtMaskGroup_ != items[from].maskGroup)
        BuildMask(list, items[from].maskGroup);

    SDL_SetRenderTarget(renderer_, scratch_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    // Clears only the box; anything else left in scratch_ by earlier runs is not read.
    SDL_RenderFillRect(renderer_, &box);
    for (std::size_t i = from; i < to;) {
        std::size_t j = i + 1;
        while (j < to && items[j].texture == items[i].texture && items[j].blend == items[i].blend)
            ++j;
        DrawBatch(i, j, list, scratch_);
        i = j;
    }
    const bool inside = items[from].mask == MaskInteraction::VisibleInsideMask;
    if (!software_) {
        SDL_SetRenderTarget(renderer_, scratch_);
        SDL_SetTextureBlendMode(mask_, inside ? InsideMode() : OutsideMode());
        SDL_RenderCopy(renderer_, mask_, &box, &box);
        SDL_SetRenderTarget(renderer_, frame_);
        SDL_SetTextureBlendMode(scratch_, PremultipliedOver());
        SDL_RenderCopy(renderer_, scratch_, &box, &box);
        return;
    }
    // Software renderer: no custom blend modes, so un-premultiply and apply the mask here.
    SDL_SetRenderTarget(renderer_, scratch_);
    SDL_RenderReadPixels(renderer_, &box, SDL_PIXELFORMAT_ARGB8888, runPixels_.data(), box.w * 4);
    for (int y = 0; y < box.h; ++y) {
        std::uint32_t* row = &runPixels_[static_cast<std::size_t>(y) * box.w];
        // maskPixels_ covers the whole frame while runPixels_ is packed to the box, so the two
        // rows use different strides.
        const std::uint32_t* mrow = &maskPixels_[static_cast<std::size_t>(box.y + y) * width_ + box.x];
        for (int x = 0; x < box.w; ++x) {
            std::uint32_t p = row[x];
            std::uint32_t a = p >> 24;
            std::uint32_t m = mrow[x] >> 24;
            if (!inside)
                m = 255 - m;
            // Multiplies two 0..255 values with rounding: alpha 128 under mask 255 stays 128, and
            // under mask 128 becomes 64.
            std::uint32_t na = (a * m + 127) / 255;
            if (na == 0 || a == 0) {
                row[x] = 0;
                continue;
            }
            // Divides the colour by the original alpha, not the masked one, because that is what
            // it was multiplied by. With a = 128, a stored 64 becomes (16320 + 64) / 128 = 128.
            // The limit of 255 catches rounding.
            auto un = [&](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
            row[x] = (na << 24) | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
        }
    }
    SDL_UpdateTexture(upload_, &box, runPixels_.data(), box.w * 4);
    SDL_SetRenderTarget(renderer_, frame_);
    SDL_RenderCopy(renderer_, upload_, &box, &box);
}

// OpenGL: every switch of render target costs a flush, so the masked runs of a stretch of the
// frame are drawn side by side into the scratch target first, masked there, and then composited
// into the frame in draw order: three target switches for the stretch instead of two per run.
void SdlRenderDevice::DrawWithRunsInAtlas(const DrawList& list) {
    // Each round of the outer loop handles one wave: the longest stretch from i whose masked runs
    // share a mask group and fit into scratch_ together. Items i to waveEnd-1 are then finished
    // before the next wave reuses scratch_.
    const auto& items = list.Items();
    const std::size_t n = items.size();
    for (std::size_t i = 0; i < n;) {
        runs_.clear();
        // Slots are packed in rows from the top left. In a target 1920 wide, boxes of 1000 and 900
        // share a row and one of 300 starts the next, below the tallest of the first two.
        int penX = 0, penY = 0, rowH = 0, group = -1;
        std::size_t k = i;
        while (k < n) {
            const DrawItem& a = items[k];
            // Items without a mask need no slot and do not end the wave; the last pass draws them
            // in their place.
            if (a.mask == MaskInteraction::None) {
                ++k;
                continue;
            }
            std::size_t e = k + 1;
            while (e < n && items[e].mask == a.mask && items[e].maskGroup == a.maskGroup && items[e].clip == a.clip)
                ++e;
            // mask_ holds one group at a time, so another group has to wait for the next wave. A
            // wave ended here has at least one run, so the outer loop always advances.
            if (group >= 0 && a.maskGroup != group)
                break;
            SDL_Rect box{0, 0, 0, 0};
            Run run{k, e, {0, 0, 0, 0}, {0, 0, 0, 0}};
            if (RunBox(k, e, list, box)) {
                if (penX + box.w > width_)
                    penX = 0, penY += rowH, rowH = 0;
                if (penY + box.h > height_) {
                    if (!runs_.empty())
                        break;
                    penX = penY = rowH = 0;
                }
                run.box[0] = box.x, run.box[1] = box.y, run.box[2] = box.w, run.box[3] = box.h;
                run.slot[0] = penX, run.slot[1] = penY, run.slot[2] = box.w, run.slot[3] = box.h;
                penX += box.w;
                rowH = std::max(rowH, box.h);
            }
            group = a.maskGroup;
            // A run with nothing visible is recorded too, with a zero box, since the last pass
            // takes the runs one by one in item order and would otherwise fall out of step.
            runs_.push_back(run);
            k = e;
        }
        const std::size_t waveEnd = k;
        if (!runs_.empty()) {
            if (builtMaskGroup_ != group)
                BuildMask(list, static_cast<std::uint16_t>(group));
            // BuildMask may have left mask_ as the target.
            SDL_SetRenderTarget(renderer_, scratch_);
            for (const Run& r : runs_) {
                if (r.box[2] <= 0)
                    continue;
                SDL_Rect slot{r.slot[0], r.slot[1], r.slot[2], r.slot[3]};
                // Set again for every slot, because DrawBatch changes the draw blend mode when a
                // batch has no texture.
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
                SDL_RenderFillRect(renderer_, &slot);
                // A box at x 700 with its slot at x 100 gives dx = -600.
                float dx = static_cast<float>(r.slot[0] - r.box[0]), dy = static_cast<float>(r.slot[1] - r.box[1]);
                for (std::size_t b = r.from; b < r.to;) {
                    std::size_t c = b + 1;
                    while (c < r.to && items[c].texture == items[b].texture && items[c].blend == items[b].blend)
                        ++c;
                    DrawBatch(b, c, list, scratch_, dx, dy, &slot);
                    b = c;
                }
            }
            // The mask is read at the run's place in the frame and applied at its place in
            // scratch_. It comes after all sprites of the run, so it acts on their blended result.
            for (const Run& r : runs_) {
                if (r.box[2] <= 0)
                    continue;
                SDL_Rect box{r.box[0], r.box[1], r.box[2], r.box[3]}, slot{r.slot[0], r.slot[1], r.slot[2], r.slot[3]};
                bool inside = items[r.from].mask == MaskInteraction::VisibleInsideMask;
                SDL_SetTextureBlendMode(mask_, inside ? InsideMode() : OutsideMode());
                SDL_RenderCopy(renderer_, mask_, &box, &slot);
            }
        }
        SDL_SetRenderTarget(renderer_, frame_);
        SDL_SetTextureBlendMode(scratch_, PremultipliedOver());
        std::size_t next = 0;
        // Goes through the wave again in item order, drawing plain items directly and copying each
        // masked run from its slot, so that overlaps come out as the list orders them.
        for (std::size_t j = i; j < waveEnd;) {
            if (items[j].mask != MaskInteraction::None) {
                const Run& r = runs_[next++];
                if (r.box[2] > 0) {
                    SDL_Rect box{r.box[0], r.box[1], r.box[2], r.box[3]},
                        slot{r.slot[0], r.slot[1], r.slot[2], r.slot[3]};
                    SDL_RenderCopy(renderer_, scratch_, &slot, &box);
                }
                j = r.to;
                continue;
            }
            std::size_t e = j + 1;
            // Unmasked batches also end where the clip changes, since DrawBatch applies one clip
            // to all of its items.
            while (e < waveEnd && items[e].mask == MaskInteraction::None && items[e].texture == items[j].texture &&
                   items[e].blend == items[j].blend && items[e].clip == items[j].clip)
                ++e;
            DrawBatch(j, e, list, frame_);
            j = e;
        }
        i = waveEnd;
    }
}

bool SdlRenderDevice::SameAsLastDrawn(const DrawList& list, Color clear) const {
    // Compares raw bytes, which can only err towards a redraw. The empty case is separate because
    // memcmp must not be given null pointers.
    auto sameBytes = [](const auto& a, const auto& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
    };
    const auto& items = list.Items();
    const auto& masks = list.Masks();
    // The cheap tests come first. texturesChanged_ is needed because a list can be identical while
    // the pixels behind its ids have changed.
    if (texturesChanged_ || !(clear == drawnClear_) || items.size() != drawnItems_.size() ||
        masks.size() != drawnMasks_.size() || !sameBytes(list.Vertices(), drawnVertices_) ||
        !sameBytes(list.Indices(), drawnIndices_) || !sameBytes(list.Clips(), drawnClips_))
        return false;
    // What drawing reads of each item and mask (their sort keys and padding do not matter).
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem &a = items[i], &b = drawnItems_[i];
        if (a.texture != b.texture || a.firstVertex != b.firstVertex || a.vertexCount != b.vertexCount ||
            a.firstIndex != b.firstIndex || a.indexCount != b.indexCount || a.mask != b.mask || a.blend != b.blend ||
            a.maskGroup != b.maskGroup || a.clip != b.clip)
            return false;
    }
    for (std::size_t i = 0; i < masks.size(); ++i) {
        const MaskShape &a = masks[i], &b = drawnMasks_[i];
        if (a.group != b.group || a.texture != b.texture || a.firstVertex != b.firstVertex ||
            a.alphaCutoff != b.alphaCutoff)
            return false;
    }
    return true;
}

// Copies the list, which may be refilled by its owner before the next comparison.
void SdlRenderDevice::RememberDrawn(const DrawList& list, Color clear) {
    drawnClear_ = clear;
    drawnItems_.assign(list.Items().begin(), list.Items().end());
    drawnVertices_.assign(list.Vertices().begin(), list.Vertices().end());
    drawnIndices_.assign(list.Indices().begin(), list.Indices().end());
    drawnMasks_.assign(list.Masks().begin(), list.Masks().end());
    drawnClips_.assign(list.Clips().begin(), list.Clips().end());
    // Changes up to here are in the frame just drawn. StreamPending runs after this, so what it
    // uploads or evicts sets the flag again and the next frame is drawn in full.
    texturesChanged_ = false;
}

// Brings frame_ up to date with the list without showing it; Present does that. Both ways through
// call MarkWanted and then StreamPending, so pictures age and load at the same pace whether or not
// the frame is redrawn.
void SdlRenderDevice::Draw(const DrawList& list) {
    const Color clear = useListClear_ ? list.clearColor : clear_;
    lastSkipped_ = skipUnchanged_ && SameAsLastDrawn(list, clear);
    if (lastSkipped_) {
        // The frame target keeps the same picture; what is near the view still streams in.
        MarkWanted(list);
        StreamPending();
        return;
    }
    presentPending_ = true;
    SDL_SetRenderTarget(renderer_, frame_);
    Color32 c = ToColor32(clear);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
    // mask_ still holds the last frame's shapes, and the same group number may stand for others in
    // this list, so the first masked run must rebuild it.
    builtMaskGroup_ = -1;
    // Comes before the drawing so that the pictures in this list carry the new frame number when
    // StreamPending looks for ones to evict.
    MarkWanted(list);
    if (!software_) {
        DrawWithRunsInAtlas(list);
        if (skipUnchanged_)
            RememberDrawn(list, clear);
        StreamPending();
        SDL_SetRenderTarget(renderer_, frame_);
        return;
    }
    const auto& items = list.Items();
    for (std::size_t i = 0; i < items.size();) {
        const DrawItem& a = items[i];
        std::size_t j = i + 1;
        // A masked run may mix textures and blend modes, as DrawMaskedRun splits it further; an
        // unmasked batch may not.
        if (a.mask != MaskInteraction::None) {
            while (j < items.size() && items[j].mask == a.mask && items[j].maskGroup == a.maskGroup &&
                   items[j].clip == a.clip)
                ++j;
            DrawMaskedRun(i, j, list);
        } else {
            while (j < items.size() && items[j].mask == MaskInteraction::None && items[j].texture == a.texture &&
                   items[j].blend == a.blend && items[j].clip == a.clip)
                ++j;
            DrawBatch(i, j, list, frame_);
        }
        i = j;
    }
    if (skipUnchanged_)
        RememberDrawn(list, clear);
    StreamPending();
    SDL_SetRenderTarget(renderer_, frame_);
}

// Counts 4 bytes a pixel for textures and masks plus the pixels not uploaded yet. The alpha copies
// and the device's own targets are left out.
std::size_t SdlRenderDevice::TextureBytes() const {
    std::size_t bytes = 0;
    for (const auto& t : textures_)
        if (t)
            bytes += (t->texture ? static_cast<std::size_t>(t->w) * t->h * 4 : 0) + t->pending.size() +
                     (t->mask ? static_cast<std::size_t>(t->w) * t->h * 4 : 0);
    return bytes;
}

// Scales by the smaller ratio so that the whole picture fits, and centres it. A 1600 x 1200 window
// showing 1920 x 1080 scales by 0.833 to 1600 x 900, with bars of 150 above and below.
void SdlRenderDevice::LetterboxRect(int windowW, int windowH, int logicalW, int logicalH, int out[4]) {
    double scale = std::min(static_cast<double>(windowW) / logicalW, static_cast<double>(windowH) / logicalH);
    int w = static_cast<int>(std::lround(logicalW * scale));
    int h = static_cast<int>(std::lround(logicalH * scale));
    out[0] = (windowW - w) / 2;
    out[1] = (windowH - h) / 2;
    out[2] = w;
    out[3] = h;
}

void SdlRenderDevice::Present() {
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    // A changed output size needs a new copy even without a new Draw, as the letterbox moves.
    if (skipUnchanged_ && !presentPending_ && ww == presentedW_ && wh == presentedH_)
        return; // the window still shows this frame
    presentPending_ = false;
    presentedW_ = ww, presentedH_ = wh;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    int r[4];
    LetterboxRect(ww, wh, width_, height_, r);
    SDL_Rect dst{r[0], r[1], r[2], r[3]};
    // The frame's alpha can be below 255 after blending; copied without blending, its colours
    // reach the window unchanged.
    SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, frame_, nullptr, &dst);
    SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_BLEND);
    SDL_RenderPresent(renderer_);
}

// Returns tightly packed RGBA rows of the logical size, not the window's, and leaves frame_ as the
// render target.
bool SdlRenderDevice::ReadFrame(std::vector<std::uint8_t>& rgba) {
    rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
    SDL_SetRenderTarget(renderer_, frame_);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width_ * 4) == 0;
}

// Reading back even one pixel makes the driver complete the drawing queued before it; the value
// itself is not used.
void SdlRenderDevice::Finish() {
    std::uint32_t px = 0;
    SDL_Rect r{0, 0, 1, 1};
    SDL_SetRenderTarget(renderer_, frame_);
    SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_ARGB8888, &px, 4);
}

bool SdlRenderDevice::SavePng(const std::string& file) {
    std::vector<std::uint8_t> px;
    if (!ReadFrame(px))
        return false;
    for (std::size_t i = 3; i < px.size(); i += 4)
        px[i] = 255; // screenshots are opaque
    // The surface borrows px instead of copying it, so px has to outlive the surface.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(px.data(), width_, height_, 32, width_ * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s)
        return false;
    bool ok = IMG_SavePNG(s, file.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// Goes from user to used: the device's textures need the renderer, and the renderer draws into the
// window or the surface.
OffscreenContext::~OffscreenContext() {
    device.reset();
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    if (surface)
        SDL_FreeSurface(surface);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Builds a renderer with nothing visible: a hidden window for OpenGL, a plain memory surface for
// software. On failure it fills error and returns null, and the context's destructor releases what
// had been made by then.
std::unique_ptr<OffscreenContext> OpenOffscreen(RendererKind kind, int width, int height, std::string& error) {
    auto ctx = std::make_unique<OffscreenContext>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    if (kind == RendererKind::OpenGL) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        ctx->window = SDL_CreateWindow(CurrentContext().names.folderName.c_str(), 0, 0, width, height,
                                       SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (ctx->window)
            ctx->renderer = SDL_CreateRenderer(ctx->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        SDL_RendererInfo info{};
        // The hint is only a preference and SDL may choose another driver. Such a renderer is
        // given up, so the caller gets OpenGL or a failure it can fall back from.
        if (ctx->renderer &&
            (SDL_GetRendererInfo(ctx->renderer, &info) != 0 || std::strcmp(info.name, "opengl") != 0)) {
            SDL_DestroyRenderer(ctx->renderer);
            ctx->renderer = nullptr;
        }
    } else {
        ctx->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (ctx->surface)
            ctx->renderer = SDL_CreateSoftwareRenderer(ctx->surface);
    }
    if (!ctx->renderer) {
        error = std::string("no ") + (kind == RendererKind::OpenGL ? "OpenGL" : "software") +
                " renderer: " + SDL_GetError();
        return nullptr;
    }
    ctx->device = std::make_unique<SdlRenderDevice>(ctx->renderer, width, height);
    return ctx;
}

} // namespace engine::sdl
