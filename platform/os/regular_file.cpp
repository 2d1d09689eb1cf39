#include "platform/os/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/os/paths.h"

namespace os {
namespace {

ReadOutcome Outcome(ReadStatus status, int error = 0) { return {status, error}; }

ReadOutcome OpenFailure(int error) {
    if (error == ENOENT || error == ENOTDIR) return Outcome(ReadStatus::Missing, error);
    // A socket cannot be opened at all.
    if (error == ENXIO) return Outcome(ReadStatus::NotRegular);
    return Outcome(ReadStatus::Failed, error);
}

}  // namespace

std::string ReadOutcome::Text() const {
    switch (status) {
        case ReadStatus::Read: return "read";
        case ReadStatus::Missing: return "cannot open: " + std::string(std::strerror(error));
        case ReadStatus::NotRegular: return "not a regular file";
        case ReadStatus::TooLong: return "too long";
        case ReadStatus::Failed:
            return error ? "cannot read: " + std::string(std::strerror(error)) : "cannot read";
    }
    return "cannot read";
}

RegularFile::~RegularFile() { Close(); }

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(std::exchange(other.size_, 0)),
      permissions_(std::exchange(other.permissions_, 0)),
      owner_(std::exchange(other.owner_, 0)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
        permissions_ = std::exchange(other.permissions_, 0);
        owner_ = std::exchange(other.owner_, 0);
    }
    return *this;
}

void RegularFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
    permissions_ = 0;
    owner_ = 0;
}

ReadOutcome RegularFile::Open(std::string_view path) {
    Close();
    const std::string mapped = MapPath(path);
    if (mapped.empty()) return Outcome(ReadStatus::Missing, ENOENT);
    // What is plainly not a file is not even opened: opening a device can do things.
    struct stat st {};
    if (::stat(mapped.c_str(), &st) != 0) return OpenFailure(errno);
    if (!S_ISREG(st.st_mode)) return Outcome(ReadStatus::NotRegular);
    // Without O_NONBLOCK a FIFO swapped in since the look above would block the open until a
    // writer comes; with it, the open returns and the check below refuses it. On a regular
    // file the flag changes nothing.
    const int fd = ::open(mapped.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return OpenFailure(errno);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        const int error = errno;
        ::close(fd);
        return S_ISREG(st.st_mode) ? Outcome(ReadStatus::Failed, error)
                                   : Outcome(ReadStatus::NotRegular);
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    permissions_ = st.st_mode & 07777;
    owner_ = st.st_uid;
    return Outcome(ReadStatus::Read);
}

bool RegularFile::ReadAt(uint64_t offset, std::span<uint8_t> out) const {
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

int64_t RegularFile::Read(std::span<uint8_t> out) const {
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd_, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

ReadOutcome ReadRegularFile(std::string_view path, size_t limit, Longer longer,
                            std::vector<uint8_t>* bytes) {
    bytes->clear();
    RegularFile file;
    const ReadOutcome opened = file.Open(path);
    if (!opened.ok()) return opened;
    if (longer == Longer::Refused && file.size() > limit) return Outcome(ReadStatus::TooLong);
    // One byte more than allowed tells a file that grew past the limit; a file that grew
    // within it is read to its end, the buffer doubling as it goes.
    const size_t most = longer == Longer::Refused && limit < SIZE_MAX ? limit + 1 : limit;
    size_t capacity = static_cast<size_t>(std::min<uint64_t>(file.size() + 1, most));
    size_t got = 0;
    for (;;) {
        bytes->resize(capacity);
        const int64_t n = file.Read(std::span<uint8_t>(*bytes).subspan(got));
        if (n < 0) {
            const int error = errno;
            bytes->clear();
            return Outcome(ReadStatus::Failed, error);
        }
        got += static_cast<size_t>(n);
        if (got < capacity || capacity == most) break;
        capacity = capacity > most / 2 ? most : std::min(most, std::max<size_t>(capacity * 2, 64));
    }
    bytes->resize(got);
    if (got > limit) {
        bytes->clear();
        return Outcome(ReadStatus::TooLong);
    }
    return Outcome(ReadStatus::Read);
}

}  // namespace os
