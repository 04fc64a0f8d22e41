// The desktop front end: a resizable SDL window that keeps the game's logical screen size and
// letterboxes it. Mouse and touch go into the raw input queue (screen pixels, origin bottom left),
// Escape and the main-row digits as keys, focus loss and regain as application pause and resume.
#pragma once
#include "engine/platform/frontend.h"

#include <cstdint>
#include <map>
#include <memory>

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace engine::sdl {

// SDL's mouse and touch events as raw pointer input (screen pixels, origin bottom left). The mouse is pointer 0;
// each finger that goes down takes the lowest free id from 1 and keeps it until it lifts, so two fingers never
// share an id whatever numbers SDL gives them. Mouse events SDL makes up from touches are left out.
class PointerTranslator {
public:
    PointerTranslator(int logicalW, int logicalH) : logicalW_(logicalW), logicalH_(logicalH) {}
    // Pushes the pointer event `e` to the input queue; false when `e` is no pointer event.
    bool Translate(const SDL_Event& e, int windowW, int windowH);
    int FingersDown() const { return static_cast<int>(fingers_.size()); }

private:
    int IdOf(std::int64_t finger);
    int logicalW_, logicalH_;
    std::map<std::int64_t, int> fingers_;
};

class SdlRenderDevice;
class SdlFontProvider;
class SdlAudioDevice;

class WindowFrontend final : public Frontend {
public:
    // Null when no window can be opened (no display).
    static std::unique_ptr<WindowFrontend> Open(const FrontendOptions& options);
    ~WindowFrontend() override;

    bool PollEvents() override;
    void Present(World& world) override;
    bool Screenshot(const std::string& path) override;
    bool Headless() const override { return false; }

    // Window pixels to game screen pixels (origin bottom left); false outside the letterboxed frame.
    static bool WindowToScreen(int windowW, int windowH, int logicalW, int logicalH, float wx, float wy, float& sx,
                               float& sy);

    SdlRenderDevice& Device() { return *device_; }

private:
    WindowFrontend() = default;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    int width_ = 0, height_ = 0;
    std::unique_ptr<PointerTranslator> pointers_;
    std::unique_ptr<SdlRenderDevice> device_;
    std::unique_ptr<SdlFontProvider> font_;
    std::unique_ptr<SdlAudioDevice> audio_;
};

} // namespace engine::sdl
