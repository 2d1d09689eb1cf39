/*
 * Maps the three-level database onto directories: it lists, finds and creates folders, and turns
 * dialog choices into a path. Typed names are trimmed and checked before they reach the disk, and
 * lookups ignore letter case but hand back the spelling found there. No state is kept between
 * calls, so each answer reflects the directories at that moment. Listing is stricter than lookup,
 * so a folder can be found by name and yet be absent from the lists.
 */
#include "database/folders.h"

#include <algorithm>

#include "platform/os/files.h"
#include "platform/os/paths.h"

namespace {

using os::CompareIgnoringCase;

bool IsBlankChoice(std::string_view name) { return name.empty() || name == " "; }

}  // namespace

std::string DatabasePath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    path += '\\';
    path += name;
    return path;
}

std::vector<std::string> ListDatabaseFolderNames(std::string_view folder) {
    std::vector<std::string> names;
    const auto entries = os::FindFiles(DatabasePath(folder, "*.*"));
    if (!entries) return names;
    for (const os::FindData& e : *entries) {
        // An exact comparison, not a bit test: an entry with any further attribute bit beside the
        // directory bit is left out.
        if (e.attributes != os::FILE_ATTRIBUTE_DIRECTORY) continue;
        if (e.name.empty() || e.name.front() == '.') continue;
        names.push_back(e.name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int c = CompareIgnoringCase(a, b);
        // Names equal but for letter case fall back to byte order, so their order does not depend
        // on how the search returned them.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

std::optional<std::string> FolderNameFromTyped(std::string_view typed) {
    while (!typed.empty() && (typed.back() == ' ' || typed.back() == '.')) typed.remove_suffix(1);
    if (typed.size() > kMaxFolderNameBytes || !os::IsSafeFolderName(typed)) return std::nullopt;
    return std::string(typed);
}

std::optional<std::string> FindFolderIgnoringCase(std::string_view folder, std::string_view name) {
    const auto entries = os::FindFiles(DatabasePath(folder, "*.*"));
    if (!entries) return std::nullopt;
    std::optional<std::string> found;
    for (const os::FindData& e : *entries) {
        if ((e.attributes & os::FILE_ATTRIBUTE_DIRECTORY) == 0 || e.name == "." || e.name == "..")
            continue;
        if (e.name == name) return e.name;
        // The first match in another letter case is only remembered, since an exact spelling may
        // still follow and takes precedence.
        if (!found && CompareIgnoringCase(e.name, name) == 0) found = e.name;
    }
    return found;
}

AddFolderResult AddDatabaseFolder(std::string_view folder, std::string_view typed) {
    const std::optional<std::string> name = FolderNameFromTyped(typed);
    if (!name) return {AddFolder::Refused, {}};
    // Looked up before creating, so typing "bm1" where "BM1" exists yields Existing with the name
    // "BM1" and no second folder.
    if (auto existing = FindFolderIgnoringCase(folder, *name)) {
        return {AddFolder::Existing, std::move(*existing)};
    }
    if (!os::CreateDirectory(DatabasePath(folder, *name))) return {AddFolder::Failed, {}};
    return {AddFolder::Created, *name};
}

std::optional<std::string> ResolveDatabaseFolder(std::initializer_list<std::string_view> choices) {
    std::string path = kDatabaseRoot;
    for (const std::string_view choice : choices) {
        if (IsBlankChoice(choice) || !os::IsSafeFolderName(choice)) return std::nullopt;
        const std::optional<std::string> onDisk = FindFolderIgnoringCase(path, choice);
        if (!onDisk) return std::nullopt;
        // The next choice is searched for inside this folder, so choices must come in the order
        // plant, line, bodymaker. An empty list gives the root itself.
        path = DatabasePath(path, *onDisk);
    }
    return path;
}

std::vector<std::string> AllBodymakerFolders() {
    std::vector<std::string> folders;
    for (const std::string& plant : ListDatabaseFolderNames(kDatabaseRoot)) {
        const std::string plantFolder = DatabasePath(kDatabaseRoot, plant);
        for (const std::string& line : ListDatabaseFolderNames(plantFolder)) {
            const std::string lineFolder = DatabasePath(plantFolder, line);
            for (const std::string& bodymaker : ListDatabaseFolderNames(lineFolder))
                folders.push_back(DatabasePath(lineFolder, bodymaker));
        }
    }
    return folders;
}

bool CreateDatabaseRoot() { return os::CreateDirectories(kDatabaseRoot); }
