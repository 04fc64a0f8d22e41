/*
 * Opens an SDL window, builds the render, font and audio devices on it, and turns SDL events into
 * entries on the InputQueue. Each poll offers an event to the PointerTranslator first, and those
 * it declines are handled as quit, keyboard or focus events. Pointer positions go through the
 * inverse of the letterbox used for presenting, so the engine sees logical coordinates with y
 * pointing up. Presenting and screenshots are passed to the render device.
 */
#include "backends/sdl/window_frontend.h"

#include "backends/sdl/audio.h"
#include "backends/sdl/font.h"
#include "backends/sdl/render_device.h"
#include "engine/core/context.h"
#include "engine/core/input_queue.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/renderer.h"
#include "engine/top/register.h"

#include <SDL.h>

#include <algorithm>

namespace engine::sdl {

namespace {

// The requested window size, shrunk to nine tenths of the display's usable area with the logical aspect kept.
void FitWindow(const FrontendOptions& options, int& w, int& h) {
    w = options.windowWidth > 0 ? options.windowWidth : options.width;
    h = options.windowHeight > 0 ? options.windowHeight : options.height;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        return;
    const double aspect = static_cast<double>(options.width) / options.height;
    const double maxW = usable.w * 0.9, maxH = usable.h * 0.9;
    // Shrinks only, and with the logical aspect rather than the requested one. A 1280x720 game on
    // a usable area of 1366x728 has limits of 1229.4 and 655.2, so fitH is min(655.2, 691.5) and
    // the window becomes 1164x655.
    if (w > maxW || h > maxH) {
        const double fitH = std::min(maxH, maxW / aspect);
        h = std::max(1, static_cast<int>(fitH));
        w = std::max(1, static_cast<int>(fitH * aspect));
    }
}

} // namespace

std::unique_ptr<WindowFrontend> WindowFrontend::Open(const FrontendOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log(std::string("window: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<WindowFrontend> f(new WindowFrontend());
    f->width_ = options.width;
    f->height_ = options.height;
    f->pointers_ = std::make_unique<PointerTranslator>(options.width, options.height);
    // The driver hint is read when a renderer is created, so it has to come before
    // SDL_CreateRenderer.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    // Stops SDL from also sending a touch as mouse events, which would report one tap under two
    // pointer ids.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    int windowW = 0, windowH = 0;
    FitWindow(options, windowW, windowH);
    const std::string& title = options.title.empty() ? CurrentContext().names.title : options.title;
    f->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowW, windowH,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!f->window_) {
        Log(std::string("window: ") + SDL_GetError());
        // Returning here destroys the half-built frontend, which is why the destructor tests the
        // window and renderer before freeing them.
        return nullptr;
    }
    f->renderer_ = SDL_CreateRenderer(
        f->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC);
    if (!f->renderer_) {
        Log(std::string("window: no OpenGL renderer (") + SDL_GetError() + "), using the software renderer");
        f->renderer_ = SDL_CreateRenderer(f->window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    }
    if (!f->renderer_) {
        Log(std::string("window: ") + SDL_GetError());
        return nullptr;
    }
    RegisterEngineTypes();
    Screen::SetSize(options.width, options.height);
    f->device_ = std::make_unique<SdlRenderDevice>(f->renderer_, options.width, options.height);
    SetCurrentRenderDevice(f->device_.get());
    f->font_ = std::make_unique<SdlFontProvider>(f->device_.get());
    f->audio_ = std::make_unique<SdlAudioDevice>();
    return f;
}

// Tears down in reverse order of dependence: the font provider was given the device, the device
// draws through a renderer it does not own, and the renderer belongs to the window.
WindowFrontend::~WindowFrontend() {
    audio_.reset();
    font_.reset();
    device_.reset();
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
}

// Undoes the letterbox and flips y. With a 1000x1000 window and an 800x400 game the frame sits at
// 0,250 with size 1000x500, so window point (500, 250) becomes (400, 400), the middle of the top
// edge. A point on the bars returns false but still gets its coordinates, which lie outside the
// screen.
bool WindowFrontend::WindowToScreen(int windowW, int windowH, int logicalW, int logicalH, float wx, float wy, float& sx,
                                    float& sy) {
    int r[4];
    SdlRenderDevice::LetterboxRect(windowW, windowH, logicalW, logicalH, r);
    if (r[2] <= 0 || r[3] <= 0)
        return false;
    sx = (wx - static_cast<float>(r[0])) * static_cast<float>(logicalW) / static_cast<float>(r[2]);
    float yDown = (wy - static_cast<float>(r[1])) * static_cast<float>(logicalH) / static_cast<float>(r[3]);
    sy = static_cast<float>(logicalH) - yDown;
    return sx >= 0 && sy >= 0 && sx <= static_cast<float>(logicalW) && sy <= static_cast<float>(logicalH);
}

// Gives a new finger the smallest id not in use, starting at 1 because the mouse is pointer 0.
// With ids 1 and 3 held down, the next finger gets 2.
int PointerTranslator::IdOf(std::int64_t finger) {
    if (auto it = fingers_.find(finger); it != fingers_.end())
        return it->second;
    int id = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; }))
        ++id;
    fingers_[finger] = id;
    return id;
}

