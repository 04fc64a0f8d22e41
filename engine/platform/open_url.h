// The open-URL facility. Every call is recorded (tests read OpenedUrls()). The desktop opener hands http(s)
// links to xdg-open through posix_spawn with an argument vector, never a shell, and only logs other schemes
// (market://, mailto:, ...). Headless runs and tests use the recording-only opener.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void Open(const std::string& url) = 0;
};

class DesktopUrlOpener : public UrlOpener {
public:
    void Open(const std::string& url) override;
};

// Records and logs only.
class RecordingUrlOpener : public UrlOpener {
public:
    void Open(const std::string& url) override;
};

class Application {
public:
    static void OpenURL(std::string_view url);
    static const std::vector<std::string>& OpenedUrls();
    static void ClearOpenedUrls();
    // Default: RecordingUrlOpener; the windowed app installs DesktopUrlOpener.
    static void SetUrlOpener(std::unique_ptr<UrlOpener> opener);
    // A link the desktop opener may hand on: http or https, no control characters or spaces.
    static bool IsWebLink(std::string_view url);
};

} // namespace engine
