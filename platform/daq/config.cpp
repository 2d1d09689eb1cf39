/*
 * Turns the board configuration text into a BoardConfig and that into a Board. Control runs from
 * LoadBoard through ReadBoardConfig and ParseBoardConfig to Apply, which handles one key and
 * value; checks that involve two keys wait until the whole text is read. ParseBoardConfig writes
 * over whatever config it is given, so the defaults come from ReadBoardConfig, which resets it
 * first. MakeBoard may return null, and LoadBoard turns that, like a failed reading, into a
 * NoBoard.
 */
#include "platform/daq/config.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/daq/comedi_lib.h"
#include "platform/daq/replay.h"
#include "platform/os/key_value.h"
#include "platform/os/numeric.h"
#include "platform/os/paths.h"
#include "platform/os/regular_file.h"

namespace daq {
namespace {

constexpr size_t kMaxConfigBytes = 65536;
// Subdevice and channel numbers: comedi's boards have a few dozen at most.
constexpr int kMaxComediNumber = 255;
// Sets one key. Returns an empty string, or what is wrong.
std::string Apply(std::string_view key, std::string_view value, BoardConfig* c) {
    if (key == "board") {
        if (value == "simulator") c->kind = BoardConfig::Kind::Simulator;
        else if (value == "replay") c->kind = BoardConfig::Kind::Replay;
        else if (value == "comedi") c->kind = BoardConfig::Kind::Comedi;
        else if (value == "none") c->kind = BoardConfig::Kind::None;
        else return "board must be simulator, replay, comedi or none";
    } else if (key == "scenario") {
        if (!FindScenario(value)) {
            return "unknown scenario \"" + std::string(value) +
                   "\" (overtravel-simulate --list shows them)";
        }
        c->simulator.scenario = std::string(value);
    } else if (key == "seed") {
        // Parsed straight into the config, as the reference is, while the other numbers go through
        // a local first. LoadBoard drops the whole config after an error, so it never builds a
        // board from a half-applied one.
        if (!num::Parse(value, &c->simulator.seed)) return "seed must be a whole number from 0";
    } else if (key == "sensitivity") {
        double s = 0;
        // The range is tested as a negated "inside", so a NaN, for which both comparisons are
        // false, is refused too.
        if (!num::Parse(value, &s) || !(s >= 0.01 && s <= 100)) {
            return "sensitivity must be a number of V/mm from 0.01 to 100";
        }
        c->simulator.sensitivity = s;
    } else if (key == "file") {
        if (value.empty()) return "file needs a recording's name";
        c->file = std::string(value);
    } else if (key == "loop") {
        if (value == "yes") c->loop = true;
        else if (value == "no") c->loop = false;
        else return "loop must be yes or no";
    } else if (key == "device") {
        if (!value.starts_with("/")) {
            return "device must be an absolute path, such as /dev/comedi0";
        }
        c->comedi.device = std::string(value);
    } else if (key == "subdevice" || key == "dio_subdevice") {
        int n = -1;
        if (!num::Parse(value, &n) || n < 0 || n > kMaxComediNumber) {
            return std::string(key) + " must be a whole number from 0 to " +
                   std::to_string(kMaxComediNumber);
        }
        (key == "subdevice" ? c->comedi.subdevice : c->comedi.dioSubdevice) = n;
    } else if (key == "channel" || key == "alarm_channel" || key == "armed_channel") {
        // Unsigned, so the upper bound is the only one left to test.
        unsigned n = 0;
        if (!num::Parse(value, &n) || n > kMaxComediNumber) {
            return std::string(key) + " must be a whole number from 0 to " +
                   std::to_string(kMaxComediNumber);
        }
        (key == "channel"         ? c->comedi.channel
         : key == "alarm_channel" ? c->comedi.alarmChannel
                                  : c->comedi.armedChannel) = n;
    } else if (key == "reference") {
        if (!ParseReference(value, &c->comedi.reference)) {
            return "reference must be ground, common or differential";
        }
    } else {
        return "unknown key \"" + std::string(key) + "\"";
    }
    return {};
}

// Keeps the final slash so that a name can be appended directly: "/a/board.cfg" gives "/a/", and
// "board.cfg" gives an empty string.
std::string Folder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool ParseBoardConfig(std::string_view text, BoardConfig* config, std::string* error) {
    const auto apply = [config](const os::KeyValue& kv) { return Apply(kv.key, kv.value, config); };
    if (!os::ParseKeyValues(text, os::Sections::Refused, apply, error)) return false;
    // Checked after the last line because the two keys may come in either order.
    if (config->kind == BoardConfig::Kind::Replay && config->file.empty()) {
        *error = "board = replay needs a file = line";
        return false;
    }
    // Checked for every kind of board. A text that sets just one of the two is compared with what
    // the config already holds for the other, normally its default.
    if (config->comedi.alarmChannel == config->comedi.armedChannel) {
        *error = "alarm_channel and armed_channel must be two different channels";
        return false;
    }
    return true;
}

bool ReadBoardConfig(std::string_view path, BoardConfig* config, std::string* error) {
    *config = BoardConfig{};
    const std::string mapped = os::MapPath(path);
    std::vector<uint8_t> bytes;
    const os::ReadOutcome read =
        os::ReadRegularFile(mapped, kMaxConfigBytes, os::Longer::Refused, &bytes);
    // Only ENOENT counts as "no file" and leaves the defaults in place. A Missing status with
    // another error goes on to the checks below.
    if (read.status == os::ReadStatus::Missing && read.error == ENOENT) return true;
    if (read.status == os::ReadStatus::TooLong) {
        *error = mapped + ": too long for a board configuration";
        return false;
    }
    if (!read.ok()) {
        *error = mapped + ": " + read.Text();
        return false;
    }
    // The view points into bytes, which must stay alive during the parse; the config keeps its own
    // string copies.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!ParseBoardConfig(text, config, error)) {
        *error = mapped + ": " + *error;
        return false;
    }
    // Done for any kind of board once a file is named. With the configuration at "/a/board.cfg", a
    // name that is still "run.u16" after mapping becomes "/a/run.u16".
    if (!config->file.empty()) {
        std::string file = os::MapPath(config->file);
        if (file[0] != '/') file = Folder(mapped) + file;
        config->file = file;
    }
    return true;
}

std::unique_ptr<Board> MakeBoard(const BoardConfig& config, std::string* error) {
    switch (config.kind) {
    case BoardConfig::Kind::Simulator:
        return Simulator::Create(config.simulator, error);
    case BoardConfig::Kind::Replay:
        return Replay::Open(config.file, config.loop ? Replay::Loop::Forever : Replay::Loop::Once,
                            error);
    case BoardConfig::Kind::Comedi:
        // This call takes no error string, so *error stays as it was whatever comes back.
        return OpenComediBoard(config.comedi, NewComediLib());
    case BoardConfig::Kind::None:
        break;
    }
    // Kind::None ends here with a NoBoard and an untouched *error, which is how a chosen absence
    // differs from a failure.
    return std::make_unique<NoBoard>();
}

std::unique_ptr<Board> LoadBoard(std::string_view path, std::string* error) {
    // Cleared first because the paths that succeed never write to it, and an old message would
    // read as a new failure.
    error->clear();
    BoardConfig config;
    std::unique_ptr<Board> board;
    if (ReadBoardConfig(path, &config, error)) board = MakeBoard(config, error);
    // Covers both a refused configuration and a null from MakeBoard; the reason is already in
    // *error.
    if (!board) return std::make_unique<NoBoard>();
    return board;
}

}  // namespace daq
