// What changed between two sets of settings, named as Setup names them, for the event log.
#pragma once

#include <string>
#include <vector>

#include "settings/settings.h"

struct SettingChange {
    std::string name;    // "spec top limit"
    std::string before;  // "30 thou"
    std::string after;
};

// In Setup's order; lengths in thou, whatever the unit shown.
std::vector<SettingChange> SettingChanges(const Settings& before, const Settings& after);
