/*
 * Turns the program's names into native paths by working on the text and the environment alone, so
 * a mapped path need not exist. MapPath sorts a name by how it begins; names on the drive go to
 * MapDrivePath, which cuts them into components, resolves the dots and joins them under a root.
 * The environment is read afresh on each such call, so a changed variable takes effect at once.
 * ConfigFilePath and SetCurrentDirectory go through MapPath and follow the same rules.
 */
#include "platform/os/paths.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace os {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// With no HOME there is nowhere better than the current directory.
std::string HomeFolder() {
    std::string home = Env("HOME");
    return home.empty() ? std::string(".") : home;
}

std::string ConfigFolder() {
    // The base folder ignores relative values.
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') config = HomeFolder() + "/.config";
    return config;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (std::tolower(ca) != std::tolower(cb)) return false;
    }
    return true;
}

// The components of a path on the drive, with "." dropped and ".." taken back, never above
// the drive's root.
std::vector<std::string_view> DriveComponents(std::string_view rest) {
    // These are views into the caller's path and are valid only as long as its text is.
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && IsSeparator(rest[i])) ++i;
        size_t end = i;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        const std::string_view part = rest.substr(i, end - i);
        if (part == "..") {
            // With nothing left to take back, ".." is ignored: "\a\..\..\b" leaves just "b".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = end;
    }
    return parts;
}

std::string Join(const std::string& root, const std::vector<std::string_view>& parts) {
    std::string out = root;
    for (std::string_view p : parts) {
        // A root that ends in '/' gets no second slash. With no parts at all the root comes back
        // unchanged, so "C:\" is the root folder itself.
        if (out.empty() || out.back() != '/') out += '/';
        out += p;
    }
    return out;
}

bool IsBoardConfigFile(const std::vector<std::string_view>& parts) {
    static constexpr std::string_view kParts[] = {"Program Files", "Measurement Computing",
                                                  "DAQ", "CB.CFG"};
    // Equal counts also keep the index into kParts within its range below.
    if (parts.size() != std::size(kParts)) return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!EqualsIgnoringCase(parts[i], kParts[i])) return false;
    }
    return true;
}

std::string MapDrivePath(std::string_view rest) {
    const std::vector<std::string_view> parts = DriveComponents(rest);
    const std::string root = Env("OVERTRAVEL_ROOT");
    // Tested before the board file, so that a set root also holds that file instead of the user's
    // configuration folder.
    if (!root.empty()) return Join(root, parts);
    if (IsBoardConfigFile(parts)) return ConfigFolder() + "/overtravel/board.cfg";
    return Join(HomeFolder(), parts);
}

bool HasDrive(std::string_view path) {
    // No separator is required after the colon: "C:a" maps like "C:\a", since the drive has no
    // current folder of its own here.
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) &&
           path[1] == ':';
}

}  // namespace

std::string MapPath(std::string_view path) {
    // The two slashes differ at the start of a name: "/a" is native and stays, while "\a" lies on
    // the drive.
    if (!path.empty() && path[0] == '/') return std::string(path);
    if (HasDrive(path)) return MapDrivePath(path.substr(2));
    if (!path.empty() && path[0] == '\\') return MapDrivePath(path);
    std::string relative(path);
    for (char& c : relative) {
        if (c == '\\') c = '/';
    }
    return relative;
}

std::string ConfigFilePath(std::string_view name) {
    const std::string board = MapPath(kBoardConfigFile);
    return board.substr(0, board.find_last_of('/') + 1) + std::string(name);
}

bool IsSafeFolderName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        // Where char is signed, the bytes of a UTF-8 letter would be negative and fall below 0x20;
        // as unsigned values they pass.
        const auto u = static_cast<unsigned char>(c);
        if (IsSeparator(c) || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

std::string GetCurrentDirectory() {
    std::vector<char> buffer(256);
    // The directory can be deeper than any fixed buffer; grow a few times, then give up.
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (::getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
        // Only ERANGE means that the buffer was too small; a larger one would not help with other
        // errors. The eight attempts go from 256 bytes up to 4194304.
        if (errno != ERANGE) return std::string();
        buffer.resize(buffer.size() * 4);
    }
    return std::string();
}

uint32_t GetCurrentDirectory(uint32_t bufferSize, char* buffer) {
    const std::string dir = GetCurrentDirectory();
    if (dir.empty() || dir.size() >= UINT32_MAX) return 0;
    const auto needed = static_cast<uint32_t>(dir.size() + 1);
    // For "/home/u", 7 characters, a buffer of 8 is filled and 7 returned, while a buffer of 7
    // stays untouched and 8 is returned. A result not below bufferSize therefore means that
    // nothing was copied.
    if (!buffer || bufferSize < needed) return needed;
    std::memcpy(buffer, dir.c_str(), needed);
    return needed - 1;
}

bool SetCurrentDirectory(std::string_view path) {
    const std::string mapped = MapPath(path);
    return !mapped.empty() && ::chdir(mapped.c_str()) == 0;
}

}  // namespace os
