// The plant overview's parts without a network: what it reads from the monitors' messages, its
// configuration, and the picture it keeps in its database across a restart.
#include <gtest/gtest.h>

#include <string>

#include "eventlog/log_export.h"
#include "plantview/change_stream.h"
#include "plantview/json_value.h"
#include "plantview/plant_db.h"
#include "plantview/plant_picture.h"
#include "plantview/service_config.h"
#include "tests/support/scratch_root.h"

namespace {

using plantview::json::Parse;

TEST(PlantJsonTest, ReadsWhatMonitorsWriteAndRefusesWhatIsNotJson) {
    std::string error;
    const auto v = Parse(R"( {"a":[1,-2.5e3,true,null],"s":"\u00e9\"\ud83d\ude00\n","o":{}} )", &error);
    ASSERT_TRUE(v) << error;
    EXPECT_EQ(v->Find("a")->Items().size(), 4u);
    EXPECT_EQ(v->Find("a")->Items()[1].Number(), -2500);
    EXPECT_EQ(*v->TextAt("s"), "\xc3\xa9\"\xf0\x9f\x98\x80\n");
    EXPECT_TRUE(v->Find("o")->IsObject());
    // A key that is not there gives a null pointer, and a number asked of a text gives a result
    // that tests false, so a caller has to check before using either.
    EXPECT_EQ(v->Find("missing"), nullptr);
    EXPECT_FALSE(v->NumberAt("s"));

    // Among the rules broken here: a comma before the closing bracket, a missing colon, a leading
    // zero, a point without digits, an unknown escape, half a surrogate pair, a bare control
    // character, and text after the value. 1e999 is well formed but too large for a double, and is
    // refused instead of becoming infinity.
    const std::string bad[] = {"", "{", "[1,]", "{\"a\" 1}", "01", "1.", "-", "\"\\x\"", "\"\\ud800\"",
                               "\"a\x01\"", "nul", "{} x", "1e999", std::string(40, '[')};
    for (const std::string& text : bad) EXPECT_FALSE(Parse(text, &error)) << text;
}

TEST(PlantServiceConfigTest, TheFileIsReadAndTheCommandLineWins) {
    testsupport::ScratchFolder folder;
    const auto file = folder.path() / "plant.conf";
    folder.Write(file, "# the plant\nbroker_host = broker.plant\nbroker_tls_ca = /etc/ca.crt\n"
                       "listen = 0.0.0.0:8443\ndays = 3\ntopic_prefix = site/overtravel\n");
    plantview::Command c;
    ASSERT_EQ(plantview::ParseCommandLine({"--config", file.string(), "--days", "9", "--data", "/srv/p"}, &c), "");
    EXPECT_EQ(c.config.broker.host, "broker.plant");
    // The file sets no port. 8883 is the registered port of MQTT over TLS, which Port() gives
    // here, where a CA is configured.
    EXPECT_EQ(c.config.broker.Port(), 8883);
    EXPECT_EQ(c.config.broker.topicPrefix, "site/overtravel");
    EXPECT_EQ(c.config.listenHost, "0.0.0.0");
    EXPECT_EQ(c.config.listenPort, 8443);
    EXPECT_EQ(c.config.days, 9);
    EXPECT_EQ(c.config.data, "/srv/p");

    // problem is the whole text expected: empty when the arguments are accepted, nullptr when only
    // a part of the message is checked. Cases about another key also pass broker_unencrypted,
    // because without it or a CA the missing broker_tls_ca would be a problem of its own.
    struct Case {
        std::vector<std::string> args;
        const char* problem;
    } cases[] = {
        {{}, "broker_tls_ca is needed to check the broker, or broker_unencrypted = yes for a plain connection"},
        {{"--broker_unencrypted", "yes", "--broker_port", "0"}, "--broker_port: broker_port must be a whole number from 1 to 65535"},
        {{"--broker_unencrypted", "yes", "--listen", "8080"}, "--listen: listen must be address:port, as 127.0.0.1:8080"},
        {{"--broker_unencrypted", "yes", "--days", "0"}, "--days: days must be a whole number from 1 to 3660"},
        {{"--broker_unencrypted", "yes", "--tls_cert", "c.pem"}, "tls_cert and tls_key go together"},
        {{"--broker_unencrypted", "yes", "--topic_prefix", "a/#"}, "--topic_prefix: topic_prefix must not hold + or #"},
        {{"--broker_unencrypted", "yes", "--colour", "red"}, "--colour: unknown key \"colour\""},
        {{"--broker_unencrypted"}, "--broker_unencrypted takes a value"},
        {{"--config", (folder.path() / "none.conf").string()}, nullptr},
        {{"--broker_unencrypted", "yes"}, ""},
    };
    for (const Case& k : cases) {
        plantview::Command command;
        const std::string problem = plantview::ParseCommandLine(k.args, &command);
        // nullptr has to be handled first, as comparing a std::string with a null const char* is
        // undefined.
        if (k.problem == nullptr) EXPECT_NE(problem.find("none.conf: "), std::string::npos) << problem;
        else EXPECT_EQ(problem, k.problem);
    }
}

