// Picks the front end: the SDL window, or the headless one when asked or when no window can open.
#include "backends/headless/headless_frontend.h"
#include "backends/sdl/window_frontend.h"
#include "engine/core/log.h"
#include "engine/platform/frontend.h"

namespace engine {

std::unique_ptr<Frontend> CreateFrontend(const FrontendOptions& options) {
    if (!options.headless) {
        if (auto w = sdl::WindowFrontend::Open(options))
            return w;
        Log("no window could be opened; running headless");
    }
    return std::make_unique<headless::HeadlessFrontend>(options);
}

} // namespace engine
