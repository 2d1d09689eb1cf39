// The monitor's hold on its data root: one monitor at a time, and what killed saves left
// behind cleared only while the hold is this process's.
#include "app/data_root.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/test_driver.h"
#include "tests/support/scratch_root.h"

namespace {

namespace fs = std::filesystem;

class DataRootTest : public ::testing::Test {
protected:
    // ClaimDataRoot takes no path, so the tests depend on root_ making this the folder it claims.
    fs::path Corvane() const { return root_.path() / "Corvane"; }
    fs::path Bodymaker() const { return Corvane() / "Data Files" / "North" / "L1" / "BM1"; }
    // The unnamed stream closes at the end of its statement, so the file is complete on disk
    // before a claim looks for it.
    static void Leave(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }
    testsupport::ScratchRoot root_;
};

TEST_F(DataRootTest, StaleTemporaryFilesOfOurNamingGoOnceTheRootIsHeld) {
    struct Case {
        fs::path file;
        bool removed;
    };
    // The place counts as well as the name: setup.stp.new goes from the root but stays in a
    // bodymaker's folder, and a .tmp file in the plant folder between them stays too.
    const Case cases[] = {
        {Corvane() / ".overtravel-abcd1234.tmp", true},
        {Corvane() / "setup.stp.new", true},  // the naming of earlier versions
        {Bodymaker() / ".overtravel-zz99zz99.tmp", true},
        {Bodymaker() / "BM1 05 Mar 2004 143022.otr.new", true},
        {Corvane() / "setup.stp", false},
        {Corvane() / "notes.new", false},
        {Corvane() / "Data Files" / "North" / ".overtravel-abcd1234.tmp", false},
        {Bodymaker() / "BM1 05 Mar 2004 143022.otr", false},
        {Bodymaker() / "readme.otr.new", false},
        {Bodymaker() / "setup.stp.new", false},
    };
    for (const Case& c : cases) Leave(c.file);
    const DataRootClaim claim = ClaimDataRoot();
    EXPECT_EQ(claim.hold, DataRootHold::Held) << claim.problem;
    // The four rows marked true, so an extra removal outside the table would also show.
    EXPECT_EQ(claim.removed, 4u);
    for (const Case& c : cases) EXPECT_EQ(!fs::exists(c.file), c.removed) << c.file;
}

TEST_F(DataRootTest, ASecondMonitorIsRefusedAndTouchesNothingTillTheFirstHasGone) {
    // The child reports through the pipe once its claim is made, so the second claim cannot run
    // ahead of the first.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    // The child must never return into the test framework, or it would run the remaining tests and
    // the fixture's cleanup a second time.
    if (first == 0) {
        const char held = ClaimDataRoot().hold == DataRootHold::Held ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        ::pause();  // until killed, as a monitor may end
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    // Written after the first claim, which would otherwise have cleared it.
    Leave(Corvane() / ".overtravel-abcd1234.tmp");  // the first monitor's save in flight

    const DataRootClaim second = ClaimDataRoot();
    EXPECT_EQ(second.hold, DataRootHold::HeldByAnother);
    EXPECT_TRUE(fs::exists(Corvane() / ".overtravel-abcd1234.tmp"));
    EXPECT_EQ(DataRootInUseText(second),
              "Another overtravel monitor is already running on " + Corvane().string() +
                  ". Only one can run at a time: use that one, or close it before starting "
                  "another.");

    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    // SIGKILL gives the child no chance to release anything, and waitpid has confirmed its end, so
    // this claim does not race with it. The file left above is now stale and goes.
    EXPECT_EQ(ClaimDataRoot().hold, DataRootHold::Held) << "the kernel let go of the lock";
    EXPECT_FALSE(fs::exists(Corvane() / ".overtravel-abcd1234.tmp"));
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(DataRootTest, AFolderThatCannotBeTheRootLeavesTheMonitorUnguarded) {
    // A regular file at this path keeps the folder from being created.
    std::ofstream(Corvane()) << "a file where the folder belongs";
    const DataRootClaim claim = ClaimDataRoot();
    EXPECT_EQ(claim.hold, DataRootHold::Unguarded);
    EXPECT_NE(claim.problem.find(Corvane().string()), std::string::npos) << claim.problem;
}

// Started from the desktop icon there is no terminal to read: the refusal shows on the screen.
TEST_F(DataRootTest, TheRefusalShowsInAMessageBoxUntilOk) {
    ui::test::Session session;
    DataRootClaim claim;
    claim.folder = "/home/operator/Corvane";
    std::string shown;
    // Queued before the box opens, because the call below blocks until the Return key closes it.
    ui::test::Script()
        .Do([&] {
            shown = ui::test::ActiveMessage();
            EXPECT_TRUE(ui::test::SaveScreen("second-monitor-refused.png"));
        })
        .PressKey(VK_RETURN);
    ShowDataRootInUse(DataRootInUseText(claim));
    EXPECT_EQ(shown, DataRootInUseText(claim));
}

}  // namespace
