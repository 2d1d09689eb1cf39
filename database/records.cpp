#include "database/records.h"

OpenedMeasurement openedMeasurement;
ChartSettings liveSettingsBackup;
bool backupOnOpen = false;
LastSelection lastSelection;

ChartSettings ChartSettingsOf(const Settings& s) {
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

void RestoreLiveSettings() { ApplyChartSettings(liveSettingsBackup, settings); }

void ResetDatabaseRecords() {
    openedMeasurement = OpenedMeasurement{};
    liveSettingsBackup = ChartSettings{};
    backupOnOpen = false;
    lastSelection = LastSelection{};
}
