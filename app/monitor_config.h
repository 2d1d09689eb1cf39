// The monitor's own options, in monitor.cfg beside the board configuration file (the format of
// platform/os/key_value.h; packaging/monitor.cfg.example documents every key). The options of
// the measuring itself stay in setup.stp; this file holds how the program is operated. With no
// file, or a file that is refused, every option has its default and the monitor behaves as it
// always has.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eventlog/event_log.h"
#include "eventlog/shifts.h"
#include "plant/plant_config.h"

struct MonitorConfig {
    // The kiosk's lock: the main window cannot be ended by accident, and a PIN, when one is
    // set, guards Setup, Delete Data and Close.
    bool lock = false;
    // Minutes a guarded dialog may stay untouched before it cancels itself; 0 never.
    std::optional<int> dialogTimeoutMinutes;
    // The run loop, which polls the board and writes the alarm output, goes ahead of the other
    // work on the PC (nice kRaisedNice), where the system allows it.
    bool raisedPriority = false;

    // [log]: the continuous log of strokes and events, its retention and the shifts its
    // counters go by.
    bool logEnabled = true;
    eventlog::Options log;
    std::vector<int> shiftStarts = eventlog::kDefaultShiftStarts;

    // [plant]: the plant's MQTT broker and this bodymaker's names in it; unset, nothing is
    // published.
    std::optional<plant::Config> plant;

    // Unset: 10 minutes in lock mode, never otherwise.
    int DialogTimeoutMinutes() const;
};

struct MonitorConfigRead {
    MonitorConfig config;
    // Empty, or "FILE: line N: reason" when the file was refused (config then has the defaults);
    // `reason` is the same without the file's path, for a screen that names the file short.
    std::string problem;
    std::string reason;
};

inline constexpr const char* kMonitorConfigName = "monitor.cfg";
inline constexpr int kRaisedNice = -20;

// The text of a monitor.cfg. False, with "line N: reason", at the first problem; *config is
// then left with the defaults.
bool ParseMonitorConfig(std::string_view text, MonitorConfig* config, std::string* error);

// Reads the file (a native path). A missing file gives the defaults and no problem.
MonitorConfigRead ReadMonitorConfig(const std::string& path);
