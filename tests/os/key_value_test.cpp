// The key = value format of our configuration files.
#include "platform/os/key_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each row reads "line [section] key=value", so one comparison checks number, section, key, value
// and order together.
struct Seen {
    std::vector<std::string> rows;
    std::string error;
    bool ok = false;
};

Seen Parse(std::string_view text, os::Sections sections) {
    Seen seen;
    // The sink's answer steers the parser: an empty string means go on, any other text stops it
    // and becomes the error, with the line number put in front.
    const auto sink = [&seen](const os::KeyValue& kv) -> std::string {
        if (kv.key == "bad") return "bad is refused";
        seen.rows.push_back(std::to_string(kv.line) + " [" + std::string(kv.section) + "] " +
                            std::string(kv.key) + "=" + std::string(kv.value));
        return {};
    };
    seen.ok = os::ParseKeyValues(text, sections, sink, &seen.error);
    return seen;
}

TEST(KeyValueTest, KeysComeInFileOrderWithTheirLineAndSection) {
    const Seen s = Parse(
        "\xEF\xBB\xBF# comment\n  lock =  on  # trailing\n\n[plant]\r\nhost=broker\n[ log ]\nx =\n",
        os::Sections::Allowed);
    ASSERT_TRUE(s.ok) << s.error;
    // The byte order mark is skipped, and comment, blank and section lines count too, so host on
    // the fifth line is reported as 5. Spaces inside the brackets, the carriage return and the
    // trailing comment are dropped, and an empty value is allowed.
    EXPECT_EQ(s.rows, (std::vector<std::string>{"2 [] lock=on", "5 [plant] host=broker",
                                                "7 [log] x="}));
}

TEST(KeyValueTest, TheFirstProblemStopsWithItsLine) {
    struct Case {
        const char* text;
        os::Sections sections;
        const char* error;
    } cases[] = {
        {"a = 1\nno equals sign\n", os::Sections::Allowed, "line 2: expected \"key = value\""},
        {"[plant]\n", os::Sections::Refused, "line 1: this file has no sections"},
        {"[]\n", os::Sections::Allowed,
         "line 1: expected \"[section]\" with a name of letters, digits, - or _"},
        {"[pl ant]\n", os::Sections::Allowed,
         "line 1: expected \"[section]\" with a name of letters, digits, - or _"},
        {"[plant\n", os::Sections::Allowed,
         "line 1: expected \"[section]\" with a name of letters, digits, - or _"},
        {"a = 1\n\nbad = 2\nc = 3\n", os::Sections::Allowed, "line 3: bad is refused"},
    };
    // The messages are compared whole, so changing their wording in the parser means changing it
    // here.
    for (const Case& c : cases) {
        const Seen s = Parse(c.text, c.sections);
        EXPECT_FALSE(s.ok) << c.text;
        EXPECT_EQ(s.error, c.error) << c.text;
    }
}

}  // namespace
