#include "engine/data/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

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

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    FileRead r;
    // Non-blocking so that opening a FIFO returns at once; the type check below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        r.status = errno == ENOENT || errno == ENOTDIR ? FileRead::Status::Missing : FileRead::Status::Unreadable;
        r.reason = errno == ENOENT ? "no such file" : std::strerror(errno);
        return r;
    }
    struct stat st {};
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
        r.text.resize(r.ok() ? have : 0);
    }
    ::close(fd);
    return r;
}

} // namespace engine
