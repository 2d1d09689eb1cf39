#include "platform/os/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os/paths.h"

namespace os {

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

LockOutcome FileLock::Take(std::string_view lockFile) {
    Release();
    const std::string mapped = MapPath(lockFile);
    if (mapped.empty()) return {LockStatus::Unavailable, ENOENT};
    // Not inherited: a program started from here (the on-screen keyboard, a print job) must not
    // keep the lock after this process has ended.
    const int fd = ::open(mapped.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return {LockStatus::Unavailable, errno};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {LockStatus::Unavailable, EINVAL};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return {LockStatus::HeldElsewhere, error};
        return {LockStatus::Unavailable, error};
    }
    fd_ = fd;
    return {LockStatus::Held, 0};
}

}  // namespace os
