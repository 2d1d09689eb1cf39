// The program's fixed Windows-style paths, mapped onto this file system.
//
// The program names its files as it always has ("C:\Corvane\setup.stp", the board
// configuration file, folders under "C:\Corvane\Data Files"). MapPath turns such a name into a
// path of this system:
//
//   OVERTRAVEL_ROOT unset (a user's machine):
//     "C:\..."            -> $HOME/...              ("C:\Corvane" is ~/Corvane)
//     the board file      -> $XDG_CONFIG_HOME/overtravel/board.cfg (default ~/.config/...)
//   OVERTRAVEL_ROOT set (hermetic tests and tools):
//     "C:\..."            -> $OVERTRAVEL_ROOT/...   (the board file included)
//
// There is one drive: every drive letter maps onto the same folder. A name rooted without a
// drive ("\Corvane") is on that drive too. Backslashes become slashes; "." and ".." are
// resolved on the drive and never climb above it, as on Windows. A native absolute path
// ("/home/...", which GetCurrentDirectory returns) is used as it stands. Any other name is
// relative to the current directory and stays relative.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace os {

// The board configuration file as the board library names it.
inline constexpr std::string_view kBoardConfigFile =
    "C:\\Program Files\\Measurement Computing\\DAQ\\CB.CFG";

// The on-screen keyboard as the program starts it through the shell.
inline constexpr std::string_view kOnScreenKeyboardFile = "C:\\Windows\\System32\\osk.exe";

// The program's own size for a remembered current directory.
inline constexpr uint32_t kMaxPath = 260;

std::string MapPath(std::string_view path);

// A file of the monitor's own configuration ("monitor.cfg", "monitor.pin"): beside the board
// configuration file, wherever that maps to.
std::string ConfigFilePath(std::string_view name);

// True when a folder name that a user typed may become one component of a path: not empty,
// not "." or "..", and free of separators ('/', '\') and control characters. Checked before
// the name reaches the file system, so a typed name can never leave the database.
bool IsSafeFolderName(std::string_view name);

// ---- Current directory ----------------------------------------------------------------------

// The process's current directory as a native absolute path; empty if it cannot be read.
std::string GetCurrentDirectory();

// Windows form: copies the directory and its terminating NUL into buffer. Returns the length
// copied without the NUL; when the buffer is too small, the size needed with the NUL and
// nothing copied; 0 on failure.
uint32_t GetCurrentDirectory(uint32_t bufferSize, char* buffer);

// Changes to the mapped path. False (and the directory unchanged) if that fails.
bool SetCurrentDirectory(std::string_view path);

}  // namespace os
