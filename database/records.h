// The database's process-wide records: the opened measurement, the live chart settings kept
// while a file's replace them, and the last folders chosen for saving or opening.
#pragma once

#include <cstdint>
#include <string>

#include "database/measurement_file.h"
#include "settings/settings.h"

struct OpenedMeasurement {
    // As stored in the file (bytes, not necessarily UTF-8); see DisplayText.
    std::string plant, line, bodymaker, dateTime;
    std::string fileName;  // relative to its bodymaker folder; set by the caller of the load
    int64_t fileSize = 0;  // its size when it was loaded; set by the caller of the load
    uint32_t strokeCount = 0;
    // With strokeCount 0 there are no statistics: the overtravel fields are 0, the speeds -1.
    float maxOvertravel = 0, minOvertravel = 0, meanOvertravel = 0;
    uint32_t speedCount = 0;
    int32_t maxSpeed = -1, minSpeed = -1, meanSpeed = -1;
};

struct LastSelection {
    std::string plant, line, bodymaker;
};

extern OpenedMeasurement openedMeasurement;
// The six live chart settings from before a file's values replaced them.
extern ChartSettings liveSettingsBackup;
// The next load copies the live chart settings into liveSettingsBackup first.
extern bool backupOnOpen;
extern LastSelection lastSelection;

// Puts liveSettingsBackup back into `settings`, as when a review ends.
void RestoreLiveSettings();

// Start-up values of the records above; for tests and tools.
void ResetDatabaseRecords();
