/*
 * Records each requested address, then passes it to the installed opener, which decides what
 * happens with it. The record and the opener are process-wide and are created on first use.
 */
#include "engine/platform/open_url.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "engine/core/log.h"
#include "engine/platform/link_rule.h"

extern char** environ;

namespace engine {
namespace {
std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}
std::unique_ptr<UrlOpener>& opener() {
    static std::unique_ptr<UrlOpener> o = std::make_unique<RecordingUrlOpener>();
    return o;
}
} // namespace

bool Application::IsWebLink(std::string_view url) {
    return ClassifyLink(url) == LinkKind::Web;
}

void DesktopUrlOpener::Open(const std::string& url) {
    const LinkKind kind = ClassifyLink(url);
    if (kind == LinkKind::Refused) {
        LogWarning("OpenURL refused: " + url);
        return;
    }
    if (kind != LinkKind::Web) {
        Log("OpenURL (not opened on the desktop): " + url);
        return;
    }
    // An argument vector, never a shell: the link cannot become a command.
    std::string prog = "xdg-open";
    // argv needs writable strings, so these copies must live until the spawn call returns.
    std::string arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // Returns the error number itself instead of setting errno. Zero means that the child was
    // started, not that a page was shown.
    const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (rc != 0) {
        LogWarning("OpenURL: could not start xdg-open for " + url);
        return;
    }
    Log("OpenURL: " + url);
    // Reaped off the main thread so the frame never waits on the desktop.
    std::thread([pid] {
        int status = 0;
        // Without the wait the finished child would stay a zombie. The pid is captured by value
        // because the thread outlives this call.
        waitpid(pid, &status, 0);
    }).detach();
}

void RecordingUrlOpener::Open(const std::string& url) {
    Log("OpenURL: " + url);
}

void Application::OpenURL(std::string_view url) {
    // Recorded before the opener judges it, so refused addresses are listed too.
    calls().emplace_back(url);
    if (opener())
        opener()->Open(std::string(url));
}

const std::vector<std::string>& Application::OpenedUrls() {
    return calls();
}
void Application::ClearOpenedUrls() {
    calls().clear();
}
// Null is allowed: OpenURL then only records.
void Application::SetUrlOpener(std::unique_ptr<UrlOpener> o) {
    opener() = std::move(o);
}

} // namespace engine
