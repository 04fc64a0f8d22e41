// Plain descriptor reads and writes for the stores that keep files of their own (preferences, the analytics log,
// the saved house).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Writes all of `data` to `fd`, going on after interrupted or short writes; false on any other error.
bool WriteAll(int fd, std::string_view data);

// The whole of a regular file of at most `maxBytes`; nullopt with `error` set when it is missing, not a regular
// file (a directory, a FIFO), too large or unreadable. Never blocks on a special file.
std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes, std::string* error = nullptr);

// Replaces `path` with `data` so that a crash at any moment leaves the old file or the new one whole: a temporary
// file beside it, synced, renamed over it, then the folder synced. With a `backup` name, the file being replaced is
// first kept under that name (a hard link, so `path` itself never goes missing). False with `error` set on failure;
// the old file is then untouched.
bool WriteFileAtomic(const std::string& path, std::string_view data, const std::string& backup = {},
                     std::string* error = nullptr);

} // namespace engine
