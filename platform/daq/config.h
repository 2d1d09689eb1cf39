// The board configuration file: which board is board 0. A small text file of our own,
// documented in packaging/board.cfg.example:
//
//   # comment
//   board = simulator        (simulator, replay or none)
//   scenario = demo          (simulator: a name from overtravel-simulate --list)
//   seed = 1                 (simulator: its random generator)
//   sensitivity = 2.6        (simulator: V/mm, as the monitor's setting)
//   file = recording.u16     (replay: .u16 or .wav; relative to the file's own folder)
//   loop = no                (replay: yes plays it again and again)
//   device = /dev/comedi0    (comedi: the device; and subdevice, channel, reference,
//                             dio_subdevice, alarm_channel, armed_channel)
//
// A missing file means the simulator with the demo scenario. An unknown key, a bad value or
// an unreadable recording is an error: board 0 is then missing, so that the program shows
// "Hardware not detected" instead of passing a wrong board for the right one, and its Reset
// button reads the corrected file again.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/daq/board.h"
#include "platform/daq/comedi.h"
#include "platform/daq/simulator.h"

namespace daq {

struct BoardConfig {
    enum class Kind { Simulator, Replay, Comedi, None };
    Kind kind = Kind::Simulator;
    SimulatorOptions simulator;
    std::string file;  // replay: as written in the file
    bool loop = false;
    ComediOptions comedi;
};

// False, with "line N: ..." in *error, at the first problem. Later lines win over earlier
// ones for the same key.
bool ParseBoardConfig(std::string_view text, BoardConfig* config, std::string* error);

// Reads the file (a program path, mapped). A missing file gives the defaults and no error.
// A relative recording name is made relative to the file's folder.
bool ReadBoardConfig(std::string_view path, BoardConfig* config, std::string* error);

// Null, with the reason, when the board cannot be made (a recording that cannot be read).
std::unique_ptr<Board> MakeBoard(const BoardConfig& config, std::string* error);

// ReadBoardConfig and MakeBoard: on any error, a missing board and the message in *error
// (empty on success).
std::unique_ptr<Board> LoadBoard(std::string_view path, std::string* error);

}  // namespace daq
