// The board configuration file: its keys, its errors, and where a recording is looked for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/daq/config.h"
#include "tests/support/child_process.h"
#include "tests/support/scratch_root.h"

namespace {

using Kind = daq::BoardConfig::Kind;

// The program's Windows name for the file. The tests write through root.BoardConfigFile() and read
// through this name, so both must lead to the same file in the scratch root.
constexpr const char* kBoardFile = "C:\\Program Files\\Measurement Computing\\DAQ\\CB.CFG";

TEST(BoardConfigTest, ReadsEveryKey) {
    const std::string text =
        "# the simulator, slowly\n"
        "\n"
        "board = replay   # for now\n"
        "  scenario=stops\n"
        "seed = 18446744073709551615\n"
        "sensitivity = 3.25\n"
        "file = /data/line 4/run.wav\n"
        "loop = yes\n";
    daq::BoardConfig c;
    std::string error;
    ASSERT_TRUE(daq::ParseBoardConfig(text, &c, &error)) << error;
    EXPECT_EQ(c.kind, Kind::Replay);
    EXPECT_EQ(c.simulator.scenario, "stops");
    // This is 2^64 - 1, the largest 64-bit seed; reading it through a signed or floating-point
    // type would not give it back exactly.
    EXPECT_EQ(c.simulator.seed, 18446744073709551615ULL);
    EXPECT_DOUBLE_EQ(c.simulator.sensitivity, 3.25);
    EXPECT_EQ(c.file, "/data/line 4/run.wav");
    EXPECT_TRUE(c.loop);
}

TEST(BoardConfigTest, ReadsEveryComediKey) {
    // No value here equals the default checked further down, and the five numbers differ from one
    // another, so a key that is ignored or stored in another key's field shows.
    const std::string text =
        "board = comedi\n"
        "device = /dev/comedi2\n"
        "subdevice = 1\n"
        "channel = 7\n"
        "reference = differential\n"
        "dio_subdevice = 3\n"
        "alarm_channel = 5\n"
        "armed_channel = 4\n";
    daq::BoardConfig c;
    std::string error;
    ASSERT_TRUE(daq::ParseBoardConfig(text, &c, &error)) << error;
    EXPECT_EQ(c.kind, Kind::Comedi);
    EXPECT_EQ(c.comedi.device, "/dev/comedi2");
    EXPECT_EQ(c.comedi.subdevice, 1);
    EXPECT_EQ(c.comedi.channel, 7u);
    EXPECT_EQ(c.comedi.reference, daq::ComediOptions::Reference::Differential);
    EXPECT_EQ(c.comedi.dioSubdevice, 3);
    EXPECT_EQ(c.comedi.alarmChannel, 5u);
    EXPECT_EQ(c.comedi.armedChannel, 4u);

    // Unless given: the first device, the subdevices found, channel 0 against ground, bits on
    // channels 0 and 1.
    c = daq::BoardConfig{};
    // The config is made anew before this parse, so values left from the first text cannot pass
    // for defaults.
    ASSERT_TRUE(daq::ParseBoardConfig("board = comedi\n", &c, &error)) << error;
    EXPECT_EQ(c.comedi.device, "/dev/comedi0");
    // -1 stands for a subdevice still to be found. A file cannot ask for it, as the parser refuses
    // "subdevice = -1".
    EXPECT_EQ(c.comedi.subdevice, -1);
    EXPECT_EQ(c.comedi.channel, 0u);
    EXPECT_EQ(c.comedi.reference, daq::ComediOptions::Reference::Ground);
    EXPECT_EQ(c.comedi.dioSubdevice, -1);
    EXPECT_EQ(c.comedi.alarmChannel, 0u);
    EXPECT_EQ(c.comedi.armedChannel, 1u);
}

TEST(BoardConfigTest, DefaultsAreTheDemoOnTheSimulator) {
    daq::BoardConfig c;
    std::string error;
    ASSERT_TRUE(daq::ParseBoardConfig("# nothing but a comment\n", &c, &error));
    EXPECT_EQ(c.kind, Kind::Simulator);
    EXPECT_EQ(c.simulator.scenario, "demo");
    EXPECT_EQ(c.simulator.seed, 1u);
    EXPECT_DOUBLE_EQ(c.simulator.sensitivity, 2.6);
    EXPECT_FALSE(c.loop);
}

TEST(BoardConfigTest, NamesTheLineAndTheProblem) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"board = usb\n", "line 1: board must be simulator, replay, comedi or none"},
        {"\nscenario = calm\n", "line 2: unknown scenario \"calm\""},
        {"seed = -1\n", "line 1: seed must be a whole number"},
        {"seed = 12abc\n", "line 1: seed must be a whole number"},
        {"sensitivity = 0\n", "line 1: sensitivity must be a number of V/mm from 0.01 to 100"},
        {"sensitivity = nan\n", "line 1: sensitivity"},
        {"loop = maybe\n", "line 1: loop must be yes or no"},
        {"file =\n", "line 1: file needs a recording's name"},
        {"board simulator\n", "line 1: expected \"key = value\""},
        {"Board = none\n", "line 1: unknown key \"Board\""},
        {"board = replay\n", "board = replay needs a file = line"},
        {"device = comedi0\n", "line 1: device must be an absolute path"},
        {"subdevice = -1\n", "line 1: subdevice must be a whole number from 0 to 255"},
        {"dio_subdevice = 256\n", "line 1: dio_subdevice must be a whole number from 0 to 255"},
        {"channel = 255\nchannel = 256\n", "line 2: channel must be a whole number from 0 to 255"},
        {"alarm_channel = x\n", "line 1: alarm_channel must be a whole number"},
        {"reference = diff\n", "line 1: reference must be ground, common or differential"},
        {"armed_channel = 0\n", "alarm_channel and armed_channel must be two different"},
    };
    for (const auto& c : cases) {
        daq::BoardConfig config;
        std::string error;
        EXPECT_FALSE(daq::ParseBoardConfig(c.text, &config, &error)) << c.text;
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
    }
}

