// Renders one of the game's SVG pictures into square PNG icons, one per size, for the desktop install:
//   icons PICTURE.svg OUT_DIR SIZE...   writes OUT_DIR/SIZExSIZE/apps/dollhouse.png
// The picture keeps its aspect, centred on a transparent square with a small margin.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Opens the picture twice: once to learn its proportions, then to rasterise the SVG at its final
// size, so no bitmap is ever rescaled.
bool WriteIcon(const char* svg, int size, const std::filesystem::path& out) {
    SDL_RWops* probe = SDL_RWFromFile(svg, "rb");
    // The 1 hands the stream over to the loader, which closes it even when loading fails.
    SDL_Surface* natural = probe ? IMG_Load_RW(probe, 1) : nullptr;
    if (!natural) {
        std::fprintf(stderr, "icons: cannot read %s: %s\n", svg, IMG_GetError());
        return false;
    }
    // Integer division: size 48 gets a margin of 3, while sizes below 16 get none.
    const int margin = size / 16;
    const float fit = static_cast<float>(size - 2 * margin) / static_cast<float>(std::max(natural->w, natural->h));
    // Rounded to nearest and kept at 1 or more for very thin pictures. A 200x100 picture at size
    // 48 has fit 42/200 = 0.21, giving 42x21.
    const int w = std::max(1, static_cast<int>(natural->w * fit + 0.5f));
    const int h = std::max(1, static_cast<int>(natural->h * fit + 0.5f));
    SDL_FreeSurface(natural);

    SDL_RWops* rw = SDL_RWFromFile(svg, "rb");
    SDL_Surface* picture = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    // The sized SVG loader leaves the stream open, unlike the load above.
    if (rw)
        SDL_RWclose(rw);
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    bool ok = picture && icon;
    if (ok) {
        SDL_FillRect(icon, nullptr, SDL_MapRGBA(icon->format, 0, 0, 0, 0));
        // Copies colour and alpha unchanged; blending onto transparent black would darken
        // half-transparent edges.
        SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
        SDL_Rect at{(size - picture->w) / 2, (size - picture->h) / 2, picture->w, picture->h};
        ok = SDL_BlitSurface(picture, nullptr, icon, &at) == 0;
        std::error_code ec;
        std::filesystem::create_directories(out.parent_path(), ec);
        ok = ok && IMG_SavePNG(icon, out.string().c_str()) == 0;
    }
    if (!ok)
        std::fprintf(stderr, "icons: cannot write %s: %s\n", out.string().c_str(), SDL_GetError());
    SDL_FreeSurface(picture);
    SDL_FreeSurface(icon);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: icons PICTURE.svg OUT_DIR SIZE...\n");
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        // Text that is not a number becomes 0 in atoi and is refused here.
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "icons: bad size '%s'\n", argv[i]);
            return 2;
        }
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        // Stops at the first failure; icons already written stay.
        if (!WriteIcon(argv[1], size, std::filesystem::path(argv[2]) / dim / "apps" / "dollhouse.png"))
            return 1;
    }
    return 0;
}
