/*
 * Answers the program's file calls with POSIX ones. Paths from the program go through MapPath
 * before they reach the kernel, so the helpers here see native names with '/' as the separator. A
 * search splits the mapped pattern into folder and wildcard, filters the folder's entries through
 * MatchesPattern, has Describe turn each match into a FindData, and sorts the list. Creating a
 * single folder first scans its parent for a name that differs only in case, because the file
 * system itself may accept both. Nothing is kept between calls.
 */
#include "platform/os/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/os/paths.h"

namespace os {
namespace {

// A folder holding more entries than this is listed only this far.
constexpr size_t kMaxEntries = 1000000;

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return CompareIgnoringCase(a, b) == 0;
}

// The owner's write bit, whoever asks: every user of the machine sees the same entries as
// read-only, and a folder made read-only stays so even for an administrator who could still
// write it.
bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// The cast comes before the multiplication so that it runs in 64 bits. tv_nsec counts forward even
// before 1970: half a second before it is tv_sec -1 and tv_nsec 500000000, which gives -500000000.
FileTime ToFileTime(const struct timespec& ts) {
    return static_cast<FileTime>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

FindData Describe(const std::string& folder, const std::string& name) {
    FindData d;
    d.name = name;
    struct stat st {};
    const std::string full = folder + "/" + name;
    // An entry can vanish between readdir and this look. It then stays in the list with its name
    // alone and attributes 0, not even FILE_ATTRIBUTE_NORMAL.
    if (::lstat(full.c_str(), &st) != 0) return d;
    if (S_ISLNK(st.st_mode)) {
        d.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target {};
        // A link reports its target's type, time and size beside the reparse bit. When the target
        // is missing, st still describes the link itself, which is neither folder nor regular
        // file, so the entry also gets the device bit and size 0.
        if (::stat(full.c_str(), &target) == 0) st = target;
    }
    if (S_ISDIR(st.st_mode)) d.attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (!S_ISREG(st.st_mode)) d.attributes |= FILE_ATTRIBUTE_DEVICE;
    if (name.size() > 1 && name[0] == '.' && name != "..") d.attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (ReadOnly(st)) d.attributes |= FILE_ATTRIBUTE_READONLY;
    if (d.attributes == 0) d.attributes = FILE_ATTRIBUTE_NORMAL;
    d.modified = ToFileTime(st.st_mtim);
    d.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    return d;
}

bool DotName(const std::string& n) { return n == "." || n == ".."; }

bool ByName(const FindData& a, const FindData& b) {
    // Past the dot names the order is by bytes, not case-blind: "B" comes before "a".
    if (DotName(a.name) != DotName(b.name)) return DotName(a.name);
    return a.name < b.name;
}

// Is there an entry in folder whose name equals name in another letter case?
bool CaseTwinExists(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    // A folder that cannot be opened counts as having no twin; the mkdir that follows in
    // CreateDirectory then gives the verdict.
    if (!dir) return false;
    bool found = false;
    for (size_t n = 0; n < kMaxEntries && !found; ++n) {
        const dirent* e = ::readdir(dir);
        if (!e) break;
        found = SameIgnoringCase(e->d_name, name);
    }
    ::closedir(dir);
    return found;
}

}  // namespace

// "/a/b" gives "/a" and "b", "/b" gives "/" and "b", and a trailing slash leaves the last
// component empty: "/a/" gives "/a" and "".
std::pair<std::string, std::string> SplitLast(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

bool EndsWithIgnoringCase(std::string_view s, std::string_view tail) {
    // The length test must come first: the subtraction is unsigned and would wrap for a tail
    // longer than s.
    return s.size() >= tail.size() &&
           CompareIgnoringCase(s.substr(s.size() - tail.size()), tail) == 0;
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // When one name is the start of the other, the shorter goes first: "ab" against "ABC" gives
    // -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    // The loop below would demand a dot for "*.*"; as a search for everything it must also find
    // names without one.
    if (pattern == "*.*" || pattern == "*") return true;
    // Iterative wildcard match with one backtrack point: linear in practice, never recursive.
    size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    // "*.wav" on "a.b.wav": the star first takes "a", the dot matches, then 'w' fails on 'b'. The
    // star takes one character more at each failure until it holds "a.b", and the rest matches to
    // the end.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // Only the latest star is retried. Whatever an earlier one could take in addition, the
            // later one can take instead, so one backtrack point is enough.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up here, so what remains of the pattern may only have been stars: "a*"
    // matches "a", "a?" does not.
    return p == pattern.size();
}

bool CreateDirectory(std::string_view path) {
    const std::string mapped = MapPath(path);
    if (mapped.empty()) return false;
    // With a trailing slash left on, SplitLast would return an empty name and the search for a
    // twin would be skipped.
    std::string trimmed = mapped;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const auto [folder, name] = SplitLast(trimmed);
    if (!name.empty() && CaseTwinExists(folder, name)) return false;
    return ::mkdir(trimmed.c_str(), 0777) == 0;
}

bool CreateDirectories(std::string_view path, mode_t mode) {
    const std::string mapped = MapPath(path);
    if (mapped.empty()) return false;
    struct stat st {};
    for (size_t at = 1; at <= mapped.size(); ++at) {
        // A prefix ends at each slash and at the end of the path: "/a/b" tries "/a", then "/a/b".
        // Starting at 1 passes over the empty prefix before a leading slash.
        if (at != mapped.size() && mapped[at] != '/') continue;
        const std::string prefix = mapped.substr(0, at);
        if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    // EEXIST was accepted above whatever kind of entry stood there, so this check is what tells a
    // folder from a file of that name.
    return ::stat(mapped.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::vector<FindData>> FindFiles(std::string_view pattern) {
    const auto [folder, match] = SplitLast(MapPath(pattern));
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<FindData> found;
    for (size_t n = 0; n < kMaxEntries; ++n) {
        const dirent* e = ::readdir(dir);
        if (!e) break;
        if (MatchesPattern(match, e->d_name)) found.push_back(Describe(folder, e->d_name));
    }
    ::closedir(dir);
    // readdir returns entries in no particular order.
    std::sort(found.begin(), found.end(), ByName);
    return found;
}

std::optional<FileTime> GetFileModifiedTime(std::string_view path) {
    struct stat st {};
    if (::stat(MapPath(path).c_str(), &st) != 0) return std::nullopt;
    return ToFileTime(st.st_mtim);
}

bool SetFileModifiedTime(std::string_view path, FileTime time) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time as it is; only the modification time changes.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(time / 1000000000);
    times[1].tv_nsec = static_cast<long>(time % 1000000000);
    // Division truncates toward zero, so a time before 1970 can leave negative nanoseconds, which
    // utimensat refuses. A time of -1 gives 0 s and -1 ns, corrected here to -1 s and 999999999
    // ns.
    if (times[1].tv_nsec < 0) {
        times[1].tv_nsec += 1000000000;
        times[1].tv_sec -= 1;
    }
    return ::utimensat(AT_FDCWD, MapPath(path).c_str(), times, 0) == 0;
}

bool FileExists(std::string_view path) {
    struct stat st {};
    // stat follows links, so a link to a regular file counts as a file and a dangling one does not
    // exist.
    return ::stat(MapPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
    struct stat st {};
    return ::stat(MapPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FilePtr OpenFile(std::string_view path, const char* mode) {
    const std::string mapped = MapPath(path);
    if (mapped.empty() || !mode) return nullptr;
    return FilePtr(std::fopen(mapped.c_str(), mode));
}

}  // namespace os
