// The HTTP client in the browser: transfers go through the browser's fetch (emscripten's fetch API, which never
// blocks), with the same scheme check, size limit and time-out as the desktop client. file:// addresses read the
// page's own virtual file system (the preloaded content). The browser follows redirects itself and never into
// local files; their number is the browser's limit, not maxRedirects.
#include "services/http/http_client.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/main_queue.h"

namespace services {
namespace {

using Clock = std::chrono::steady_clock;

// UrlScheme gives the scheme in lower case and the match is exact, so the entries of schemes must
// be lower case too. A URL without a valid scheme is refused whatever the list holds, and an empty
// list refuses everything.
bool Allowed(const HttpRequest& request, const std::string& scheme) {
    return !scheme.empty() &&
           std::find(request.schemes.begin(), request.schemes.end(), scheme) != request.schemes.end();
}

// The value 0 to 15 of a hex digit in either case, or -1 for other characters; ReadLocal tests
// both digits for -1 before it computes with them.
int Hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

HttpResult ReadLocal(const HttpRequest& request) {
    std::string rest = request.url.substr(request.url.find(':') + 1);
    if (rest.rfind("//", 0) == 0) {
        rest.erase(0, 2);
        const auto slash = rest.find('/');
        if (slash == std::string::npos || (slash != 0 && rest.substr(0, slash) != "localhost"))
            return HttpFailure(HttpStatus::ConnectionError, "file URL names another host");
        rest.erase(0, slash);
    }
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // A '%' without two hex digits behind it stays as it is. The pass runs once over the text,
        // so "%2541" becomes "%41" and is not decoded again.
        if (rest[i] == '%' && i + 2 < rest.size() && Hex(rest[i + 1]) >= 0 && Hex(rest[i + 2]) >= 0) {
            path += static_cast<char>(Hex(rest[i + 1]) * 16 + Hex(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    // "%00" decodes to a NUL, where the file system call would end the name: "/a%00b" would open
    // "/a".
    if (path.find('\0') != std::string::npos)
        return HttpFailure(HttpStatus::ConnectionError, "file URL holds a NUL");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return HttpFailure(HttpStatus::ConnectionError, "cannot open " + path);
    HttpResult ok;
    ok.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return HttpFailure(HttpStatus::ConnectionError, "cannot read " + path);
    // A body of exactly maxBytes is accepted, as in OnSuccess and OnProgress.
    if (ok.body.size() > request.maxBytes)
        return HttpFailure(HttpStatus::TooLarge, "body larger than " + std::to_string(request.maxBytes) + " bytes");
    ok.status = HttpStatus::Ok;
    return ok;
}

// One transfer in flight; owned by the fetch callbacks until the last one has run.
struct Transfer {
    HttpRequest request;
    HttpClient::Completion done;
    std::shared_ptr<std::atomic<bool>> abort;
    // Taken when GetAsync creates the transfer; OnError measures the time spent from here to
    // recognise a time-out.
    Clock::time_point start = Clock::now();
    bool tooLarge = false;
    bool closing = false; // closed from the progress callback: the error callback runs inside that close

    // Hands the result to the caller. Once the client is destroyed the completion still runs, but
    // with Cancelled in place of whatever the transfer brought.
    void Finish(HttpResult result) {
        if (abort && abort->load())
            result = HttpFailure(HttpStatus::Cancelled, "client destroyed");
        if (done)
            done(std::move(result));
    }
};

// The result is filled before the close because the close frees the fetch and its data. The
// completion runs after that, and the transfer is deleted last since Finish still reads its
// fields.
void OnSuccess(emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    HttpResult result;
    // Checked again at the end, so the limit holds even if no progress callback saw the full size.
    if (fetch->numBytes > t->request.maxBytes) {
        result = HttpFailure(HttpStatus::TooLarge, "body larger than " + std::to_string(t->request.maxBytes) + " bytes",
                             fetch->status);
    } else {
        result.status = HttpStatus::Ok;
        result.httpCode = fetch->status;
        result.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    }
    emscripten_fetch_close(fetch);
    t->Finish(std::move(result));
    delete t;
}

void OnError(emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    // The status is an unsigned short, so -1 arrives as 65535. It is read as 0, no HTTP answer;
    // otherwise it would pass for a status of 300 or more below.
    const long code = fetch->status == static_cast<unsigned short>(-1) ? 0 : fetch->status;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t->start).count();
    HttpResult result;
    // The order decides the report: a transfer closed for its size may carry status 200 and must
    // still read as TooLarge, and an HTTP error status outranks the time spent.
    if (t->tooLarge)
        result = HttpFailure(HttpStatus::TooLarge, "body larger than " + std::to_string(t->request.maxBytes) + " bytes",
                             code);
    else if (code >= 300)
        result = HttpFailure(HttpStatus::ProtocolError, "HTTP status " + std::to_string(code), code);
    else if (spent >= t->request.totalTimeoutMs)
        result =
            HttpFailure(HttpStatus::TimedOut, "no answer within " + std::to_string(t->request.totalTimeoutMs) + " ms");
    else
        result = HttpFailure(HttpStatus::ConnectionError, std::string("transfer failed: ") + fetch->statusText, code);
    // When OnProgress started the close, this callback runs inside it, and a second close here
    // would release the fetch twice.
    const bool closing = t->closing;
    if (!closing)
        emscripten_fetch_close(fetch);
    t->Finish(std::move(result));
    delete t;
}

void OnProgress(emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    // totalBytes is the length the server announced, or 0 when unknown. Taking the larger value
    // stops an oversized body as soon as its length is known, and one without a length once the
    // received bytes pass the limit.
    const uint64_t seen = std::max<uint64_t>(fetch->totalBytes, fetch->dataOffset + fetch->numBytes);
    if (seen > t->request.maxBytes && !t->closing) {
        t->tooLarge = true;
        t->closing = true;
        emscripten_fetch_close(fetch); // runs OnError, which frees the transfer
    }
}

} // namespace

// Answers only what needs no network: a refused scheme, a set abort flag or a local file. The
// scheme is tested first, so a refused URL reports RefusedScheme even when the abort flag is set.
HttpResult HttpGet(const HttpRequest& request, const std::atomic<bool>* abort) {
    const std::string scheme = UrlScheme(request.url);
    if (!Allowed(request, scheme))
        return HttpFailure(HttpStatus::RefusedScheme, "scheme not allowed: '" + scheme + "'");
    if (abort && abort->load())
        return HttpFailure(HttpStatus::Cancelled, "cancelled");
    if (scheme == "file")
        return ReadLocal(request);
    return HttpFailure(HttpStatus::ConnectionError, "the browser has no blocking transfers: use HttpClient::GetAsync");
}

HttpClient::HttpClient() : abort_(std::make_shared<std::atomic<bool>>(false)) {}

// Transfers in flight are not stopped here. They share ownership of the flag and do not touch the
// client, so they may end after it is gone, and Finish then reports Cancelled.
HttpClient::~HttpClient() {
    abort_->store(true);
}

void HttpClient::GetAsync(HttpRequest request, Completion done) {
    const std::string scheme = UrlScheme(request.url);
    // HttpGet can settle both cases without the network. The result is computed now, but the
    // completion does not run inside this call, so callers see one order for both kinds of
    // address.
    if (!Allowed(request, scheme) || scheme == "file") {
        // Answered at once, but delivered from the main queue as a transfer would be.
        HttpResult result = HttpGet(request, abort_.get());
        engine::MainQueue::PostAfter(0, [result = std::move(result), done = std::move(done)]() mutable {
            if (done)
                done(std::move(result));
        });
        return;
    }
    // Filled in the order of the fields; start takes its default, the current time. OnSuccess or
    // OnError deletes it. The request has been moved from here on, so the URL is read from the
    // transfer.
    auto* t = new Transfer{std::move(request), std::move(done), abort_};
    emscripten_fetch_attr_t attr;
    // Resets the whole structure, so it must come before the fields are set.
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // The field is unsigned: a time-out of -1 would wrap to a huge number, so negative values
    // become 0.
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(0L, t->request.totalTimeoutMs));
    attr.onsuccess = OnSuccess;
    attr.onerror = OnError;
    attr.onprogress = OnProgress;
    attr.userData = t;
    emscripten_fetch(&attr, t->request.url.c_str());
}

} // namespace services
