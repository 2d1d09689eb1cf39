// The log as the program uses it: posting never waits, the writer commits, a full queue drops
// the oldest strokes and says so, and a database that cannot be written only delays the log.
#include "eventlog/event_log.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/eventlog/log_fixture.h"

namespace {

using eventlog::EventKind;
using namespace logtest;
namespace fs = std::filesystem;

// Short intervals let commits and retries happen within the waits used here: Flush(200) spans
// several 20 ms retries.
eventlog::Options Quick() {
    eventlog::Options o;
    o.commitIntervalMs = 20;
    o.retryIntervalMs = 20;
    return o;
}

// Counts through a separate read-only store, so it sees what was committed and not what is still
// queued. A store that does not open gives -1, which no expected count can match.
int64_t StoredStrokes(const std::string& path) {
    auto store = OpenStore(path, eventlog::Store::Access::ReadOnly);
    return store ? store->CountStrokes(0, INT64_MAX).strokes : -1;
}

// The log is reached through free functions and shared by the whole process. The destructor's body
// runs before folder_ is destroyed, so the log is closed first, even when an ASSERT has left the
// test early.
class EventLogTest : public ::testing::Test {
protected:
    ~EventLogTest() override { eventlog::Close(); }
    std::string Path() const { return (folder_.path() / "overtravel.db").string(); }
    testsupport::ScratchFolder folder_;
};

TEST_F(EventLogTest, WhatIsPostedIsCommittedAndNumberedOnAcrossARestart) {
    eventlog::Open(Path(), Quick());
    // The stroke is built with number 0; the number that counts is the one PostStroke returns.
    const int64_t first = eventlog::PostStroke(MakeStroke(0, kMorningUs));
    const int64_t second = eventlog::PostStroke(MakeStroke(0, kMorningUs + 1));
    EXPECT_EQ(second, first + 1);
    eventlog::PostEvent(EventKind::Banner, "shown", "Over Spec", second);
    ASSERT_TRUE(eventlog::Flush());
    EXPECT_TRUE(eventlog::CurrentHealth().writing);
    EXPECT_EQ(StoredStrokes(Path()), 2);

    eventlog::Close();
    eventlog::Open(Path(), Quick());
    // After reopening, numbers must go on above those already stored, or a new stroke would share
    // a number with an old one that an event refers to. The test asks for a higher number, not for
    // the very next.
    EXPECT_GT(eventlog::PostStroke(MakeStroke(0, kMorningUs + 2)), second);
    eventlog::Close();  // commits what is queued
    EXPECT_EQ(StoredStrokes(Path()), 3);
    auto store = OpenStore(Path(), eventlog::Store::Access::ReadOnly);
    const auto events = store->Events({});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].stroke, second);
    EXPECT_EQ(events[0].detail, "Over Spec");
}

TEST_F(EventLogTest, AFolderThatIsMissingDelaysTheLogThenItResumesWithNothingLost) {
    const fs::path folder = folder_.path() / "later";
    const std::string path = (folder / "overtravel.db").string();
    eventlog::Options o = Quick();
    // With room for 100, the 150 strokes posted below push out the first 50, those at kMorningUs +
    // 0 to + 49.
    o.queueCapacity = 100;
    eventlog::Open(path, o);
    // Taken after the failed opening, so the later comparison shows a change caused by the
    // recovery.
    const uint64_t changes = eventlog::HealthChanges();
    EXPECT_FALSE(eventlog::CurrentHealth().writing);
    EXPECT_NE(eventlog::CurrentHealth().problem, "");
    for (int i = 0; i < 150; ++i) eventlog::PostStroke(MakeStroke(0, kMorningUs + i));
    // The folder is still missing, so Flush must give up after 200 ms and leave the strokes queued
    // for a later commit.
    EXPECT_FALSE(eventlog::Flush(200));
    EXPECT_EQ(eventlog::CurrentHealth().dropped, 50);

    // Creating the folder is all it takes: Open is not called again, and the log gets going
    // through its own retries.
    fs::create_directory(folder);
    ASSERT_TRUE(eventlog::Flush());
    EXPECT_TRUE(eventlog::CurrentHealth().writing);
    EXPECT_EQ(eventlog::CurrentHealth().problem, "");
    EXPECT_GT(eventlog::HealthChanges(), changes);
    // The newest 100 are kept, and the drop is itself logged.
    auto store = OpenStore(path, eventlog::Store::Access::ReadOnly);
    // The lower bound is inclusive and the upper one exclusive: the stroke at exactly kMorningUs +
    // 50 counts here and not in the next check.
    EXPECT_EQ(store->CountStrokes(kMorningUs + 50, INT64_MAX).strokes, 100);
    EXPECT_EQ(store->CountStrokes(0, kMorningUs + 50).strokes, 0);
    const auto events = store->Events({});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::Log);
    EXPECT_EQ(events[0].detail, "50 strokes not logged: the log's queue was full");
}

