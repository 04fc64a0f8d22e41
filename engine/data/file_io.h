// Plain descriptor reads and writes for every file the game opens itself (preferences, scenes, scripts, texts,
// controllers, skeletons, pictures, the analytics log). Reads take only regular files and stop at a size limit,
// so a FIFO, a device or a link to one can neither hang the start nor fill the memory.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/error.h"

namespace engine {

// Writes all of `data` to `fd`, going on after interrupted or short writes; false on any other error.
bool WriteAll(int fd, std::string_view data);

// Limits for what one file may hold.
constexpr std::size_t kMaxDataFileBytes = 4u << 20;  // preferences and other stores of the game's own
constexpr std::size_t kMaxTextFileBytes = 32u << 20; // scenes, scripts, texts, controllers, skeletons
constexpr std::size_t kMaxPictureFileBytes = 16u << 20;
constexpr std::size_t kMaxSoundFileBytes = 32u << 20;

struct FileRead {
    enum class Status { Ok, Missing, Unreadable, NotRegular, TooLarge };
    Status status = Status::Missing;
    std::string text;   // the whole file when Ok
    std::string reason; // for the log when not Ok: "no such file", "Permission denied", "not a regular file", ...
    bool ok() const { return status == Status::Ok; }
    // FileMissing, FileUnreadable, FileNotRegular or ContentTooLarge; None when Ok.
    ErrorCode Code() const;
    // The error of a read that was not Ok, naming the file: "<path>: <reason>".
    Error Failure(const std::string& path) const { return {Code(), path + ": " + reason}; }
};

// Reads a whole regular file of at most `maxBytes`; never blocks on a FIFO and never follows a device.
FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes);

// Replaces `path` with `data` so that a crash at any moment leaves the old file or the new one whole: a temporary
// file beside it, synced, renamed over it, then the folder synced. With a `backup` name, the file being replaced is
// kept under that name (a hard link, so `path` itself never goes missing), moved there only once the new file is in
// place, so the backup is always an older save. On failure (FileWriteFailed) the old file is untouched.
Result<void> WriteFileAtomic(const std::string& path, std::string_view data, const std::string& backup = {});

// Removes the temporary files (`path`.tmp<pid>) that writes killed mid-way left beside `path`, unless their
// writer is still running. Stores call it when they first read their file.
void RemoveStaleTemporaries(const std::string& path);

} // namespace engine
