// One process at a time on a folder: an advisory lock on a file of the caller's naming, which
// the kernel drops when the process ends, however it ends (kill -9 and power cuts included).
#pragma once

#include <string_view>

namespace os {

enum class LockStatus {
    Held,           // this process holds it now
    HeldElsewhere,  // another process holds it
    Unavailable,    // the lock file cannot be made or locked (errno in `error`)
};

struct LockOutcome {
    LockStatus status = LockStatus::Unavailable;
    int error = 0;
};

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the lock file (a program path, mapped) when missing and takes its lock without
    // waiting. A lock held before is let go first. The file stays: removing it would let a
    // second process lock a new file while a third still holds the old one.
    LockOutcome Take(std::string_view lockFile);
    void Release();

private:
    int fd_ = -1;
};

}  // namespace os
