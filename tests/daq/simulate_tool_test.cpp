// overtravel-simulate, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/daq/recording.h"
#include "platform/daq/simulator.h"
#include "tests/support/scratch_root.h"

namespace {

// Runs the built command-line tool through the shell and judges it by its exit code, its printed
// text and the files it writes. Run replaces out_ and err_ on each call, so checks on them belong
// right after the call they concern. Written recordings are read back with ReadRecording and
// compared with what the Simulator class produces in this process.
class SimulateToolTest : public ::testing::Test {
protected:
    // Runs the tool with the arguments; returns its exit code, its output in out_ and err_.
    int Run(const std::string& args) {
        const std::string out = (root_.path() / "stdout").string();
        const std::string err = (root_.path() / "stderr").string();
        // The output paths are quoted against spaces, while args is left bare so that the shell
        // splits it into separate arguments.
        const std::string command = std::string(OVERTRAVEL_SIMULATE) + " " + args + " >'" + out +
                                    "' 2>'" + err + "'";
        const int status = std::system(command.c_str());
        out_ = Slurp(out);
        err_ = Slurp(err);
        // A tool killed by a signal has no exit code; -1 matches none of the codes the tests
        // expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string Slurp(const std::string& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string File(const char* name) const { return (root_.path() / name).string(); }

    testsupport::ScratchRoot root_;
    std::string out_, err_;
};

TEST_F(SimulateToolTest, ListsOneScenarioALineNameFirst) {
    ASSERT_EQ(Run("--list"), 0) << err_;
    std::istringstream lines(out_);
    std::string line;
    for (const daq::Scenario& s : daq::Scenarios()) {
        ASSERT_TRUE(std::getline(lines, line)) << "no line for " << s.name;
        // The space is part of the match, so a longer name that merely begins with this one does
        // not pass.
        EXPECT_EQ(line.substr(0, s.name.size() + 1), std::string(s.name).append(" ")) << line;
        EXPECT_NE(line.find(s.description), std::string::npos) << line;
    }
    EXPECT_FALSE(std::getline(lines, line)) << "one line too many: " << line;
}

TEST_F(SimulateToolTest, WritesTheScenarioTheSimulatorPlays) {
    for (const char* name : {"steady.wav", "steady.u16"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Run("--seed 4 steady 0.5 " + File(name)), 0) << err_;
        std::vector<uint16_t> written;
        std::string error;
        ASSERT_TRUE(daq::ReadRecording(File(name), &written, &error)) << error;
        // Half a second at 10000 samples a second.
        std::vector<uint16_t> expected(5000);
        // The command line gives the scenario and seed 4 but not 2.6, so that value has to match
        // the tool's own default.
        daq::Simulator::Create({"steady", 4, 2.6}, nullptr)->Read(expected);
        EXPECT_EQ(written, expected);
    }
}

TEST_F(SimulateToolTest, BadArgumentsGiveTheUsageAndExitCode2) {
    // In "--seed steady 1 x.wav" the option takes "steady" as its value, which is not a number.
    for (const std::string args :
         {"", "steady 1", "nope 1 x.wav", "steady -1 x.wav", "steady soon x.wav",
          "steady 1 x.mp3", "--seed steady 1 x.wav", "--sensitivity 0 steady 1 x.wav",
          "--frobnicate steady 1 x.wav", "--list steady"}) {
        EXPECT_EQ(Run(args), 2) << args;
        EXPECT_NE(err_.find("usage: overtravel-simulate"), std::string::npos) << args;
    }
}

TEST_F(SimulateToolTest, AFileThatCannotBeWrittenIsExitCode1) {
    // The arguments themselves are valid, so this separates a failed write, code 1, from wrong
    // usage, code 2.
    EXPECT_EQ(Run("steady 1 " + File("no/folder/x.wav")), 1);
    EXPECT_NE(err_.find("no/folder/x.wav: cannot create"), std::string::npos) << err_;
}

}  // namespace
