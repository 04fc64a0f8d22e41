// The dollhouse executable: a window, or a headless run that plays a script and writes shots and dumps.
//   dollhouse [--headless] [--scene NAME] [--frames N | --seconds S] [--script FILE] [--dump FILE]
//             [--shots DIR] [--data-dir DIR] [--content DIR] [--size WxH] [--language CODE]
//             [--safe-area X,Y,W,H] [--seed N] [--device phone|tablet|wide] [--window WxH]
//             [--remote-config URL] [--help]
// --device picks the logical screen of a device shape (phone 19.5:9, tablet 4:3, wide 16:9 = --size 1280x720);
// --window sizes the desktop window, which keeps the logical aspect and letterboxes when resized.
// Exit status: 0 done, 1 start-up failure (missing scene) or a dump that could not be written, 2 bad arguments,
// an unreadable script or a malformed script line. A headless run stops cleanly on SIGTERM or SIGINT.
#include <cctype>
#include <cerrno>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>

#include <signal.h>

#include "app/environment.h"
#include "app/session.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/content.h"
#include "engine/data/file_io.h"
#include "engine/platform/frontend.h"
#include "engine/platform/open_url.h"
#include "engine/platform/screen.h"
#include "engine/platform/script.h"
#include "engine/top/dump.h"
#include "services/remote_config/remote_config.h"

using namespace engine;

namespace {

constexpr float kStep = 1.0f / 60.0f;
const auto g_started = std::chrono::steady_clock::now();

// Resident and peak resident memory in bytes, from the kernel's view of this process.
void ResidentBytes(long long& resident, long long& peak) {
    resident = peak = -1;
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        long long kb = 0;
        if (std::sscanf(line, "VmRSS: %lld kB", &kb) == 1)
            resident = kb * 1024;
        else if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1)
            peak = kb * 1024;
    }
    std::fclose(f);
}

// With DOLLHOUSE_TIMING set, one line on stderr for the first presented frame of each newly active scene: the
// time since start and the memory at that moment. The benchmarks read it; nothing else depends on it.
class FrameTiming {
public:
    FrameTiming() : on_(std::getenv("DOLLHOUSE_TIMING") != nullptr) {}
    void Presented(World& world) {
        if (!on_)
            return;
        Scene* s = world.ActiveScene();
        if (!s || s->Handle() == lastScene_)
            return;
        lastScene_ = s->Handle();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_started).count();
        long long resident = 0, peak = 0;
        ResidentBytes(resident, peak);
        std::fprintf(stderr, "timing: first frame of %s presented at %.1f ms, resident %lld, peak %lld\n",
                     s->Name().c_str(), ms, resident, peak);
        std::fflush(stderr);
    }
    // After the run's last frame, before anything is torn down.
    void Finished() const {
        if (!on_)
            return;
        long long resident = 0, peak = 0;
        ResidentBytes(resident, peak);
        std::fprintf(stderr, "timing: run finished, resident %lld, peak %lld\n", resident, peak);
        std::fflush(stderr);
    }

private:
    bool on_;
    int lastScene_ = 0;
};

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

// A number in [lo, hi]: the whole text, finite, in range, so that converting it later is always defined.
bool ParseNumber(const std::string& s, double lo, double hi, double& out) {
    if (s.empty() || std::isspace(static_cast<unsigned char>(s.front())))
        return false;
    char* stop = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &stop);
    if (*stop != '\0' || errno == ERANGE || !std::isfinite(v) || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

bool ParseNumbers(const std::string& s, char sep, double lo, double hi, double* out, int n) {
    size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        const size_t end = i + 1 < n ? s.find(sep, pos) : s.size();
        if (end == std::string::npos || !ParseNumber(s.substr(pos, end - pos), lo, hi, out[i]))
            return false;
        pos = end + 1;
    }
    return true;
}

// A whole number in [0, hi].
bool ParseCount(const std::string& s, long long hi, long long& out) {
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s.front())))
        return false;
    char* stop = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &stop, 10);
    if (*stop != '\0' || errno == ERANGE || v < 0 || v > hi)
        return false;
    out = v;
    return true;
}

constexpr double kMaxScreen = 16384;          // pixels a side
constexpr double kMaxSeconds = 7 * 24 * 3600; // a week of frames still fits a long
constexpr long long kMaxFrames = static_cast<long long>(kMaxSeconds * 60);

bool ParseArgs(int argc, char** argv, Options& o, std::string& problem) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                problem = a + " needs a value";
                return false;
            }
            out = argv[++i];
            if (out.empty()) {
                // An empty folder or file name would silently mean "here" or the default (the real data folder).
                problem = a + " needs a value";
                return false;
            }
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
        } else if (a == "--scene") {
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
            long long n = 0;
            if (!value(v))
                return false;
            if (!ParseCount(v, kMaxFrames, n)) {
                problem = "--frames takes a whole number up to " + std::to_string(kMaxFrames);
                return false;
            }
            o.frames = static_cast<long>(n);
        } else if (a == "--seconds") {
            if (!value(v))
                return false;
            if (!ParseNumber(v, 0, kMaxSeconds, o.seconds)) {
                problem = "--seconds takes a number from 0 to " + std::to_string(static_cast<long>(kMaxSeconds));
                return false;
            }
        } else if (a == "--seed") {
            if (!value(v))
                return false;
            long long n = 0;
            if (!ParseCount(v, std::numeric_limits<long long>::max(), n)) {
                problem = "--seed takes a whole number";
                return false;
            }
            o.seed = n;
        } else if (a == "--size" || a == "--window") {
            if (!value(v))
                return false;
            double wh[2];
            if (!ParseNumbers(v, 'x', 1, kMaxScreen, wh, 2)) {
                problem = a + " takes WxH, each from 1 to " + std::to_string(static_cast<int>(kMaxScreen));
                return false;
            }
            (a == "--size" ? o.width : o.windowWidth) = static_cast<int>(wh[0]);
            (a == "--size" ? o.height : o.windowHeight) = static_cast<int>(wh[1]);
        } else if (a == "--device") {
            if (!value(v))
                return false;
            if (v == "phone") {
                o.width = 1560;
                o.height = 720;
            } else if (v == "tablet") {
                o.width = 960;
                o.height = 720;
            } else if (v == "wide") {
                o.width = 1280;
                o.height = 720;
            } else {
                problem = "--device takes phone, tablet or wide";
                return false;
            }
        } else if (a == "--safe-area") {
            if (!value(v))
                return false;
            double r[4];
            if (!ParseNumbers(v, ',', -kMaxScreen, kMaxScreen, r, 4)) {
                problem = "--safe-area takes X,Y,W,H";
                return false;
            }
            o.hasSafeArea = true;
            o.safeArea = {static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]),
                          static_cast<float>(r[3])};
        } else {
            problem = "unknown argument '" + a + "'";
            return false;
        }
    }
    return true;
}

