#include "backends/headless/headless_frontend.h"

#include "backends/sdl/audio.h"
#include "backends/sdl/font.h"
#include "backends/sdl/render_device.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/renderer.h"
#include "engine/top/register.h"

#include <cstdlib>

#include "engine/core/context.h"

namespace engine::headless {

HeadlessFrontend::HeadlessFrontend(const FrontendOptions& options) {
    // Without a display the offscreen driver gives OpenGL through EGL; sound goes nowhere.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    RegisterEngineTypes();
    Screen::SetSize(options.width, options.height);
    std::string err;
    const bool software = CurrentContext().renderer == "software";
    if (!software)
        ctx_ = sdl::OpenOffscreen(sdl::RendererKind::OpenGL, options.width, options.height, err);
    if (!ctx_) {
        if (!software)
            Log("headless: " + err + "; drawing with the software renderer");
        ctx_ = sdl::OpenOffscreen(sdl::RendererKind::Software, options.width, options.height, err);
    }
    if (!ctx_) {
        Log("headless: " + err + "; nothing will be drawn");
        return;
    }
    SetCurrentRenderDevice(ctx_->device.get());
    font_ = std::make_unique<sdl::SdlFontProvider>(ctx_->device.get());
    audio_ = std::make_unique<sdl::SdlAudioDevice>();
}

HeadlessFrontend::~HeadlessFrontend() {
    audio_.reset();
    font_.reset();
    ctx_.reset();
}

bool HeadlessFrontend::Software() const {
    return ctx_ && ctx_->device->IsSoftware();
}

void HeadlessFrontend::Present(World& world) {
    world.Extension<RenderWorld>();
    // Nothing is shown, but the frame must still be finished: until then the GL driver keeps every queued draw of
    // every frame, and a long headless run grows without bound. A bare flush bounds it too, but only after the
    // driver has piled up a hundred megabytes.
    if (ctx_)
        ctx_->device->Finish();
}

bool HeadlessFrontend::Screenshot(const std::string& path) {
    return ctx_ && ctx_->device->SavePng(path);
}

} // namespace engine::headless
