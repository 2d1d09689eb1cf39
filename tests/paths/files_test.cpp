// Folders and files by the program's names, under a scratch drive (OVERTRAVEL_ROOT).
#include "platform/os/files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/paths.h"
#include "tests/paths/environment.h"
#include "tests/support/scratch_root.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch_.path().empty());
        root_ = scratch_.path();
        env_.Set("OVERTRAVEL_ROOT", root_.string());
        start_ = fs::current_path();
    }
    void TearDown() override { fs::current_path(start_); }
    void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

    testsupport::ScratchFolder scratch_;
    fs::path root_, start_;
    pathstest::Environment env_;
};

TEST_F(FilesTest, CurrentDirectoryFollowsTheProgramsNames) {
    fs::create_directories(root_ / "Corvane");
    ASSERT_TRUE(os::SetCurrentDirectory("C:\\Corvane"));
    EXPECT_EQ(os::GetCurrentDirectory(), (root_ / "Corvane").string());

    // The program remembers the directory in a buffer of its own and goes back to it.
    char remembered[os::kMaxPath];
    const uint32_t length = os::GetCurrentDirectory(os::kMaxPath, remembered);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, os::kMaxPath);
    EXPECT_EQ(std::string(remembered, length), (root_ / "Corvane").string());
    ASSERT_TRUE(os::SetCurrentDirectory("C:\\"));
    ASSERT_TRUE(os::SetCurrentDirectory(remembered));
    EXPECT_EQ(os::GetCurrentDirectory(), (root_ / "Corvane").string());

    char tiny[4] = "abc";
    // When the buffer is too small the result counts the ending null, hence length + 1; the
    // successful copy above returned length without it. That is how a caller tells the two apart.
    EXPECT_EQ(os::GetCurrentDirectory(sizeof tiny, tiny), length + 1) << "the size it needs";
    EXPECT_STREQ(tiny, "abc") << "and nothing copied";

    EXPECT_FALSE(os::SetCurrentDirectory("C:\\Corvane\\Data Files"));
    EXPECT_EQ(os::GetCurrentDirectory(), (root_ / "Corvane").string()) << "unchanged";
}

TEST_F(FilesTest, CreatesOneFolderAtATimeAndNeverATwinInAnotherCase) {
    EXPECT_FALSE(os::CreateDirectory("C:\\Corvane\\Data Files")) << "no parent";
    EXPECT_TRUE(os::CreateDirectory("C:\\Corvane"));
    EXPECT_FALSE(os::CreateDirectory("C:\\Corvane")) << "exists";
    EXPECT_TRUE(os::CreateDirectory("C:\\Corvane\\Data Files\\"));
    EXPECT_TRUE(os::CreateDirectory("C:\\Corvane\\Data Files\\North"));
    // North and NORTH could both exist on a case-sensitive file system, so the refusal has to come
    // from a comparison that ignores case. DirectoryExists below still wants the exact spelling.
    EXPECT_FALSE(os::CreateDirectory("C:\\Corvane\\Data Files\\NORTH")) << "the same on the drive";
    EXPECT_TRUE(os::DirectoryExists("C:\\Corvane\\Data Files\\North"));
    EXPECT_FALSE(os::DirectoryExists("C:\\Corvane\\Data Files\\NORTH"));
}

