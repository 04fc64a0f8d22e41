// What runs the frames for the app: a front end polls the platform into the InputQueue, presents a drawn frame
// and writes screenshots. CreateFrontend (defined in backends/) picks the SDL window or the headless one; the
// null front end does nothing and is what runs until a drawing backend exists.
#pragma once

#include <memory>
#include <string>

namespace engine {

class World;

struct FrontendOptions {
    bool headless = true;
    int width = 1280, height = 720; // the game's logical screen
    // The window's size in pixels; 0 gives the logical size. A window front end shrinks it to fit the display,
    // keeping the logical screen's aspect; the picture is letterboxed into whatever size the window gets.
    int windowWidth = 0, windowHeight = 0;
    std::string title; // empty: the installed context's title
};

class Frontend {
public:
    virtual ~Frontend() = default;
    // Pushes pending platform events into the InputQueue; false when the user closed the window.
    virtual bool PollEvents() { return true; }
    virtual void Present(World&) {}
    // Writes the last presented frame as a PNG; false when this front end cannot.
    virtual bool Screenshot(const std::string& /*path*/) { return false; }
    virtual bool Headless() const { return true; }
};

class NullFrontend : public Frontend {};

std::unique_ptr<Frontend> CreateFrontend(const FrontendOptions& options);

} // namespace engine
