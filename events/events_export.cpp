/*
 * Finds the folders a CSV export can go to and writes the strokes and events of one time range
 * there. ExportFolders turns a set of root paths into a labelled list, testing the candidates on
 * the disk at the moment of the call. WriteExport works in stages: open the log, create two
 * temporary files in the target folder, fill and sync them, then rename both to their final names.
 * The outcome, good or bad, comes back as a sentence for the user. Nothing is kept between calls.
 */
#include "events/events_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "eventlog/log_export.h"
#include "platform/os/paths.h"

namespace events {

namespace {

namespace fs = std::filesystem;

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder on another device than its parent: something is mounted there.
bool IsMountPoint(const fs::path& p) {
    // A failed stat counts as no mount point. A plain directory /media/STICK has the same st_dev
    // as /media, while a mounted stick brings a device number of its own.
    struct stat self {}, parent {};
    return ::stat(p.c_str(), &self) == 0 && ::stat(p.parent_path().c_str(), &parent) == 0 &&
           self.st_dev != parent.st_dev;
}

// The folders directly in `dir`, sorted by name; none when it cannot be read.
std::vector<fs::path> SubFolders(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    // The error_code overloads keep an unreadable folder from throwing: a failed open or increment
    // ends the loop with what was found so far. Names that start with a dot are left out.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec) && it->path().filename().string().front() != '.')
            out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Compares normalised paths, so /media/op/../op/X counts as /media/op/X, and the first entry wins
// together with its label. Only the text is compared: symbolic links are not resolved.
void Add(std::vector<ExportFolder>& out, const std::string& path, const std::string& what) {
    if (path.empty() || !IsFolder(path)) return;
    for (const ExportFolder& f : out)
        if (fs::path(f.path).lexically_normal() == fs::path(path).lexically_normal()) return;
    out.push_back({path, what + ": " + path});
}

// A temporary file beside `final`, created exclusively; its stream and name.
struct TempFile {
    std::FILE* file = nullptr;
    std::string path;
};

// The file lies in the target folder because rename cannot move a file across file systems.
// mkstemp replaces the XXXXXX in `name` in place and creates the file for its owner alone, hence
// the wider mode set afterwards. An empty TempFile means failure.
TempFile CreateTemp(const std::string& folder) {
    std::string name = (fs::path(folder) / ".overtravel-export-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return {};
    ::fchmod(fd, 0644);
    std::FILE* f = ::fdopen(fd, "w");
    if (f == nullptr) {
        ::close(fd);
        ::unlink(name.c_str());
        return {};
    }
    return {f, name};
}

// Flushes the stream to the disk and closes it; false when any of it failed.
bool Finish(std::FILE* f) {
    bool ok = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    // fclose stands first in the expression so that the stream is closed even when the flush or
    // the sync failed.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

// Makes the renames themselves last through a power cut, since fsync on a file need not cover its
// directory entry. A failure is not reported, as both files are in place by then.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The oldest record's time, for the names of an export of everything.
int64_t OldestUs(eventlog::Store& store, int64_t fallback) {
    int64_t oldest = fallback;
    eventlog::StoreError ignored;
    store.ForEachStroke(INT64_MIN, INT64_MAX, [&](const eventlog::Stroke& s) {
        oldest = std::min(oldest, s.timeUs);
        return false;
    }, &ignored);
    store.ForEachEvent(INT64_MIN, INT64_MAX, [&](const eventlog::Event& e) {
        oldest = std::min(oldest, e.timeUs);
        return false;
    }, &ignored);
    return oldest;
}

std::string FileName(const char* stem, int64_t fromUs, int64_t toUs) {
    return std::string(stem) + "-" + FileTimeText(fromUs) + "-" + FileTimeText(toUs) + ".csv";
}

}  // namespace

FolderRoots SystemFolderRoots() {
    FolderRoots roots;
    if (const char* home = std::getenv("HOME"); home != nullptr) roots.home = home;
    roots.dataRoot = os::MapPath("C:\\Corvane");
    return roots;
}

std::vector<ExportFolder> ExportFolders(const FolderRoots& roots) {
    std::vector<ExportFolder> out;
    for (const std::string& media : roots.media) {
        for (const fs::path& first : SubFolders(media)) {
            // A stick mounted straight at /media/STICK is offered itself and not searched further.
            // Otherwise, as with /media/op, the folders inside are offered, without a mount test
            // of their own.
            if (IsMountPoint(first)) {
                Add(out, first.string(), "Removable");
                continue;
            }
            for (const fs::path& second : SubFolders(first)) Add(out, second.string(), "Removable");
        }
    }
    Add(out, roots.home, "Home");
    Add(out, roots.dataRoot, "Monitor data");
    return out;
}

std::string StrokesFileName(int64_t fromUs, int64_t toUs) { return FileName("strokes", fromUs, toUs); }
std::string EventsFileName(int64_t fromUs, int64_t toUs) { return FileName("events", fromUs, toUs); }

ExportResult WriteExport(const std::string& databasePath, int64_t fromUs, int64_t toUs,
                         const std::string& folder) {
    ExportResult r;
    const auto fail = [&](const std::string& why) {
        r.sentence = "Nothing was exported to " + folder + ": " + why + ".";
        return r;
    };
    if (databasePath.empty()) return fail("the event log is switched off");
    eventlog::StoreError error;
    const std::unique_ptr<eventlog::Store> store =
        eventlog::Store::Open(databasePath, eventlog::Store::Access::ReadOnly, &error);
    if (!store) return fail("the event log cannot be read (" + error.text + ")");
    if (!IsFolder(folder)) return fail("the folder is not there any more");
    // The name needs a real date, so INT64_MIN gives way to the oldest record's time; the range
    // handed to the writers stays as passed. With an empty log both halves of the name show
    // `toUs`.
    const int64_t nameFrom = fromUs == INT64_MIN ? OldestUs(*store, toUs) : fromUs;
    r.strokesPath = (fs::path(folder) / StrokesFileName(nameFrom, toUs)).string();
    r.eventsPath = (fs::path(folder) / EventsFileName(nameFrom, toUs)).string();

    TempFile strokes = CreateTemp(folder);
    if (strokes.file == nullptr) return fail(std::string("the folder cannot be written (") +
                                             std::strerror(errno) + ")");
    TempFile events = CreateTemp(folder);
    if (events.file == nullptr) {
        // Kept before the clean-up, as fclose and unlink may change errno.
        const std::string why = std::strerror(errno);
        std::fclose(strokes.file);
        ::unlink(strokes.path.c_str());
        return fail("the folder cannot be written (" + why + ")");
    }
    std::string why;
    bool ok = eventlog::WriteStrokesCsv(*store, fromUs, toUs, strokes.file, &why);
    ok = ok && eventlog::WriteEventsCsv(*store, fromUs, toUs, events.file, &why);
    // Both streams are closed whatever the writers returned. The sync comes before the renames, so
    // that a final name is not given to data still on its way to the disk.
    const bool strokesSynced = Finish(strokes.file);
    const bool eventsSynced = Finish(events.file);
    if (ok && !(strokesSynced && eventsSynced)) {
        ok = false;
        why = std::string("the files could not be written whole (") + std::strerror(errno) + ")";
    }
    // Two renames are not one atomic step: when the second fails, the strokes file already in
    // place is taken away again, so that half a pair does not remain.
    ok = ok && ::rename(strokes.path.c_str(), r.strokesPath.c_str()) == 0;
    if (ok && ::rename(events.path.c_str(), r.eventsPath.c_str()) != 0) {
        ::unlink(r.strokesPath.c_str());
        ok = false;
    }
    if (!ok) {
        if (why.empty()) why = std::string("the files could not be named (") + std::strerror(errno) + ")";
        ::unlink(strokes.path.c_str());
        ::unlink(events.path.c_str());
        return fail(why);
    }
    SyncFolder(folder);
    r.ok = true;
    r.sentence = "Wrote " + fs::path(r.strokesPath).filename().string() + " and " +
                 fs::path(r.eventsPath).filename().string() + " to " + folder + ".";
    return r;
}

}  // namespace events
