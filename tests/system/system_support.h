// Helpers shared by the system tests: the dollhouse executable built next to the test binary, the shipped
// content folder, the exit status of
// a std::system call, the folder screenshots go to (DOLLHOUSE_SHOTS_DIR, else shots/ in the working directory),
// an offscreen drawing context (the real OpenGL backend when there is one, else the software one), a pixel of a
// screenshot, a quiet child process, a headless run that returns its dump, the in-process set-up of a first launch,
// and a fixture that runs the executable headless over content of the test's own.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backends/sdl/render_device.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/data/content.h"
#include "engine/data/prefs.h"
#include "engine/data/scenes.h"
#include "engine/platform/screen.h"
#include "game/components.h"
#include "tests/test_settings.h"

namespace system_support {

inline std::filesystem::path DollhouseBinary() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "dollhouse";
}

// The shipped content: the context's content folder (DOLLHOUSE_CONTENT_DIR), else the source tree's.
inline std::filesystem::path ContentDir() {
    const std::string& dir = engine::CurrentContext().contentDir;
    return !dir.empty() ? std::filesystem::path(dir) : std::filesystem::path(DOLLHOUSE_SOURCE_DIR) / "content";
}

// The exit code of a finished std::system call; -1 when the command did not exit normally.
inline int ExitStatus(int systemResult) {
    return WIFEXITED(systemResult) ? WEXITSTATUS(systemResult) : -1;
}

inline std::filesystem::path ShotsDir() {
    const char* dir = TestSetting("DOLLHOUSE_SHOTS_DIR");
    std::filesystem::path p = dir && *dir ? dir : "shots";
    std::filesystem::create_directories(p);
    return p;
}

// Null, with `error` set, when neither backend opens.
inline std::unique_ptr<engine::sdl::OffscreenContext> OpenShotContext(int width, int height, std::string& error) {
#ifdef __SANITIZE_THREAD__
    // Mesa's llvmpipe threads are not instrumented and report races of their own.
    const auto first = engine::sdl::RendererKind::Software;
#else
    const auto first = engine::sdl::RendererKind::OpenGL;
#endif
    auto ctx = engine::sdl::OpenOffscreen(first, width, height, error);
    if (!ctx)
        ctx = engine::sdl::OpenOffscreen(engine::sdl::RendererKind::Software, width, height, error);
    return ctx;
}

// The pixel of an image at screen (x, y), origin bottom left; transparent black, with a failure, when the file
// cannot be read.
inline SDL_Color PixelAt(const std::filesystem::path& png, int x, int y) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) {
        ADD_FAILURE() << "cannot read " << png << ": " << IMG_GetError();
        return {0, 0, 0, 0};
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    const auto* p = static_cast<const Uint8*>(s->pixels) + (s->h - 1 - y) * s->pitch + x * 4;
    const SDL_Color c{p[0], p[1], p[2], p[3]};
    SDL_FreeSurface(s);
    return c;
}

// Starts args[0] with `args` and an environment of `before`, this process's own and `after`, in that order (the
// first setting of a name wins), with stdout and stderr on /dev/null and, when `reportFd` >= 0, that descriptor as
// the child's fd 3. The child's pid, or -1 when it did not start.
inline pid_t SpawnQuiet(std::vector<std::string> args, const std::vector<std::string>& before,
                        const std::vector<std::string>& after, int reportFd = -1) {
    std::vector<std::string> env = before;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), after.begin(), after.end());
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (reportFd >= 0)
        posix_spawn_file_actions_adddup2(&fa, reportFd, 3);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// The in-process start of a first launch on the data folder `dataDir`: no settings kept, the log quiet, the game's
// types and scenes registered, the screen at `width` x `height`. Called again for the next launch within a test.
inline void PrepareLaunch(const std::string& dataDir, int width, int height) {
    engine::SetDataDir(dataDir);
    engine::Prefs::Reload();
    engine::Prefs::DeleteAll();
    engine::LogHistory::SetEcho(false);
    RegisterGameComponents();
    engine::Scenes::RegisterContentScenes();
    engine::Screen::SetSize(width, height);
}

// Runs the shipped game headless from `scene` through `script` with its data folder `dir`/data (output in
// `dir`/out.txt), expects exit status 0 and returns the final dump (an empty object when none was written).
inline nlohmann::json RunForDump(const std::filesystem::path& dir, const std::string& scene,
                                 const std::string& script) {
    std::ofstream(dir / "script.txt") << script;
    const std::filesystem::path dump = dir / "final.json";
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + DollhouseBinary().string() +
                            " --headless --scene " + scene + " --content " + ContentDir().string() + " --data-dir " +
                            (dir / "data").string() + " --script " + (dir / "script.txt").string() + " --dump " +
                            dump.string() + " >" + (dir / "out.txt").string() + " 2>&1";
    EXPECT_EQ(ExitStatus(std::system(cmd.c_str())), 0) << cmd;
    std::ifstream in(dump);
    return in ? nlohmann::json::parse(in) : nlohmann::json::object();
}

// A scratch folder per test, removed after it: content/ (with scenes/) for what the test writes and data/ for
// the game's own files.
class ScratchGameTest : public ::testing::Test {
protected:
    explicit ScratchGameTest(std::string tag) : tag_(std::move(tag)) {}

    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("dollhouse-" + tag_ + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_ / "content" / "scenes");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes `text` to `path` below content/, making its folder.
    void WriteContent(const std::string& path, const std::string& text) const {
        const std::filesystem::path file = dir_ / "content" / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // The arguments of a headless run over this folder's content and data.
    std::string HeadlessArgs() const {
        return "--headless --content " + (dir_ / "content").string() + " --data-dir " + (dir_ / "data").string();
    }
    // Runs `scene` headless with `script` and further `args`, output discarded; the exit code.
    int RunScene(const std::string& scene, const std::string& script, const std::string& args) const {
        const std::filesystem::path file = dir_ / "script.txt";
        std::ofstream(file) << script;
        const std::string cmd = DollhouseBinary().string() + " " + HeadlessArgs() + " --scene " + scene + " --script " +
                                file.string() + " " + args + " >/dev/null 2>&1";
        return ExitStatus(std::system(cmd.c_str()));
    }

    std::filesystem::path dir_;

private:
    std::string tag_;
};

} // namespace system_support
