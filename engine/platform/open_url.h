// The open-URL facility. Every call is recorded (tests read OpenedUrls()). The desktop opener applies the link
// rule (link_rule.h): it hands https pages to xdg-open through posix_spawn with an argument vector, never a
// shell, only logs the other admitted links (market://, mailto:) and refuses the rest. Headless runs and tests
// use the recording-only opener.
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
    // A link the desktop opener hands to the desktop: an https page admitted by the link rule.
    static bool IsWebLink(std::string_view url);
};

} // namespace engine
