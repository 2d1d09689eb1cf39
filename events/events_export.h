// "Export CSV": the folders offered, and the strokes and events of a period written into one of
// them as two CSV files, each through a temporary name renamed into place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "events/events_data.h"

namespace events {

struct ExportFolder {
    std::string path;   // native
    std::string label;  // as the list shows it: "USB stick: /media/op/STICK", "Home: ..."
};

// Where removable media are mounted, the user's home and the data root, as this system has
// them; tests pass their own.
struct FolderRoots {
    std::vector<std::string> media = {"/media", "/run/media"};
    std::string home;      // empty: none offered
    std::string dataRoot;  // empty: none offered
};
// The folders of a system: $HOME and the data root "C:\Corvane" mapped.
FolderRoots SystemFolderRoots();

// Removable media first (the folders at /media/* that are mount points, and those at
// /media/*/* and /run/media/*/*, where desktops mount a user's media), then the home and the
// data root, each once and only when it is a folder.
std::vector<ExportFolder> ExportFolders(const FolderRoots& roots);

// "strokes-20261217-0600-20261217-1400.csv" and "events-...".
std::string StrokesFileName(int64_t fromUs, int64_t toUs);
std::string EventsFileName(int64_t fromUs, int64_t toUs);

struct ExportResult {
    bool ok = false;
    std::string sentence;  // where it wrote, or why it could not
    std::string strokesPath, eventsPath;
};

// Writes both files for [fromUs, toUs) from the database at `databasePath` (opened read-only)
// into `folder`. "All" passes INT64_MIN: the names then start at the oldest record. Neither
// file is left behind, nor a temporary one, unless both were written whole.
ExportResult WriteExport(const std::string& databasePath, int64_t fromUs, int64_t toUs,
                         const std::string& folder);

}  // namespace events
