// Reading the program's files (settings, measurements, the board configuration, recordings)
// without ever waiting on them. A FIFO or a device in a file's place would block an ordinary
// open or read for ever, and a link to /dev/zero never ends; so a file is opened without
// blocking, taken only when it is a regular file, and its size is known before anything is
// read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os {

enum class ReadStatus {
    Read,        // the bytes are there
    Missing,     // no such file, or a folder on its way is missing
    NotRegular,  // a folder, FIFO, device or socket
    TooLong,     // longer than the caller allows
    Failed,      // cannot be opened or read (permissions, an I/O error)
};

struct ReadOutcome {
    ReadStatus status = ReadStatus::Failed;
    int error = 0;  // errno of a Missing or Failed open, or of a failed read

    bool ok() const { return status == ReadStatus::Read; }
    // What went wrong, for a message after the file's name: "not a regular file",
    // "cannot open: Permission denied", ...
    std::string Text() const;
};

// A regular file open for reading; closed when it goes.
class RegularFile {
public:
    RegularFile() = default;
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Opens the file a program path names (mapped with MapPath). Anything but a regular file is
    // refused (NotRegular) without reading from it.
    ReadOutcome Open(std::string_view path);

    // The size, the permission bits (st_mode & 07777) and the owner's user id when it was
    // opened: a file that holds a secret checks that nobody else may read it.
    uint64_t size() const { return size_; }
    uint32_t permissions() const { return permissions_; }
    uint32_t owner() const { return owner_; }
    // Reads exactly out.size() bytes from `offset`. False on a read error (errno kept) or when
    // the file has become shorter.
    bool ReadAt(uint64_t offset, std::span<uint8_t> out) const;
    // Reads from the current position until `out` is full or the file ends; the count read, or
    // -1 on a read error.
    int64_t Read(std::span<uint8_t> out) const;

private:
    void Close();

    int fd_ = -1;
    uint64_t size_ = 0;
    uint32_t permissions_ = 0;
    uint32_t owner_ = 0;
};

// What to do with a file longer than the limit.
enum class Longer {
    Refused,  // TooLong, decided from its size before anything is read
    Cut,      // its first `limit` bytes
};

// Reads a whole regular file of at most `limit` bytes into *bytes (its memory is reused). A
// file that grows while it is read is held to the same limit.
ReadOutcome ReadRegularFile(std::string_view path, size_t limit, Longer longer,
                            std::vector<uint8_t>* bytes);

}  // namespace os
