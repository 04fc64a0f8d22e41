// The SDL drawing backend. Draws a sorted draw list into an offscreen frame texture of the game's
// logical size with SDL_RenderGeometry, then presents it letterboxed (window) or reads it back
// (screenshots). Masks are exact on both renderers: OpenGL composites with custom blend modes,
// the software renderer (which lacks them) composites the masked runs on the CPU.
#pragma once
#include "engine/render/draw_list.h"
#include "engine/render/render_device.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Rect;

namespace engine::sdl {

enum class RendererKind { OpenGL, Software };

class SdlRenderDevice final : public RenderDevice {
public:
    // Takes an existing renderer (not owned) and makes a frame target of the logical size.
    SdlRenderDevice(SDL_Renderer* renderer, int logicalWidth, int logicalHeight);
    ~SdlRenderDevice() override;
    SdlRenderDevice(const SdlRenderDevice&) = delete;
    SdlRenderDevice& operator=(const SdlRenderDevice&) = delete;

    TextureInfo LoadTexture(const std::string& path, int svgWidth, int svgHeight, std::string& error) override;
    TextureInfo DecodeTexture(std::span<const std::uint8_t> bytes, std::string& error) override;
    TextureInfo CreateTexture(const std::uint8_t* rgba, int width, int height) override;
    // Uploaded when first drawn; the rest stream in after each frame's drawing, a few megabytes a frame.
    TextureInfo AdoptTexture(std::vector<std::uint8_t>&& rgba, int width, int height) override;
    // Kept as a texture while drawn or near the view (and a few seconds after); freed when far from it, read back
    // from its cache file when it comes near again (a few megabytes a frame), or at once if it is drawn first.
    TextureInfo AdoptCachedPicture(std::vector<std::uint8_t>&& rgba, int width, int height,
                                   const PictureOrigin& origin) override;
    void UpdateTexture(TextureId id, int x, int y, int w, int h, const std::uint8_t* rgba) override;
    void DestroyTexture(TextureId id) override;
    TextureId PlaceholderTexture() override;
    void Draw(const DrawList& list) override;
    // For a window that keeps showing what it was last given (a page's canvas): a frame whose list and textures are
    // those of the frame before is neither drawn nor presented, so the browser has nothing to draw either.
    void SetSkipUnchangedFrames(bool on) { skipUnchanged_ = on; }
    // Whether the last Draw found nothing changed and drew nothing.
    bool LastDrawSkipped() const { return lastSkipped_; }
    bool TakesPictures() const override { return true; }
    bool ReadsPicturesWhenWanted() const override { return true; }

    // Overrides the list's clear colour (tests of the bare list).
    void SetClearColor(Color c) { clear_ = c, useListClear_ = false; }
    bool IsSoftware() const { return software_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Copies the frame into the window's current target, scaled to fit and centred (letterbox).
    void Present();
    // Frame pixels as RGBA rows, top to bottom.
    bool ReadFrame(std::vector<std::uint8_t>& rgba);
    bool SavePng(const std::string& file);
    // Waits until the frame is drawn (reads one pixel back): for timing, and to finish a frame that is not shown.
    void Finish();
    // Bytes of texture pixels held: uploaded textures and pixels waiting for upload (frame targets not counted).
    std::size_t TextureBytes() const;
    // Frames a picture that could be read back stays a texture after it was last drawn or near the view.
    static constexpr std::uint64_t kKeepFrames = 60;
    // Where the frame lands in a window of the given size: x, y, w, h in window pixels.
    static void LetterboxRect(int windowW, int windowH, int logicalW, int logicalH, int out[4]);

private:
    struct Tex;
    Tex* Find(TextureId id);
    SDL_Texture* Resident(Tex* t);
    void Upload(Tex& t);
    void StreamPending();
    void MarkWanted(const DrawList& list);
    bool SameAsLastDrawn(const DrawList& list, Color clear) const;
    void RememberDrawn(const DrawList& list, Color clear);
    void MarkWanted(TextureId id, bool near);
    bool Reload(Tex& t);
    void Evict(Tex& t);
    SDL_Texture* MaskTexture(Tex& t, float cutoff);
    bool ReadAlpha(Tex& t);
    void DrawBatch(std::size_t from, std::size_t to, const DrawList& list, SDL_Texture* target, float dx = 0,
                   float dy = 0, const SDL_Rect* clip = nullptr);
    bool RunBox(std::size_t from, std::size_t to, const DrawList& list, SDL_Rect& box) const;
    void DrawWithRunsInAtlas(const DrawList& list);
    void BuildMask(const DrawList& list, std::uint16_t group);
    void DrawMaskedRun(std::size_t from, std::size_t to, const DrawList& list);

    SDL_Renderer* renderer_;
    int width_, height_;
    bool software_ = false;
    Color clear_{0, 0, 0, 1};
    bool useListClear_ = true;
    SDL_Texture* frame_ = nullptr;
    SDL_Texture* scratch_ = nullptr;
    SDL_Texture* mask_ = nullptr;
    SDL_Texture* upload_ = nullptr; // software path: composited run
    int builtMaskGroup_ = -1;
    std::vector<std::unique_ptr<Tex>> textures_;
    std::vector<TextureId> streamQueue_; // adopted textures waiting for upload, oldest first
    std::size_t streamHead_ = 0, uploadedThisFrame_ = 0;
    std::uint64_t frameNumber_ = 0;
    std::vector<TextureId> reloadQueue_;     // freed pictures near the view again, to read back within the budget
    std::vector<std::uint8_t> reloadPixels_; // kept between read-backs
    TextureId placeholder_ = 0;
    std::vector<DrawVertex> batchVertices_;
    std::vector<int> batchIndices_;
    std::vector<std::uint32_t> maskPixels_, runPixels_;
    struct Run {
        std::size_t from, to;
        int box[4], slot[4];
    };
    std::vector<Run> runs_;
    // The last frame drawn, for skipping a frame that would be the same. Any change to a texture counts as a change.
    bool skipUnchanged_ = false, lastSkipped_ = false, texturesChanged_ = true, presentPending_ = true;
    int presentedW_ = 0, presentedH_ = 0;
    Color drawnClear_;
    std::vector<DrawItem> drawnItems_;
    std::vector<DrawVertex> drawnVertices_;
    std::vector<int> drawnIndices_;
    std::vector<MaskShape> drawnMasks_;
    std::vector<ClipRect> drawnClips_;
};

// Opens a hidden window and a renderer of the given kind, for headless drawing and tests.
struct OffscreenContext {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Surface* surface = nullptr;
    std::unique_ptr<SdlRenderDevice> device;
    ~OffscreenContext();
};
std::unique_ptr<OffscreenContext> OpenOffscreen(RendererKind kind, int width, int height, std::string& error);

} // namespace engine::sdl
