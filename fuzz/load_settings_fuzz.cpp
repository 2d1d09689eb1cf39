// Any bytes as a settings file: every length gives a complete record with a usable sensitivity,
// and the fields the file holds come back unchanged when the record is written again (a
// damaged sensitivity as the default).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const Settings s = DecodeSettings(bytes);
    if (!IsUsableSensitivity(s.sensitivity)) std::abort();
    const auto written = EncodeSettings(s);
    // The reader takes the 33-, 41- and 42-byte layouts; a longer file is read as 42 bytes.
    size_t kept = 0;
    if (size >= 33) kept = 33;
    if (size >= 41) kept = 41;
    if (size >= 42) kept = 42;
    std::vector<uint8_t> expected(bytes.begin(), bytes.begin() + kept);
    if (kept > 0) {
        float stored;
        std::memcpy(&stored, &expected[20], sizeof stored);
        if (!IsUsableSensitivity(stored)) {
            const auto defaults = EncodeSettings(Settings::Defaults());
            std::copy_n(defaults.begin() + 20, 4, expected.begin() + 20);
        }
    }
    if (!std::equal(expected.begin(), expected.end(), written.begin())) std::abort();
    if (kept == 0 && written != EncodeSettings(Settings::Defaults())) std::abort();
    return 0;
}
