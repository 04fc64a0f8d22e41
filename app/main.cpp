// The dollhouse executable: a window, or a headless run that plays a script and writes shots and dumps.
//   dollhouse [--headless] [--scene NAME] [--frames N | --seconds S] [--script FILE] [--dump FILE]
//             [--shots DIR] [--data-dir DIR] [--content DIR] [--size WxH] [--language CODE]
//             [--safe-area X,Y,W,H] [--seed N] [--device phone|tablet|wide] [--window WxH]
//             [--remote-config URL] [--help]
// --device picks the logical screen of a device shape (phone 19.5:9, tablet 4:3, wide 16:9 = --size 1280x720);
// --window sizes the desktop window, which keeps the logical aspect and letterboxes when resized.
// Exit status: 0 done, 1 start-up failure (missing scene), 2 bad arguments or a malformed script line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/dump.h"
#include "engine/data/log.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/platform/frontend.h"
#include "engine/platform/open_url.h"
#include "engine/platform/screen.h"
#include "engine/platform/script.h"
#include "engine/platform/system_info.h"
#include "game/components.h"
#include "game/house/house_store.h"
#include "services/ads/ad_service.h"
#include "services/remote_config/remote_config.h"

using namespace engine;

namespace {

constexpr float kStep = 1.0f / 60.0f;

struct Options {
    bool headless = false, help = false;
    std::string scene, script, dump, shots, dataDir, content, language;
    long frames = -1;
    long long seed = -1;
    double seconds = -1;
    int width = 1280, height = 720;
    int windowWidth = 0, windowHeight = 0;
    bool hasSafeArea = false;
    Rect safeArea;
};

constexpr const char* kUsage =
    "usage: dollhouse [--headless] [--scene NAME] [--frames N | --seconds S] [--script FILE] [--dump FILE] "
    "[--shots DIR] [--data-dir DIR] [--content DIR] [--size WxH] [--language CODE] [--safe-area X,Y,W,H] "
    "[--seed N] [--device phone|tablet|wide] [--window WxH] [--remote-config URL] [--help]\n";

int Usage(const std::string& problem) {
    std::fprintf(stderr, "dollhouse: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

bool ParseNumbers(const std::string& s, char sep, float* out, int n) {
    size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        const size_t end = i + 1 < n ? s.find(sep, pos) : s.size();
        if (end == std::string::npos)
            return false;
        const std::string part = s.substr(pos, end - pos);
        char* stop = nullptr;
        out[i] = std::strtof(part.c_str(), &stop);
        if (part.empty() || *stop != '\0')
            return false;
        pos = end + 1;
    }
    return true;
}

bool ParseArgs(int argc, char** argv, Options& o, std::string& problem) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                problem = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--remote-config") {
            if (!value(v))
                return false;
            services::SetRemoteConfigUrl(v);
        }
        else if (a == "--scene") {
            if (!value(o.scene))
                return false;
        } else if (a == "--script") {
            if (!value(o.script))
                return false;
        } else if (a == "--dump") {
            if (!value(o.dump))
                return false;
        } else if (a == "--shots") {
            if (!value(o.shots))
                return false;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir))
                return false;
        } else if (a == "--content") {
            if (!value(o.content))
                return false;
        } else if (a == "--language") {
            if (!value(o.language))
                return false;
        } else if (a == "--frames") {
            if (!value(v))
                return false;
            char* stop = nullptr;
            o.frames = std::strtol(v.c_str(), &stop, 10);
            if (v.empty() || *stop || o.frames < 0) {
                problem = "--frames takes a whole number";
                return false;
            }
        } else if (a == "--seconds") {
            if (!value(v))
                return false;
            char* stop = nullptr;
            o.seconds = std::strtod(v.c_str(), &stop);
            if (v.empty() || *stop || o.seconds < 0) {
                problem = "--seconds takes a number";
                return false;
            }
        } else if (a == "--seed") {
            if (!value(v))
                return false;
            char* stop = nullptr;
            o.seed = std::strtoll(v.c_str(), &stop, 10);
            if (v.empty() || *stop || o.seed < 0) {
                problem = "--seed takes a whole number";
                return false;
            }
        } else if (a == "--size") {
            if (!value(v))
                return false;
            float wh[2];
            if (!ParseNumbers(v, 'x', wh, 2) || wh[0] < 1 || wh[1] < 1) {
                problem = "--size takes WxH";
                return false;
            }
            o.width = static_cast<int>(wh[0]);
            o.height = static_cast<int>(wh[1]);
        } else if (a == "--window") {
            if (!value(v)) return false;
            float wh[2];
            if (!ParseNumbers(v, 'x', wh, 2) || wh[0] < 1 || wh[1] < 1) { problem = "--window takes WxH"; return false; }
            o.windowWidth = static_cast<int>(wh[0]);
            o.windowHeight = static_cast<int>(wh[1]);
        } else if (a == "--device") {
            if (!value(v)) return false;
            if (v == "phone") { o.width = 1560; o.height = 720; }
            else if (v == "tablet") { o.width = 960; o.height = 720; }
            else if (v == "wide") { o.width = 1280; o.height = 720; }
            else { problem = "--device takes phone, tablet or wide"; return false; }
        } else if (a == "--safe-area") {
            if (!value(v))
                return false;
            float r[4];
            if (!ParseNumbers(v, ',', r, 4)) {
                problem = "--safe-area takes X,Y,W,H";
                return false;
            }
            o.hasSafeArea = true;
            o.safeArea = {r[0], r[1], r[2], r[3]};
        } else {
            problem = "unknown argument '" + a + "'";
            return false;
        }
    }
    return true;
}