constexpr const char* kBase = "overtravel/North/L1/BM1/";
constexpr int64_t kNowUs = 1'797'487'200'000'000LL;  // 2026-12-17 06:00 UTC

// Builds a stroke exactly as the service gives it back, since the tests compare the texts byte for
// byte; overtravel is therefore passed as text and keeps its two decimals. The time follows from
// seq at 200 ms a stroke: stroke 2 is at 06:00:00.400000Z.
std::string StrokeText(int64_t seq, const char* cls = "in spec", const char* overtravel = "15.00") {
    return "{\"seq\":" + std::to_string(seq) + ",\"time\":\"" +
           eventlog::IsoTimeText(kNowUs + seq * 200'000) + "\",\"overtravel\":" + overtravel +
           ",\"speed\":300,\"class\":\"" + cls + "\",\"restVolts\":2.000}";
}

// Holds what outlasts a restart inside one test: the folder with the database file, and the change
// stream. Databases and pictures are locals of the test, so the end of a block ends one service
// and the next OpenDb() finds its file. GoogleTest makes a new fixture for each test, so no test
// sees another's strokes.
class PictureTest : public ::testing::Test {
protected:
    std::string Path() const { return (folder_.path() / "plant.db").string(); }
    std::unique_ptr<plantview::PlantDb> OpenDb() {
        std::string error;
        auto db = plantview::PlantDb::Open(Path(), &error);
        EXPECT_TRUE(db) << error;
        return db;
    }
    // Reads through a Reader opened on the file, not through the picture, so it sees what has
    // reached the database; the tests call Flush() first for that reason. If the reader does not
    // open, the && stops before it is used and the result is empty.
    std::vector<eventlog::Stroke> Strokes(int64_t id, int64_t from = INT64_MIN) {
        std::string error;
        auto reader = plantview::PlantDb::Reader::Open(Path(), &error);
        std::vector<eventlog::Stroke> strokes;
        EXPECT_TRUE(reader && reader->Strokes(id, from, INT64_MAX, &strokes, &error)) << error;
        return strokes;
    }
    testsupport::ScratchFolder folder_;
    plantview::ChangeStream stream_;
    std::string error_;
};

TEST_F(PictureTest, MessagesMakeTheTileAndTheHistoryAndSurviveARestart) {
    {
        // At the end of this block the picture goes before the database it points to, as locals
        // are destroyed in reverse order.
        auto db = OpenDb();
        plantview::PlantPicture picture(db.get(), &stream_, "overtravel", 86'400'000'000LL);
        ASSERT_TRUE(picture.Load(&error_));
        // Taken before the first message, so that Wait() below starts here and yields what the
        // messages posted.
        const uint64_t start = stream_.Head();
        EXPECT_EQ(picture.Apply(std::string(kBase) + "status",
                                R"({"status":"online","time":"2026-12-17T05:00:00.000000Z"})", true, kNowUs),
                  "");
        EXPECT_EQ(picture.Apply(std::string(kBase) + "state", R"({"state":"MEASURING","banners":["Over Spec"]})",
                                false, kNowUs),
                  "");
        // A batch heard twice (a monitor sends again what was not acknowledged) is kept once.
        const std::string batch = "{\"strokes\":[" + StrokeText(1) + "," + StrokeText(2, "over", "41.26") + "]}";
        EXPECT_EQ(picture.Apply(std::string(kBase) + "strokes", batch, false, kNowUs), "");
        EXPECT_EQ(picture.Apply(std::string(kBase) + "strokes", batch, false, kNowUs), "");
        EXPECT_EQ(picture.Apply(std::string(kBase) + "events",
                                R"({"id":7,"time":"2026-12-17T06:00:00.400000Z","kind":"banner","action":"shown","detail":"Over Spec","stroke":2,"value":null})",
                                false, kNowUs),
                  "");
        EXPECT_EQ(picture.Flush(kNowUs), "");

        uint64_t at = start;
        std::string live;
        ASSERT_EQ(stream_.Wait(&at, std::chrono::milliseconds(0), &live), plantview::ChangeStream::Next::Data);
        EXPECT_NE(live.find("event: strokes\ndata: {\"bodymaker\":1,\"strokes\":[{\"seq\":1,"), std::string::npos);
        EXPECT_NE(live.find("event: event\ndata: {\"bodymaker\":1,\"id\":7,"), std::string::npos);
    }
    // A new start over the same database has the picture, before any message.
    auto db = OpenDb();
    plantview::PlantPicture picture(db.get(), &stream_, "overtravel", 86'400'000'000LL);
    ASSERT_TRUE(picture.Load(&error_)) << error_;
    const auto tiles = picture.Tiles();
    ASSERT_EQ(tiles.size(), 1u);
    const plantview::Tile& t = tiles[0];
    EXPECT_EQ(t.id, 1);
    EXPECT_EQ(t.name, "BM1");
    EXPECT_TRUE(t.online);
    // The status message says 05:00 but kNowUs is 06:00: last seen is the arrival time given to
    // Apply(), not the time in the message.
    EXPECT_EQ(t.lastSeenUs, kNowUs);
    EXPECT_EQ(t.stateJson, R"({"state":"MEASURING","banners":["Over Spec"]})");
    EXPECT_EQ(t.lastStrokeJson, StrokeText(2, "over", "41.26"));
    EXPECT_EQ(t.lastAlarm, "Over Spec");
    // The alarm's time is the banner event's own, 0.4 s after kNowUs, not its arrival time.
    EXPECT_EQ(eventlog::IsoTimeText(t.lastAlarmUs), "2026-12-17T06:00:00.400000Z");
    ASSERT_EQ(Strokes(1).size(), 2u);
    EXPECT_EQ(eventlog::StrokeJson(Strokes(1)[1]), StrokeText(2, "over", "41.26"));
    EXPECT_TRUE(plantview::TileJson(t).starts_with(
        R"({"id":1,"plant":"North","line":"L1","name":"BM1","online":true,"lastSeen":"2026-12-17T06:00:00.000000Z",)"
        R"("state":{"state":"MEASURING","banners":["Over Spec"]},"lastStroke":{"seq":2,)"))
        << plantview::TileJson(t);
}

TEST_F(PictureTest, TheShiftsStartIsTakenFromTheStateAlsoAfterARestart) {
    // 06:00 on this day is kNowUs written as text, so both checks below can compare with the
    // constant.
    const std::string state = R"({"state":"MEASURING","counters":{"shiftStart":"2026-12-17T06:00:00.000000Z"}})";
    {
        auto db = OpenDb();
        plantview::PlantPicture picture(db.get(), &stream_, "overtravel", 86'400'000'000LL);
        ASSERT_EQ(picture.Apply(std::string(kBase) + "state", state, false, kNowUs), "");
        EXPECT_EQ(picture.Find(1)->shiftStartUs, kNowUs);
        ASSERT_EQ(picture.Flush(kNowUs), "");
    }
    auto db = OpenDb();
    plantview::PlantPicture picture(db.get(), &stream_, "overtravel", 86'400'000'000LL);
    ASSERT_TRUE(picture.Load(&error_)) << error_;
    EXPECT_EQ(picture.Find(1)->shiftStartUs, kNowUs);
}

TEST_F(PictureTest, WhatIsNotAMonitorsMessageIsLeftOutAndSaysWhy) {
    auto db = OpenDb();
    plantview::PlantPicture picture(db.get(), &stream_, "overtravel", 86'400'000'000LL);
    struct Case {
        std::string topic, payload;
        const char* problem;
    } cases[] = {
        {"elsewhere/North/L1/BM1/state", "{}", "not under the prefix"},
        {"overtravel/North/L1/state", "{}", "not PLANT/LINE/BODYMAKER/KIND"},
        {"overtravel/North/L1/BM1/x/state", "{}", "not PLANT/LINE/BODYMAKER/KIND"},
        {"overtravel/North//BM1/state", "{}", "an empty level"},
        {"overtravel/North/L1/BM1/settings", "{}", "not a topic the monitors publish"},
        {"overtravel/North/L1/BM1/state", "[1]", "state: not an object"},
        {"overtravel/North/L1/BM1/status", R"({"status":"maybe"})", "status: neither online nor offline"},
        {"overtravel/North/L1/BM1/strokes", "{\"strokes\":[{\"seq\":1}]}",
         "strokes: a stroke without its seq, time, overtravel, speed, class or restVolts"},
        {"overtravel/North/L1/BM1/strokes", "{\"strokes\":[" + StrokeText(1, "sideways") + "]}",
         "strokes: a stroke without its seq, time, overtravel, speed, class or restVolts"},
        {"overtravel/North/L1/BM1/events", R"({"id":1,"time":"now","kind":"banner","action":"","detail":""})",
         "events: an event without its id, time, kind, action or detail"},
        {"overtravel/North/L1/BM1/strokes", "{\"strokes\":[" + StrokeText(1) + "]}", ""},
    };
    // The cases share one picture and the good batch comes last, so it also shows that the
    // refusals before it do not keep a later message out.
    for (const Case& k : cases) EXPECT_EQ(picture.Apply(k.topic, k.payload, false, kNowUs), k.problem) << k.topic;
    EXPECT_EQ(picture.Flush(kNowUs), "");
    EXPECT_EQ(Strokes(1).size(), 1u) << "only the good batch";
}

TEST_F(PictureTest, StrokesAndEventsOlderThanTheDaysKeptAreForgotten) {
    auto db = OpenDb();
    plantview::PlantPicture picture(db.get(), &stream_, "overtravel", 60'000'000);  // a minute
    const std::string batch = "{\"strokes\":[" + StrokeText(1) + "," + StrokeText(400) + "]}";
    // Stroke 400 lies 80 s ahead of the arrival time given here, yet the batch is taken. Age is
    // judged by the time given to Flush(): at 100 s with 60 s kept the limit is 40 s, so stroke 1
    // at 0.2 s goes and stroke 400 stays.
    ASSERT_EQ(picture.Apply(std::string(kBase) + "strokes", batch, false, kNowUs), "");
    // Stroke 400 is 80 s after stroke 1: at kNowUs + 100 s only it is less than a minute old.
    ASSERT_EQ(picture.Flush(kNowUs + 100'000'000), "");
    const auto kept = Strokes(1);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].seq, 400);
}

}  // namespace
