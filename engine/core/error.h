// Errors at the edges (files, scene data, preferences, scripts, the network) as values: an Error is a stable code,
// which callers and tests branch on, and a message for people, which names the file, the object path and the field
// where there is one. Result<T> holds a T or an Error (std::expected in spirit, which C++20 lacks); Result<void>
// holds nothing or an Error. Log lines are written from the message, so their texts do not depend on the code.
#pragma once

#include <cassert>
#include <iosfwd>
#include <string>
#include <utility>
#include <variant>

namespace engine {

// One enum for every layer, each layer in its own range, so a code never changes meaning when a layer grows.
enum class ErrorCode {
    None = 0,

    // Files and content (100s).
    FileMissing = 100,
    FileUnreadable,  // permissions, I/O errors
    FileNotRegular,  // a folder, a FIFO, a device
    ContentTooLarge, // a file over its size limit
    FileWriteFailed,
    DataDirUnavailable,
    ContentBadName, // a content name with a path separator or ".."

    // Scene data (200s).
    SceneUnknownName = 200, // no scene registered or found under that name
    SceneAlreadyLoaded,     // an additive load of a scene that is in already
    SceneUnreadable,        // the file could not be read
    SceneSyntax,            // not JSON
    SceneNotObject,         // JSON, but not an object with "objects"
    SceneUnknownKey,        // a key no object, transform or component knows
    SceneBadValue,          // a value of the wrong kind or shape (a string for a number, a short list)
    SceneUnknownType,       // a component type nobody registered
    SceneUnknownValue,      // an enum value name, a layer name
    SceneOutOfRange,        // a number outside what its field holds
    SceneTooDeep,           // objects nested beyond the limit
    SceneMissingObject,     // a reference to a path where no object is
    SceneMissingComponent,  // a reference to a component the object lacks
    SceneNotLoaded,         // unloading a scene that is not loaded
    SceneNoWorld,           // no world is running

    // Preferences (300s).
    PrefsUnreadable = 300, // the file exists but cannot be read; left as it is
    PrefsCorrupt,          // read, but not a JSON object or too large; moved aside
    PrefsKeptAside,        // corrupt and could not be moved aside; left as it is
    PrefsNotSaved,         // saving refused or failed

    // Headless scripts (400s).
    ScriptUnknownCommand = 400,
    ScriptBadNumber,   // a missing, non-finite or too large number
    ScriptUnexpected,  // an argument too many
    ScriptBadPointer,  // a pointer id outside 0-63
    ScriptBadDuration, // negative or longer than a day
    ScriptBadName,     // a missing name or one with other characters
    ScriptUnreadable,  // the script file could not be read

    // The HTTP client (500s).
    HttpProtocol = 500, // an answer outside 2xx
    HttpConnection,     // no connection, reset, truncated body, unreadable local file
    HttpTimedOut,
    HttpTooLarge,
    HttpTooManyRedirects,
    HttpScheme, // a URL or a redirect with a scheme the call does not allow
    HttpCancelled,

    // Remote configuration (600s).
    RemoteConfigBadDocument = 600, // not JSON, or not an object whose "entries" map keys to strings
    RemoteConfigLinkRefused,       // a configured link the link rule does not let out of the app

    // Animation controllers (700s).
    ControllerSyntax = 700, // not JSON
    ControllerBadData,      // JSON, but not a controller: a missing key, a wrong kind, an unknown state
    SkeletonBadData,        // not a JSON object, or bones and slots that do not fit together

    // Pictures from outside (800s).
    PictureUnknownFormat = 800, // not a PNG, JPEG, GIF or WebP
    PictureTooLarge,            // more pixels a side than allowed
    PictureRefusedFormat,       // a format not taken from the network (GIF)
    PictureUndecodable,         // the header is fine, the pixels are not
    PictureNoDevice,            // no drawing device to make the picture's texture
};

// The code's name as written here ("SceneUnknownType"), for test messages and logs.
const char* ErrorCodeName(ErrorCode code);

struct Error {
    ErrorCode code = ErrorCode::None;
    std::string message;

    explicit operator bool() const { return code != ErrorCode::None; }
};

// The code's name; "SceneUnknownType: room.json: object 'Toy': ..." for an error (test messages).
std::ostream& operator<<(std::ostream& out, ErrorCode code);
std::ostream& operator<<(std::ostream& out, const Error& error);

template <class T> class Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {
        assert(std::get<1>(v_).code != ErrorCode::None);
    }
    Result(ErrorCode code, std::string message) : Result(Error{code, std::move(message)}) {}

    bool ok() const { return v_.index() == 0; }
    bool has_value() const { return ok(); }
    explicit operator bool() const { return ok(); }

    T& value() & { return assert(ok()), std::get<0>(v_); }
    const T& value() const& { return assert(ok()), std::get<0>(v_); }
    T&& value() && { return assert(ok()), std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    template <class U> T value_or(U&& fallback) const& { return ok() ? std::get<0>(v_) : T(std::forward<U>(fallback)); }

    // The error; a Result that holds a value has none (code None).
    const Error& error() const {
        static const Error none;
        return ok() ? none : std::get<1>(v_);
    }
    ErrorCode code() const { return error().code; }

private:
    std::variant<T, Error> v_;
};

template <> class Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) { assert(error_.code != ErrorCode::None); }
    Result(ErrorCode code, std::string message) : Result(Error{code, std::move(message)}) {}

    bool ok() const { return error_.code == ErrorCode::None; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }
    ErrorCode code() const { return error_.code; }

private:
    Error error_;
};

} // namespace engine
