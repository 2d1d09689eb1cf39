/*
 * Holds the process-wide settings and converts them to and from a little-endian file image.
 * Loading decodes the file over the defaults and replaces the whole global record; saving encodes
 * that record and writes it out. The decoder and the encoder repeat the same byte offsets, so a
 * change of layout has to be made in both.
 */
#include "settings/settings.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/os/atomic_write.h"
#include "platform/os/files.h"
#include "platform/os/regular_file.h"

Settings settings;
bool reviewMode = false;

namespace {

// Little-endian field access at any offset: two fields of the file are unaligned.
int32_t GetI32(std::span<const uint8_t> b, size_t at) {
    // Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more would
    // not fit a signed int. The caller makes sure that four bytes exist from the offset on.
    uint32_t v = uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
                 uint32_t{b[at + 3]} << 24;
    return static_cast<int32_t>(v);
}

void PutI32(uint8_t* b, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

float GetF32(std::span<const uint8_t> b, size_t at) {
    const uint32_t bits = static_cast<uint32_t>(GetI32(b, at));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Stores the float's bit pattern, not a converted number: 2.6f is 0x40266666 and becomes the bytes
// 66 66 26 40.
void PutF32(uint8_t* b, float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutI32(b, bits);
}

bool SensitivityDamaged(std::span<const uint8_t> b) {
    // The length test comes first, so a short file is never read at offset 20 and does not count
    // as damaged.
    return b.size() >= SETTINGS_FILE_MIN && !IsUsableSensitivity(GetF32(b, 20));
}

}  // namespace

bool IsUsableSensitivity(float voltsPerMm) {
    // NaN would fail the comparison anyway; the finite test is what keeps out positive infinity.
    return std::isfinite(voltsPerMm) && voltsPerMm >= SENSITIVITY_FLOOR;
}

ChartSettings ChartSettingsOf(const Settings& s) {
    // Filled by position, so the order must match the struct's declaration; all six are int32_t,
    // and a swapped pair would still compile.
    return {s.graphRangeMax, s.graphRangeMin, s.speedMax,
            s.speedMin,      s.specTopLimit,  s.specLowLimit};
}

void ApplyChartSettings(const ChartSettings& c, Settings& s) {
    s.graphRangeMax = c.graphRangeMax;
    s.graphRangeMin = c.graphRangeMin;
    s.speedMax = c.speedMax;
    s.speedMin = c.speedMin;
    s.specTopLimit = c.specTopLimit;
    s.specLowLimit = c.specLowLimit;
}

Settings Settings::Defaults() {
    Settings s;
    s.units = UNITS_THOU;
    s.graphRangeMin = -2;
    s.graphRangeMax = 60;
    s.specTopLimit = 30;
    s.specLowLimit = 5;
    s.sensitivity = 2.6f;
    s.doubleDomeSensitivity = 2;
    s.maxStrokes = 500;
    s.protectionEnabled = 0;
    s.speedMax = 360;
    s.speedMin = 240;
    s.showZeroOvertravel = 1;
    return s;
}

Settings DecodeSettings(std::span<const uint8_t> b) {
    // Fields that a shorter layout lacks keep these values: a 33-byte file leaves the speeds at
    // 360 and 240.
    Settings s = Settings::Defaults();
    if (b.size() < SETTINGS_FILE_MIN) return s;
    s.units = GetI32(b, 0);
    s.graphRangeMin = GetI32(b, 4);
    s.graphRangeMax = GetI32(b, 8);
    s.specTopLimit = GetI32(b, 12);
    s.specLowLimit = GetI32(b, 16);
    if (!SensitivityDamaged(b)) s.sensitivity = GetF32(b, 20);
    s.doubleDomeSensitivity = GetI32(b, 24);
    s.maxStrokes = GetI32(b, 28);
    s.protectionEnabled = b[32];
    // The two speeds fill bytes 33 to 40 and are taken together or not at all, so a 38-byte file
    // gives neither.
    if (b.size() >= 41) {
        s.speedMax = GetI32(b, 33);
        s.speedMin = GetI32(b, 37);
    }
    if (b.size() >= 42) s.showZeroOvertravel = b[41];
    return s;
}

std::array<uint8_t, SETTINGS_FILE_SIZE> EncodeSettings(const Settings& s) {
    std::array<uint8_t, SETTINGS_FILE_SIZE> b{};
    PutI32(&b[0], s.units);
    PutI32(&b[4], s.graphRangeMin);
    PutI32(&b[8], s.graphRangeMax);
    PutI32(&b[12], s.specTopLimit);
    PutI32(&b[16], s.specLowLimit);
    PutF32(&b[20], s.sensitivity);
    PutI32(&b[24], s.doubleDomeSensitivity);
    PutI32(&b[28], s.maxStrokes);
    b[32] = s.protectionEnabled;
    PutI32(&b[33], s.speedMax);
    PutI32(&b[37], s.speedMin);
    b[41] = s.showZeroOvertravel;
    return b;
}

SettingsRead ReadSettingsFile(std::string_view path) {
    SettingsRead r;
    std::vector<uint8_t> bytes;
    r.read = os::ReadRegularFile(path, SETTINGS_FILE_SIZE, os::Longer::Cut, &bytes);
    r.length = bytes.size();
    r.defaults = !r.read.ok() || bytes.size() < SETTINGS_FILE_MIN;
    // Never true together with the defaults flag: damage needs a successful read of at least
    // SETTINGS_FILE_MIN bytes.
    r.sensitivityDamaged = r.read.ok() && SensitivityDamaged(bytes);
    r.values = r.read.ok() ? DecodeSettings(bytes) : Settings::Defaults();
    return r;
}

void LoadSettings() { settings = ReadSettingsFile(SETTINGS_FILE).values; }

bool SaveSettings() {
    // The folder is created when it does not exist yet, and if that fails no write is tried.
    if (!os::DirectoryExists(SETTINGS_FOLDER) && !os::CreateDirectory(SETTINGS_FOLDER))
        return false;
    const auto bytes = EncodeSettings(settings);
    // A new file renamed over the old one: a crash leaves the old settings or the new ones.
    return os::WriteFileAtomically(SETTINGS_FILE, bytes);
}
