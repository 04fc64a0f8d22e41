// Helpers shared by the system tests: the dollhouse executable built next to the test binary, the exit status of
// a std::system call, the folder screenshots go to (DOLLHOUSE_SHOTS_DIR, else shots/ in the working directory)
// and an offscreen drawing context (the real OpenGL backend when there is one, else the software one).
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "backends/sdl/render_device.h"

namespace system_support {

inline std::filesystem::path DollhouseBinary() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "dollhouse";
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

} // namespace system_support
