#include "services/analytics/analytics.h"

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/main_queue.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/data/file_io.h"

namespace services {
namespace {

constexpr std::array<std::pair<DependencyStatus, const char*>, 8> kStatusNames = {{
    {DependencyStatus::Available, "Available"},
    {DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
    {DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
    {DependencyStatus::UnavailableMissing, "UnavailableMissing"},
    {DependencyStatus::UnavailablePermission, "UnavailablePermission"},
    {DependencyStatus::UnavailableUpdaterequired, "UnavailableUpdaterequired"},
    {DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
    {DependencyStatus::UnavailableOther, "UnavailableOther"},
}};

std::mutex settingsMutex;
std::optional<AnalyticsSettings> settingsValue;

// A whole text that is a number ("250", "-5", "1e30", "inf"), clamped to 0..max before the conversion to int;
// nothing for anything else ("", "abc", "12ms", "nan").
std::optional<int> ParseDelayMs(const std::string& text, int max) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double ms = std::strtod(text.c_str(), &end); // out of range gives ±HUGE_VAL, clamped below
    if (end != text.c_str() + text.size() || std::isnan(ms)) {
        return std::nullopt;
    }
    return static_cast<int>(std::lround(std::clamp(ms, 0.0, static_cast<double>(max))));
}

std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

// Cuts a last line that lacks its newline (a write torn by a crash), so appends start on a line boundary.
void CutTornTail(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size == 0) {
        return;
    }
    off_t end = st.st_size;
    char last = 0;
    if (pread(fd, &last, 1, end - 1) != 1 || last == '\n') {
        return;
    }
    char buf[4096];
    while (end > 0) {
        const off_t start = end > static_cast<off_t>(sizeof buf) ? end - static_cast<off_t>(sizeof buf) : 0;
        const ssize_t n = pread(fd, buf, static_cast<size_t>(end - start), start);
        if (n <= 0) {
            return;
        }
        for (ssize_t i = n - 1; i >= 0; --i) {
            if (buf[i] == '\n') {
                (void)ftruncate(fd, start + i + 1);
                return;
            }
        }
        end = start;
    }
    (void)ftruncate(fd, 0);
}

std::string Dump(const nlohmann::ordered_json& j) {
    // Invalid UTF-8 in a parameter must not throw out of an analytics call.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

AnalyticsSettings AnalyticsSettings::FromKnobs(const engine::ServiceKnobs& knobs) {
    AnalyticsSettings s;
    if (knobs.analyticsStatus) {
        s.checkResult = ParseDependencyStatus(*knobs.analyticsStatus).value_or(DependencyStatus::UnavailableOther);
    }
    if (knobs.analyticsDelayMs) {
        if (const auto ms = ParseDelayMs(*knobs.analyticsDelayMs, kMaxCheckDelayMs)) {
            s.checkDelayMs = *ms;
        } else {
            engine::LogWarning("analytics check delay '" + *knobs.analyticsDelayMs +
                               "' is not a number of milliseconds; the check takes " + std::to_string(s.checkDelayMs) +
                               " ms");
        }
    }
    return s;
}

const char* DependencyStatusName(DependencyStatus status) {
    for (const auto& [s, name] : kStatusNames) {
        if (s == status) {
            return name;
        }
    }
    return "UnavailableOther";
}

std::optional<DependencyStatus> ParseDependencyStatus(std::string_view name) {
    for (const auto& [s, n] : kStatusNames) {
        if (name == n) {
            return s;
        }
    }
    return std::nullopt;
}

AnalyticsSettings GetAnalyticsSettings() {
    {
        std::lock_guard lock(settingsMutex);
        if (settingsValue) {
            return *settingsValue;
        }
    }
    return AnalyticsSettings::FromKnobs(engine::CurrentContext().services);
}

void SetAnalyticsSettings(const AnalyticsSettings& settings) {
    std::lock_guard lock(settingsMutex);
    settingsValue = settings;
}

AnalyticsService::AnalyticsService(std::filesystem::path eventsFile, AnalyticsSettings settings)
    : path_(std::move(eventsFile)), settings_(settings) {}

AnalyticsService::~AnalyticsService() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopCv_.notify_all();
    if (check_.joinable()) {
        check_.join();
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void AnalyticsService::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    std::lock_guard lock(mutex_);
    if (check_.joinable() || checkStarted_) {
        return; // one check per service; a real platform would return the same pending task
    }
    checkStarted_ = true;
    if (!engine::ThreadsAvailable()) {
        // No threads (the browser): the check ends on a timer on the main thread, unless the service is gone.
        engine::MainQueue::PostAfter(
            settings_.checkDelayMs / 1000.0,
            [alive = std::weak_ptr<int>(alive_), result = settings_.checkResult, done = std::move(done)] {
                if (alive.lock() && done)
                    done(result);
            });
        return;
    }
    check_ = std::thread([this, done = std::move(done)] {
        {
            std::unique_lock lock(mutex_);
            stopCv_.wait_for(lock, std::chrono::milliseconds(settings_.checkDelayMs), [this] { return stopping_; });
            if (stopping_) {
                return; // the owner is going away: nobody is left to hear the result
            }
        }
        if (done) {
            done(settings_.checkResult);
        }
    });
}

bool AnalyticsService::LogEvent(std::string_view name, std::string_view paramName, std::string_view paramValue) {
    return LogEvent(name, EventParams{{std::string(paramName), std::string(paramValue)}});
}

bool AnalyticsService::LogEvent(std::string_view name, const EventParams& params) {
    nlohmann::ordered_json line;
    line["time"] = UtcNow();
    line["event"] = std::string(name);
    auto& p = line["params"] = nlohmann::ordered_json::object();
    for (const auto& [key, value] : params) {
        p[key] = value;
    }
    return AppendLine(Dump(line) + '\n');
}

bool AnalyticsService::OpenLocked() {
    if (fd_ >= 0) {
        return true;
    }
    std::error_code ec;
    if (path_.has_parent_path()) {
        std::filesystem::create_directories(path_.parent_path(), ec);
    }
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        return false;
    }
    CutTornTail(fd_);
    return true;
}

bool AnalyticsService::AppendLine(std::string line) {
    std::lock_guard lock(mutex_);
    if (!OpenLocked()) {
        return false;
    }
    if (tornTail_) {
        CutTornTail(fd_);
        tornTail_ = false;
    }
    // One write per line: O_APPEND places it whole at the end of the file. A write that fails part-way (a full
    // disk) is cut back at once, so the next line never lands after a fragment.
    struct stat st {};
    const bool sized = fstat(fd_, &st) == 0;
    if (engine::WriteAll(fd_, line)) {
        return true;
    }
    if (!sized || ftruncate(fd_, st.st_size) != 0) {
        tornTail_ = true; // try again before the next line
    }
    return false;
}

} // namespace services
