// overtravel-replay as a user runs it: a recording in, CSV rows out, a clear error otherwise.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/daq/recording.h"
#include "tests/support/scratch_root.h"

namespace {

namespace fs = std::filesystem;

// What one run of the tool left behind. An exitCode of -1 means no exit code was obtained: the
// pipe could not be opened, or the process did not end by exiting.
struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The command goes through the shell, which splits args at blanks, so paths in it must contain
// none. popen hands back standard output alone, so standard error goes to a file and is read once
// the process has ended. The process id in its name keeps test processes running at the same time
// apart.
ToolRun Replay(const std::string& args) {
    const fs::path errFile = fs::temp_directory_path() / ("replay-err-" + std::to_string(::getpid()));
    const std::string command = std::string(OVERTRAVEL_REPLAY) + " " + args + " 2>" + errFile.string();
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    // Waits for the process to end, so the error file is complete before it is read below.
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    run.err.assign(std::istreambuf_iterator<char>(err), {});
    fs::remove(errFile);
    return run;
}

// Searching backwards from position 0 can only match at the start of a line, so this keeps the
// rows of one event kind in their printed order, without line ends.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

class ReplayToolTest : public ::testing::Test {
protected:
    // Returns the path even when writing failed, because the fatal ASSERT macros cannot be used in
    // a function that returns a value.
    std::string Write(const std::string& name, const std::vector<uint16_t>& codes) {
        std::string error;
        EXPECT_TRUE(daq::WriteRecording((dir_ / name).string(), codes, &error)) << error;
        return (dir_ / name).string();
    }
    testsupport::ScratchRoot root_;
    // Refers into root_, so it must be declared after it: members are initialised in order of
    // declaration.
    const fs::path& dir_ = root_.path();
};

// Two seconds at 2 V with 20-thou spikes (2.6 V/mm) every 2000 samples from sample 12000 on.
std::vector<uint16_t> Spikes() {
    const int32_t base = 32768 + 6554;
    std::vector<uint16_t> codes(30000, uint16_t(base));
    // 20 thou is 0.508 mm, or 1.3208 V, which at this many volts per code makes about 4328 codes
    // above the base of 39322.
    const double height = 20 * 0.0254 * 2.6 / 0.00030517578125;
    // Peaks stand at 12000, 14000 and so on to 28000, nine in all, each with more than 600 samples
    // after it.
    for (int32_t peak = 12000; peak + 600 < 30000; peak += 2000) {
        for (int32_t o = -40; o <= 40; ++o) {
            // A raised cosine: 1 at the peak and nearly 0 at 40 samples either side, so the spike
            // joins the flat base without a step.
            const double k = 0.5 + 0.5 * std::cos(M_PI * o / 41.0);
            codes[peak + o] = uint16_t(base + std::lround(height * k));
        }
    }
    return codes;
}

TEST_F(ReplayToolTest, PrintsStrokesWithTheirSamplesAndTheHistory) {
    const ToolRun run = Replay(Write("spikes.u16", Spikes()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "event,sample,a,b");
    const std::vector<std::string> strokes = Lines(run.out, "stroke,");
    ASSERT_GE(strokes.size(), 8u);
    // The first stroke has no earlier one to measure a speed from, hence -1; the second gets its
    // speed from the 2000 samples between them.
    EXPECT_EQ(strokes[0], "stroke,12000,20.000,-1");
    EXPECT_EQ(strokes[1], "stroke,14000,20.000,300");
    const std::vector<std::string> history = Lines(run.out, "history,");
    ASSERT_EQ(history.size(), strokes.size());
    EXPECT_EQ(history[0], "history,0,20.000,300") << "the first stroke takes the second's speed";
    // The outputs are reported at sample 0 and again at 30000, the recording's length; the exact
    // comparison allows no change in between.
    const std::vector<std::string> outputs{"output,0,1,0", "output,0,0,1", "output,30000,1,0",
                                           "output,30000,0,1"};
    EXPECT_EQ(Lines(run.out, "output,"), outputs);
    const std::regex row(R"((banner,\d+,(in_spec|over_spec|under_spec|double_dome),(on|off))|)"
                         R"((sensor_gap,\d+,[01],))");
    for (const std::string& line : Lines(run.out, "banner,")) EXPECT_TRUE(std::regex_match(line, row)) << line;
    EXPECT_EQ(Lines(run.out, "banner,")[0], "banner,12600,in_spec,on");
}

// The width and height of a PNG file, from its header.
std::pair<uint32_t, uint32_t> PngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    // PNG stores numbers with the high byte first: 800 is 0, 0, 3, 32, and 3 * 256 + 32 gives it
    // back. A missing or short file leaves zeros, which match no expected size.
    auto be = [&](int at) { return uint32_t(h[at]) << 24 | h[at + 1] << 16 | h[at + 2] << 8 | h[at + 3]; };
    return {be(16), be(20)};
}

TEST_F(ReplayToolTest, DrawsTheMainWindowAtTheInstantAsked) {
    const std::string recording = Write("spikes.u16", Spikes());
    const ToolRun plain = Replay(recording);
    for (const char* at : {"", "--at 1.5 "}) {
        const fs::path png = dir_ / "screen.png";
        const ToolRun run = Replay("--screen 800x600 --png " + png.string() + " " + at + recording);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(PngSize(png), std::make_pair(800u, 600u)) << at;
        EXPECT_EQ(run.out, plain.out) << "the same rows whether or not the screen is drawn";
        // Otherwise the second round could pass on the picture left by the first.
        fs::remove(png);
    }
    const ToolRun bad = Replay("--png " + (dir_ / "no-folder" / "x.png").string() + " " + recording);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("x.png"), std::string::npos);
}