// Editors on Windows start a UTF-8 file with a byte-order mark; anywhere else it is no key.
TEST(BoardConfigTest, AFileWrittenOnWindowsIsReadWithItsByteOrderMark) {
    // The literals are split after \xBF because a hex escape takes in all hex digits that follow,
    // and the b of "board" is one.
    const struct {
        const char* text;
        bool read;
    } cases[] = {
        {"\xEF\xBB\xBF" "board = none\r\n", true},
        {"\xEF\xBB\xBF" "# the line's spare board\r\nboard = none\r\nloop = no\r\n", true},
        {"board = none\n\xEF\xBB\xBF" "loop = no\n", false},
    };
    for (const auto& c : cases) {
        testsupport::ScratchRoot root;
        root.Write(root.BoardConfigFile(), c.text);
        daq::BoardConfig config;
        std::string error;
        EXPECT_EQ(daq::ReadBoardConfig(kBoardFile, &config, &error), c.read) << error;
        if (c.read) EXPECT_EQ(config.kind, Kind::None);
        else EXPECT_NE(error.find("line 2: unknown key"), std::string::npos) << error;
    }
}

// A FIFO in place of the file is an error to show, not a wait for a writer.
TEST(BoardConfigTest, AFifoInPlaceOfTheFileIsRefusedWithoutWaiting) {
    testsupport::ScratchRoot root;
    // mkfifo makes the FIFO itself but not the directories above it.
    std::filesystem::create_directories(root.BoardConfigFile().parent_path());
    ASSERT_EQ(::mkfifo(root.BoardConfigFile().c_str(), 0644), 0);
    // Opening a FIFO to read normally blocks until a writer comes. In a child process such a wait
    // ends as a missing exit code instead of holding up the whole test run.
    const auto code = testsupport::RunInChild([] {
        daq::BoardConfig config;
        std::string error;
        const bool read = daq::ReadBoardConfig(kBoardFile, &config, &error);
        // The child exits with 0 only if the read failed for this very reason; another error
        // counts as a failure too.
        return !read && error.find("CB.CFG: not a regular file") != std::string::npos ? 0 : 1;
    });
    ASSERT_TRUE(code.has_value()) << "reading the board file hung";
    EXPECT_EQ(*code, 0);
}

TEST(BoardConfigTest, AMissingFileIsTheDefaultAndNoError) {
    testsupport::ScratchRoot root;
    daq::BoardConfig c;
    // Set to something other than the default, so the check for Simulator proves that a missing
    // file resets the config rather than leaving it as it was.
    c.kind = Kind::None;
    std::string error;
    EXPECT_TRUE(daq::ReadBoardConfig("C:\\Program Files\\Measurement Computing\\DAQ\\CB.CFG", &c,
                                     &error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(c.kind, Kind::Simulator);
    EXPECT_EQ(c.simulator.scenario, "demo");
}

TEST(BoardConfigTest, ARecordingIsLookedForBesideTheFile) {
    testsupport::ScratchRoot root;
    // The recording itself is not written: reading the configuration resolves its name without
    // needing the file to exist.
    root.Write(root.BoardConfigFile(), "board = replay\nfile = runs/a.u16\n");
    daq::BoardConfig c;
    std::string error;
    ASSERT_TRUE(daq::ReadBoardConfig("C:\\Program Files\\Measurement Computing\\DAQ\\CB.CFG", &c,
                                     &error))
        << error;
    // A relative name is joined to the directory of the configuration file, not to the working
    // directory of the process.
    EXPECT_EQ(c.file, (root.BoardConfigFile().parent_path() / "runs/a.u16").string());
}

TEST(BoardConfigTest, ABoardThatCannotBeMadeIsAMissingBoard) {
    testsupport::ScratchRoot root;
    root.Write(root.BoardConfigFile(), "board = replay\nfile = nowhere.wav\n");
    std::string error;
    // A recording that cannot be opened still yields a board object, one that reports itself as
    // not present, and the reason comes back in error.
    auto board = daq::LoadBoard("C:\\Program Files\\Measurement Computing\\DAQ\\CB.CFG", &error);
    ASSERT_TRUE(board);
    EXPECT_FALSE(board->Present());
    EXPECT_NE(error.find("nowhere.wav: cannot open"), std::string::npos) << error;
}

}  // namespace
