// The headless front end: the same frames drawn offscreen on SDL's OpenGL renderer (offscreen video
// driver), or on the software renderer when OpenGL is not available; silent audio through SDL's
// dummy driver (true clip lengths); screenshots of the last frame as PNG.
#pragma once
#include "engine/platform/frontend.h"

#include <memory>

namespace engine::sdl {
struct OffscreenContext;
class SdlFontProvider;
class SdlAudioDevice;
} // namespace engine::sdl

namespace engine::headless {

class HeadlessFrontend final : public Frontend {
public:
    explicit HeadlessFrontend(const FrontendOptions& options);
    ~HeadlessFrontend() override;

    void Present(World& world) override;
    bool Screenshot(const std::string& path) override;
    bool Headless() const override { return true; }
    bool Software() const;
    bool Drawing() const { return ctx_ != nullptr; }

private:
    std::unique_ptr<sdl::OffscreenContext> ctx_;
    std::unique_ptr<sdl::SdlFontProvider> font_;
    std::unique_ptr<sdl::SdlAudioDevice> audio_;
};

} // namespace engine::headless
