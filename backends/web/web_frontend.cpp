#include "backends/web/web_frontend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "backends/sdl/render_device.h"
#include "backends/sdl/window_frontend.h"
#include "engine/core/input_queue.h"
#include "engine/core/log.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"

namespace engine::web {
namespace {

void (*g_ready)() = nullptr;
std::string g_lastPrefs; // the preferences as last written
uint64_t g_lastData = 0; // a fingerprint of the data folder as last copied

std::string PrefsText() {
    std::string text;
    Prefs::ForEach([&](const std::string& key, const PrefValue& value) {
        text += key;
        text += '=';
        std::visit(
            [&](const auto& v) {
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                    text += v;
                else
                    text += std::to_string(v);
            },
            value);
        text += '\n';
    });
    return text;
}

uint64_t DataFingerprint() {
    uint64_t h = 1469598103934665603ull;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(DataDir(), ec)) {
        const auto size = e.is_regular_file(ec) ? e.file_size(ec) : 0;
        const auto time = e.last_write_time(ec).time_since_epoch().count();
        h = (h ^ std::hash<std::string>()(e.path().filename().string())) * 1099511628211ull;
        h = (h ^ static_cast<uint64_t>(size)) * 1099511628211ull;
        h = (h ^ static_cast<uint64_t>(time)) * 1099511628211ull;
    }
    return h;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    InputQueue::Push(InputEvent::Of(e->hidden ? InputEvent::Type::Pause : InputEvent::Type::Resume));
    if (e->hidden)
        PersistData(true); // the page may be closed next: nothing waits for the next frame
    return EM_FALSE;
}

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void dollhouse_web_data_ready() {
    g_lastPrefs = PrefsText();
    g_lastData = DataFingerprint();
    if (g_ready)
        g_ready();
}

void MountPersistentData(const std::string& dir, void (*ready)()) {
    g_ready = ready;
    // clang-format off
    EM_ASM({
        var dir = UTF8ToString($0);
        try { FS.mkdir(dir); } catch (e) {}
        FS.mount(IDBFS, {}, dir);
        Module.dollhousePersisted = 0;
        FS.syncfs(true, function(err) {
            if (err) console.warn('dollhouse: the saved data could not be read: ' + err);
            Module._dollhouse_web_data_ready();
        });
    }, dir.c_str());
    // clang-format on
}

void PersistData(bool force) {
    const std::string prefs = PrefsText();
    if (prefs != g_lastPrefs) {
        g_lastPrefs = prefs;
        Prefs::Save();
    }
    const uint64_t data = DataFingerprint();
    if (!force && data == g_lastData)
        return;
    g_lastData = data;
    // One copy at a time; a change made meanwhile is copied when the running one ends.
    // clang-format off
    EM_ASM({
        if (Module.dollhouseSyncing) { Module.dollhouseSyncAgain = true; return; }
        var run = function() {
            Module.dollhouseSyncing = true;
            FS.syncfs(false, function(err) {
                Module.dollhouseSyncing = false;
                if (err) console.warn('dollhouse: saving into IndexedDB failed: ' + err);
                else Module.dollhousePersisted = (Module.dollhousePersisted || 0) + 1;
                if (Module.dollhouseSyncAgain) { Module.dollhouseSyncAgain = false; run(); }
            });
        };
        run();
    });
    // clang-format on
}

int PersistedCount() {
    return EM_ASM_INT({ return Module.dollhousePersisted || 0; });
}

std::unique_ptr<WebFrontend> WebFrontend::Open(const FrontendOptions& options) {
    // The window front end asks for desktop OpenGL; the page has WebGL through SDL's GLES2 renderer.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "opengles2", SDL_HINT_OVERRIDE);
    // SDL turns its command batching off when the driver is named; without it every draw uploads its own vertices,
    // and the browser's GL layer ends its render pass to reuse a buffer still being drawn from. Batched, a frame
    // uploads its vertices once per target.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_BATCHING, "1", SDL_HINT_OVERRIDE);
    // The renderer draws without a depth test: a canvas without a depth buffer is one less buffer for the browser to
    // clear each frame. Set after video starts (starting it resets them); the window front end's own start of video
    // then only counts up.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    std::unique_ptr<WebFrontend> f(new WebFrontend());
    f->window_ = sdl::WindowFrontend::Open(options);
    if (!f->window_)
        return nullptr;
    // The canvas keeps showing the last frame it was given: a frame like the one before needs no drawing at all.
    f->window_->Device().SetSkipUnchangedFrames(true);
    // Replaces SDL's own handler, which only reports the page as a hidden or shown window.
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    return f;
}

WebFrontend::~WebFrontend() = default;

bool WebFrontend::PollEvents() {
    return window_->PollEvents();
}

void WebFrontend::Present(World& world) {
    window_->Present(world);
}

bool WebFrontend::Screenshot(const std::string& path) {
    return window_->Screenshot(path);
}

void WebUrlOpener::Open(const std::string& url) {
    if (!Application::IsWebLink(url)) {
        Log("OpenURL (not opened in the browser): " + url);
        return;
    }
    Log("OpenURL: " + url);
    // clang-format off
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener,noreferrer'); }, url.c_str());
    // clang-format on
}

} // namespace engine::web