TEST_F(ReplayToolTest, BadInputIsOneLineAndExitCodeTwo) {
    // Three bytes cannot be a whole number of 16-bit codes. The temporary stream closes at the end
    // of the statement, so the tool finds the text written.
    std::ofstream(dir_ / "odd.u16") << "abc";
    std::ofstream(dir_ / "short.stp") << "too short";
    // A valid recording, so that the cases using it can fail only because of their options.
    const std::string good = Write("good.u16", std::vector<uint16_t>(1000, 40000));
    struct Case { std::string args; };
    const Case cases[] = {
        {""},
        {(dir_ / "missing.u16").string()},
        {(dir_ / "odd.u16").string()},
        {"--setup " + (dir_ / "short.stp").string() + " " + good},
        {"--setup " + (dir_ / "none.stp").string() + " " + good},
        {"--screen 10x10 " + good},
        {"--frobnicate " + good},
        {"--at 3 " + good},
        {"--png out.png --at -1 " + good},
    };
    for (const Case& c : cases) {
        const ToolRun run = Replay(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args;
        // No row, not even the heading, may come out before the arguments and files have been
        // checked.
        EXPECT_TRUE(run.out.empty()) << c.args;
        EXPECT_NE(run.err.find("overtravel-replay: "), std::string::npos) << c.args;
    }
}

// --stats says on standard error how many samples went through and how fast; the CSV stays the
// same.
TEST_F(ReplayToolTest, StatsGiveTheSamplesASecondBesideTheSameRows) {
    const std::string file = Write("spikes.wav", Spikes());
    const ToolRun plain = Replay(file);
    const ToolRun stats = Replay("--stats " + file);
    ASSERT_EQ(stats.exitCode, 0) << stats.err;
    EXPECT_EQ(stats.out, plain.out);
    // Time, rate and memory vary from run to run, so only their form is checked. The whole of
    // standard error must match, so an additional message fails the test.
    const std::regex line(
        "overtravel-replay: 30000 samples \\(0\\.00 h of signal\\) in [0-9.]+ s: [0-9.]+ million "
        "samples a second, [0-9.]+ MB resident at most\n");
    EXPECT_TRUE(std::regex_match(stats.err, line)) << stats.err;
}

}  // namespace