TEST_F(FilesTest, SearchReportsNamesAndAttributesSortedByName) {
    const fs::path data = root_ / "Corvane" / "Data Files";
    fs::create_directories(data / "North");
    fs::create_directories(data / ".trash");
    fs::create_directories(data / "Locked");
    fs::permissions(data / "Locked", fs::perms(0555));
    fs::create_directory_symlink(data / "North", data / "Link");
    Touch(data / "notes.txt");
    Touch(data / "BM1 05 Mar 2004 143022.otr");
    Touch(data / "x.OTR");

    const auto all = os::FindFiles("C:\\Corvane\\Data Files\\*.*");
    ASSERT_TRUE(all);
    // The order is by character code: the dot comes first, then capitals, then small letters, so
    // North precedes notes.txt. The pattern *.* also finds names without a dot, and Link carries
    // the attribute of the folder it leads to beside its own.
    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {".", os::FILE_ATTRIBUTE_DIRECTORY},
        {"..", os::FILE_ATTRIBUTE_DIRECTORY},
        {".trash", os::FILE_ATTRIBUTE_DIRECTORY | os::FILE_ATTRIBUTE_HIDDEN},
        {"BM1 05 Mar 2004 143022.otr", os::FILE_ATTRIBUTE_NORMAL},
        {"Link", os::FILE_ATTRIBUTE_DIRECTORY | os::FILE_ATTRIBUTE_REPARSE_POINT},
        {"Locked", os::FILE_ATTRIBUTE_DIRECTORY | os::FILE_ATTRIBUTE_READONLY},
        {"North", os::FILE_ATTRIBUTE_DIRECTORY},
        {"notes.txt", os::FILE_ATTRIBUTE_NORMAL},
        {"x.OTR", os::FILE_ATTRIBUTE_NORMAL},
    };
    std::vector<std::pair<std::string, uint32_t>> got;
    for (const os::FindData& d : *all) got.emplace_back(d.name, d.attributes);
    EXPECT_EQ(got, expected);

    const auto measurements = os::FindFiles("C:\\Corvane\\Data Files\\*.otr");
    ASSERT_TRUE(measurements);
    ASSERT_EQ(measurements->size(), 2u);
    EXPECT_EQ((*measurements)[0].name, "BM1 05 Mar 2004 143022.otr");
    EXPECT_EQ((*measurements)[1].name, "x.OTR");
    EXPECT_EQ((*measurements)[0].size, 1u);

    // Relative to the current directory, as the Open dialog searches.
    ASSERT_TRUE(os::SetCurrentDirectory("C:\\Corvane\\Data Files"));
    const auto relative = os::FindFiles("*.txt");
    ASSERT_TRUE(relative);
    ASSERT_EQ(relative->size(), 1u);
    EXPECT_EQ((*relative)[0].name, "notes.txt");

    // A folder without a match gives an empty list, a folder that is missing gives no list at all.
    EXPECT_TRUE(os::FindFiles("C:\\Corvane\\Data Files\\*.pdf")->empty());
    EXPECT_FALSE(os::FindFiles("C:\\Corvane\\Nowhere\\*.*")) << "cannot be searched";
}

TEST_F(FilesTest, ModificationTimesReadBackAsSet) {
    fs::create_directories(root_ / "Corvane");
    {
        // The inner block closes the file before its time is set; data still in the buffer would
        // otherwise be written at the close and move the time on.
        os::FilePtr f = os::OpenFile("C:\\Corvane\\a.otr", "wb");
        ASSERT_TRUE(f);
        ASSERT_EQ(std::fputs("data", f.get()), 1);
    }
    EXPECT_TRUE(os::FileExists("C:\\Corvane\\a.otr"));
    EXPECT_FALSE(os::FileExists("C:\\Corvane")) << "a folder is no file";
    // Counted in nanoseconds since 1970. The fraction .123456789 uses all nine digits, so a time
    // rounded to microseconds on the way would not compare equal.
    const os::FileTime when = 1078497022LL * 1000000000 + 123456789;  // 5 Mar 2004, 14:30:22
    ASSERT_TRUE(os::SetFileModifiedTime("C:\\Corvane\\a.otr", when));
    EXPECT_EQ(os::GetFileModifiedTime("C:\\Corvane\\a.otr"), when);
    const auto found = os::FindFiles("C:\\Corvane\\a.otr");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0].modified, when);
    EXPECT_FALSE(os::GetFileModifiedTime("C:\\Corvane\\b.otr"));
    EXPECT_FALSE(os::OpenFile("C:\\Corvane\\b.otr", "rb"));
}

// Each ? takes exactly one character, so BM? refuses BM10, and * may take none, so it matches an
// empty name. The pattern has to cover the whole name: *.otr refuses a.otr.bak.
TEST(MatchesPatternTest, WildcardsIgnoreLetterCase) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "no-extension", true}, {"*.otr", "a.OTR", true},
        {"*.otr", "a.otr.bak", false}, {"BM?", "BM1", true},
        {"BM?", "BM10", false},        {"*", "", true},
        {"a*b*c", "aXbYc", true},      {"a*b*c", "aXbY", false},
        {"*x*", "abc", false},         {"*.otr", "BM1 05 Mar 2004 143022.otr", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(os::MatchesPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    }
}

}  // namespace
