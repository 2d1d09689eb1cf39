/*
 * A thin C-style layer that turns the board library's calls into operations on the one shared
 * device behind daq::BoardZero(). Arguments are checked first and a refusal comes back as a result
 * code, so a refused scan never reaches the device. Scan state lives in the device: cbAInScan
 * starts a continuous scan, cbGetIOStatus polls it and cbStopIOBackground ends it.
 */
#include "platform/daq/cbw.h"

#include "platform/daq/device.h"

namespace {

constexpr int kChannels = 8;
constexpr int kKnownOptions = BACKGROUND | CONTINUOUS | CONVERTDATA | BLOCKIO;

// The checks every analog scan shares, in the order a caller would want to hear of them.
int CheckScan(int board, int lowChan, int highChan, int32_t count, const int32_t* rate,
              int range, const uint16_t* buffer, int options) {
    if (board != 0 || !daq::BoardZero().Connected()) return BADBOARD;
    if (lowChan < 0 || highChan < lowChan || highChan >= kChannels) return BADCHANNEL;
    if (!rate || *rate != daq::kSampleRate) return BADRATE;
    if (range != BIP10VOLTS) return BADRANGE;
    if ((options & ~kKnownOptions) != 0) return BADOPTIONS;
    if ((options & CONTINUOUS) && !(options & BACKGROUND)) return BADOPTIONS;
    // The channel check above has already made the divisor at least 1. Interleaved data must fill
    // whole rounds of the channels: count 5 over channels 0 to 1 leaves 5 % 2 = 1 and is refused.
    if (!buffer || count <= 0 || count % (highChan - lowChan + 1) != 0) return BADARGUMENT;
    return NOERRORS;
}

}  // namespace

int cbDeclareRevision(float* revision) { return revision ? NOERRORS : BADARGUMENT; }

int cbAInScan(int board, int lowChan, int highChan, int32_t count, int32_t* rate, int range,
              uint16_t* buffer, int options) {
    const int check = CheckScan(board, lowChan, highChan, count, rate, range, buffer, options);
    if (check != NOERRORS) return check;
    daq::Device& device = daq::BoardZero();
    // The analog input does one scan at a time.
    if (device.ScanRunning()) return SCANBUSY;
    // A finite scan is complete when this returns, even if BACKGROUND was asked.
    if (!(options & CONTINUOUS)) {
        device.ReadFinite(lowChan, highChan, count, buffer);
        return NOERRORS;
    }
    // The ring of a continuous scan holds one channel, so a range that is fine for a finite scan
    // is refused here.
    if (lowChan != highChan) return BADCHANNEL;
    device.StartContinuous(buffer, count);
    return NOERRORS;
}

int cbLoadConfig(const char* configPath) {
    if (!configPath) return BADARGUMENT;
    return daq::ReloadBoardZero(configPath) ? NOERRORS : BADCONFIG;
}

int cbStopIOBackground(int board, int function) {
    if (board != 0) return BADBOARD;
    if (function != AIFUNCTION) return BADFUNCTION;
    daq::Device& device = daq::BoardZero();
    // The scan is stopped before the board is looked at, so an unplugged board's scan ends too,
    // although the caller gets BADBOARD.
    device.StopScan();
    return device.Connected() ? NOERRORS : BADBOARD;
}

int cbGetIOStatus(int board, int16_t* status, int32_t* count, int32_t* index, int function) {
    if (board != 0) return BADBOARD;
    if (function != AIFUNCTION) return BADFUNCTION;
    if (!status || !count || !index) return BADARGUMENT;
    daq::ScanStatus s;
    daq::BoardZero().Poll(s);
    *status = s.status;
    *count = s.count;
    *index = s.index;
    return NOERRORS;
}

int cbDConfigBit(int board, int port, int bit, int direction) {
    if (board != 0 || !daq::BoardZero().Connected()) return BADBOARD;
    if (port != AUXPORT) return BADPORT;
    if (direction != DIGITALOUT && direction != DIGITALIN) return BADARGUMENT;
    return daq::BoardZero().ConfigureBit(bit, direction == DIGITALOUT);
}

int cbDBitOut(int board, int port, int bit, uint16_t value) {
    if (board != 0) return BADBOARD;
    return daq::BoardZero().WriteBit(port, bit, value);
}
