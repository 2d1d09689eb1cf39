// The folder database: plants, lines and bodymakers as three levels of folders under the
// root, every level listed by the same rule, and the checks a typed name passes before it
// becomes a folder.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The root of the folder database, as the program names it.
inline constexpr const char* kDatabaseRoot = "C:\\Corvane\\Data Files";

// The longest name, in bytes, a typed plant, line or bodymaker name may have.
inline constexpr size_t kMaxFolderNameBytes = 200;
// One "ADD" of bodymakers creates at most this many folders.
inline constexpr uint64_t kMaxBodymakersPerAdd = 999;

// folder + "\" + name.
std::string DatabasePath(std::string_view folder, std::string_view name);

// The folders of `folder` that the lists show: real directories (not links) whose name does
// not start with "." and whose owner may write them, sorted by letters ignoring case, then by
// bytes. Empty when the folder does not exist or cannot be searched.
std::vector<std::string> ListDatabaseFolderNames(std::string_view folder);

// A typed name as it becomes a folder name: trailing blanks and dots dropped. nullopt when it
// then is empty, "." or "..", holds '/', '\' or a control character, or is longer than
// kMaxFolderNameBytes.
std::optional<std::string> FolderNameFromTyped(std::string_view typed);

// The spelling on disk of the folder of `folder` named `name` ignoring letter case (the exact
// spelling first when both exist); nullopt when there is none.
std::optional<std::string> FindFolderIgnoringCase(std::string_view folder, std::string_view name);

enum class AddFolder { Created, Existing, Refused, Failed };
struct AddFolderResult {
    AddFolder outcome = AddFolder::Failed;
    std::string name;  // the folder's spelling on disk (Created, Existing)
};
// Creates folder\name for a name that FolderNameFromTyped accepted, unless a folder of that
// name in any letter case is there already.
AddFolderResult AddDatabaseFolder(std::string_view folder, std::string_view typed);

// The folder of a plant, of its line, or of a bodymaker, as chosen in a dialog (letter case as
// typed or remembered), built from the folders' spellings on disk. nullopt when a choice is
// the blank entry " " or unsafe, or a folder does not exist.
std::optional<std::string> ResolveDatabaseFolder(std::initializer_list<std::string_view> choices);

// Every bodymaker folder of the database (program paths), plant by plant and line by line, as
// the lists show them.
std::vector<std::string> AllBodymakerFolders();

// Creates the database root with all its parents. False when it cannot be made.
bool CreateDatabaseRoot();
