// Any bytes as a settings file: every length gives a complete record, and the fields the
// file holds come back unchanged when the record is written again.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const Settings s = DecodeSettings(bytes);
    const auto written = EncodeSettings(s);
    // The reader takes the 33-, 41- and 42-byte layouts; a longer file is read as 42 bytes.
    size_t kept = 0;
    if (size >= 33) kept = 33;
    if (size >= 41) kept = 41;
    if (size >= 42) kept = 42;
    if (!std::equal(bytes.begin(), bytes.begin() + kept, written.begin())) std::abort();
    if (kept == 0 && written != EncodeSettings(Settings::Defaults())) std::abort();
    return 0;
}
