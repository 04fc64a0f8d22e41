// HTTP GET on libcurl with the limits a child's game needs: connect and total time-outs, a body size limit,
// a redirect limit and the URL schemes allowed per call ("file" reads local documents).
// Get() is blocking; HttpClient::GetAsync() runs it on a worker thread and calls the completion there,
// so callers that touch game state post the result to their main-thread queue. Destroying the client
// aborts transfers in flight (their completions still run, with HttpStatus::Cancelled) and joins the workers.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/error.h"

namespace services {

struct HttpRequest {
    std::string url;
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    std::size_t maxBytes = 4u << 20;
    long maxRedirects = 3;
    std::vector<std::string> schemes = {"http", "https"};
    std::string caFile; // certificates (PEM) to trust instead of the system's; empty: the system's
};

enum class HttpStatus {
    Ok,              // transfer finished with a 2xx status (or a local file was read)
    ProtocolError,   // the server answered with a status outside 2xx
    ConnectionError, // no connection, reset, truncated body, bad redirect, unreadable file
    TimedOut,        // connect or total time-out passed
    TooLarge,        // the body passed maxBytes
    TooManyRedirects,
    RefusedScheme, // the URL (or a redirect) uses a scheme the call does not allow
    Cancelled,     // the client was destroyed while the transfer ran
};

const char* HttpStatusName(HttpStatus status);

struct HttpResult {
    HttpStatus status = HttpStatus::ConnectionError;
    long httpCode = 0; // 0 when no HTTP answer arrived
    std::string body;  // empty unless status is Ok
    std::string contentType;
    // When status is not Ok: its code (HttpErrorCode of the status) and the reason.
    engine::Error error;

    bool Ok() const { return status == HttpStatus::Ok; }
};

// The error code of a transfer that ended with `status` (None for Ok): HttpProtocol, HttpConnection, HttpTimedOut,
// HttpTooLarge, HttpTooManyRedirects, HttpScheme, HttpCancelled.
engine::ErrorCode HttpErrorCode(HttpStatus status);

// A result that failed with `status` for `reason`; `httpCode` is the server's answer, if one came.
HttpResult HttpFailure(HttpStatus status, std::string reason, long httpCode = 0);

// The scheme of a URL in lower case ("https" for "HTTPS://x"), or empty when it has none.
std::string UrlScheme(const std::string& url);

// Blocking GET. `abort` (may be null) is polled during the transfer; setting it ends it as Cancelled.
HttpResult HttpGet(const HttpRequest& request, const std::atomic<bool>* abort = nullptr);

class HttpClient {
public:
    using Completion = std::function<void(HttpResult)>;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the GET on a worker thread; `done` runs on that thread when it ends (in a replayable run, on the main
    // thread in the next frame: see MainQueue's frame clock).
    void GetAsync(HttpRequest request, Completion done);

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    std::shared_ptr<std::atomic<bool>> abort_;
    std::mutex mutex_;
    std::vector<Worker> workers_; // finished ones are joined on the next GetAsync
};

} // namespace services
