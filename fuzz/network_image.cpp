// Pictures downloaded for the cross-promotion button: any bytes must either decode into a sprite no larger than
// the button's side (larger pictures are scaled down) or be refused with a reason, on the same drawing device the
// game uses headless. frame_6000x6000.gif (35 bytes) and oom_gif_frame_after_a_failed_one.gif are GIFs that the
// decoder would unpack into gigabytes; GIFs are refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/context_at_load.h"
#include "backends/headless/headless_frontend.h"
#include "engine/core/log.h"
#include "game/services/cross_promo_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const auto frontend = [] {
        engine::LogHistory::SetEcho(false);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        engine::FrontendOptions o;
        o.width = 64;
        o.height = 64;
        return std::make_unique<engine::headless::HeadlessFrontend>(o);
    }();
    const auto decoded = DecodeCrossPromoPicture("fuzz", std::string(reinterpret_cast<const char*>(data), size));
    if (decoded) {
        const CrossPromoSprite& sprite = *decoded;
        const auto info = DescribeCrossPromoPicture(sprite);
        if (!info || info->width <= 0 || info->height <= 0 || info->width > kShownPictureSide ||
            info->height > kShownPictureSide)
            std::abort();
    } else if (decoded.error().message.empty()) {
        std::abort();
    }
    return 0;
}
