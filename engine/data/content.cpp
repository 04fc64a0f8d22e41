/*
 * Works out the content, data and cache folders afresh on each call, so a setter or a changed
 * context takes effect at once. Folders given through the setters live in two strings under one
 * mutex. ContentPath and EnsureDataDir build on the locking getters and so must not hold that
 * mutex themselves.
 */
#include "engine/data/content.h"

#include "engine/core/context.h"

#include <filesystem>
#include <mutex>

namespace engine {
namespace {
// Not recursive: CurrentContext() is called while it is held, so it must not come back into these
// functions.
std::mutex g_mutex;
std::string g_content, g_data;

std::string FallbackDir(const char* kind) {
    // No program gave a default: the platform's convention relative to here.
    return (std::filesystem::path(".") / kind / CurrentContext().names.folderName).string();
}

// An installed copy keeps its content at a fixed place relative to the executable, so it runs from any directory.
std::string InstalledContentDir() {
#ifdef DOLLHOUSE_CONTENT_FROM_EXE
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return {};
    // With "../share/x" an executable in /opt/a/bin gives /opt/a/share/x; the ".." is resolved as
    // text.
    const std::filesystem::path dir = (exe.parent_path() / DOLLHOUSE_CONTENT_FROM_EXE).lexically_normal();
    // Without a "scenes" folder the place does not count as installed content, and ContentDir
    // falls back to "content".
    if (std::filesystem::is_directory(dir / "scenes", ec))
        return dir.string();
#endif
    return {};
}
} // namespace

std::string ContentDir() {
    std::lock_guard lock(g_mutex);
    if (!g_content.empty())
        return g_content;
    const std::string& given = CurrentContext().contentDir;
    if (!given.empty())
        return given;
    // Looked up once, on the first call that gets this far.
    static const std::string installed = InstalledContentDir();
    return installed.empty() ? std::string("content") : installed;
}

void SetContentDir(std::string dir) {
    std::lock_guard lock(g_mutex);
    g_content = std::move(dir);
}

std::string ContentPath(const std::string& relative) {
    if (!relative.empty() && relative.front() == '/')
        return relative;
    return (std::filesystem::path(ContentDir()) / relative).string();
}

std::string ResolveContentPath(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    return ContentPath(path);
}

std::string DataDir() {
    std::lock_guard lock(g_mutex);
    if (!g_data.empty())
        return g_data;
    const Context& c = CurrentContext();
    if (!c.dataDir.empty())
        return c.dataDir;
    return c.defaultDataDir.empty() ? FallbackDir(".local/share") : c.defaultDataDir;
}

std::string CacheDir() {
    const Context& c = CurrentContext();
    if (!c.cacheDir.empty())
        return c.cacheDir;
    {
        // A folder from SetDataDir outranks the context's data folder: "/tmp/a" gives
        // "/tmp/a/cache".
        std::lock_guard lock(g_mutex);
        if (!g_data.empty())
            return (std::filesystem::path(g_data) / "cache").string();
    }
    if (!c.dataDir.empty())
        return (std::filesystem::path(c.dataDir) / "cache").string();
    return c.defaultCacheDir.empty() ? FallbackDir(".cache") : c.defaultCacheDir;
}

void SetDataDir(std::string dir) {
    std::lock_guard lock(g_mutex);
    g_data = std::move(dir);
}

Result<void> EnsureDataDir() {
    const std::string dir = DataDir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // What counts is that a folder is there afterwards, so one that existed already passes.
    if (std::error_code isDir; std::filesystem::is_directory(dir, isDir))
        return {};
    return Error{ErrorCode::DataDirUnavailable,
                 "cannot create " + dir + (ec ? ": " + ec.message() : std::string(": not a folder"))};
}

Result<std::string> ReadFile(const std::string& path, std::size_t maxBytes) {
    FileRead r = ReadRegularFile(path, maxBytes);
    if (!r.ok())
        return r.Failure(path);
    return std::move(r.text);
}

} // namespace engine
