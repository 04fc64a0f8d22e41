// The dollhouse page's program: the same game as the desktop executable, run by the browser's frame callback.
// The content and the font are preloaded into the page's file system; the data folder (preferences, the house)
// lives in IndexedDB. The page may pass --scene NAME, --language CODE and --seed N (from its address).
// The page's script reads the game through these exported calls:
//   dollhouse_web_dump(path)   writes the same JSON dump as a headless run's --dump
//   dollhouse_web_stats()      {"frames", "maxFrameMs", "framesOver33ms", "maxIntervalMs", "gapsOver33ms",
//                               "houseFrameMs", "mainMs", "dataReadyMs", "firstLoadMs", ...}: a frame's time is
//                               its input, step and drawing in the page; a
//                               gap is the time from one frame's start to the next (the browser's frame pacing)
//   dollhouse_web_reset_stats(), dollhouse_web_persisted()
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/environment.h"
#include "app/session.h"
#include "backends/web/web_frontend.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/scenes.h"
#include "engine/platform/open_url.h"
#include "engine/render/picture_cache.h"
#include "engine/top/dump.h"

using namespace engine;

// web/library.js: links the emscripten helpers SDL2 needs.
extern "C" void dollhouse_web_library();

namespace {

struct Stats {
    long frames = 0, over33 = 0, gapsOver33 = 0;
    double maxFrameMs = 0, maxStepMs = 0, maxPresentMs = 0, maxIntervalMs = 0, totalFrameMs = 0;
    std::vector<float> frameMs; // every frame's time, for the percentiles
};

struct App {
    std::string scene, language;
    long long seed = -1;
    std::unique_ptr<web::WebFrontend> frontend;
    std::unique_ptr<session::Game> game;
    double last = 0, lastPersist = 0;
    double houseFrameMs = -1; // page time of the first frame drawn with the house active
    // Page times of the start-up's steps: the program running, the data folder read, the first scene loaded.
    double mainMs = -1, dataReadyMs = -1, firstLoadMs = -1;
    Stats stats;
    std::string statsText;
};

App& app() {
    static App a;
    return a;
}

void Frame() {
    App& a = app();
    const double start = emscripten_get_now();
    const double interval = a.last > 0 ? start - a.last : 0;
    const float dt = std::clamp(static_cast<float>(interval / 1000.0), 0.0f, 0.1f); // a stall must not jump ahead
    a.last = start;
    a.frontend->PollEvents();
    a.game->world().Step(dt);
    const double stepped = emscripten_get_now();
    a.frontend->Present(a.game->world());
    const double spent = emscripten_get_now() - start;

    Stats& s = a.stats;
    ++s.frames;
    s.totalFrameMs += spent;
    s.maxFrameMs = std::max(s.maxFrameMs, spent);
    s.maxStepMs = std::max(s.maxStepMs, stepped - start);
    s.maxPresentMs = std::max(s.maxPresentMs, start + spent - stepped);
    s.frameMs.push_back(static_cast<float>(spent));
    s.maxIntervalMs = std::max(s.maxIntervalMs, interval);
    if (spent > 33.0)
        ++s.over33;
    if (interval > 33.0 && s.frames > 1)
        ++s.gapsOver33;
    if (a.houseFrameMs < 0) {
        const Scene* active = Scenes::Active();
        if (active && active->Name() == "02_Main")
            a.houseFrameMs = emscripten_get_now();
    }
    if (start - a.lastPersist >= 1000.0) {
        a.lastPersist = start;
        web::PersistData();
    }
}

void Start() {
    App& a = app();
    a.dataReadyMs = emscripten_get_now();
    // No picture cache in the page: its folder would sit in the data folder, and every raw picture in it would be
    // copied into IndexedDB and read back into memory at each visit. Pages that kept one drop it here.
    SetPictureCacheDir("");
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(DataDir()) / "cache" / "pictures", ec);
    session::Settings settings;
    settings.language = a.language;
    settings.seed = a.seed;
    session::Prepare(settings);

    FrontendOptions fo;
    fo.headless = false;
    a.frontend = web::WebFrontend::Open(fo);
    if (!a.frontend) {
        LogError("The page has no WebGL canvas to draw on");
        return;
    }
    Application::SetUrlOpener(std::make_unique<web::WebUrlOpener>());
    a.game = std::make_unique<session::Game>();
    if (!a.game->Start(a.scene))
        return;
    a.firstLoadMs = emscripten_get_now();
    emscripten_set_main_loop(Frame, 0, 0);
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int dollhouse_web_dump(const char* path) {
    if (!app().game)
        return 0;
    WriteDump(app().game->world(), path);
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* dollhouse_web_stats() {
    App& a = app();
    const Stats& s = a.stats;
    std::vector<float> sorted = s.frameMs;
    std::sort(sorted.begin(), sorted.end());
    auto percentile = [&](double q) {
        return sorted.empty() ? 0.0 : static_cast<double>(sorted[static_cast<size_t>(q * (sorted.size() - 1))]);
    };
    a.statsText =
        "{\"frames\":" + std::to_string(s.frames) + ",\"framesOver33ms\":" + std::to_string(s.over33) +
        ",\"maxFrameMs\":" + std::to_string(s.maxFrameMs) +
        ",\"meanFrameMs\":" + std::to_string(s.frames ? s.totalFrameMs / s.frames : 0.0) +
        ",\"maxStepMs\":" + std::to_string(s.maxStepMs) + ",\"maxPresentMs\":" + std::to_string(s.maxPresentMs) +
        ",\"medianFrameMs\":" + std::to_string(percentile(0.5)) +
        ",\"p99FrameMs\":" + std::to_string(percentile(0.99)) +
        ",\"maxIntervalMs\":" + std::to_string(s.maxIntervalMs) + ",\"gapsOver33ms\":" + std::to_string(s.gapsOver33) +
        ",\"houseFrameMs\":" + std::to_string(a.houseFrameMs) + ",\"mainMs\":" + std::to_string(a.mainMs) +
        ",\"dataReadyMs\":" + std::to_string(a.dataReadyMs) + ",\"firstLoadMs\":" + std::to_string(a.firstLoadMs) + "}";
    return a.statsText.c_str();
}

EMSCRIPTEN_KEEPALIVE void dollhouse_web_reset_stats() {
    app().stats = Stats{};
}

EMSCRIPTEN_KEEPALIVE int dollhouse_web_persisted() {
    return web::PersistedCount();
}

} // extern "C"

int main(int argc, char** argv) {
    InstallContextFromEnvironment();
    ResetEngineState();
    App& a = app();
    a.mainMs = emscripten_get_now();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--scene")
            a.scene = value;
        else if (flag == "--language")
            a.language = value;
        else if (flag == "--seed")
            a.seed = std::strtoll(value.c_str(), nullptr, 10);
        else
            Log("the page ignores " + flag);
    }
    dollhouse_web_library();
    SetContentDir("/content");
    SetDataDir("/data");
    web::MountPersistentData("/data", Start);
    return 0;
}
