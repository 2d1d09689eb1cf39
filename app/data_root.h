// The monitor's hold on its data root, the folder "C:\Corvane" that keeps the settings and the
// measurement database: one monitor at a time on it, and the temporary files of saves that
// were killed before their rename cleared away once the hold is taken. The monitor program
// takes it at start, before anything is read or written; the tools, and the tests that drive
// the main window in their own process, do not.
#pragma once

#include <cstddef>
#include <string>

enum class DataRootHold {
    Held,           // this process holds it
    HeldByAnother,  // another monitor runs on the same data root
    Unguarded,      // no lock could be taken (a read-only home, say): the monitor runs anyway
};

struct DataRootClaim {
    DataRootHold hold = DataRootHold::Unguarded;
    std::string folder;   // the data root as this system names it
    std::string problem;  // Unguarded: why
    size_t removed = 0;   // stale temporary files removed
};

// The lock file in the data root; the leading dot keeps it out of the lists.
inline constexpr const char* kDataRootLock = "C:\\Corvane\\.overtravel.lock";

// Creates the data root when it is missing and takes its lock for the rest of the process.
// Only while the lock is held, so that no other monitor's save is in flight, are the stale
// temporary files of the data root and of every bodymaker folder removed.
DataRootClaim ClaimDataRoot();

// The sentence said when another monitor holds the data root.
std::string DataRootInUseText(const DataRootClaim& claim);
// Shows it in a message box on the window system's screen until the user presses OK.
void ShowDataRootInUse(const std::string& text);
