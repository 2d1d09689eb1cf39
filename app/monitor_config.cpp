/*
 * Turns the text of the monitor's configuration file into a MonitorConfig, all or nothing.
 * ReadMonitorConfig loads the file and hands its text to ParseMonitorConfig, which sends each
 * key-value pair through Apply; Apply passes [log] keys to ApplyLog and [plant] keys to the plant
 * module. A setter refuses a pair by returning the reason, and an empty string means it was
 * accepted. Values collect in a local copy that reaches the caller only when the pairs and the
 * plant settings as a whole have passed.
 */
#include "app/monitor_config.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/os/key_value.h"
#include "platform/os/numeric.h"
#include "platform/os/regular_file.h"

namespace {

constexpr size_t kMaxConfigBytes = 65536;
constexpr int kMostTimeoutMinutes = 1440;

constexpr int kMostRetentionDays = 36500;
constexpr int64_t kLeastLogMegabytes = 1;
constexpr int64_t kMostLogMegabytes = 1 << 20;  // a terabyte

std::string ApplyLog(const os::KeyValue& kv, MonitorConfig* c) {
    if (kv.key == "enabled") {
        if (kv.value == "yes") c->logEnabled = true;
        else if (kv.value == "no") c->logEnabled = false;
        else return "enabled must be yes or no";
    } else if (kv.key == "retention_days") {
        int days = 0;
        if (!num::Parse(kv.value, &days) || days < 1 || days > kMostRetentionDays)
            return "retention_days must be a whole number of days from 1 to 36500";
        c->log.retentionDays = days;
    } else if (kv.key == "max_size_mb") {
        int64_t mb = 0;
        if (!num::Parse(kv.value, &mb) || mb < kLeastLogMegabytes || mb > kMostLogMegabytes)
            return "max_size_mb must be a whole number of megabytes from 1 to 1048576";
        // Megabytes to bytes: 1 becomes 1048576, and the largest accepted value, 1048576, becomes
        // 2^40, so mb has to be 64 bits wide.
        c->log.maxBytes = mb << 20;
    } else if (kv.key == "shifts") {
        std::string error;
        if (!eventlog::ParseShiftStarts(kv.value, &c->shiftStarts, &error)) return error;
    } else {
        return "unknown key \"" + std::string(kv.key) + "\" in [log]";
    }
    return {};
}

std::string Apply(const os::KeyValue& kv, MonitorConfig* c) {
    if (kv.section == "log") return ApplyLog(kv, c);
    if (kv.section == "plant") {
        // The first [plant] key creates the settings and later ones add to them; without such a
        // key they stay unset.
        if (!c->plant) c->plant.emplace();
        return plant::ApplyKey(kv.key, kv.value, &*c->plant);
    }
    if (!kv.section.empty()) return "unknown section [" + std::string(kv.section) + "]";
    if (kv.key == "lock") {
        if (kv.value == "on") c->lock = true;
        else if (kv.value == "off") c->lock = false;
        else return "lock must be on or off";
    } else if (kv.key == "dialog_timeout") {
        int minutes = -1;
        if (!num::Parse(kv.value, &minutes) || minutes < 0 || minutes > kMostTimeoutMinutes)
            return "dialog_timeout must be a whole number of minutes from 0 (never) to 1440";
        c->dialogTimeoutMinutes = minutes;
    } else if (kv.key == "priority") {
        if (kv.value == "raised") c->raisedPriority = true;
        else if (kv.value == "normal") c->raisedPriority = false;
        else return "priority must be normal or raised";
    } else {
        return "unknown key \"" + std::string(kv.key) + "\"";
    }
    return {};
}

}  // namespace

int MonitorConfig::DialogTimeoutMinutes() const {
    // An explicit 0 counts as set, so lock = on with dialog_timeout = 0 gives 0, not 10.
    if (dialogTimeoutMinutes) return *dialogTimeoutMinutes;
    return lock ? 10 : 0;
}

bool ParseMonitorConfig(std::string_view text, MonitorConfig* config, std::string* error) {
    MonitorConfig read;
    const auto apply = [&read](const os::KeyValue& kv) { return Apply(kv, &read); };
    if (!os::ParseKeyValues(text, os::Sections::Allowed, apply, error)) {
        *config = MonitorConfig{};
        return false;
    }
    // This waits until the whole text is applied, because one key cannot be judged against others
    // that come later.
    if (read.plant) {
        if (std::string problem = plant::Check(*read.plant); !problem.empty()) {
            *error = problem;
            *config = MonitorConfig{};
            return false;
        }
    }
    *config = read;
    return true;
}

MonitorConfigRead ReadMonitorConfig(const std::string& path) {
    MonitorConfigRead result;
    std::vector<uint8_t> bytes;
    const os::ReadOutcome read =
        os::ReadRegularFile(path, kMaxConfigBytes, os::Longer::Refused, &bytes);
    // Only ENOENT counts as having no file; a Missing status with another error code goes on to
    // the checks below.
    if (read.status == os::ReadStatus::Missing && read.error == ENOENT) return result;
    if (read.status == os::ReadStatus::TooLong) {
        result.reason = "too long for the monitor's configuration";
    } else if (!read.ok()) {
        result.reason = read.Text();
    } else {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        // The result can be ignored: a refusal leaves its text in reason and the defaults in
        // config.
        ParseMonitorConfig(text, &result.config, &result.reason);
    }
    if (!result.reason.empty()) result.problem = path + ": " + result.reason;
    return result;
}
