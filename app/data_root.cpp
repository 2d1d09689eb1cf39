/*
 * Claims the data root in a fixed order: create the folder, take the lock, then clean up. The
 * outcome travels in one DataRootClaim, which starts as Unguarded, so a failing step only has to
 * fill in the problem text. The in-use sentence is built from that claim and shown by a separate
 * call.
 */
#include "app/data_root.h"

#include <cstring>
#include <string_view>

#include "database/folders.h"
#include "database/measurement_file.h"
#include "platform/os/atomic_write.h"
#include "platform/os/file_lock.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "settings/settings.h"

namespace {

// Earlier versions wrote each file as its own name plus ".new" before the rename. Such a file
// is stale only when the rest is exactly a name of ours: setup.stp, or a measurement's.
constexpr std::string_view kOldSuffix = ".new";

// Returns a view into the caller's characters: "setup.stp.new" gives "setup.stp". A name without
// the suffix gives an empty view, which both predicates below turn down.
std::string_view WithoutOldSuffix(std::string_view name) {
    return name.ends_with(kOldSuffix) ? name.substr(0, name.size() - kOldSuffix.size())
                                      : std::string_view();
}

bool OldSettingsTemporary(std::string_view name) { return WithoutOldSuffix(name) == "setup.stp"; }

bool OldMeasurementTemporary(std::string_view name) {
    const std::string_view target = WithoutOldSuffix(name);
    return target.ends_with(".otr") && DateTextFromFileName(target).has_value();
}

// Static, so the lock object outlives ClaimDataRoot and lasts until the process ends.
os::FileLock& TheLock() {
    static os::FileLock lock;
    return lock;
}

size_t RemoveStaleFiles() {
    size_t removed = os::RemoveStaleTemporaryFiles(SETTINGS_FOLDER, OldSettingsTemporary);
    for (const std::string& folder : AllBodymakerFolders())
        removed += os::RemoveStaleTemporaryFiles(folder, OldMeasurementTemporary);
    return removed;
}

}  // namespace

DataRootClaim ClaimDataRoot() {
    DataRootClaim claim;
    claim.folder = os::MapPath(SETTINGS_FOLDER);
    // The lock file lies inside this folder, so without the folder there is nothing to lock.
    if (!os::CreateDirectories(SETTINGS_FOLDER)) {
        claim.problem = claim.folder + " is not a folder and cannot be made one";
        return claim;
    }
    const os::LockOutcome lock = TheLock().Take(kDataRootLock);
    switch (lock.status) {
        case os::LockStatus::Held:
            claim.hold = DataRootHold::Held;
            claim.removed = RemoveStaleFiles();
            break;
        case os::LockStatus::HeldElsewhere: claim.hold = DataRootHold::HeldByAnother; break;
        case os::LockStatus::Unavailable:
            claim.problem = os::MapPath(kDataRootLock) + ": " + std::strerror(lock.error);
            break;
    }
    return claim;
}

std::string DataRootInUseText(const DataRootClaim& claim) {
    return "Another overtravel monitor is already running on " + claim.folder +
           ". Only one can run at a time: use that one, or close it before starting another.";
}

void ShowDataRootInUse(const std::string& text) {
    MessageBox(nullptr, text, "Overtravel Monitor", MB_OK | MB_ICONHAND);
}
