/*
 * Checks a data acquisition board from the command line and writes the findings to a stream. One
 * entry point lists the comedi devices with their subdevices; the other loads the board
 * configuration, probes the board, toggles its outputs if asked and then times a continuous scan.
 * That scan fills a ring in the background while a loop polls its count and index, feeds the new
 * samples to a Level and restarts the scan when it stalls. Both return a kCheck code, and the
 * printed text gives the reason.
 */
#include "board_check.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/daq/cbw.h"
#include "platform/daq/comedi_lib.h"
#include "platform/daq/device.h"
#include "platform/os/clock.h"
#include "platform/os/numeric.h"
#include "platform/os/paths.h"

namespace {

// comedi numbers its devices from 0; the kernel makes 16 unless told otherwise.
constexpr int kComediDevices = 16;
// Size of the ring in samples, and so also the modulus for positions in it. The loop must read
// samples out before the scan comes round and overwrites them.
constexpr int32_t kRing = 15872;
constexpr int kContinuous = BACKGROUND | CONTINUOUS | CONVERTDATA | BLOCKIO;  // 107
// A rate within 1 % of 10000 a second passes: the monitor counts time in samples.
constexpr double kRateTolerance = 0.01;
// As the monitor: a board that brings nothing for this long is started again.
constexpr int64_t kStallMs = 1000;
// Each output is held this long at its other level, so that a meter or a lamp shows it.
constexpr uint32_t kOutputHoldMs = 1000;

const char* TypeName(int type) {
    switch (type) {
        case COMEDI_SUBD_UNUSED: return "unused";
        case COMEDI_SUBD_AI: return "analog input";
        case COMEDI_SUBD_AO: return "analog output";
        case COMEDI_SUBD_DI: return "digital input";
        case COMEDI_SUBD_DO: return "digital output";
        case COMEDI_SUBD_DIO: return "digital I/O";
        case COMEDI_SUBD_COUNTER: return "counter";
        case COMEDI_SUBD_TIMER: return "timer";
        case COMEDI_SUBD_MEMORY: return "memory";
        case COMEDI_SUBD_CALIB: return "calibration";
        case COMEDI_SUBD_PROC: return "processor";
        case COMEDI_SUBD_SERIAL: return "serial";
        case COMEDI_SUBD_PWM: return "pulse-width modulation";
        default: return "other";
    }
}

// "16-bit" for a maxdata of 65535; the plain number for one that is no power of two less one.
std::string Resolution(lsampl_t maxdata) {
    // Widened to 64 bits first, so that the largest 32-bit maxdata does not wrap to 0 when 1 is
    // added.
    const uint64_t levels = uint64_t(maxdata) + 1;
    // A power of two shares no bit with the number below it: 65536 & 65535 is 0, giving 16-bit.
    if ((levels & (levels - 1)) == 0) {
        int bits = 0;
        while ((uint64_t(1) << bits) < levels) ++bits;
        return std::to_string(bits) + "-bit";
    }
    return "maxdata " + std::to_string(maxdata);
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string RangeText(const comedi_range& r) {
    const char* unit = r.unit == UNIT_volt ? " V" : r.unit == UNIT_mA ? " mA" : "";
    // Reads like "-10 to 10 V"; a range in some other unit is printed without one.
    return Number(r.min) + " to " + Number(r.max) + unit;
}

void ListSubdevice(daq::ComediLib& lib, unsigned s, std::FILE* out) {
    const int type = lib.GetSubdeviceType(s);
    if (type == COMEDI_SUBD_UNUSED) return;
    const int channels = lib.GetNChannels(s);
    const int flags = lib.GetSubdeviceFlags(s);
    std::string line = "  subdevice " + std::to_string(s) + ": " + TypeName(type) + ", " +
                       std::to_string(std::max(channels, 0)) + " channels";
    if (type == COMEDI_SUBD_AI || type == COMEDI_SUBD_AO) {
        line += ", " + Resolution(lib.GetMaxdata(s, 0));
        // Flags below 0 mean an error, and such a number would seem to have nearly every flag set,
        // so the sign is tested before the bits.
        if (flags >= 0 && (flags & (SDF_CMD_READ | SDF_CMD)) && type == COMEDI_SUBD_AI) {
            line += ", streams";
        }
        std::string refs;
        if (flags >= 0) {
            if (flags & SDF_GROUND) refs += " ground";
            if (flags & SDF_COMMON) refs += " common";
            if (flags & SDF_DIFF) refs += " differential";
        }
        if (!refs.empty()) line += ", references" + refs;
    }
    std::fprintf(out, "%s\n", line.c_str());
    if (type != COMEDI_SUBD_AI && type != COMEDI_SUBD_AO) return;
    // Resolution and ranges are asked of channel 0 and printed as the subdevice's.
    const int ranges = lib.GetNRanges(s, 0);
    std::string list;
    for (int r = 0; r < ranges && r < 64; ++r) {
        comedi_range range{};
        // A range that cannot be read is left out, but the others keep their own numbers, which
        // are the ones to use with the driver.
        if (!lib.GetRange(s, 0, unsigned(r), &range)) continue;
        list += (list.empty() ? "" : "; ") + std::to_string(r) + ": " + RangeText(range);
    }
    if (!list.empty()) std::fprintf(out, "    ranges %s\n", list.c_str());
}

// Running sums, so a scan of any length needs no stored samples.
struct Level {
    uint64_t n = 0;
    double sum = 0, squares = 0;
    // Starting values beyond any voltage, so that the first sample replaces both. They mean
    // nothing while n is 0.
    double min = 1e9, max = -1e9;
    void Add(double v) {
        ++n;
        sum += v;
        squares += v * v;
        min = std::min(min, v);
        max = std::max(max, v);
    }
    double Mean() const { return n ? sum / double(n) : 0; }
    double Rms() const {
        if (n < 2) return 0;
        const double mean = Mean();
        // Deviation about the mean: for 1 and 3 the mean is 2 and the mean square 5, so the result
        // is 1. Rounding can take the difference just below 0 on a steady signal, and the max
        // keeps the root from becoming NaN.
        return std::sqrt(std::max(squares / double(n) - mean * mean, 0.0));
    }
};

daq::ScanStatus Status() {
    daq::ScanStatus p;
    cbGetIOStatus(0, &p.status, &p.count, &p.index, AIFUNCTION);
    return p;
}

void Explain(std::FILE* out) {
    const daq::MissingBoard why = daq::ExplainMissingBoard();
    std::fprintf(out, "board missing: %s\n  %s\n", why.problem.c_str(), why.action.c_str());
}

// Toggles each output away from its safe level and back. False when a write failed.
bool ToggleOutputs(std::FILE* out) {
    bool ok = true;
    // The call stands before "&& ok" so that the second bit is still configured when the first one
    // failed.
    for (const int bit : {0, 1}) ok = cbDConfigBit(0, AUXPORT, bit, DIGITALOUT) == NOERRORS && ok;
    const struct {
        int bit;
        const char* name;
        uint16_t safe, other;
    } outputs[] = {{0, "alarm output (bit 0)", 1, 0}, {1, "armed output (bit 1)", 0, 1}};
    for (const auto& o : outputs) {
        // There is no early way out: even after a failed write the last step still tries to put
        // the output back at its safe level.
        for (const uint16_t value : {o.safe, o.other, o.safe}) {
            const int result = cbDBitOut(0, AUXPORT, o.bit, value);
            std::fprintf(out, "%s set to %u: %s\n", o.name, value,
                         result == NOERRORS ? "done" : "FAILED");
            ok = ok && result == NOERRORS;
            if (value == o.other) Sleep(kOutputHoldMs);
        }
    }
    return ok;
}

}  // namespace

// A device that exists but cannot be opened is reported and counts as found, so kCheckNoBoard
// means that none was there.
int ListComediDevices(std::FILE* out) {
    int found = 0;
    for (int i = 0; i < kComediDevices; ++i) {
        const std::string path = "/dev/comedi" + std::to_string(i);
        std::unique_ptr<daq::ComediLib> lib = daq::NewComediLib();
        if (!lib->Open(path)) {
            const int error = lib->Errno();
            // These errors say there is no such device, which is normal for most of the 16
            // numbers, so they are passed over silently.
            if (error == ENOENT || error == ENODEV || error == ENXIO) continue;
            ++found;
            std::fprintf(out, "%s: cannot open: %s%s\n", path.c_str(), lib->Strerror(error).c_str(),
                         error == EACCES || error == EPERM
                             ? " (add the user to group iocard and log in again)"
                             : "");
            continue;
        }
        ++found;
        std::fprintf(out, "%s: %s %s\n", path.c_str(), lib->DriverName().c_str(),
                     lib->BoardName().c_str());
        const int subdevices = lib->GetNSubdevices();
        for (int s = 0; s < subdevices && s < 256; ++s) ListSubdevice(*lib, unsigned(s), out);
    }
    if (found == 0) {
        std::fprintf(out, "no comedi device: no board is connected, or its driver is not "
                          "loaded\n");
        return kCheckNoBoard;
    }
    return kCheckPassed;
}

int RunBoardCheck(const CheckOptions& options, std::FILE* out) {
    const std::string config =
        options.configPath.empty() ? std::string(os::kBoardConfigFile) : options.configPath;
    const std::string file = os::MapPath(config);
    std::error_code ignored;
    // With an error code the call does not throw; a path that cannot be examined counts as
    // missing. That is only reported, and the check goes on.
    if (!std::filesystem::exists(file, ignored)) {
        std::fprintf(out, "no board configuration file %s: the monitor runs its simulator\n",
                     file.c_str());
    }
    if (cbLoadConfig(config.c_str()) != NOERRORS) {
        Explain(out);
        return kCheckNoBoard;
    }
    daq::Device& board = daq::BoardZero();
    std::fprintf(out, "board: %s\n", board.board().Describe().c_str());
    std::vector<uint16_t> ring(kRing);
    int32_t rate = daq::kSampleRate;
    // A short scan of 8 samples, without the background flag, shows whether the board answers
    // before anything is switched or timed.
    if (cbAInScan(0, 0, 1, 8, &rate, BIP10VOLTS, ring.data(), 0) == BADBOARD) {
        Explain(out);
        return kCheckNoBoard;
    }
    // Done before the clock starts, as holding each output takes a second. A failure is kept for
    // the verdict so that the scan is still measured.
    const bool outputsOk = !options.outputs || ToggleOutputs(out);

    Level level;
    int overruns = 0;
    uint64_t samples = 0;
    std::string stopped;
    const int64_t startUs = os::Clock::NowUs();
    const auto endUs = startUs + num::TruncToInt64(options.seconds * 1e6);
    cbAInScan(0, 0, 0, kRing, &rate, BIP10VOLTS, ring.data(), kContinuous);
    daq::ScanStatus last;
    int64_t lastNewUs = startUs;
    int64_t now = startUs;
    while (now < endUs) {
        Sleep(10);
        const daq::ScanStatus p = Status();
        now = os::Clock::NowUs();
        if (p.count != last.count) {
            // The count runs modulo 2^31; the newest samples are those behind the index.
            const int64_t fresh =
                std::min<int64_t>((int64_t(p.count) - last.count + (int64_t(1) << 31)) %
                                      (int64_t(1) << 31),
                                  kRing);
            for (int64_t k = fresh - 1; k >= 0; --k) {
                // Goes from the oldest fresh sample to the newest. Adding kRing keeps the position
                // from going negative: index 3 with k = 5 reads 15870.
                level.Add(daq::CodeToVolts(ring[size_t((p.index - k + kRing) % kRing)]));
            }
            samples += uint64_t(fresh);
            last = p;
            lastNewUs = now;
            continue;
        }
        // Reached only when the count stood still, so samples that arrived just before the scan
        // stopped have already been taken in.
        if (p.status == SCAN_IDLE) {
            stopped = "the scan stopped";
            break;
        }
        if (now - lastNewUs < kStallMs * 1000) continue;
        // Stalled: as the monitor, stop the scan and probe the board again.
        const std::string why = daq::ExplainStall();
        cbStopIOBackground(0, AIFUNCTION);
        if (cbAInScan(0, 0, 1, 8, &rate, BIP10VOLTS, ring.data(), 0) == BADBOARD) {
            stopped = daq::ExplainMissingBoard().problem;
            break;
        }
        ++overruns;
        std::fprintf(out, "stalled after %.1f s: %s\n", double(now - startUs) / 1e6, why.c_str());
        cbAInScan(0, 0, 0, kRing, &rate, BIP10VOLTS, ring.data(), kContinuous);
        // The new scan counts from the beginning, so the old count must be forgotten, or the next
        // difference would be wrong. Resetting lastNewUs gives it a full second before it can be
        // called stalled.
        last = daq::ScanStatus{};
        lastNewUs = now;
    }
    // Up to the last poll: what the board delivered by then, not the time stopping takes.
    const double seconds = double(now - startUs) / 1e6;
    cbStopIOBackground(0, AIFUNCTION);
    // With no running time the rate is 0, which fails the check below rather than dividing by
    // zero.
    const double achieved = seconds > 0 ? double(samples) / seconds : 0;
    std::fprintf(out, "ran %.1f s: %llu samples, %.1f samples/s (the monitor needs %d)\n",
                 seconds, static_cast<unsigned long long>(samples), achieved, daq::kSampleRate);
    if (level.n > 0) {
        std::fprintf(out, "rest level %.3f V, noise %.4f V rms (lowest %.3f V, highest %.3f V)\n",
                     level.Mean(), level.Rms(), level.min, level.max);
    }
    std::fprintf(out, "overruns or stalls: %d\n", overruns);
    // A scan that ended by itself or a board that vanished outranks the other verdicts, as the
    // rate of a broken-off run says little.
    if (!stopped.empty()) {
        std::fprintf(out, "FAILED: %s\n", stopped.c_str());
        return kCheckNoBoard;
    }
    // For 10000 a second this accepts 9900 to 10100. Time spent stalled is part of the run, so a
    // stall pulls the rate down too.
    const bool rateOk = std::abs(achieved - daq::kSampleRate) <= kRateTolerance * daq::kSampleRate;
    if (!rateOk) std::fprintf(out, "FAILED: the rate is more than 1 %% off\n");
    if (!outputsOk) std::fprintf(out, "FAILED: an output could not be written\n");
    if (overruns > 0) std::fprintf(out, "FAILED: the scan stalled or overran\n");
    // Decided after the three messages, so a run with several troubles names them all.
    if (!rateOk || !outputsOk || overruns > 0) return kCheckTrouble;
    std::fprintf(out, "passed\n");
    return kCheckPassed;
}