TEST_F(EventLogTest, ADamagedDatabaseIsSetAsideAndANewOneStarted) {
    // 8192 bytes of 'x' are no database, and their number identifies the file again once it has
    // been set aside.
    folder_.Write(Path(), std::string(8192, 'x'));
    eventlog::Open(Path(), Quick());
    eventlog::PostStroke(MakeStroke(0, kMorningUs));
    ASSERT_TRUE(eventlog::Flush());
    eventlog::Close();
    EXPECT_EQ(StoredStrokes(Path()), 1);
    auto store = OpenStore(Path(), eventlog::Store::Access::ReadOnly);
    const auto events = store->Events({});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].action, "damaged database set aside");
    // The event's detail is the path of the file set aside; its unchanged size shows that the old
    // content was kept.
    ASSERT_TRUE(fs::exists(events[0].detail)) << events[0].detail;
    EXPECT_EQ(fs::file_size(events[0].detail), 8192u);
}

TEST_F(EventLogTest, TheWriterPrunesByTheRetentionItWasGiven) {
    {
        auto store = OpenStore(Path());
        eventlog::StoreError error;
        // With one day kept, the stroke three days before kMorningUs and the event two days before
        // it must go, while the stroke twelve hours before it stays. The block closes this store
        // before the log opens the same file.
        ASSERT_TRUE(store->Append(std::vector{MakeStroke(1, kMorningUs - 3 * 24 * kHourUs),
                                              MakeStroke(2, kMorningUs - 12 * kHourUs)},
                                  std::vector{MakeEvent(kMorningUs - 2 * 24 * kHourUs,
                                                        EventKind::Dialog, "opened")},
                                  &error));
    }
    eventlog::Options o = Quick();
    o.retentionDays = 1;
    eventlog::Open(Path(), o);
    eventlog::PostStroke(MakeStroke(0, kMorningUs));
    ASSERT_TRUE(eventlog::Flush());
    eventlog::Close();
    auto store = OpenStore(Path(), eventlog::Store::Access::ReadOnly);
    EXPECT_EQ(store->CountStrokes(0, INT64_MAX).strokes, 2) << "the day-old one and the new one";
    EXPECT_EQ(store->CountStrokes(0, kMorningUs - 24 * kHourUs).strokes, 0);
    EXPECT_TRUE(store->Events({}).empty());
}

// Open is not called here: numbering works without a database, but Flush must fail because nothing
// can be committed.
TEST_F(EventLogTest, WithoutALogStrokesAreStillNumbered) {
    const int64_t a = eventlog::PostStroke(MakeStroke(0, kMorningUs));
    EXPECT_EQ(eventlog::PostStroke(MakeStroke(0, kMorningUs)), a + 1);
    EXPECT_EQ(eventlog::LastStrokeSeq(), a + 1);
    EXPECT_FALSE(eventlog::Flush(10));
    EXPECT_FALSE(eventlog::CurrentHealth().open);
}

// ---- A full disk and a read-only file system ---------------------------------------------------
// A small tmpfs in a mount namespace of a child process's own: a real ENOSPC and a real EROFS,
// also for root. The child reports what it saw through its exit code.

enum ChildResult { kPassed = 0, kFailed = 1, kNoNamespace = 77 };

