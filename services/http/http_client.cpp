/*
 * Performs blocking GETs with libcurl and sorts their outcome into an HttpResult, directly or on
 * worker threads. HttpGet checks the scheme, sets the limits on a fresh curl handle, gathers the
 * body through callbacks into a Transfer on its own stack, then judges curl's result code first
 * and the HTTP status second. GetAsync gives each request a thread that shares the client's abort
 * flag, and sweeps out finished threads as it goes. The destructor raises that flag before
 * joining.
 */
#include "services/http/http_client.h"

#include <algorithm>
#include <cctype>
#include <future>
#include <utility>

#include <curl/curl.h>

#include "engine/core/main_queue.h"

namespace services {
namespace {

// Workers may start their first transfers together; call_once makes latecomers wait until curl's
// global set-up is complete.
void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    std::string body;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    const std::atomic<bool>* abort = nullptr;
};

// Checks before appending, so the body never passes maxBytes: with a limit of 10 and 8 bytes held,
// 2 more fit and 3 end the transfer. This also covers answers whose length was not announced.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0; // ends the transfer with a write error
    }
    t->body.append(data, n);
    return n;
}

// A non-zero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, which HttpGet reports as
// Cancelled.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->abort && t->abort->load() ? 1 : 0;
}

// Builds curl's comma-separated protocol list: {"http", "file"} gives "http,file", or "http" with
// skipFile; {"file"} alone then gives an empty string.
std::string Join(const std::vector<std::string>& items, bool skipFile) {
    std::string out;
    for (const auto& s : items) {
        if (skipFile && s == "file") {
            continue;
        }
        if (!out.empty()) {
            out += ',';
        }
        out += s;
    }
    return out;
}

} // namespace

HttpResult HttpGet(const HttpRequest& request, const std::atomic<bool>* abort) {
    const std::string scheme = UrlScheme(request.url);
    // The match is exact against a lower-case scheme, so entries in request.schemes must be lower
    // case.
    if (scheme.empty() || std::find(request.schemes.begin(), request.schemes.end(), scheme) == request.schemes.end()) {
        return HttpFailure(HttpStatus::RefusedScheme, "scheme not allowed: '" + scheme + "'");
    }
    GlobalInitOnce();
    CURL* curl = curl_easy_init();
    if (!curl) {
        return HttpFailure(HttpStatus::ConnectionError, "curl_easy_init failed");
    }
    Transfer t;
    t.maxBytes = request.maxBytes;
    t.abort = abort;
    char errbuf[CURL_ERROR_SIZE] = {};
    const std::string protocols = Join(request.schemes, false);
    // A remote server must never redirect us into the local file system.
    const std::string redirProtocols = Join(request.schemes, true);

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocols.c_str());
    // When redirects are not followed, a 3xx answer ends as ProtocolError below. A negative
    // maxRedirects, which curl could take as unlimited, lands here too.
    const bool follow = request.maxRedirects > 0 && !redirProtocols.empty();
    if (follow) {
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, redirProtocols.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, request.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L); // worker threads: no SIGALRM-based resolver time-outs
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Curl leaves progress calls off by default; without this line the abort flag would never be
    // polled.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Dollhouse");
    if (!request.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());

    const CURLcode rc = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    // Copied before the cleanup, because the text belongs to the curl handle; it is null when no
    // type was sent.
    const std::string contentType = type ? type : "";
    const std::string reason = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    curl_easy_cleanup(curl);

    if (rc != CURLE_OK) {
        // Tested before the switch, since a stop by WriteBody reaches us as a plain write error
        // and would fall to ConnectionError.
        if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            return HttpFailure(HttpStatus::TooLarge, "body larger than " + std::to_string(request.maxBytes) + " bytes",
                               code);
        }
        switch (rc) {
        case CURLE_OPERATION_TIMEDOUT:
            return HttpFailure(HttpStatus::TimedOut, reason, code);
        case CURLE_TOO_MANY_REDIRECTS:
            return HttpFailure(HttpStatus::TooManyRedirects, reason, code);
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpFailure(HttpStatus::RefusedScheme, reason, code);
        case CURLE_ABORTED_BY_CALLBACK:
            return HttpFailure(HttpStatus::Cancelled, reason, code);
        default:
            return HttpFailure(HttpStatus::ConnectionError, reason, code);
        }
    }
    // A local file has no HTTP status, so its code stays 0 and must skip the range check.
    if (scheme != "file" && (code < 200 || code >= 300)) {
        return HttpFailure(HttpStatus::ProtocolError, "HTTP status " + std::to_string(code), code);
    }
    HttpResult ok;
    ok.status = HttpStatus::Ok;
    ok.httpCode = code;
    ok.body = std::move(t.body);
    ok.contentType = contentType;
    return ok;
}

HttpClient::HttpClient() : abort_(std::make_shared<std::atomic<bool>>(false)) {}

// Without the flag, the joins could last until the transfers time out. Must not run inside a
// completion on a worker thread, which would then join itself.
HttpClient::~HttpClient() {
    abort_->store(true);
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& w : workers) {
        w.thread.join();
    }
}

void HttpClient::GetAsync(HttpRequest request, Completion done) {
    std::lock_guard lock(mutex_);
    // A joinable std::thread must be joined before it is erased, or the program terminates;
    // finished workers have almost nothing left to run, so the wait is short.
    std::erase_if(workers_, [](Worker& w) {
        if (!w.finished->load()) {
            return false;
        }
        w.thread.join();
        return true;
    });
    auto finished = std::make_shared<std::atomic<bool>>(false);
    if (engine::MainQueue::UsesFrameClock()) {
        // A replayable run: the transfer still runs here, but its completion comes on the main thread in the next
        // frame (which waits for a slower transfer), so it lands on the same frame every run.
        auto promise = std::make_shared<std::promise<HttpResult>>();
        // Posted before the thread starts, so queue order follows the calls, not the transfers'
        // speed. The callback holds no pointer to the client; result.get() blocks until the worker
        // sets the value.
        engine::MainQueue::PostAfter(0, [result = promise->get_future().share(), done = std::move(done)] {
            if (done) {
                done(result.get());
            }
        });
        std::thread thread([abort = abort_, finished, promise, request = std::move(request)] {
            promise->set_value(HttpGet(request, abort.get()));
            finished->store(true);
        });
        workers_.push_back({std::move(thread), std::move(finished)});
        return;
    }
    std::thread thread([abort = abort_, finished, request = std::move(request), done = std::move(done)] {
        HttpResult result = HttpGet(request, abort.get());
        if (done) {
            done(std::move(result));
        }
        // Set after done returns: a completion may call GetAsync, whose sweep would otherwise join
        // the very thread it runs on.
        finished->store(true);
    });
    workers_.push_back({std::move(thread), std::move(finished)});
}

} // namespace services
