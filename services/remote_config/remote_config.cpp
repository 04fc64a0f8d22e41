/*
 * Fetches a JSON document of string entries and answers look-ups from it, with defaults behind it.
 * The asynchronous calls become steps queued by Post, which a worker thread takes in order in Run
 * or, without threads, the main queue runs. A fetch passes from Fetch through the HTTP client to
 * Finish, which parses the body, replaces the active entries and calls the completion. mutex_
 * guards the steps and both maps, while atomic flags carry cancellation and shutdown into a
 * running transfer. The process-wide settings have a mutex of their own and are copied into a
 * service when it is built.
 */
#include "services/remote_config/remote_config.h"

#include "engine/core/context.h"
#include "engine/core/main_queue.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/data/content.h"
#include "services/http/http_client.h"

namespace services {
namespace {

std::mutex settingsMutex;
// Empty until the first read or write, which tells settings that were not given yet from settings
// with an empty URL.
std::optional<RemoteConfigSettings> settingsValue;

} // namespace

const char* FetchStatusName(FetchStatus status) {
    switch (status) {
    case FetchStatus::Completed:
        return "Completed";
    case FetchStatus::Failed:
        return "Failed";
    case FetchStatus::Cancelled:
        return "Cancelled";
    }
    return "Failed";
}

RemoteConfigSettings GetRemoteConfigSettings() {
    std::lock_guard lock(settingsMutex);
    // The context is asked once, at the first read. If SetRemoteConfigSettings came first, its URL
    // is not consulted at all.
    if (!settingsValue) {
        settingsValue = RemoteConfigSettings{};
        settingsValue->url = engine::CurrentContext().services.remoteConfigUrl;
    }
    // The default goes into the copy and the stored URL stays empty, so the content path is worked
    // out again at the next call.
    RemoteConfigSettings s = *settingsValue;
    if (s.url.empty()) {
        s.url = DefaultRemoteConfigUrl();
    }
    return s;
}

void SetRemoteConfigSettings(const RemoteConfigSettings& settings) {
    std::lock_guard lock(settingsMutex);
    settingsValue = settings;
}

// Changes the URL and keeps the other settings. Both calls lock settingsMutex themselves, and it
// is not recursive, so it must not be held here.
void SetRemoteConfigUrl(const std::string& url) {
    RemoteConfigSettings s = GetRemoteConfigSettings();
    s.url = url;
    SetRemoteConfigSettings(s);
}

std::string FileUrl(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    const std::string abs = ec ? path : p.lexically_normal().string();
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : abs) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += c;
        } else {
            url += '%';
            url += hex[u >> 4];
            url += hex[u & 15];
        }
    }
    return url;
}

std::string DefaultRemoteConfigUrl() {
    return FileUrl(engine::ContentPath("remote_config.json"));
}

// Builds the map locally, so one entry that is not a string fails the document without a partial
// result. Other top-level members are ignored, and an empty "entries" object is valid.
engine::Result<ConfigEntries> ParseRemoteConfigDocument(std::string_view text) {
    auto fail = [](std::string why) { return engine::Error{engine::ErrorCode::RemoteConfigBadDocument, why}; };
    // With exceptions switched off, a syntax error comes back as a discarded value, tested next.
    const auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) {
        return fail("not JSON");
    }
    if (!doc.is_object()) {
        return fail("document is not an object");
    }
    const auto it = doc.find("entries");
    if (it == doc.end() || !it->is_object()) {
        return fail("\"entries\" is missing or not an object");
    }
    ConfigEntries entries;
    for (const auto& [key, value] : it->items()) {
        if (!value.is_string()) {
            return fail("entry \"" + key + "\" is not a string");
        }
        entries[key] = value.get<std::string>();
    }
    return entries;
}

RemoteConfigService::RemoteConfigService(RemoteConfigSettings settings) : settings_(std::move(settings)) {
    if (settings_.url.empty()) {
        settings_.url = DefaultRemoteConfigUrl();
    }
    // Started in the body, when the members are initialised: http_ and alive_ are declared after
    // worker_, and the thread may run before the constructor returns.
    if (engine::ThreadsAvailable())
        worker_ = std::thread([this] { Run(); });
}

RemoteConfigService::~RemoteConfigService() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the worker cannot miss it between testing its condition and
        // going to sleep. Clearing the steps drops their completions.
        stopping_ = true;
        steps_.clear();
    }
    // Must come before stop_: a transfer ended by stop_ has to find destroying_ set, or Fetch
    // would report the cancellation to the caller.
    destroying_.store(true);
    stop_.store(true);
    wake_.notify_all();
    // Without threads there is nothing to join. alive_ is the last member and so is destroyed
    // first, after which queued main-queue steps do nothing.
    if (worker_.joinable())
        worker_.join();
}

