// The preference store: ints, floats and strings by key; an absent key (or one of another type) reads as the
// caller's default. Loaded lazily from <DataDir>/prefs.json; Save() writes a temporary file, syncs it and renames
// it over the old one, so a crash leaves the old or the new file; temporaries of killed saves are removed at load.
// A corrupt file (read, but not a JSON object, or too large) is moved aside to the first free name of
// prefs.json.unreadable, .unreadable.1, ... and the store starts empty. A file that cannot be read at all
// (permissions, a folder, a FIFO or device) or cannot be moved aside is left as it is: the store starts empty and
// Save() refuses to write over it. Every case logs what happened. The world saves on pause and on quit.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/error.h"

namespace engine {

using PrefValue = std::variant<int, float, std::string>;

class Prefs {
public:
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue = 0);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // The error (and a log line) when the file was not written: PrefsNotSaved when a file it could not read or
    // keep aside is in the way, DataDirUnavailable, FileWriteFailed.
    static Result<void> Save();
    // What the last read of the file found: code None for a good or absent file, else PrefsUnreadable (left as
    // it is), PrefsCorrupt (moved aside) or PrefsKeptAside (corrupt, and left as it is).
    static Error FileError();

    // Every entry in key order.
    static void ForEach(const std::function<void(const std::string&, const PrefValue&)>& fn);
    // Drops the in-memory store so the next access reads the file again (tests, --data-dir).
    static void Reload();
    static std::string FilePath();
};

} // namespace engine
