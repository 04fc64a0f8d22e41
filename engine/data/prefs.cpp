/*
 * Keeps settings in a map in memory, filled from prefs.json on first use and written back only by
 * Save. One mutex guards the store; helpers named Locked, and MoveAside, expect it to be held.
 * Loading decides whether the file on disk may be replaced later: if it could be neither read nor
 * moved aside, keepFile blocks Save until a reload clears it. Reads and changes go on working on
 * the map meanwhile.
 */
#include "engine/data/prefs.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/data/content.h"
#include "engine/data/file_io.h"

namespace engine {
namespace {

struct Store {
    std::mutex mutex;
    bool loaded = false;
    // The file exists but could not be read (or kept aside): saving would overwrite the only copy.
    bool keepFile = false;
    Error fileError; // what the last read found
    // The transparent comparison lets find take a string_view without building a string.
    std::map<std::string, PrefValue, std::less<>> values;
};

constexpr int kMaxAsideCopies = 10;
Store& store() {
    static Store s;
    return s;
}

// Worked out on each call: after SetDataDir, Save writes the values already loaded to the new
// folder unless Reload comes first. DataDir takes its own lock inside this one.
std::string PathLocked() {
    return (std::filesystem::path(DataDir()) / "prefs.json").string();
}

// Moves a corrupt file to the first free numbered name, never over an earlier copy; keeps it in place (and
// saves off) when it cannot be moved.
void MoveAside(Store& s, const std::string& path) {
    const auto fail = [&](std::string message) {
        s.keepFile = true;
        s.fileError = {ErrorCode::PrefsKeptAside, message};
        LogError(message);
    };
    std::error_code ec;
    for (int n = 0; n < kMaxAsideCopies; ++n) {
        // The names run from "prefs.json.unreadable" through "prefs.json.unreadable.1" to
        // "prefs.json.unreadable.9".
        const std::string aside = path + ".unreadable" + (n ? "." + std::to_string(n) : std::string());
        // Does not follow links, so even a dangling link counts as a taken name.
        if (std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found)
            continue;
#ifdef __EMSCRIPTEN__
        // The page's file system has no renameat2; only the page writes there, and the name was free just now.
        int rc = ::rename(path.c_str(), aside.c_str());
#else
        // The kernel itself refuses a name that was taken after the check above.
        int rc = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL) // a file system without the no-replace flag; the name was free just now
            rc = ::rename(path.c_str(), aside.c_str());
#endif
        // keepFile stays false: the original name is free now, so Save may write a new file.
        if (rc == 0) {
            s.fileError = {ErrorCode::PrefsCorrupt,
                           "Prefs: " + path + " is corrupt; moved aside to " + aside + " and starting with defaults"};
            LogError(s.fileError.message);
            return;
        }
        // Another process took the name in between; try the next number.
        if (errno == EEXIST)
            continue;
        return fail("Prefs: " + path + " is corrupt and could not be moved aside (" + std::strerror(errno) +
                    "); starting with defaults and leaving it as it is");
    }
    fail("Prefs: " + path + " is corrupt and " + std::to_string(kMaxAsideCopies) +
         " earlier copies are kept already; starting with defaults and leaving it as it is");
}

void LoadLocked(Store& s) {
    if (s.loaded)
        return;
    // Set before reading, so a bad file is reported once and not again on each access.
    s.loaded = true;
    s.keepFile = false;
    s.fileError = {};
    s.values.clear();
    const std::string path = PathLocked();
    // This also deletes temporaries with our own process id. That cannot hit a running save,
    // because Save holds the same mutex and loads before it creates its file.
    RemoveStaleTemporaries(path);
    FileRead file = ReadRegularFile(path, kMaxDataFileBytes);
    // Normal on a first start: no error is recorded and saving stays possible.
    if (file.status == FileRead::Status::Missing)
        return;
    if (file.status == FileRead::Status::Unreadable || file.status == FileRead::Status::NotRegular) {
        // Not known to be corrupt: it may be fine once readable again, so nothing is written over it.
        s.keepFile = true;
        s.fileError = {ErrorCode::PrefsUnreadable, "Prefs: cannot read " + path + " (" + file.reason +
                                                       "); starting with defaults and leaving the file as it is"};
        LogError(s.fileError.message);
        return;
    }
    nlohmann::json doc;
    // With exceptions off, bad JSON comes back as a discarded value, tested below.
    if (file.ok())
        doc = nlohmann::json::parse(file.text, nullptr, false);
    // The other failures have returned already, so a read that is not ok here was too large; such
    // a file is moved aside like a corrupt one.
    if (!file.ok() || doc.is_discarded() || !doc.is_object()) {
        MoveAside(s, path);
        return;
    }
    for (auto& [key, v] : doc.items()) {
        if (v.is_number_integer()) {
            const auto x = v.get<long long>();
            // 3000000000 is above 2147483647, so it is left out and its key reads as the default.
            if (x >= INT32_MIN && x <= INT32_MAX)
                s.values[key] = static_cast<int>(x);
        } else if (v.is_number_float()) {
            const double d = v.get<double>();
            // Just under the largest float, so the narrowing below stays in range.
            if (std::fabs(d) <= 3.4e38)
                s.values[key] = static_cast<float>(d);
        } else if (v.is_string()) {
            s.values[key] = v.get<std::string>();
        } else {
            LogWarning("Prefs: entry '" + key + "' has an unsupported value; ignored");
        }
    }
}

template <class T> T Get(std::string_view key, T def) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    auto it = s.values.find(key);
    if (it == s.values.end())
        return def;
    // The stored type must match exactly: a key set with SetInt gives GetFloat its default, with
    // no conversion.
    if (const T* v = std::get_if<T>(&it->second))
        return *v;
    return def;
}

