#include "engine/data/content.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace engine {
namespace {
std::mutex g_mutex;
std::string g_content, g_data;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

// An installed copy keeps its content at a fixed place relative to the executable, so it runs from any directory.
std::string InstalledContentDir() {
#ifdef DOLLHOUSE_CONTENT_FROM_EXE
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return {};
    const std::filesystem::path dir = (exe.parent_path() / DOLLHOUSE_CONTENT_FROM_EXE).lexically_normal();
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
    std::string env = Env("DOLLHOUSE_CONTENT_DIR");
    if (!env.empty())
        return env;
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
    std::string env = Env("DOLLHOUSE_DATA_DIR");
    if (!env.empty())
        return env;
    std::string xdg = Env("XDG_DATA_HOME");
    if (!xdg.empty())
        return (std::filesystem::path(xdg) / "dollhouse").string();
    // Built as a path rather than by assigning "." to the string: g++ 12 at -O3 warns falsely (-Wrestrict) there.
    const std::string home = Env("HOME");
    const std::filesystem::path base = home.empty() ? std::filesystem::path(".") : std::filesystem::path(home);
    return (base / ".local" / "share" / "dollhouse").string();
}

std::string CacheDir() {
    std::string env = Env("DOLLHOUSE_CACHE_DIR");
    if (!env.empty())
        return env;
    {
        std::lock_guard lock(g_mutex);
        if (!g_data.empty())
            return (std::filesystem::path(g_data) / "cache").string();
    }
    env = Env("DOLLHOUSE_DATA_DIR");
    if (!env.empty())
        return (std::filesystem::path(env) / "cache").string();
    std::string xdg = Env("XDG_CACHE_HOME");
    if (!xdg.empty())
        return (std::filesystem::path(xdg) / "dollhouse").string();
    const std::string home = Env("HOME");
    const std::filesystem::path base = home.empty() ? std::filesystem::path(".") : std::filesystem::path(home);
    return (base / ".cache" / "dollhouse").string();
}

void SetDataDir(std::string dir) {
    std::lock_guard lock(g_mutex);
    g_data = std::move(dir);
}

bool EnsureDataDir() {
    std::error_code ec;
    std::filesystem::create_directories(DataDir(), ec);
    return std::filesystem::is_directory(DataDir(), ec);
}

std::optional<std::string> ReadFile(const std::string& path, std::size_t maxBytes) {
    FileRead r = ReadRegularFile(path, maxBytes);
    if (!r.ok())
        return std::nullopt;
    return std::move(r.text);
}

} // namespace engine
