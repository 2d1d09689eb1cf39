// One process at a time: the lock is refused while another process holds it and free again
// the moment that process dies, however it dies.
#include "platform/os/file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/scratch_root.h"

namespace {

class FileLockTest : public ::testing::Test {
protected:
    std::string File(const std::string& name) const { return (root_.path() / name).string(); }
    testsupport::ScratchRoot root_;
};

TEST_F(FileLockTest, AnotherProcessIsRefusedUntilTheHolderIsKilled) {
    // The child reports through this pipe once it has tried the lock. Without it the parent could
    // get there first and take the lock itself.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Lives in the child until the kill, since the child pauses inside this block. It must
        // never return into the test, where its copy of the fixture would be torn down as well.
        os::FileLock lock;
        const char held = lock.Take(File("x.lock")).status == os::LockStatus::Held ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        ::pause();  // until killed
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');

    os::FileLock lock;
    EXPECT_EQ(lock.Take(File("x.lock")).status, os::LockStatus::HeldElsewhere);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // SIGKILL leaves the holder no chance to clean up, so the release comes from the system. The
    // wait before this makes sure the process is gone. The same object can try again after a
    // refusal.
    EXPECT_EQ(lock.Take(File("x.lock")).status, os::LockStatus::Held);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(FileLockTest, ALockFileThatCannotBeMadeIsUnavailable) {
    os::FileLock lock;
    // The folder does not exist and Take does not create it. The status differs from
    // HeldElsewhere, so a caller can tell a bad path from a second process, and the errno says
    // why.
    const os::LockOutcome outcome = lock.Take(File("missing/x.lock"));
    EXPECT_EQ(outcome.status, os::LockStatus::Unavailable);
    EXPECT_EQ(outcome.error, ENOENT);
}

}  // namespace