template <class T> void Set(std::string_view key, T value) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    // Replaces the old value even when its type differs; the file is unchanged until Save.
    s.values.insert_or_assign(std::string(key), PrefValue(std::move(value)));
}

} // namespace

int Prefs::GetInt(std::string_view key, int def) {
    return Get<int>(key, def);
}
void Prefs::SetInt(std::string_view key, int value) {
    Set<int>(key, value);
}
float Prefs::GetFloat(std::string_view key, float def) {
    return Get<float>(key, def);
}
void Prefs::SetFloat(std::string_view key, float value) {
    Set<float>(key, value);
}
std::string Prefs::GetString(std::string_view key, std::string_view def) {
    return Get<std::string>(key, std::string(def));
}
void Prefs::SetString(std::string_view key, std::string_view value) {
    Set<std::string>(key, std::string(value));
}

bool Prefs::HasKey(std::string_view key) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    // True for a value of any type, so a getter of another type may still return its default.
    return s.values.find(key) != s.values.end();
}

void Prefs::DeleteKey(std::string_view key) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    auto it = s.values.find(key);
    if (it != s.values.end())
        s.values.erase(it);
}

void Prefs::DeleteAll() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Counts as loaded, or the next access would read the old values back from the file, which
    // itself stays until Save.
    s.loaded = true;
    s.values.clear();
}

Result<void> Prefs::Save() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // A Save before any other access must first pick up the existing values, or it would replace
    // them with an empty set. It also settles keepFile.
    LoadLocked(s);
    // Starts as an object so that an empty store is written as {}; a bare null would be taken for
    // corrupt on the next load.
    nlohmann::json doc = nlohmann::json::object();
    for (auto& entry : s.values) {
        const std::string& key = entry.first;
        // Each value keeps its own JSON type, which is how the loader tells int, float and string
        // apart.
        std::visit([&](auto& x) { doc[key] = x; }, entry.second);
    }
    const std::string text = doc.dump(1);

    const auto failed = [](ErrorCode code, std::string message) {
        LogError(message);
        return Error{code, std::move(message)};
    };
    if (s.keepFile)
        return failed(ErrorCode::PrefsNotSaved,
                      "Prefs: not saving over " + PathLocked() + ", which could not be read or kept aside");
    if (!EnsureDataDir())
        return failed(ErrorCode::DataDirUnavailable, "Prefs: cannot create " + DataDir());
    const std::string path = PathLocked();
    // The name follows the pattern that RemoveStaleTemporaries looks for, so the next load clears
    // what a killed save left.
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed(ErrorCode::FileWriteFailed, "Prefs: cannot write " + tmp + ": " + std::strerror(errno));
    // Temporary file, synced, renamed over the old one: a crash leaves one whole file or the other.
    const bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    // The rename is tried only after a complete, synced write; otherwise the old file stays as it
    // was.
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        Error error = failed(ErrorCode::FileWriteFailed, "Prefs: saving " + path + " failed: " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return error;
    }
    // Syncing the folder makes the rename itself last; a failure here does not fail the save.
    const int dir = ::open(DataDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

// Loads first if needed, so it can be the first call. It reports on reading only; a failed Save
// shows in its own result.
Error Prefs::FileError() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    return s.fileError;
}

void Prefs::ForEach(const std::function<void(const std::string&, const PrefValue&)>& fn) {
    // The callback runs on a copy with the lock released, so it may call Prefs itself; changes it
    // makes do not show in this walk.
    std::map<std::string, PrefValue, std::less<>> copy;
    {
        Store& s = store();
        std::lock_guard lock(s.mutex);
        LoadLocked(s);
        copy = s.values;
    }
    for (auto& [k, v] : copy)
        fn(k, v);
}

void Prefs::Reload() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Drops unsaved changes. The file is read on the next access, which also resets keepFile and
    // the recorded error.
    s.loaded = false;
    s.values.clear();
}

std::string Prefs::FilePath() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return PathLocked();
}

} // namespace engine
