// The parts of the HTTP client that every transfer backend shares (libcurl on the desktop, fetch in the browser).
#include "services/http/http_client.h"

#include <cctype>

namespace services {

// The names also open the error messages of RemoteConfigService::Finish, as in "TimedOut: ...".
const char* HttpStatusName(HttpStatus status) {
    switch (status) {
    case HttpStatus::Ok:
        return "Ok";
    case HttpStatus::ProtocolError:
        return "ProtocolError";
    case HttpStatus::ConnectionError:
        return "ConnectionError";
    case HttpStatus::TimedOut:
        return "TimedOut";
    case HttpStatus::TooLarge:
        return "TooLarge";
    case HttpStatus::TooManyRedirects:
        return "TooManyRedirects";
    case HttpStatus::RefusedScheme:
        return "RefusedScheme";
    case HttpStatus::Cancelled:
        return "Cancelled";
    }
    // Reached only by a value outside the enumeration. Without a default label the compiler can
    // warn when a new status has no case.
    return "Unknown";
}

// Maps each status to its own engine error code; a value outside the enumeration counts as a
// connection error, so it cannot pass for success.
engine::ErrorCode HttpErrorCode(HttpStatus status) {
    using engine::ErrorCode;
    switch (status) {
    case HttpStatus::Ok:
        return ErrorCode::None;
    case HttpStatus::ProtocolError:
        return ErrorCode::HttpProtocol;
    case HttpStatus::ConnectionError:
        return ErrorCode::HttpConnection;
    case HttpStatus::TimedOut:
        return ErrorCode::HttpTimedOut;
    case HttpStatus::TooLarge:
        return ErrorCode::HttpTooLarge;
    case HttpStatus::TooManyRedirects:
        return ErrorCode::HttpTooManyRedirects;
    case HttpStatus::RefusedScheme:
        return ErrorCode::HttpScheme;
    case HttpStatus::Cancelled:
        return ErrorCode::HttpCancelled;
    }
    return ErrorCode::HttpConnection;
}

// Derives the error code from the status, so the two cannot disagree in a result built here.
HttpResult HttpFailure(HttpStatus status, std::string reason, long httpCode) {
    HttpResult r;
    r.status = status;
    r.error = {HttpErrorCode(status), std::move(reason)};
    r.httpCode = httpCode;
    return r;
}

std::string UrlScheme(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) {
        return {};
    }
    std::string scheme = url.substr(0, colon);
    // The cast matters: the character functions are undefined for negative values, which a plain
    // char can hold for bytes above 127.
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) {
        return {};
    }
    for (char& c : scheme) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') {
            return {};
        }
        c = static_cast<char>(std::tolower(u));
    }
    return scheme;
}

} // namespace services
