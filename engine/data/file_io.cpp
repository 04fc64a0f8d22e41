#include "engine/data/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace engine {
namespace {

void SetError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

std::string Errno() {
    return std::strerror(errno);
}

// Copies `from` to `to` through a synced temporary file, for file systems without hard links.
bool CopyWhole(const std::string& from, const std::string& to, std::string* error) {
    auto text = ReadRegularFile(from, SIZE_MAX, error);
    return text && WriteFileAtomic(to, *text, {}, error);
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
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::optional<std::string> ReadRegularFile(const std::string& path, size_t maxBytes, std::string* error) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the type check below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetError(error, errno == ENOENT ? std::string("no such file") : Errno());
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        SetError(error, S_ISDIR(st.st_mode) ? "a directory, not a file" : "not a regular file");
        ::close(fd);
        return std::nullopt;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        SetError(error, "too large (" + std::to_string(st.st_size) + " bytes)");
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    text.reserve(static_cast<size_t>(st.st_size));
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            SetError(error, Errno());
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (text.size() + static_cast<size_t>(n) > maxBytes) {
            SetError(error, "too large");
            ::close(fd);
            return std::nullopt;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

bool WriteFileAtomic(const std::string& path, std::string_view data, const std::string& backup, std::string* error) {
    const std::filesystem::path target(path);
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetError(error, "cannot create " + tmp + ": " + Errno());
        return false;
    }
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    std::string why = ok ? std::string() : Errno();
    ::close(fd);
    if (ok && !backup.empty()) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            ::unlink(backup.c_str());
            if (::link(path.c_str(), backup.c_str()) != 0) {
                std::string copyError;
                if (!CopyWhole(path, backup, &copyError)) {
                    ok = false;
                    why = "cannot keep the backup " + backup + ": " + copyError;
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
        SetError(error, "writing " + path + " failed: " + why);
        return false;
    }
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace engine
