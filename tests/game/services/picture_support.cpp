/*
 * Paints a surface in one or two colours and encodes it to PNG bytes in memory, and opens an
 * offscreen render device, OpenGL first and software if that fails, for as long as the caller
 * keeps the handle.
 */
#include "tests/game/services/picture_support.h"

#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include "backends/sdl/render_device.h"
#include "engine/render/render_device.h"

namespace testing_support {

std::string MakePng(int w, int h, std::array<std::uint8_t, 4> rgba, std::array<std::uint8_t, 4> lower) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        return {};
    }
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, rgba[0], rgba[1], rgba[2], rgba[3]));
    // An alpha of 0 means one colour. With an odd height the spare row goes to the lower part: h =
    // 5 gives y = 2 and 3 rows.
    if (lower[3] != 0) {
        SDL_Rect half{0, h / 2, w, h - h / 2};
        SDL_FillRect(s, &half, SDL_MapRGBA(s->format, lower[0], lower[1], lower[2], lower[3]));
    }
    std::vector<char> buf(1 << 20);
    SDL_RWops* rw = SDL_RWFromMem(buf.data(), static_cast<int>(buf.size()));
    const bool ok = IMG_SavePNG_RW(s, rw, 0) == 0;
    // The stream position is the PNG's length, so it is read before the close.
    const Sint64 size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return ok && size > 0 ? std::string(buf.data(), static_cast<size_t>(size)) : std::string();
}

std::shared_ptr<void> OpenPictureDevice(int w, int h) {
    std::string error;
    auto ctx = engine::sdl::OpenOffscreen(engine::sdl::RendererKind::OpenGL, w, h, error);
    if (!ctx) {
        ctx = engine::sdl::OpenOffscreen(engine::sdl::RendererKind::Software, w, h, error);
    }
    if (!ctx) {
        return nullptr;
    }
    engine::SetCurrentRenderDevice(ctx->device.get());
    return std::shared_ptr<engine::sdl::OffscreenContext>(ctx.release(), [](engine::sdl::OffscreenContext* c) {
        // Cleared first, so the engine never points at a destroyed device.
        engine::SetCurrentRenderDevice(nullptr);
        std::default_delete<engine::sdl::OffscreenContext>()(c);
    });
}

} // namespace testing_support
