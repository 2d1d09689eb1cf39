// Reading a file without ever blocking: only regular files, their size known before reading.
#include "platform/os/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/scratch_root.h"

namespace {

namespace fs = std::filesystem;

// Reads files through os::ReadRegularFile and checks the status it returns and the bytes it leaves
// in the caller's vector. One test writes files of chosen sizes and sets them against a limit; the
// other names a FIFO, a folder, devices and missing paths. What the tests create lies under root_,
// and File() gives its full path.
class RegularFileTest : public ::testing::Test {
protected:
    std::string File(const std::string& name) const { return (root_.path() / name).string(); }
    testsupport::ScratchRoot root_;
};

TEST_F(RegularFileTest, TheLimitRefusesOrCutsALongerFile) {
    struct Case {
        size_t size, limit;
        os::Longer longer;
        os::ReadStatus status;
        size_t read;
    };
    const Case cases[] = {
        {0, 10, os::Longer::Refused, os::ReadStatus::Read, 0},
        {10, 10, os::Longer::Refused, os::ReadStatus::Read, 10},
        {11, 10, os::Longer::Refused, os::ReadStatus::TooLong, 0},
        {11, 10, os::Longer::Cut, os::ReadStatus::Read, 10},
        {100000, 200000, os::Longer::Refused, os::ReadStatus::Read, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
        std::string text(c.size, 'x');
        // The letters repeat after 26 bytes, so a read that starts at the wrong place or cuts the
        // wrong end shows: 11 bytes cut at 10 must give abcdefghij, without the final k.
        for (size_t i = 0; i < c.size; ++i) text[i] = static_cast<char>('a' + i % 26);
        root_.Write(File("f"), text);
        // Three bytes stand in the vector beforehand, so the size check also proves that a read
        // replaces them and a refusal empties it: TooLong expects 0 bytes, not 3.
        std::vector<uint8_t> bytes(3, 0xEE);
        EXPECT_EQ(os::ReadRegularFile(File("f"), c.limit, c.longer, &bytes).status, c.status);
        ASSERT_EQ(bytes.size(), c.read);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text.substr(0, c.read));
    }
}

TEST_F(RegularFileTest, WhatIsNotARegularFileIsRefusedUnread) {
    ASSERT_EQ(::mkfifo(File("fifo").c_str(), 0644), 0);
    fs::create_directory(File("folder"));
    // The link leads to a device whose data never ends, so the type that counts is that of the
    // link's target.
    fs::create_symlink("/dev/zero", File("zero"));
    struct Case {
        std::string path;
        os::ReadStatus status;
    };
    const Case cases[] = {
        {File("fifo"), os::ReadStatus::NotRegular},
        {File("folder"), os::ReadStatus::NotRegular},
        {File("zero"), os::ReadStatus::NotRegular},
        {"/dev/null", os::ReadStatus::NotRegular},
        {File("missing"), os::ReadStatus::Missing},
        {File("missing/below"), os::ReadStatus::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // In a child: an open that waits for the FIFO's writer must fail the test, not hang it.
        const auto status = testsupport::RunInChild([&] {
            std::vector<uint8_t> bytes;
            return static_cast<int>(
                os::ReadRegularFile(c.path, 1 << 20, os::Longer::Refused, &bytes).status);
        });
        ASSERT_TRUE(status.has_value()) << "the read hung";
        EXPECT_EQ(*status, static_cast<int>(c.status));
    }
    EXPECT_EQ((os::ReadOutcome{os::ReadStatus::NotRegular, 0}.Text()), "not a regular file");
}

}  // namespace
