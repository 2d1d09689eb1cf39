// Folders and files by the program's names (mapped with MapPath): creating folders, searching
// a folder with the attributes the database listing relies on, modification times, opening.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace os {

// Attribute bits of a directory entry, with the values the program compares against.
inline constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;   // the owner's write bit is clear
inline constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;     // a dot-name other than . and ..
inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint32_t FILE_ATTRIBUTE_DEVICE = 0x40;     // neither a file nor a folder: a
                                                            // FIFO, a device, a socket
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;     // a file with no other attribute
inline constexpr uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x400;  // a symbolic link

// Names compared as the program's drive and its sorted lists compare them: byte by byte with
// ASCII letters folded to lower case. Negative, zero or positive.
int CompareIgnoringCase(std::string_view a, std::string_view b);
// Whether `s` ends with `tail`, compared the same way (".WAV" ends with ".wav").
bool EndsWithIgnoringCase(std::string_view s, std::string_view tail);

// A mapped path's folder ("." when it has none, "/" at the root) and its last component.
std::pair<std::string, std::string> SplitLast(const std::string& path);

// Nanoseconds since 1970-01-01 UTC.
using FileTime = int64_t;

struct FindData {
    std::string name;
    uint32_t attributes = 0;
    FileTime modified = 0;
    uint64_t size = 0;
};

// Creates one folder; its parent must exist. False if the folder (or any entry of the same
// name in another letter case, which the program's case-blind drive would take for the same
// entry) exists already, or it cannot be made.
[[nodiscard]] bool CreateDirectory(std::string_view path);
// Creates a folder with every missing parent, those it makes with `mode` (less the umask).
// True when it exists as a folder afterwards.
[[nodiscard]] bool CreateDirectories(std::string_view path, mode_t mode = 0777);

// Searches a folder like FindFirstFile/FindNextFile: "C:\Corvane\Data Files\*.*" lists that
// folder, "." and ".." included. The last component is the pattern: '*' and '?' wildcards,
// letter case ignored, "*.*" matches every name. Entries come sorted by name, "." and ".."
// first. nullopt when the folder cannot be searched; an empty list when nothing matches.
std::optional<std::vector<FindData>> FindFiles(std::string_view pattern);

// True when the pattern (the last component of a search) matches the name.
bool MatchesPattern(std::string_view pattern, std::string_view name);

std::optional<FileTime> GetFileModifiedTime(std::string_view path);
bool SetFileModifiedTime(std::string_view path, FileTime time);

bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// fopen on the mapped path ("rb", "wb", "r+b", ...). Null on failure.
FilePtr OpenFile(std::string_view path, const char* mode);

}  // namespace os
