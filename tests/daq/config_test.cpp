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
    EXPECT_EQ(c.simulator.seed, 18446744073709551615ULL);
    EXPECT_DOUBLE_EQ(c.simulator.sensitivity, 3.25);
    EXPECT_EQ(c.file, "/data/line 4/run.wav");
    EXPECT_TRUE(c.loop);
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
    std::filesystem::create_directories(root.BoardConfigFile().parent_path());
    ASSERT_EQ(::mkfifo(root.BoardConfigFile().c_str(), 0644), 0);
    const auto code = testsupport::RunInChild([] {
        daq::BoardConfig config;
        std::string error;
        const bool read = daq::ReadBoardConfig(kBoardFile, &config, &error);
        return !read && error.find("CB.CFG: not a regular file") != std::string::npos ? 0 : 1;
    });
    ASSERT_TRUE(code.has_value()) << "reading the board file hung";
    EXPECT_EQ(*code, 0);
}

TEST(BoardConfigTest, AMissingFileIsTheDefaultAndNoError) {
    testsupport::ScratchRoot root;
    daq::BoardConfig c;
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
    root.Write(root.BoardConfigFile(), "board = replay\nfile = runs/a.u16\n");
    daq::BoardConfig c;
    std::string error;
    ASSERT_TRUE(daq::ReadBoardConfig("C:\\Program Files\\Measurement Computing\\DAQ\\CB.CFG", &c,
                                     &error))
        << error;
    EXPECT_EQ(c.file, (root.BoardConfigFile().parent_path() / "runs/a.u16").string());
}

TEST(BoardConfigTest, ABoardThatCannotBeMadeIsAMissingBoard) {
    testsupport::ScratchRoot root;
    root.Write(root.BoardConfigFile(), "board = replay\nfile = nowhere.wav\n");
    std::string error;
    auto board = daq::LoadBoard("C:\\Program Files\\Measurement Computing\\DAQ\\CB.CFG", &error);
    ASSERT_TRUE(board);
    EXPECT_FALSE(board->Present());
    EXPECT_NE(error.find("nowhere.wav: cannot open"), std::string::npos) << error;
}

}  // namespace
