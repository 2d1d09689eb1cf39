// Replacing a file as a whole: readers see the old contents or the new ones, never a mix.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace os {

// Writes the bytes to a new file beside `path` (mapped with MapPath), flushes it to the disk
// and renames it over `path`. On any failure the temporary file is removed, `path` is left as it
// was, and the result is false.
bool WriteFileAtomically(std::string_view path, std::span<const uint8_t> bytes);

}  // namespace os