// Runs body in a forked child with its own tmpfs on mountPoint. Threads do not survive a fork, so
// body has to open the log itself. A failed EXPECT in the child would not reach the parent's test
// result, hence the bool turned into an exit code.
template <typename Body>
int InOwnMountNamespace(const fs::path& mountPoint, const char* options, Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The order matters: the new namespace comes first, then its mounts are made private so
        // that the tmpfs does not propagate back to the parent, then the tmpfs is mounted. Leaving
        // through _exit skips destructors, so the child does not tear down the parent's fixture.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options) != 0)
            ::_exit(kNoNamespace);
        ::_exit(body() ? kPassed : kFailed);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and counts as failed, not as skipped.
    return WIFEXITED(status) ? WEXITSTATUS(status) : kFailed;
}

TEST_F(EventLogTest, AFullDiskDelaysTheLogUntilThereIsRoomAgain) {
    const fs::path mount = folder_.path() / "disk";
    fs::create_directory(mount);
    const int result = InOwnMountNamespace(mount, "size=2m", [&] {
        const std::string path = (mount / "overtravel.db").string();
        eventlog::Open(path, Quick());
        // Gets the database created while there is still room, so that the full disk hits a log
        // already running.
        if (!eventlog::Flush()) return false;
        {
            // Writes 64 KiB blocks until one fails, after at most 32 on a 2 MiB disk. The scope
            // closes the file before the log is tested.
            std::ofstream filler(mount / "filler", std::ios::binary);
            const std::string block(65536, 'f');
            while (filler.write(block.data(), block.size())) {
            }
        }
        for (int i = 0; i < 20'000; ++i) eventlog::PostStroke(MakeStroke(0, kMorningUs + i));
        const bool heldBack = !eventlog::Flush(300);
        // The writer's first failed try, ten seconds at most.
        for (int i = 0; i < 1000 && eventlog::CurrentHealth().writing; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Copied before the filler is removed, because a successful retry would clear the problem.
        const eventlog::Health full = eventlog::CurrentHealth();
        fs::remove(mount / "filler");
        const bool resumed = eventlog::Flush();
        eventlog::Close();
        // The parent sees just an exit code, so the text is printed to help explain a failure.
        std::fprintf(stderr, "full: %s\n", full.problem.c_str());
        return heldBack && !full.writing &&
               full.problem == "event log not written: the disk is full" && resumed &&
               StoredStrokes(path) == 20'000;
    });
    if (result == kNoNamespace) GTEST_SKIP() << "no mount namespace of our own can be made here";
    EXPECT_EQ(result, kPassed);
}

TEST_F(EventLogTest, AReadOnlyFileSystemDelaysTheLogUntilItIsWritableAgain) {
    const fs::path mount = folder_.path() / "disk";
    fs::create_directory(mount);
    const int result = InOwnMountNamespace(mount, "size=4m", [&] {
        const std::string path = (mount / "overtravel.db").string();
        eventlog::Open(path, Quick());
        // Stores one stroke while the disk is writable; with the one posted during the read-only
        // spell, the final count must be 2.
        eventlog::PostStroke(MakeStroke(0, kMorningUs));
        eventlog::Close();
        // A file system remounts read-only only with no file open for writing on it.
        if (::mount(nullptr, mount.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            std::perror("remount read-only");
            return false;
        }
        eventlog::Open(path, Quick());
        eventlog::PostStroke(MakeStroke(0, kMorningUs + 1));
        const bool heldBack = !eventlog::Flush(300);
        const eventlog::Health ro = eventlog::CurrentHealth();
        std::fprintf(stderr, "read-only: %s\n", ro.problem.c_str());
        // Without MS_RDONLY the remount makes the file system writable again, and the log that is
        // already open has to recover by itself.
        if (::mount(nullptr, mount.c_str(), nullptr, MS_REMOUNT, nullptr) != 0) return false;
        const bool resumed = eventlog::Flush();
        eventlog::Close();
        return heldBack && !ro.writing &&
               ro.problem == "event log not written: its file or folder is read-only" &&
               resumed && StoredStrokes(path) == 2;
    });
    if (result == kNoNamespace) GTEST_SKIP() << "no mount namespace of our own can be made here";
    EXPECT_EQ(result, kPassed);
}

}  // namespace