std::string FirstScene() {
    std::error_code ec;
    std::string first;
    for (auto& e : std::filesystem::directory_iterator(ContentPath("scenes"), ec))
        if (e.path().extension() == ".json") {
            const std::string stem = e.path().stem().string();
            if (first.empty() || stem < first)
                first = stem;
        }
    return first;
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    std::string problem;
    if (!ParseArgs(argc, argv, opt, problem))
        return Usage(problem);
    if (opt.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    if (!opt.content.empty())
        SetContentDir(opt.content);
    if (!opt.dataDir.empty())
        SetDataDir(opt.dataDir);
    Prefs::Reload();
    Screen::SetSize(opt.width, opt.height);
    if (opt.hasSafeArea)
        Screen::SetSafeArea(opt.safeArea);
    if (!opt.language.empty())
        SystemInfo::SetLanguage(SystemInfo::LanguageName(opt.language));
    if (opt.seed >= 0)
        Random::SetSeed(static_cast<uint64_t>(opt.seed));

    ParsedScript script;
    if (!opt.script.empty()) {
        auto text = ReadFile(opt.script);
        if (!text) {
            std::fprintf(stderr, "dollhouse: cannot read script %s\n", opt.script.c_str());
            return 2;
        }
        script = ParseScript(*text);
        if (!script.ok()) {
            std::fprintf(stderr, "dollhouse: %s: %s\n", opt.script.c_str(), script.error.c_str());
            return 2;
        }
    }

    RegisterGameComponents();
    Scenes::RegisterContentScenes();

    FrontendOptions fo;
    fo.headless = opt.headless;
    fo.width = opt.width;
    fo.height = opt.height;
    fo.windowWidth = opt.windowWidth;
    fo.windowHeight = opt.windowHeight;
    std::unique_ptr<Frontend> frontend = CreateFrontend(fo);
    if (!frontend)
        frontend = std::make_unique<NullFrontend>();
    const bool headless = opt.headless || frontend->Headless();
    if (!opt.headless && frontend->Headless())
        Log("No window front end is available: running headless");
    Application::SetUrlOpener(headless ? std::unique_ptr<UrlOpener>(std::make_unique<RecordingUrlOpener>())
                                       : std::unique_ptr<UrlOpener>(std::make_unique<DesktopUrlOpener>()));

    int status = 0;
    {
        World world;
        // Before the first load, so the house is restored ahead of every Start.
        HouseStore house(world);
        // The splash starts the game; without one, the first scene file does.
        std::string scene = opt.scene;
        if (scene.empty()) scene = Scenes::FileFor("01_Splash") ? std::string("01_Splash") : FirstScene();
        if (scene.empty()) {
            LogError("No scene to start: content/scenes is empty (content directory " + ContentDir() + ")");
            status = 1;
        } else if (!Scenes::LoadNow(scene, LoadMode::Single)) {
            status = 1;
        }

        auto frame = [&] {
            world.Step(kStep);
            frontend->Present(world);
        };
        const std::string dumpDir = !opt.dump.empty()    ? std::filesystem::path(opt.dump).parent_path().string()
                                    : !opt.shots.empty() ? opt.shots
                                                         : std::string(".");
        if (!opt.shots.empty())
            std::filesystem::create_directories(opt.shots);
        ScriptHooks hooks;
        hooks.frame = frame;
        hooks.shot = [&](const std::string& name) {
            const std::string dir = opt.shots.empty() ? std::string(".") : opt.shots;
            const std::string path = (std::filesystem::path(dir) / (name + ".png")).string();
            if (!frontend->Screenshot(path))
                Log("shot " + name + ": this front end cannot take screenshots");
        };
        hooks.dump = [&](const std::string& name) {
            const std::string dir = dumpDir.empty() ? std::string(".") : dumpDir;
            WriteDump(world, (std::filesystem::path(dir) / (name + ".json")).string());
        };

        if (status == 0) {
            if (headless) {
                RunScript(script, hooks);
                long frames = opt.frames >= 0    ? opt.frames
                              : opt.seconds >= 0 ? static_cast<long>(opt.seconds * 60 + 0.5)
                                                 : (opt.script.empty() ? 1 : 0);
                for (long i = 0; i < frames && !world.QuitRequested(); ++i)
                    frame();
            } else {
                using clock = std::chrono::steady_clock;
                auto last = clock::now();
                const long limit = opt.frames >= 0    ? opt.frames
                                   : opt.seconds >= 0 ? static_cast<long>(opt.seconds * 60 + 0.5)
                                                      : -1;
                for (long i = 0; (limit < 0 || i < limit) && !world.QuitRequested(); ++i) {
                    if (!frontend->PollEvents())
                        break;
                    const auto now = clock::now();
                    float dt = std::chrono::duration<float>(now - last).count();
                    last = now;
                    dt = std::min(std::max(dt, 0.0f), 0.1f); // a stall must not jump the game forwards
                    world.Step(dt);
                    frontend->Present(world);
                    const auto spent = clock::now() - now;
                    if (spent < std::chrono::milliseconds(16))
                        std::this_thread::sleep_for(std::chrono::milliseconds(16) - spent);
                }
            }
        }
        if (!opt.dump.empty())
            WriteDump(world, opt.dump);
        house.SaveNow();
        Prefs::Save();
    } // the house store finishes its last write here
    // The world is gone; ending the ad service now joins its workers, whose last steps (a destroyed ad resuming the
    // game) would otherwise run while static objects such as the input queue are being destroyed.
    services::ads::AdService::SetDefault(nullptr);
    return status;
}