// Returns true for every mouse button, mouse motion and finger event, even one that pushes
// nothing, such as a right click, so the caller does not look at it again.
bool PointerTranslator::Translate(const SDL_Event& e, int ww, int wh) {
    auto toScreen = [&](float wx, float wy) {
        float x = 0, y = 0; // left as they are when the window has no drawable area
        // The result is ignored on purpose of the coordinates: a drag that runs onto the bars
        // keeps reporting positions beyond the screen edge.
        WindowFrontend::WindowToScreen(ww, wh, logicalW_, logicalH_, wx, wy, x, y);
        return Vec2{x, y};
    };
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
            const Vec2 p = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            InputQueue::Push(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Down(p, 0) : InputEvent::Up(p, 0));
        }
        return true;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
            InputQueue::Push(
                InputEvent::Move(toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), 0));
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        // SDL gives finger positions as fractions of the window, unlike the mouse, so they are
        // scaled to window units first.
        const Vec2 p = toScreen(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
        const int id = IdOf(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN) {
            InputQueue::Push(InputEvent::Down(p, id));
        } else if (e.type == SDL_FINGERUP) {
            InputQueue::Push(InputEvent::Up(p, id));
            // Frees the id for the next finger, so it must follow the lookup and the Up event.
            fingers_.erase(e.tfinger.fingerId);
        } else {
            InputQueue::Push(InputEvent::Move(p, id));
        }
        return true;
    }
    default:
        return false;
    }
}

bool WindowFrontend::PollEvents() {
    SDL_Event e;
    int ww = 0, wh = 0;
    // Mouse events use these same window units, which on a high-density display can differ from
    // pixels.
    SDL_GetWindowSize(window_, &ww, &wh);
    bool open = true;
    while (SDL_PollEvent(&e)) {
        if (pointers_->Translate(e, ww, wh))
            continue;
        switch (e.type) {
        case SDL_QUIT:
            InputQueue::Push(InputEvent::Of(InputEvent::Type::Quit));
            // The loop goes on after a quit, so events already queued are still delivered before
            // false is returned.
            open = false;
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat)
                break;
            if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
                InputQueue::Push(InputEvent::Key("Escape"));
            else if (e.key.keysym.scancode >= SDL_SCANCODE_1 && e.key.keysym.scancode <= SDL_SCANCODE_0) {
                // The scancodes run 1 to 9 and then 0, so key 1 gives (0 + 1) % 10 = 1 and key 0
                // gives (9 + 1) % 10 = 0.
                int digit = (e.key.keysym.scancode - SDL_SCANCODE_1 + 1) % 10;
                InputQueue::Push(InputEvent::Key(std::to_string(digit)));
            }
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                InputQueue::Push(InputEvent::Of(InputEvent::Type::Pause));
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                InputQueue::Push(InputEvent::Of(InputEvent::Type::Resume));
            break;
        default:
            break;
        }
    }
    return open;
}

void WindowFrontend::Present(World& world) {
    world.Extension<RenderWorld>(); // so a world without renderers still clears and draws its frames
    device_->Present();
}

bool WindowFrontend::Screenshot(const std::string& path) {
    // Takes the device's frame rather than the window, so the letterbox bars are left out.
    return device_->SavePng(path);
}

} // namespace engine::sdl
