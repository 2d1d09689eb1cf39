#include "platform/os/atomic_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <utility>

#include "platform/os/files.h"
#include "platform/os/paths.h"

namespace os {
namespace {

constexpr std::string_view kPrefix = ".overtravel-";
constexpr std::string_view kSuffix = ".tmp";
constexpr size_t kRandomChars = 8;
constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
// Names already taken are tried again with fresh ones; this many means something else is wrong.
constexpr int kMaxTries = 100;
// A folder holding more entries than this is cleared only this far.
constexpr size_t kMaxEntries = 1000000;

std::string RandomChars() {
    uint8_t random[kRandomChars];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // Without the kernel's generator: the process, a counter and the clock still differ
        // between two writers, and the exclusive creation settles any clash.
        static std::atomic<uint64_t> counter{0};
        uint64_t x = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                     static_cast<uint64_t>(
                         std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     (counter.fetch_add(1) << 40);
        for (uint8_t& r : random) {
            x ^= x >> 31;
            x *= 0xBF58476D1CE4E5B9ull;
            r = static_cast<uint8_t>(x >> 56);
        }
    }
    std::string chars;
    for (uint8_t r : random) chars += kAlphabet[r % kAlphabet.size()];
    return chars;
}

// Creates a new file of the temporary naming in `folder`; its descriptor and full name, or -1.
std::pair<int, std::string> CreateTemporary(const std::string& folder, mode_t mode) {
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        std::string name = folder + "/";
        name += kPrefix;
        name += RandomChars();
        name += kSuffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) return {fd, std::move(name)};
        if (errno != EEXIST) break;
    }
    return {-1, {}};
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// The rename is only in the folder's memory until the folder itself reaches the disk.
bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // A file system that cannot sync a folder says EINVAL; it keeps what it keeps.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

}  // namespace

bool WriteFileAtomically(std::string_view path, std::span<const uint8_t> bytes, mode_t mode) {
    const std::string target = MapPath(path);
    if (target.empty()) return false;
    const std::string folder = SplitLast(target).first;
    const auto [fd, temporary] = CreateTemporary(folder, mode);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return SyncFolder(folder);
}

bool IsTemporaryFileName(std::string_view name) {
    if (name.size() != kPrefix.size() + kRandomChars + kSuffix.size()) return false;
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
    for (char c : name.substr(kPrefix.size(), kRandomChars)) {
        if (kAlphabet.find(c) == std::string_view::npos) return false;
    }
    return true;
}

size_t RemoveStaleTemporaryFiles(std::string_view folder,
                                 const std::function<bool(std::string_view)>& alsoStale) {
    const std::string mapped = MapPath(folder);
    DIR* dir = mapped.empty() ? nullptr : ::opendir(mapped.c_str());
    if (!dir) return 0;
    const int dirFd = ::dirfd(dir);
    size_t removed = 0;
    for (size_t n = 0; n < kMaxEntries; ++n) {
        const dirent* e = ::readdir(dir);
        if (!e) break;
        const std::string_view name = e->d_name;
        if (!IsTemporaryFileName(name) && !(alsoStale && alsoStale(name))) continue;
        // Only files: a folder or a link of such a name is not one of ours.
        struct stat st {};
        if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(dirFd, e->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace os
