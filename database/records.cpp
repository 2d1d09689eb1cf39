/*
 * Holds the records that saving and opening share; RestoreLiveSettings copies back the chart
 * settings that ApplyMeasurement backed up.
 */
#include "database/records.h"

OpenedMeasurement openedMeasurement;
ChartSettings liveSettingsBackup;
bool backupOnOpen = false;
LastSelection lastSelection;

void RestoreLiveSettings() { ApplyChartSettings(liveSettingsBackup, settings); }

void ResetDatabaseRecords() {
    openedMeasurement = OpenedMeasurement{};
    liveSettingsBackup = ChartSettings{};
    backupOnOpen = false;
    lastSelection = LastSelection{};
}
