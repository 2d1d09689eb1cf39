// Replacing a file whole: a temporary of its own beside the target, renamed over it, and the
// folder flushed after the rename.
//
// This binary has fsync of its own: it notes what reaches the disk, in which order, and then
// does the real call.
#include "platform/os/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_root.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What fsync was handed while a test watches a target.
struct Synced {
    bool folder;
    ino_t inode;
    std::string name;          // a file's name
    std::string targetHolds;   // the watched target's contents at that moment
    mode_t permissions;
};
std::mutex syncedMutex;
std::string watchedTarget;
std::vector<Synced> synced;

}  // namespace

extern "C" int fsync(int fd) {
    {
        const std::lock_guard<std::mutex> hold(syncedMutex);
        struct stat st {};
        if (!watchedTarget.empty() && ::fstat(fd, &st) == 0) {
            std::error_code ec;
            const fs::path name = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
            synced.push_back({S_ISDIR(st.st_mode), st.st_ino, name.filename().string(),
                              ReadText(watchedTarget), st.st_mode & 07777});
        }
    }
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

class AtomicWriteTest : public ::testing::Test {
protected:
    std::string File(const std::string& name) const { return (root_.path() / name).string(); }
    size_t Entries() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(root_.path()), {}));
    }
    testsupport::ScratchRoot root_;
};

TEST_F(AtomicWriteTest, TheFileThenTheFolderReachTheDiskTheFolderAfterTheRename) {
    root_.Write(File("setup.stp"), "old");
    {
        const std::lock_guard<std::mutex> hold(syncedMutex);
        watchedTarget = File("setup.stp");
        synced.clear();
    }
    const bool written = os::WriteFileAtomically(File("setup.stp"), Bytes("new contents"));
    const std::lock_guard<std::mutex> hold(syncedMutex);
    watchedTarget.clear();
    ASSERT_TRUE(written);
    ASSERT_EQ(synced.size(), 2u);
    EXPECT_FALSE(synced[0].folder);
    EXPECT_TRUE(os::IsTemporaryFileName(synced[0].name)) << synced[0].name;
    EXPECT_EQ(synced[0].targetHolds, "old") << "the file is flushed before the rename";
    EXPECT_TRUE(synced[1].folder);
    struct stat folder {};
    ASSERT_EQ(::stat(root_.path().c_str(), &folder), 0);
    EXPECT_EQ(synced[1].inode, folder.st_ino) << "the target's own folder";
    EXPECT_EQ(synced[1].targetHolds, "new contents") << "the folder is flushed after the rename";
    EXPECT_EQ(Entries(), 1u);
}

// A secret is written owner-only from its first byte: the temporary file already has the mode
// when its contents reach the disk. The umask is cleared so that only the mode asked counts.
TEST_F(AtomicWriteTest, TheFileHasItsModeFromItsFirstByte) {
    struct Case {
        const char* name;
        std::optional<mode_t> mode;
        mode_t expected;
    };
    const Case cases[] = {{"setup.stp", std::nullopt, 0644}, {"monitor.pin", 0600, 0600}};
    struct ClearedUmask {
        mode_t before = ::umask(0);
        ~ClearedUmask() { ::umask(before); }
    } cleared;
    for (const Case& c : cases) {
        {
            const std::lock_guard<std::mutex> hold(syncedMutex);
            watchedTarget = File(c.name);
            synced.clear();
        }
        const bool written = c.mode ? os::WriteFileAtomically(File(c.name), Bytes("x"), *c.mode)
                                    : os::WriteFileAtomically(File(c.name), Bytes("x"));
        const std::lock_guard<std::mutex> hold(syncedMutex);
        watchedTarget.clear();
        ASSERT_TRUE(written) << c.name;
        ASSERT_FALSE(synced.empty()) << c.name;
        EXPECT_EQ(synced[0].permissions, c.expected) << c.name << ": the temporary file";
        struct stat st {};
        ASSERT_EQ(::stat(File(c.name).c_str(), &st), 0) << c.name;
        EXPECT_EQ(st.st_mode & 07777, c.expected) << c.name;
    }
}

// The temporary name does not grow with the target's: a bodymaker folder of 229 to 232 bytes
// gives measurement names of 252 to 255 bytes, the most a name may have.
TEST_F(AtomicWriteTest, ANameAsLongAsTheFolderAllowsCanBeWritten) {
    for (size_t length : {251u, 252u, 255u}) {
        const std::string name(length, 'n');
        EXPECT_TRUE(os::WriteFileAtomically(File(name), Bytes("x"))) << length;
        EXPECT_EQ(ReadText(File(name)), "x") << length;
    }
}

// Two monitors saving the same file: neither truncates the other's, both report what happened.
TEST_F(AtomicWriteTest, TwoWritersOfOneFileNeverShareATemporaryFile) {
    const std::string a(4096, 'a'), b(4096, 'b');
    ASSERT_TRUE(os::WriteFileAtomically(File("setup.stp"), Bytes(a)));
    constexpr int kRounds = 400;
    std::atomic<int> failed{0}, badReads{0};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            const std::string seen = ReadText(File("setup.stp"));
            if (seen != a && seen != b) ++badReads;
        }
    });
    const auto writer = [&](const std::string& text) {
        for (int i = 0; i < kRounds; ++i) {
            if (!os::WriteFileAtomically(File("setup.stp"), Bytes(text))) ++failed;
        }
    };
    std::thread first(writer, a), second(writer, b);
    first.join();
    second.join();
    done = true;
    reader.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(badReads, 0) << "a read saw a file that was neither writer's";
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicWriteTest, StaleFilesOfOurNamingGoAndEverythingElseStays) {
    struct Case {
        const char* name;
        bool removed;
    };
    const Case cases[] = {
        {".overtravel-0a1b2c3z.tmp", true},
        {"setup.stp.new", true},  // what the caller names besides
        {".overtravel-0A1B2C3Z.tmp", false},
        {".overtravel-0a1b2c3.tmp", false},
        {".overtravel-0a1b2c3zz.tmp", false},
        {".overtravel-0a1b2c3z.tmp.x", false},
        {"overtravel-0a1b2c3z.tmp", false},
        {"notes.new", false},
        {"setup.stp", false},
    };
    for (const Case& c : cases) root_.Write(File(c.name), "x");
    fs::create_directory(File(".overtravel-folder00.tmp"));
    const size_t removed = os::RemoveStaleTemporaryFiles(
        root_.path().string(), [](std::string_view name) { return name == "setup.stp.new"; });
    EXPECT_EQ(removed, 2u);
    for (const Case& c : cases) EXPECT_EQ(!fs::exists(File(c.name)), c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(File(".overtravel-folder00.tmp"))) << "only files go";
}

}  // namespace
