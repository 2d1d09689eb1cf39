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

std::string Apply(const os::KeyValue& kv, MonitorConfig* c) {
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
    } else {
        return "unknown key \"" + std::string(kv.key) + "\"";
    }
    return {};
}

}  // namespace

int MonitorConfig::DialogTimeoutMinutes() const {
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
    *config = read;
    return true;
}

MonitorConfigRead ReadMonitorConfig(const std::string& path) {
    MonitorConfigRead result;
    std::vector<uint8_t> bytes;
    const os::ReadOutcome read =
        os::ReadRegularFile(path, kMaxConfigBytes, os::Longer::Refused, &bytes);
    if (read.status == os::ReadStatus::Missing && read.error == ENOENT) return result;
    if (read.status == os::ReadStatus::TooLong) {
        result.reason = "too long for the monitor's configuration";
    } else if (!read.ok()) {
        result.reason = read.Text();
    } else {
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        ParseMonitorConfig(text, &result.config, &result.reason);
    }
    if (!result.reason.empty()) result.problem = path + ": " + result.reason;
    return result;
}
