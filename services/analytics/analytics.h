// Stand-in for the analytics platform: an asynchronous dependency check that ends with a named status, and
// events appended as JSON lines to a file. Each line goes out in one write; a write that fails part-way (a full
// disk) is cut back before anything else is appended, and a torn last line left by a crash is cut off when the
// file is next opened, so readers always see whole JSON lines.
// The check's completion runs on the service's own thread, as a real platform's does.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace engine {
struct ServiceKnobs;
}

namespace services {

enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdaterequired,
    UnavailableUpdating,
    UnavailableOther,
};

const char* DependencyStatusName(DependencyStatus status);
std::optional<DependencyStatus> ParseDependencyStatus(std::string_view name);

struct AnalyticsSettings {
    static constexpr int kMaxCheckDelayMs = 600000;

    DependencyStatus checkResult = DependencyStatus::Available; // what the dependency check ends with
    int checkDelayMs = 0;                                       // how long the check takes, 0..kMaxCheckDelayMs

    // From the knobs' texts: an unknown status name ends the check with UnavailableOther; a delay is a number of
    // milliseconds, rounded and clamped to 0..kMaxCheckDelayMs, and one that is not a number leaves the default
    // (with a warning).
    static AnalyticsSettings FromKnobs(const engine::ServiceKnobs& knobs);
};

// The settings new services start with: those set by SetAnalyticsSettings (tests, the executable), else the
// installed context's knobs (DOLLHOUSE_ANALYTICS_STATUS and DOLLHOUSE_ANALYTICS_DELAY_MS in the environment).
AnalyticsSettings GetAnalyticsSettings();
void SetAnalyticsSettings(const AnalyticsSettings& settings);

using EventParams = std::vector<std::pair<std::string, std::string>>;

class AnalyticsService {
public:
    explicit AnalyticsService(std::filesystem::path eventsFile, AnalyticsSettings settings = GetAnalyticsSettings());
    ~AnalyticsService();
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

    // Ends after the configured delay with the configured status; `done` runs on the service's thread (on the main
    // thread, from the main queue, where there are no threads).
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done);

    // Appends one line; false (and nothing written) when the file cannot be opened or written.
    bool LogEvent(std::string_view name, std::string_view paramName, std::string_view paramValue);
    bool LogEvent(std::string_view name, const EventParams& params);

    const std::filesystem::path& EventsFile() const { return path_; }

private:
    bool AppendLine(std::string line);
    bool OpenLocked();

    std::filesystem::path path_;
    AnalyticsSettings settings_;
    std::mutex mutex_;
    int fd_ = -1;
    bool tornTail_ = false; // a failed write could not be cut back yet
    std::thread check_;
    std::condition_variable stopCv_;
    bool stopping_ = false;
    bool checkStarted_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // a timer's check ends only while this lives
};

} // namespace services
