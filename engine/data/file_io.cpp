/*
 * Reads and replaces whole files through POSIX descriptors. WriteFileAtomic fills a temporary file
 * with WriteAll, keeps the old file by a hard link or through CopyWhole, then renames. CopyWhole
 * calls WriteFileAtomic again without a backup, so the recursion ends there. Temporary names carry
 * the process id, which RemoveStaleTemporaries reads back; writes to one path must therefore not
 * overlap within a process.
 */
#include "engine/data/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

// Call it straight after the failure, before another call can change errno.
std::string Errno() {
    return std::strerror(errno);
}

// Copies `from` to `to` through a synced temporary file, for file systems without hard links.
Result<void> CopyWhole(const std::string& from, const std::string& to) {
    // The limit is 16 MiB; a larger old file cannot be kept this way, and the save that wanted the
    // backup fails.
    FileRead r = ReadRegularFile(from, kMaxDataFileBytes * 4);
    if (!r.ok())
        return Error{ErrorCode::FileWriteFailed, r.reason};
    return WriteFileAtomic(to, r.text, {});
}

} // namespace

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // If write takes 4 of 10 bytes, the next round offers the remaining 6.
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

ErrorCode FileRead::Code() const {
    switch (status) {
    case Status::Ok:
        return ErrorCode::None;
    case Status::Missing:
        return ErrorCode::FileMissing;
    case Status::Unreadable:
        return ErrorCode::FileUnreadable;
    case Status::NotRegular:
        return ErrorCode::FileNotRegular;
    case Status::TooLarge:
        return ErrorCode::ContentTooLarge;
    }
    return ErrorCode::FileUnreadable;
}

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    FileRead r;
    // Non-blocking so that opening a FIFO returns at once; the type check below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // ENOTDIR means a parent in the path is no folder, so the file cannot exist either.
        r.status = errno == ENOENT || errno == ENOTDIR ? FileRead::Status::Missing : FileRead::Status::Unreadable;
        r.reason = errno == ENOENT ? "no such file" : std::strerror(errno);
        return r;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so type and size belong to the very file that is
    // read below.
    if (::fstat(fd, &st) != 0) {
        r.status = FileRead::Status::Unreadable;
        r.reason = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        r.status = FileRead::Status::NotRegular;
        r.reason = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        r.status = FileRead::Status::TooLarge;
        r.reason = "larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        r.status = FileRead::Status::Ok;
        r.text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t have = 0;
        // The file may grow while it is read: read one byte past the limit to notice.
        for (;;) {
            // Here `have` is at most maxBytes, so there is room for at least one byte and a read
            // of 0 means the end. A 100-byte file fills its 100 bytes, grows to 4246, reads 0 and
            // is trimmed back to 100.
            if (have == r.text.size())
                r.text.resize(std::min(maxBytes + 1, have + 4096 + have / 2));
            const ssize_t n = ::read(fd, r.text.data() + have, r.text.size() - have);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                r.status = FileRead::Status::Unreadable;
                r.reason = std::strerror(errno);
                break;
            }
            if (n == 0)
                break;
            have += static_cast<std::size_t>(n);
            if (have > maxBytes) {
                r.status = FileRead::Status::TooLarge;
                r.reason = "larger than " + std::to_string(maxBytes) + " bytes";
                break;
            }
        }
        // A failed read hands out no partial text.
        r.text.resize(r.ok() ? have : 0);
    }
    ::close(fd);
    return r;
}

Result<void> WriteFileAtomic(const std::string& path, std::string_view data, const std::string& backup) {
    const std::filesystem::path target(path);
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    // Beside the target, because rename cannot cross file systems.
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    // The new file keeps this owner-only mode after the rename, whatever mode the old one had.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return Error{ErrorCode::FileWriteFailed, "cannot create " + tmp + ": " + Errno()};
    // Synced before the rename, or a crash could leave the final name on a file whose data never
    // reached the disk.
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    // Taken before close, which may overwrite errno.
    std::string why = ok ? std::string() : Errno();
    ::close(fd);
    // The file being replaced is kept under a temporary name first and becomes the backup only after the new file is
    // in place, so a kill at any moment leaves a backup strictly older than the file.
    std::string kept;
    if (ok && !backup.empty()) {
        struct stat st {};
        // lstat does not follow links: when `path` is a symbolic link or missing, no backup is
        // made.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            // link refuses an existing name, so a leftover from an earlier process with this id is
            // removed first.
            kept = backup + ".tmp" + std::to_string(::getpid());
            ::unlink(kept.c_str());
            if (::link(path.c_str(), kept.c_str()) != 0) {
                if (Result<void> copied = CopyWhole(path, kept); !copied) {
                    ok = false;
                    why = "cannot keep the backup " + backup + ": " + copied.error().message;
                }
            }
        }
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = Errno();
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        if (!kept.empty())
            ::unlink(kept.c_str());
        return Error{ErrorCode::FileWriteFailed, "writing " + path + " failed: " + why};
    }
    // The new file is already in place, so a failure here is no error: the earlier backup stays
    // and the extra link goes.
    if (!kept.empty() && ::rename(kept.c_str(), backup.c_str()) != 0)
        ::unlink(kept.c_str());
    // Makes the renames last through a crash. Failure is ignored, as `path` names a whole file
    // either way.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

void RemoveStaleTemporaries(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string prefix = file.filename().string() + ".tmp";
    std::error_code ec;
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // One to nine digits must follow the prefix, which also keeps stol in range:
        // "prefs.json.tmp4242" gives 4242, "prefs.json.tmp42.old" is passed over.
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 9 || name.compare(0, prefix.size(), prefix) ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name.substr(prefix.size())));
        // Signal 0 only tests for the process; EPERM means it exists, so its file stays. A file
        // with our own id counts as stale, so do not call this during a write to `path`.
        if (pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH)) {
            std::error_code rm;
            std::filesystem::remove(it->path(), rm);
        }
    }
}

} // namespace engine
