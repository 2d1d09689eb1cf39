// Board 0 as a real data-acquisition board through Linux's comedi framework and comedilib
// (comedi_lib.h). The analog input streams channel 0's sensor as a comedi command at 10000
// samples a second on the range that covers +-10 V; the board's own thread reads the device
// into the program's ring and publishes the total with a release store, as the simulated scan
// does, so the status poll keeps the same count and index. Samples are converted through
// comedilib's comedi_to_phys to volts and then to the program's 16-bit code over +-10 V,
// whatever the board's resolution. Bits 0 and 1 of the auxiliary port are two channels of a
// digital output subdevice.
//
// Everything that can go wrong (no device, no permission, no analog input, a command the board
// refuses, a buffer overrun, the device going away) becomes the board's Trouble(): a board that
// cannot be used is not Present(), so the program's probe finds it missing; a scan that fails
// while running stops delivering, so the program's stall check starts it again from the probe.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/daq/board.h"

namespace daq {

class ComediLib;

struct ComediOptions {
    enum class Reference { Ground, Common, Differential };

    std::string device = "/dev/comedi0";
    int subdevice = -1;  // -1: the first analog input subdevice
    unsigned channel = 0;
    Reference reference = Reference::Ground;
    int dioSubdevice = -1;  // -1: the first digital output subdevice, else the first digital I/O
    unsigned alarmChannel = 0;  // ALARM_OUTPUT_BIT
    unsigned armedChannel = 1;  // PROTECTION_ARMED_BIT
};

// The words of the configuration file: "ground", "common", "differential".
std::string_view ReferenceName(ComediOptions::Reference reference);
bool ParseReference(std::string_view text, ComediOptions::Reference* reference);

// Opens the device through `lib` and checks everything the scan will need. The board is
// always made; one that cannot be used says why in Trouble() and is not Present().
std::unique_ptr<Board> OpenComediBoard(const ComediOptions& options,
                                       std::unique_ptr<ComediLib> lib);

// How long a status poll that finds nothing new waits for the board in real time, as a status
// request over USB takes about that long: the run loop's 1002 immediate re-polls then make a
// stall limit of about a second, long enough for a board that delivers in blocks.
inline constexpr int kComediIdlePollWaitUs = 1000;

}  // namespace daq
