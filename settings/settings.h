// The user's settings: one process-wide record, stored in "C:\Corvane\setup.stp".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/os/regular_file.h"

inline constexpr int32_t UNITS_THOU = 0;
inline constexpr int32_t UNITS_MM = 1;
inline constexpr int32_t UNITS_INCH = 2;

struct Settings {
    int32_t units = 0;
    int32_t graphRangeMin = 0;
    int32_t graphRangeMax = 0;
    int32_t specTopLimit = 0;
    int32_t specLowLimit = 0;
    float sensitivity = 0;  // V/mm
    int32_t doubleDomeSensitivity = 0;
    int32_t maxStrokes = 0;
    uint8_t protectionEnabled = 0;
    int32_t speedMax = 0;
    int32_t speedMin = 0;
    uint8_t showZeroOvertravel = 0;

    static Settings Defaults();
};

// Zero until LoadSettings runs.
extern Settings settings;

// The six chart settings a measurement file carries at its end, in file order.
struct ChartSettings {
    int32_t graphRangeMax = 0;
    int32_t graphRangeMin = 0;
    int32_t speedMax = 0;
    int32_t speedMin = 0;
    int32_t specTopLimit = 0;
    int32_t specLowLimit = 0;
    bool operator==(const ChartSettings&) const = default;
};

ChartSettings ChartSettingsOf(const Settings& s);
void ApplyChartSettings(const ChartSettings& c, Settings& s);

// Set while the Setup dialog is opened from the review of a saved measurement: the review's
// Setup sets it, the Open / Save flow clears it once its dialog has closed.
extern bool reviewMode;

inline constexpr size_t SETTINGS_FILE_SIZE = 42;
// The shortest layout; a shorter file gives the defaults.
inline constexpr size_t SETTINGS_FILE_MIN = 33;
// The sensitivity dialogs never set less (V/mm).
inline constexpr float SENSITIVITY_FLOOR = 0.1f;
inline constexpr const char* SETTINGS_FOLDER = "C:\\Corvane";
inline constexpr const char* SETTINGS_FILE = "C:\\Corvane\\setup.stp";

// Whether a sensitivity read from a file can be used: finite and at least SENSITIVITY_FLOOR.
// No dialog stores anything else, and such damage would silence the alarms without a word:
// with NaN every overtravel is NaN, which passes every limit as In Spec; zero, a negative or a
// tiny value gives overtravels that mean nothing, or lets no stroke through.
bool IsUsableSensitivity(float voltsPerMm);

// The file's bytes as the monitor takes them. A file shorter than 33 bytes gives the defaults;
// 33 to 40 bytes are read as the 33-byte layout, 41 as the 41-byte one, 42 and more as the
// current one. A sensitivity that is not usable gives the default.
Settings DecodeSettings(std::span<const uint8_t> bytes);
std::array<uint8_t, SETTINGS_FILE_SIZE> EncodeSettings(const Settings& s);

// A settings file as the monitor reads it, and what stood in for what it lacked.
struct SettingsRead {
    Settings values;         // what the monitor uses
    os::ReadOutcome read;    // the file as a file: missing, not a regular file, ...
    size_t length = 0;       // the bytes read: its first SETTINGS_FILE_SIZE at most
    bool defaults = false;   // unreadable or shorter than SETTINGS_FILE_MIN: all defaults
    bool sensitivityDamaged = false;  // the file's sensitivity was not usable
};
// Reads a settings file (a program path, mapped) exactly as LoadSettings does. Only the first
// SETTINGS_FILE_SIZE bytes are read; the file itself is never changed.
SettingsRead ReadSettingsFile(std::string_view path);

// Reads setup.stp into `settings`; the defaults when it is missing or unreadable. Never fails.
void LoadSettings();
// Writes `settings` to setup.stp through a temporary file renamed over the old one, so a crash
// leaves the old settings or the new ones. False when it could not be written.
[[nodiscard]] bool SaveSettings();
