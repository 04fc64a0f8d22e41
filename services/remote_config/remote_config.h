// Stand-in for the remote-configuration platform: defaults, fetch-and-activate of a JSON document from a
// configured URL (https, or a local file:// document; a redirect only to https, at most maxRedirects) and look-up
// of a value as a string.
// Operations run in order on the service's own thread and their completions run there too; where there are no
// threads (the browser) they run in order from the main queue.
// The document is {"entries": {"key": "string value", ...}}; any other shape fails the fetch as a whole.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "services/http/http_client.h"

namespace services {

enum class FetchStatus { Completed, Failed, Cancelled };

const char* FetchStatusName(FetchStatus status);

struct RemoteConfigSettings {
    std::string url; // empty: DefaultRemoteConfigUrl()
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 10000;
    std::size_t maxBytes = 64u << 10;
    long maxRedirects = 3;
    std::string caFile; // certificates (PEM) to trust for the document and its pictures; empty: the system's
};

// Process-wide settings: the URL comes from SetRemoteConfigUrl() (the --remote-config flag), else from
// the installed context (DOLLHOUSE_REMOTE_CONFIG_URL), else the default document.
RemoteConfigSettings GetRemoteConfigSettings();
void SetRemoteConfigSettings(const RemoteConfigSettings& settings);
void SetRemoteConfigUrl(const std::string& url);

// file:// URL of remote_config.json in the engine's content folder.
std::string DefaultRemoteConfigUrl();
// file:// URL for an absolute or relative path, percent-encoding what a URL cannot hold.
std::string FileUrl(const std::string& path);

using ConfigEntries = std::map<std::string, std::string>;

// The entries of a text that is an object whose "entries" maps keys to strings; else RemoteConfigBadDocument.
engine::Result<ConfigEntries> ParseRemoteConfigDocument(std::string_view text);

class RemoteConfigService {
public:
    // The error's code is None when completed, the transfer's (HttpScheme, HttpTimedOut, ...) when it failed or
    // was cancelled, RemoteConfigBadDocument when the answer is not a configuration.
    using FetchDone = std::function<void(FetchStatus, engine::Error error)>;

    explicit RemoteConfigService(RemoteConfigSettings settings = GetRemoteConfigSettings());
    ~RemoteConfigService(); // aborts a fetch in flight; pending completions are not called
    RemoteConfigService(const RemoteConfigService&) = delete;
    RemoteConfigService& operator=(const RemoteConfigService&) = delete;

    void SetDefaultsAsync(std::vector<std::pair<std::string, std::string>> defaults, std::function<void()> done = {});
    void FetchAndActivateAsync(FetchDone done);
    // Ends the fetch in flight (or the next one to start) with FetchStatus::Cancelled.
    void CancelFetch();

    // The active remote value, else the default, else "".
    std::string GetString(const std::string& key) const;
    const RemoteConfigSettings& Settings() const { return settings_; }

private:
    void Post(std::function<void()> step);
    void Run();
    void Fetch(const FetchDone& done);
    void Finish(HttpResult result, const FetchDone& done);

    RemoteConfigSettings settings_;
    mutable std::mutex mutex_;
    ConfigEntries defaults_;
    ConfigEntries active_;
    std::deque<std::function<void()>> steps_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<bool> stop_{false};       // polled by the transfer: cancel or shutdown
    std::atomic<bool> destroying_{false}; // shutdown: completions are not called
    std::thread worker_;
    std::unique_ptr<HttpClient> http_;                      // without threads: the asynchronous transfer
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // main-queue steps run only while this lives
};

} // namespace services
