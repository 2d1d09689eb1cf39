// kill -9 at random moments of a log under load: the database always opens and passes its
// integrity check, keeps every stroke the writer had reported committed, holds no gap, and
// numbers on after each restart without repeating one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "eventlog/log_store.h"
#include "tests/eventlog/log_fixture.h"

namespace {

struct WriterRun {
    int64_t firstSeq = 0;     // the first number this run handed out
    int64_t committed = 0;    // the last number it reported committed
};

// Starts the writer, reads its reports until `ms` have passed, then kills it with SIGKILL.
WriterRun KilledAfter(const std::string& db, int ms) {
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(CRASH_WRITER, CRASH_WRITER, db.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::FILE* reports = ::fdopen(out[0], "r");
    WriterRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool killed = false;
    char line[128];
    // Reads line by line; the kill comes from a thread at the deadline so a blocked read ends.
    std::thread killer([&] {
        std::this_thread::sleep_until(deadline);
        ::kill(pid, SIGKILL);
        killed = true;
    });
    while (std::fgets(line, sizeof line, reports)) {
        long long n = 0;
        if (std::sscanf(line, "started %lld", &n) == 1) run.firstSeq = n;
        if (std::sscanf(line, "committed %lld", &n) == 1) run.committed = n;
    }
    killer.join();
    std::fclose(reports);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(killed && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself: " << status;
    return run;
}

TEST(KillTest, AKilledWriterLeavesAWholeDatabaseWithEveryCommittedStroke) {
    testsupport::ScratchFolder folder;
    const std::string db = (folder.path() / "overtravel.db").string();
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> moment(30, 400);
    int64_t lastMax = 0;
    constexpr int kTrials = 40;
    for (int trial = 0; trial < kTrials; ++trial) {
        const int ms = moment(random);
        const WriterRun run = KilledAfter(db, ms);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", killed after " + std::to_string(ms) + " ms");
        auto store = logtest::OpenStore(db, eventlog::Store::Access::ReadOnly);
        ASSERT_TRUE(store);
        ASSERT_EQ(store->IntegrityCheck(), "ok");
        if (run.firstSeq == 0) continue;  // killed before its first stroke: nothing of its own
        ASSERT_GT(run.firstSeq, lastMax) << "a number handed out again after a restart";

        // This run's strokes: from its first number on, without a gap, at least to the last
        // one reported committed.
        int64_t count = 0, max = 0;
        eventlog::StoreError error;
        ASSERT_TRUE(store->ForEachStroke(INT64_MIN, INT64_MAX, [&](const eventlog::Stroke& s) {
            if (s.seq >= run.firstSeq) {
                ++count;
                max = std::max(max, s.seq);
            }
            return true;
        }, &error)) << error.text;
        if (count > 0) {
            EXPECT_EQ(max - run.firstSeq + 1, count) << "a gap among the strokes";
        }
        EXPECT_GE(max, run.committed) << "a stroke reported committed was lost";
        lastMax = std::max({lastMax, max, run.firstSeq});
    }
    std::printf("%d kills: the database whole every time, %lld strokes numbered\n", kTrials,
                static_cast<long long>(lastMax));
}

}  // namespace
