// Plain value types shared by the renderers, the draw list and the backends.
// Colours are unclamped floats so small per-frame steps accumulate; they are clamped only
// when written into a vertex. Draw vertices are in target pixels with y pointing down.
#pragma once
#include "engine/core/math.h"

#include <cstdint>

namespace engine {

struct Color32 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const Color32&, const Color32&) = default;
};

Color32 ToColor32(const Color& c);
Color ToColor(const Color32& c);

enum class MaskInteraction : std::uint8_t { None, VisibleInsideMask, VisibleOutsideMask };
const char* MaskInteractionName(MaskInteraction m);

enum class BlendMode : std::uint8_t { Alpha, Additive };

// Backend texture handle; 0 means none.
using TextureId = std::uint32_t;

// Same layout as SDL_Vertex, so a backend can hand a batch straight to SDL_RenderGeometry.
struct DrawVertex {
    float x = 0, y = 0;
    Color32 color;
    float u = 0, v = 0;
};

} // namespace engine
