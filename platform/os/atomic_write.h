// Replacing a file as a whole: readers see the old contents or the new ones, never a mix, and
// after a power cut the file holds one or the other.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace os {

// Writes the bytes to a temporary file of its own in the folder of `path` (mapped with
// MapPath), flushes it to the disk, renames it over `path` and flushes the folder. The
// temporary file is created exclusively under a name of fixed length, so two processes saving
// the same file never share one, and a name that fits the folder always leaves room for it.
// On any failure before the rename the temporary file is removed, `path` is left as it was,
// and the result is false. The file is created with `mode` (less the umask) before a byte is
// written, so a secret never stands in a file that others may read, not even for a moment.
[[nodiscard]] bool WriteFileAtomically(std::string_view path, std::span<const uint8_t> bytes,
                         mode_t mode = 0644);

// The names of those temporary files: ".overtravel-", eight lower-case letters or digits,
// ".tmp". The leading dot keeps them out of every list the program shows.
bool IsTemporaryFileName(std::string_view name);

// Removes from a folder (a program path) the regular files that a writer killed before its
// rename left behind: those of the temporary naming, and those `alsoStale` accepts (may be
// empty). Safe only while no other process writes into the folder; the caller makes sure of
// that. Returns how many were removed.
size_t RemoveStaleTemporaryFiles(std::string_view folder,
                                 const std::function<bool(std::string_view)>& alsoStale);

}  // namespace os
