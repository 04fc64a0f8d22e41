// Helpers shared by the system tests: the dollhouse executable built next to the test binary, the shipped
// content folder, the exit status of
// a std::system call, the folder screenshots go to (DOLLHOUSE_SHOTS_DIR, else shots/ in the working directory),
// an offscreen drawing context (the real OpenGL backend when there is one, else the software one), and a fixture
// that runs the executable headless over content of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "backends/sdl/render_device.h"
#include "engine/core/context.h"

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
    const char* dir = std::getenv("DOLLHOUSE_SHOTS_DIR");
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