void RemoteConfigService::Post(std::function<void()> step) {
    // A joinable worker marks the threaded mode throughout the class, from the constructor to the
    // join in the destructor.
    if (!worker_.joinable()) {
        // No threads (the browser): the steps run in order from the main queue while the service lives.
        engine::MainQueue::PostAfter(0, [alive = std::weak_ptr<int>(alive_), step = std::move(step)] {
            if (alive.lock())
                step();
        });
        return;
    }
    {
        std::lock_guard lock(mutex_);
        steps_.push_back(std::move(step));
    }
    wake_.notify_all();
}

void RemoteConfigService::Run() {
    for (;;) {
        std::function<void()> step;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !steps_.empty(); });
            if (stopping_) {
                return;
            }
            // Moved out so that the step runs without the mutex: steps lock it themselves, and
            // their completions may post further steps.
            step = std::move(steps_.front());
            steps_.pop_front();
        }
        step();
    }
}

// Merges into the existing defaults: a key given again takes the new value and the others stay.
// The completion runs after the lock is released, so it may call GetString.
void RemoteConfigService::SetDefaultsAsync(std::vector<std::pair<std::string, std::string>> defaults,
                                           std::function<void()> done) {
    Post([this, defaults = std::move(defaults), done = std::move(done)] {
        {
            std::lock_guard lock(mutex_);
            for (const auto& [key, value] : defaults) {
                defaults_[key] = value;
            }
        }
        if (done) {
            done();
        }
    });
}

void RemoteConfigService::FetchAndActivateAsync(FetchDone done) {
    Post([this, done = std::move(done)] { Fetch(done); });
}

// Only raises the flag. The worker's transfer polls it; without threads it is looked at when the
// transfer has completed.
void RemoteConfigService::CancelFetch() {
    stop_.store(true);
}

void RemoteConfigService::Fetch(const FetchDone& done) {
    HttpRequest request;
    request.url = settings_.url;
    request.connectTimeoutMs = settings_.connectTimeoutMs;
    request.totalTimeoutMs = settings_.totalTimeoutMs;
    request.maxBytes = settings_.maxBytes;
    request.maxRedirects = settings_.maxRedirects;
    // Over the network only https; a redirect may not change the scheme (the client never redirects to file).
    request.schemes = {"https", "file"};
    request.caFile = settings_.caFile;

    if (!worker_.joinable()) {
        // Without threads the transfer cannot block: it completes later, through the client's completion.
        if (!http_)
            http_ = std::make_unique<HttpClient>();
        http_->GetAsync(std::move(request), [this, alive = std::weak_ptr<int>(alive_), done](HttpResult result) {
            // The desktop client completes on a thread of its own: the finish is a main-queue step like the others.
            engine::MainQueue::Post([this, alive, done, result = std::move(result)]() mutable {
                if (!alive.lock())
                    return;
                // The exchange clears the flag whatever the result, so one cancel does not reach
                // the next fetch. A transfer that failed by itself keeps its own error.
                if (stop_.exchange(false) && result.Ok()) {
                    result = HttpFailure(HttpStatus::Cancelled, "fetch cancelled", result.httpCode);
                }
                Finish(std::move(result), done);
            });
        });
        return;
    }
    // Blocks the worker until the transfer ends, so steps queued behind it wait.
    HttpResult result = HttpGet(request, &stop_);
    if (destroying_.load()) {
        return;
    }
    // Cleared after the transfer and not before it, so a cancel that came ahead of the start still
    // ends this fetch.
    stop_.store(false);
    Finish(std::move(result), done);
}

// Turns the transfer's result into a status and an error and calls the completion once, outside
// the lock. After a failure or a cancel the earlier active entries stay in use.
void RemoteConfigService::Finish(HttpResult result, const FetchDone& done) {

    FetchStatus status = FetchStatus::Failed;
    engine::Error error;
    if (result.status == HttpStatus::Cancelled) {
        status = FetchStatus::Cancelled;
        error = {engine::ErrorCode::HttpCancelled, "fetch cancelled"};
    } else if (!result.Ok()) {
        error = {result.error.code, std::string(HttpStatusName(result.status)) + ": " + result.error.message};
    } else if (auto entries = ParseRemoteConfigDocument(result.body)) {
        std::lock_guard lock(mutex_);
        // Replaces the whole map: if {a, b} was active and the new document holds only a, b falls
        // back to its default.
        active_ = std::move(*entries);
        status = FetchStatus::Completed;
    } else {
        error = entries.error();
    }
    if (done) {
        done(status, error);
    }
}

// An active value wins even when it is an empty string. A missing key also gives "", so the two
// look alike to the caller.
std::string RemoteConfigService::GetString(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (auto it = active_.find(key); it != active_.end()) {
        return it->second;
    }
    if (auto it = defaults_.find(key); it != defaults_.end()) {
        return it->second;
    }
    return {};
}

} // namespace services
