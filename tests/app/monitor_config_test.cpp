// monitor.cfg: the monitor's own options, and how a file that cannot be used is refused.
#include "app/monitor_config.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_root.h"

namespace {

// The scratch root holds no monitor.cfg of its own, and a missing file is not a problem: the
// reason stays empty and the defaults apply. A timeout of 0 minutes means that dialogs never time
// out.
TEST(MonitorConfigTest, WithoutAFileEverythingIsAsItAlwaysWas) {
    testsupport::ScratchRoot root;
    const MonitorConfigRead read = ReadMonitorConfig(root.MonitorConfigFile());
    EXPECT_EQ(read.problem, "");
    EXPECT_FALSE(read.config.lock);
    EXPECT_EQ(read.config.DialogTimeoutMinutes(), 0);
}

// The dialog timeout depends on the lock only while the file does not set it: 10 minutes with the
// lock, 0 without. A value that is given wins either way, even 0 under the lock. When a key is
// repeated, its last line counts.
TEST(MonitorConfigTest, TheLockTheDialogTimeoutAndThePriority) {
    struct Case {
        const char* text;
        bool lock;
        int timeout;
        bool raised = false;
    } cases[] = {
        {"", false, 0},
        {"lock = on\n", true, 10},
        {"lock = off\n", false, 0},
        {"lock = on\ndialog_timeout = 3\n", true, 3},
        {"lock = on\ndialog_timeout = 0\n", true, 0},
        {"dialog_timeout = 1440\n", false, 1440},
        {"lock = on\nlock = off\n", false, 0},
        {"priority = raised\n", false, 0, true},
        {"priority = raised\npriority = normal\n", false, 0, false},
    };
    for (const Case& c : cases) {
        // A fresh config for each row, so that no row can pass on a value left by the one before.
        MonitorConfig config;
        std::string error;
        ASSERT_TRUE(ParseMonitorConfig(c.text, &config, &error)) << c.text << error;
        EXPECT_EQ(config.lock, c.lock) << c.text;
        EXPECT_EQ(config.DialogTimeoutMinutes(), c.timeout) << c.text;
        EXPECT_EQ(config.raisedPriority, c.raised) << c.text;
    }
}

TEST(MonitorConfigTest, TheLogSection) {
    MonitorConfig config;
    std::string error;
    ASSERT_TRUE(ParseMonitorConfig("", &config, &error));
    EXPECT_TRUE(config.logEnabled);
    EXPECT_EQ(config.log.retentionDays, 90);
    // 2048 MB is 2,147,483,648 bytes, one more than a 32-bit int can hold, hence the LL.
    EXPECT_EQ(config.log.maxBytes, 2048LL << 20);
    // Shift starts are minutes after midnight: 360 is 06:00, 840 is 14:00 and 1320 is 22:00.
    EXPECT_EQ(config.shiftStarts, (std::vector<int>{360, 840, 1320}));

    ASSERT_TRUE(ParseMonitorConfig("lock = on\n[log]\nenabled = no\nretention_days = 7\n"
                                   "max_size_mb = 1\nshifts = 23:30, 07:00,15:15\n",
                                   &config, &error)) << error;
    EXPECT_TRUE(config.lock);
    EXPECT_FALSE(config.logEnabled);
    EXPECT_EQ(config.log.retentionDays, 7);
    EXPECT_EQ(config.log.maxBytes, 1 << 20);
    // The file's order does not matter, nor does a space after a comma. 23:30, 07:00 and 15:15
    // become 1410, 420 and 915, and are kept in ascending order.
    EXPECT_EQ(config.shiftStarts, (std::vector<int>{420, 915, 1410}));
}

// The section is optional as a whole. When it is there, the port, the topic base and the client id
// are derived from the other keys unless the file sets them.
TEST(MonitorConfigTest, ThePlantSection) {
    MonitorConfig config;
    std::string error;
    ASSERT_TRUE(ParseMonitorConfig("lock = on\n", &config, &error));
    EXPECT_FALSE(config.plant) << "no section, no publishing";

    ASSERT_TRUE(ParseMonitorConfig("[plant]\nhost = mq.plant.example\ntls_ca = /etc/ca.pem\n"
                                   "username = bm1\npassword_file = /etc/bm1.pw\n"
                                   "plant = North\nline = L 2\nbodymaker = BM7\n",
                                   &config, &error)) << error;
    // Stops the test here if the section was not taken, since the next line dereferences the
    // optional.
    ASSERT_TRUE(config.plant);
    const plant::Config& p = *config.plant;
    EXPECT_EQ(p.host, "mq.plant.example");
    EXPECT_TRUE(p.Tls());
    // No port is given, so it follows the connection: 8883 with TLS, and 1883 for the plain one
    // below.
    EXPECT_EQ(p.Port(), 8883);
    EXPECT_EQ(p.username, "bm1");
    EXPECT_EQ(p.passwordFile, "/etc/bm1.pw");
    // The prefix, plant, line and bodymaker are joined with slashes, and a slash at the end lets a
    // topic name follow directly. The space in "L 2" is kept. The client id joins the same names
    // with hyphens.
    EXPECT_EQ(p.TopicBase(), "overtravel/North/L 2/BM7/");
    EXPECT_EQ(p.ClientId(), "overtravel-North-L 2-BM7");

    // The same config is parsed into again, and the tls_ca of the text before must not linger:
    // together with unencrypted = yes it would be refused. The prefix may have several levels, and
    // a given client_id is used as it stands.
    ASSERT_TRUE(ParseMonitorConfig("[plant]\nhost = 10.0.0.5\nunencrypted = yes\nplant = N\n"
                                   "line = L\nbodymaker = B\ntopic_prefix = site/ot\n"
                                   "client_id = bm-b\n",
                                   &config, &error)) << error;
    EXPECT_FALSE(config.plant->Tls());
    EXPECT_EQ(config.plant->Port(), 1883);
    EXPECT_EQ(config.plant->TopicBase(), "site/ot/N/L/B/");
    EXPECT_EQ(config.plant->ClientId(), "bm-b");
}

// There are two kinds of refusal. A bad line is reported with its number as soon as it is met, so
// "port = 0" is named although that section also lacks its host. What a section lacks or
// contradicts shows only when the whole text has been read, so those reasons begin with [plant]
// and carry no line number.
TEST(MonitorConfigTest, AFileWithAProblemIsRefusedWholeWithItsLineAndReason) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"lock = on\nlok = on\n", "line 2: unknown key \"lok\""},
        {"lock = yes\n", "line 1: lock must be on or off"},
        {"priority = high\n", "line 1: priority must be normal or raised"},
        {"lock = on\ndialog_timeout = -1\n",
         "line 2: dialog_timeout must be a whole number of minutes from 0 (never) to 1440"},
        {"dialog_timeout = 1441\n",
         "line 1: dialog_timeout must be a whole number of minutes from 0 (never) to 1440"},
        {"dialog_timeout = 2.5\n",
         "line 1: dialog_timeout must be a whole number of minutes from 0 (never) to 1440"},
        {"lock = on\n[kiosk]\nlock = on\n", "line 3: unknown section [kiosk]"},
        {"lock on\n", "line 1: expected \"key = value\""},
        {"[log]\nenabled = maybe\n", "line 2: enabled must be yes or no"},
        {"[log]\nretention_days = 0\n",
         "line 2: retention_days must be a whole number of days from 1 to 36500"},
        {"[log]\nmax_size_mb = 0\n",
         "line 2: max_size_mb must be a whole number of megabytes from 1 to 1048576"},
        {"[log]\nshifts = 6:00\n",
         "line 2: shifts must be times of day as HH:MM, separated by commas"},
        {"[log]\nshifts = 24:00\n",
         "line 2: shifts must be times of day as HH:MM, separated by commas"},
        {"[log]\nshifts = 06:00, 06:00\n", "line 2: shifts must be distinct, at most 12"},
        {"[log]\nlock = on\n", "line 2: unknown key \"lock\" in [log]"},
        {"[plant]\nport = 0\n", "line 2: port must be a whole number from 1 to 65535"},
        {"[plant]\nunencrypted = true\n", "line 2: unencrypted must be yes or no"},
        {"[plant]\nplant = North/L2\n", "line 2: plant must not hold /, + or #"},
        {"[plant]\nline = L+2\n", "line 2: line must not hold /, + or #"},
        {"[plant]\nbodymaker = BM+\n", "line 2: bodymaker must not hold /, + or #"},
        {"[plant]\nbodymaker =\n", "line 2: bodymaker must not be empty"},
        {"[plant]\ntopic_prefix = a//b\n", "line 2: topic_prefix must not have an empty level"},
        {"[plant]\ntopic_prefix = plant/+\n", "line 2: topic_prefix must not hold + or #"},
        {"[plant]\npassword = secret\n", "line 2: unknown key \"password\" in [plant]"},
        {"[plant]\nplant = N\nline = L\nbodymaker = B\nunencrypted = yes\n",
         "[plant] needs the broker's host"},
        {"[plant]\nhost = mq\nplant = N\nline = L\nunencrypted = yes\n",
         "[plant] needs the plant, line and bodymaker names"},
        {"[plant]\nhost = mq\nplant = N\nline = L\nbodymaker = B\n",
         "[plant] needs tls_ca to check the broker, or unencrypted = yes for a plain connection"},
        {"[plant]\nhost = mq\nplant = N\nline = L\nbodymaker = B\nunencrypted = yes\n"
         "tls_ca = ca.pem\n",
         "[plant] has both unencrypted = yes and TLS files"},
        {"[plant]\nhost = mq\nplant = N\nline = L\nbodymaker = B\ntls_ca = ca.pem\n"
         "tls_cert = bm1.pem\n",
         "[plant] needs tls_cert and tls_key together"},
        {"[plant]\nhost = mq\nplant = N\nline = L\nbodymaker = B\ntls_ca = ca.pem\n"
         "password_file = pw\n",
         "[plant] has a password_file but no username"},
    };
    for (const Case& c : cases) {
        MonitorConfig config;
        std::string error;
        EXPECT_FALSE(ParseMonitorConfig(c.text, &config, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // Several rows set lock = on in a good line before the bad one. The lock must still be off
        // afterwards, so a parser that filled the caller's config line by line would fail here.
        EXPECT_FALSE(config.lock) << "a refused file leaves the defaults: " << c.text;
    }
}

// ReadMonitorConfig puts the path in front of the parser's reason and hands back the default
// config with it.
TEST(MonitorConfigTest, TheProblemNamesTheFile) {
    testsupport::ScratchRoot root;
    const std::string path = root.MonitorConfigFile();
    root.Write(path, "lock = on\ncolour = red\n");
    MonitorConfigRead read = ReadMonitorConfig(path);
    EXPECT_EQ(read.problem, path + ": line 2: unknown key \"colour\"");
    EXPECT_FALSE(read.config.lock);

    // A directory under the file's name exists but cannot be read as a file. That must be reported
    // as a problem, not taken for a missing file, which would quietly give the defaults. The file
    // has to go first to free the name.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    read = ReadMonitorConfig(path);
    // rfind with position 0 can match only at the very start, so this checks the prefix and leaves
    // the wording of the reason open.
    EXPECT_EQ(read.problem.rfind(path + ": ", 0), 0u) << read.problem;
}

}  // namespace