volatile std::sig_atomic_t g_stopSignal = 0;

bool StopRequested() {
    return g_stopSignal != 0;
}

// A headless run ends on SIGTERM or SIGINT the way a closed window does: the frame loop stops, prefs are saved.
void CatchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = [](int sig) { g_stopSignal = sig; };
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Pictures are megabyte buffers made on worker threads and freed after upload. A fixed threshold keeps every
    // one of them in its own mapping, returned at once; glibc's sliding threshold would move them into the heaps,
    // where freed pages stay resident.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    InstallContextFromEnvironment();
    ResetEngineState();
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
    if (!opt.shots.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(opt.shots, ec);
        if (!std::filesystem::is_directory(opt.shots, ec))
            return Usage("--shots " + opt.shots + " cannot be a folder" + (ec ? ": " + ec.message() : std::string()));
    }

    ParsedScript script;
    if (!opt.script.empty()) {
        FileRead text = ReadRegularFile(opt.script, kMaxTextFileBytes);
        if (!text.ok()) {
            std::fprintf(stderr, "dollhouse: cannot read script %s: %s\n", opt.script.c_str(), text.reason.c_str());
            return 2;
        }
        Result<ParsedScript> parsed = ParseScript(text.text);
        if (!parsed) {
            std::fprintf(stderr, "dollhouse: %s: %s\n", opt.script.c_str(), parsed.error().message.c_str());
            return 2;
        }
        script = std::move(*parsed);
    }

    session::Settings settings;
    settings.width = opt.width;
    settings.height = opt.height;
    settings.hasSafeArea = opt.hasSafeArea;
    settings.safeArea = opt.safeArea;
    settings.language = opt.language;
    settings.seed = opt.seed;
    session::Prepare(settings);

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
    if (headless)
        CatchStopSignals(); // after the front end, whose video layer would turn them into events nobody polls
    if (!opt.headless && frontend->Headless())
        Log("No window front end is available: running headless");
    Application::SetUrlOpener(headless ? std::unique_ptr<UrlOpener>(std::make_unique<RecordingUrlOpener>())
                                       : std::unique_ptr<UrlOpener>(std::make_unique<DesktopUrlOpener>()));

    int status = 0;
    {
        session::Game game;
        World& world = game.world();
        if (!game.Start(opt.scene))
            status = 1;

        FrameTiming timing;
        auto frame = [&] {
            world.Step(kStep);
            frontend->Present(world);
            timing.Presented(world);
        };
        const std::string dumpDir = !opt.dump.empty()    ? std::filesystem::path(opt.dump).parent_path().string()
                                    : !opt.shots.empty() ? opt.shots
                                                         : std::string(".");
        bool outputFailed = false;
        ScriptHooks hooks;
        hooks.frame = frame;
        hooks.stop = [&] { return StopRequested(); };
        hooks.shot = [&](const std::string& name) {
            const std::string dir = opt.shots.empty() ? std::string(".") : opt.shots;
            const std::string path = (std::filesystem::path(dir) / (name + ".png")).string();
            if (!frontend->Screenshot(path))
                Log("shot " + name + ": this front end cannot take screenshots");
        };
        hooks.dump = [&](const std::string& name) {
            const std::string dir = dumpDir.empty() ? std::string(".") : dumpDir;
            if (!WriteDump(world, (std::filesystem::path(dir) / (name + ".json")).string()))
                outputFailed = true;
        };

        if (status == 0) {
            if (headless) {
                RunScript(script, hooks);
                long frames = opt.frames >= 0    ? opt.frames
                              : opt.seconds >= 0 ? static_cast<long>(opt.seconds * 60 + 0.5)
                                                 : (opt.script.empty() ? 1 : 0);
                for (long i = 0; i < frames && !world.QuitRequested() && !StopRequested(); ++i)
                    frame();
                if (StopRequested())
                    Log("Stopped by a signal");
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
                    timing.Presented(world);
                    const auto spent = clock::now() - now;
                    if (spent < std::chrono::milliseconds(16))
                        std::this_thread::sleep_for(std::chrono::milliseconds(16) - spent);
                }
            }
        }
        timing.Finished();
        if (!opt.dump.empty() && !WriteDump(world, opt.dump))
            outputFailed = true;
        game.Finish();
        if (outputFailed && status == 0) {
            std::fprintf(stderr, "dollhouse: a dump could not be written\n");
            status = 1;
        }
    } // the house store finishes its last write here
    session::Shutdown();
    return status;
}
