// The program's Windows-style names mapped onto this file system, and the check of typed
// folder names.
#include "platform/os/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/paths/environment.h"

namespace {

// Checks, as text, what the os path functions make of the program's names under different settings
// of HOME, XDG_CONFIG_HOME and OVERTRAVEL_ROOT; the tests create no files. The mapping tests set
// these variables through pathstest::Environment before they map a name, so that the expected
// paths do not hang on the machine's own settings. Folder names are checked last, against a list
// of good and a list of bad ones.
struct Mapping {
    const char* program;
    const char* mapped;
};

void ExpectMappings(std::initializer_list<Mapping> cases) {
    for (const Mapping& c : cases) EXPECT_EQ(os::MapPath(c.program), c.mapped) << c.program;
}

TEST(MapPathTest, DriveCIsTheHomeFolderAndTheBoardFileIsConfiguration) {
    pathstest::Environment env;
    env.Set("HOME", "/home/op");
    env.Set("XDG_CONFIG_HOME", std::nullopt);
    env.Set("OVERTRAVEL_ROOT", std::nullopt);
    // On the drive, .. stops at the root: C:\Corvane\..\..\..\..\etc loses Corvane at the first ..
    // and the others have no effect, which leaves /home/op/etc. A relative name such as ..\x keeps
    // its .. instead. CB.CFG is recognised in either letter case, but its neighbour other.cfg
    // stays in the home folder.
    ExpectMappings({
        {"C:\\Corvane", "/home/op/Corvane"},
        {"C:\\Corvane\\setup.stp", "/home/op/Corvane/setup.stp"},
        {"c:/Corvane/Data Files/North/", "/home/op/Corvane/Data Files/North"},
        {"C:\\Corvane\\\\Data Files\\.\\North", "/home/op/Corvane/Data Files/North"},
        {"C:\\Corvane\\..\\..\\..\\etc", "/home/op/etc"},
        {"C:\\", "/home/op"},
        {"C:", "/home/op"},
        {"\\Corvane", "/home/op/Corvane"},
        {"C:\\Program Files\\Measurement Computing\\DAQ\\CB.CFG",
         "/home/op/.config/overtravel/board.cfg"},
        {"c:\\program files\\measurement computing\\daq\\cb.cfg",
         "/home/op/.config/overtravel/board.cfg"},
        {"C:\\Program Files\\Measurement Computing\\DAQ\\other.cfg",
         "/home/op/Program Files/Measurement Computing/DAQ/other.cfg"},
        {"setup.stp", "setup.stp"},
        {"Data Files\\North", "Data Files/North"},
        {"..\\x", "../x"},
        {"/var/lib/overtravel/x", "/var/lib/overtravel/x"},
        {"", ""},
    });

    // The same name is mapped again in this process, so a result remembered from the first call
    // would fail here.
    env.Set("XDG_CONFIG_HOME", "/etc/xdg-op");
    ExpectMappings({{"C:\\Program Files\\Measurement Computing\\DAQ\\CB.CFG",
                     "/etc/xdg-op/overtravel/board.cfg"}});
    env.Set("XDG_CONFIG_HOME", "relative/ignored");
    ExpectMappings({{"C:\\Program Files\\Measurement Computing\\DAQ\\CB.CFG",
                     "/home/op/.config/overtravel/board.cfg"}});
}

TEST(MapPathTest, OvertravelRootHoldsTheWholeDrive) {
    pathstest::Environment env;
    env.Set("HOME", "/home/op");
    env.Set("OVERTRAVEL_ROOT", "/srv/test-root/");
    // With a root set, the board file is no longer moved to the configuration folder, and D: leads
    // into the same tree as C:.
    ExpectMappings({
        {"C:\\Corvane\\x", "/srv/test-root/Corvane/x"},
        {"C:\\Program Files\\Measurement Computing\\DAQ\\CB.CFG",
         "/srv/test-root/Program Files/Measurement Computing/DAQ/CB.CFG"},
        {"C:\\Windows\\System32\\osk.exe", "/srv/test-root/Windows/System32/osk.exe"},
        {"D:\\x", "/srv/test-root/x"},
        {"C:\\..", "/srv/test-root/"},
    });
}

TEST(ConfigFilePathTest, TheMonitorsOwnFilesLieBesideTheBoardFile) {
    pathstest::Environment env;
    env.Set("HOME", "/home/op");
    env.Set("XDG_CONFIG_HOME", std::nullopt);
    env.Set("OVERTRAVEL_ROOT", std::nullopt);
    EXPECT_EQ(os::ConfigFilePath("monitor.cfg"), "/home/op/.config/overtravel/monitor.cfg");
    env.Set("XDG_CONFIG_HOME", "/etc/xdg-op");
    EXPECT_EQ(os::ConfigFilePath("monitor.pin"), "/etc/xdg-op/overtravel/monitor.pin");
    // XDG_CONFIG_HOME is still set here, so this shows that OVERTRAVEL_ROOT goes before it.
    env.Set("OVERTRAVEL_ROOT", "/srv/test-root");
    EXPECT_EQ(os::ConfigFilePath("monitor.cfg"),
              "/srv/test-root/Program Files/Measurement Computing/DAQ/monitor.cfg");
}

TEST(IsSafeFolderNameTest, RefusesNamesThatWouldLeaveTheirFolder) {
    for (const char* good : {"North", "Line 4", "BM10", "a.b", "...", ".hidden", "Zürich"}) {
        EXPECT_TRUE(os::IsSafeFolderName(good)) << good;
    }
    // The length 5 keeps the null inside the string; without it the string would end as nul, which
    // holds no refused character.
    const std::string bad[] = {"", ".", "..", "a/b", "a\\b", "/", "\\", "..\\up", "tab\there",
                               "line\nbreak", std::string("nul\0x", 5), "del\x7f", "C:\\x"};
    for (const std::string& name : bad) EXPECT_FALSE(os::IsSafeFolderName(name)) << name;
}

}  // namespace
