// The plant overview's web side in this process, asked by a real HTTP client: the API's answers
// and refusals, the live stream, the page's files, and the locks a plant puts on it (users,
// HTTPS).
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "eventlog/log_export.h"
#include "plantview/change_stream.h"
#include "plantview/plant_db.h"
#include "plantview/plant_picture.h"
#include "plantview/service_config.h"
#include "plantview/web_files.h"
#include "plantview/web_server.h"
#include "plantview/web_users.h"
#include "tests/support/inflate.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/scratch_root.h"

namespace {

constexpr const char* kBase = "overtravel/North/L1/BM1/";

// The time is given, not derived from seq, because the tests need strokes on either side of the
// shift's start.
std::string StrokeText(int64_t seq, int64_t timeUs) {
    return "{\"seq\":" + std::to_string(seq) + ",\"time\":\"" + eventlog::IsoTimeText(timeUs) +
           "\",\"overtravel\":15.00,\"speed\":300,\"class\":\"in spec\",\"restVolts\":2.000}";
}

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The web server runs in this process and gets plain pointers to the picture and the stream, so
// TearDown() stops it before the members go. Members are destroyed in reverse order, which puts
// picture_ before the db_ and stream_ it points to, and folder_ last, after the database in it.
class WebTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        db_ = plantview::PlantDb::Open(Path(), &error);
        ASSERT_TRUE(db_) << error;
        picture_ = std::make_unique<plantview::PlantPicture>(db_.get(), &stream_, "overtravel", 86'400'000'000LL);
        // A shift that began an hour ago, one stroke before it and two in it.
        const int64_t now = NowUs();
        shiftStart_ = now - 3'600'000'000LL;
        // Within the day the service keeps, whatever day the test runs.
        eventTime_ = eventlog::IsoTimeText(now - 1'800'000'000LL);
        ASSERT_EQ(picture_->Apply(std::string(kBase) + "state",
                                  "{\"state\":\"MEASURING\",\"counters\":{\"shiftStart\":\"" +
                                      eventlog::IsoTimeText(shiftStart_) + "\"}}",
                                  false, now),
                  "");
        // Stroke 1 lies one microsecond before the shift and stroke 2 exactly on its start, so the
        // tests can see that the start itself belongs to the shift. Stroke 3 is a millisecond old.
        ASSERT_EQ(picture_->Apply(std::string(kBase) + "strokes",
                                  "{\"strokes\":[" + StrokeText(1, shiftStart_ - 1) + "," +
                                      StrokeText(2, shiftStart_) + "," + StrokeText(3, now - 1000) + "]}",
                                  false, now),
                  "");
        ASSERT_EQ(picture_->Apply(std::string(kBase) + "events",
                                  R"({"id":4,"time":")" + eventTime_ +
                                      R"(","kind":"sensor gap","action":"bad","detail":"out of 1 to 3 V, \"low\"","stroke":null,"value":0.5})",
                                  false, now),
                  "");
        // The web side is given the database's path, not db_, so the strokes and events have to be
        // written to the file first.
        ASSERT_EQ(picture_->Flush(now), "");
    }
    // Also runs when a test is skipped or fails before Serve(), so StopWeb() has to bear being
    // called with no server running.
    void TearDown() override { plantview::StopWeb(); }

    // The service on a port the system gives.
    void Serve(plantview::Config config = {}, plantview::WebUsers* users = nullptr) {
        // config is a copy, so port 0 replaces what the test set without changing the test's own.
        // WebPort() tells the port the system chose, so Client() is of use only after this.
        config.listenPort = 0;
        ASSERT_EQ(plantview::StartWeb(config, {picture_.get(), &stream_, users, Path()}), "");
    }
    httplib::Client Client() {
        httplib::Client c("127.0.0.1", plantview::WebPort());
        c.set_read_timeout(5);
        return c;
    }
    std::string Path() const { return (folder_.path() / "plant.db").string(); }

    testsupport::ScratchFolder folder_;
    plantview::ChangeStream stream_;
    std::unique_ptr<plantview::PlantDb> db_;
    std::unique_ptr<plantview::PlantPicture> picture_;
    int64_t shiftStart_ = 0;
    std::string eventTime_;
};

TEST_F(WebTest, TheApiAnswersWithTheTilesTheShiftsStrokesAndTheEvents) {
    Serve();
    auto c = Client();
    auto all = c.Get("/api/bodymakers");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->status, 200);
    EXPECT_EQ(all->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_NE(all->body.find(R"("bodymakers":[{"id":1,"plant":"North","line":"L1","name":"BM1","online":false,)"),
              std::string::npos) << all->body;

    auto one = c.Get("/api/bodymakers/1");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->body, plantview::TileJson(*picture_->Find(1)));

    // By default the strokes of the bodymaker's shift, as published.
    auto shift = c.Get("/api/bodymakers/1/strokes");
    ASSERT_TRUE(shift);
    EXPECT_EQ(shift->status, 200);
    EXPECT_EQ(shift->body.find("{\"seq\":1,"), std::string::npos) << "before the shift";
    // The two strokes must follow each other with only a comma between. Stroke 3's time was not
    // kept by SetUp(), so only the first nine characters, {"seq":3, are compared, and the time 0
    // is cut off with the rest.
    EXPECT_NE(shift->body.find(StrokeText(2, shiftStart_) + "," + StrokeText(3, 0).substr(0, 9)), std::string::npos)
        << shift->body;
    // from reaches back before the shift, so here stroke 1 is the first row, straight after the
    // header. A time without seconds is accepted too.
    auto csv = c.Get("/api/bodymakers/1/strokes?format=csv&from=2020-01-01T00:00Z");
    ASSERT_TRUE(csv);
    EXPECT_EQ(csv->get_header_value("Content-Disposition"), "attachment; filename=\"North-L1-BM1-strokes.csv\"");
    EXPECT_TRUE(csv->body.starts_with(std::string(eventlog::kStrokesCsvHeader) + "\n1,")) << csv->body;

    auto events = c.Get("/api/events?bodymaker=1");
    ASSERT_TRUE(events);
    // The event comes back with its inner quotes escaped again, null still null, and 0.5 written
    // with three decimals.
    EXPECT_EQ(events->body,
              R"({"events":[{"bodymaker":1,"id":4,"time":")" + eventTime_ + R"(","kind":"sensor gap",)"
              R"("action":"bad","detail":"out of 1 to 3 V, \"low\"","stroke":null,"value":0.500}]})");
}

TEST_F(WebTest, BadQuestionsGetTheirReasonAndNothingButReadingIsAnswered) {
    Serve();
    auto c = Client();
    // A null body means that only the status is checked. 5001 is one past the highest limit.
    struct Case {
        const char* path;
        int status;
        const char* body;
    } cases[] = {
        {"/api/bodymakers/2", 404, R"({"error":"no such bodymaker"})"},
        {"/api/bodymakers/2/strokes", 404, R"({"error":"no such bodymaker"})"},
        {"/api/bodymakers/1/strokes?from=yesterday", 400,
         R"({"error":"from is not a time such as 2026-12-17T06:00:00Z: yesterday"})"},
        {"/api/bodymakers/1/strokes?format=xml", 400, R"({"error":"format is json or csv"})"},
        {"/api/events?limit=5001", 400, R"({"error":"limit must be a whole number from 1 to 5000"})"},
        {"/api/events?bodymaker=x", 400, R"({"error":"bodymaker must be a whole number from 1 to 2147483647"})"},
        {"/../etc/passwd", 404, nullptr},
        {"/nothing.js", 404, R"({"error":"no such file"})"},
    };
    for (const Case& k : cases) {
        auto r = c.Get(k.path);
        ASSERT_TRUE(r) << k.path;
        EXPECT_EQ(r->status, k.status) << k.path;
        if (k.body) {
            EXPECT_EQ(r->body, k.body) << k.path;
        }
    }
    // The path exists, so the refusal is about the method: 405, with Allow naming the methods that
    // are answered. After the DELETE the bodymaker must still be there.
    auto post = c.Post("/api/bodymakers", "{}", "application/json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
    EXPECT_EQ(post->get_header_value("Allow"), "GET, HEAD");
    auto del = c.Delete("/api/bodymakers/1");
    ASSERT_TRUE(del);
    EXPECT_EQ(del->status, 405);
    EXPECT_TRUE(picture_->Find(1));
}

TEST_F(WebTest, ThePagesFilesAreServedFromTheProgramWithAStrictPolicy) {
    Serve();
    auto c = Client();
    for (const plantview::WebFile& f : plantview::WebFiles()) {
        std::string path = "/";
        path.append(f.name);
        auto r = c.Get(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << f.name;
        EXPECT_EQ(r->body, f.bytes) << f.name;
        EXPECT_EQ(r->get_header_value("Content-Type"), f.contentType) << f.name;
    }
    auto root = c.Get("/");
    ASSERT_TRUE(root);
    // default-src 'self' lets a browser load the page's parts from this server only, unless
    // another directive says otherwise; nosniff keeps it from guessing a type other than the
    // Content-Type sent.
    EXPECT_NE(root->get_header_value("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
    EXPECT_EQ(root->get_header_value("X-Content-Type-Options"), "nosniff");
}

TEST_F(WebTest, AShiftsStrokesGoGzippedToWhoeverTakesGzip) {
    // The batches hold strokes 100 to 1099 and 1100 to 2099, 200 ms apart. The last is 419.8 s
    // after start, so they all lie within the shift that began an hour ago, and the API's default
    // range takes them in.
    const int64_t start = shiftStart_ + 1'000'000;
    for (int batch = 0; batch < 2; ++batch) {
        std::string strokes = "{\"strokes\":[";
        for (int i = 0; i < 1000; ++i) {
            const int64_t seq = 100 + batch * 1000 + i;
            if (i != 0) strokes += ',';
            strokes += StrokeText(seq, start + seq * 200'000);
        }
        ASSERT_EQ(picture_->Apply(std::string(kBase) + "strokes", strokes + "]}", false, NowUs()), "");
    }
    ASSERT_EQ(picture_->Flush(NowUs()), "");
    Serve();
    for (const char* path : {"/api/bodymakers/1/strokes", "/api/bodymakers/1/strokes?format=csv"}) {
        auto c = Client();
        // Otherwise the client could unpack the answer itself, and the packed size could not be
        // measured.
        c.set_decompress(false);
        auto plain = c.Get(path, {{"Accept-Encoding", "identity"}});
        auto packed = c.Get(path, {{"Accept-Encoding", "gzip, deflate, br"}});
        ASSERT_TRUE(plain && packed) << path;
        EXPECT_EQ(plain->get_header_value("Content-Encoding"), "") << path;
        // 2000 strokes of about 116 bytes make some 230 kB of JSON, well over this floor. They
        // differ in little but number and time, so less than a quarter should be left when packed.
        EXPECT_GT(plain->body.size(), 64u * 1024) << path;
        EXPECT_EQ(packed->get_header_value("Content-Encoding"), "gzip") << path;
        EXPECT_LT(packed->body.size(), plain->body.size() / 4) << path;
        EXPECT_EQ(testsupport::Inflate(packed->body, testsupport::Packing::Gzip), plain->body) << path;
    }
}

TEST_F(WebTest, TheStreamCarriesEachChangeAsItComes) {
    Serve();
    std::mutex mu;
    std::string received;
    std::atomic<bool> done{false};
    // Get() returns only when the receiver says false or the connection ends or times out, so it
    // needs its own thread. The receiver appends before it decides, so the piece that ends the
    // read is kept. It stops at the first bodymaker event, or at the next piece after done is set.
    std::thread reader([&] {
        auto c = Client();
        c.Get("/api/stream", [&](const char* data, size_t length) {
            std::lock_guard lock(mu);
            received.append(data, length);
            return received.find("event: bodymaker") == std::string::npos && !done;
        });
    });
    // The reader is on the stream once a change posted now reaches it; post until it does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string batch = "{\"strokes\":[" + StrokeText(9, NowUs()) + "]}";
    while (std::chrono::steady_clock::now() < deadline) {
        picture_->Apply(std::string(kBase) + "strokes", batch, false, NowUs());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Locked only after the sleep, so that the reader can append meanwhile.
        std::lock_guard lock(mu);
        if (!received.empty()) break;
    }
    // The loop ends with the first bytes received or after five seconds. If nothing more arrives,
    // the client's read timeout ends Get(), so that join() returns.
    done = true;
    reader.join();
    std::lock_guard lock(mu);
    EXPECT_NE(received.find("event: strokes\ndata: {\"bodymaker\":1,\"strokes\":[{\"seq\":9,"), std::string::npos)
        << received;
    EXPECT_NE(received.find("event: bodymaker\ndata: {\"id\":1,"), std::string::npos) << received;
}

TEST_F(WebTest, WithAUsersFileOnlyItsUsersGetIn) {
    const std::string line = plantview::HashLine("quality", "s3cret pass");
    ASSERT_TRUE(line.starts_with("quality:$argon2id$")) << line;
    EXPECT_EQ(line.find("s3cret"), std::string::npos);
    folder_.Write(folder_.path() / "users", "# who may look\n" + line + "\n");
    std::string error;
    auto users = plantview::WebUsers::Load((folder_.path() / "users").string(), &error);
    ASSERT_TRUE(users) << error;
    Serve({}, users.get());

    // A null user sends no credentials at all. A wrong password and an unknown name both give 401,
    // so the status does not tell which names exist. The right pair is asked twice, each time from
    // a new client, so a repeated login is tested too.
    struct Case {
        const char* user;
        const char* password;
        int status;
    } cases[] = {{nullptr, nullptr, 401}, {"quality", "wrong", 401}, {"maintenance", "s3cret pass", 401},
                 {"quality", "s3cret pass", 200}, {"quality", "s3cret pass", 200}};
    for (const Case& k : cases) {
        auto c = Client();
        if (k.user) c.set_basic_auth(k.user, k.password);
        auto r = c.Get("/api/bodymakers");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, k.status) << (k.user ? k.user : "nobody") << " " << (k.password ? k.password : "");
        // This header is what makes a browser ask for name and password. The refusal must not
        // carry the plant's data.
        if (k.status == 401) {
            EXPECT_EQ(r->get_header_value("WWW-Authenticate"), "Basic realm=\"Overtravel plant\", charset=\"UTF-8\"");
            EXPECT_EQ(r->body.find("BM1"), std::string::npos);
        }
    }

    // A line without a colon, a hash that is not one, and a file that names nobody: Load() refuses
    // the file in each case instead of giving a list without users.
    for (const char* bad : {"quality\n", "quality:not-a-hash\n", "# nobody\n"}) {
        folder_.Write(folder_.path() / "bad-users", bad);
        EXPECT_FALSE(plantview::WebUsers::Load((folder_.path() / "bad-users").string(), &error)) << bad;
    }
}

TEST_F(WebTest, OverHttpsTheCertificateIsTheOneConfigured) {
    // The broker fixture makes a CA and a certificate for 127.0.0.1 with openssl.
    std::string why;
    // The broker is started for its certificate, key and CAs, not for its messages. Where it is
    // not installed the test is skipped.
    testsupport::BrokerOptions options{.tls = true};
    if (!testsupport::Broker::Installed(options, &why)) GTEST_SKIP() << why;
    auto broker = testsupport::Broker::Start(options, &why);
    ASSERT_TRUE(broker) << why;
    plantview::Config config;
    config.tlsCert = (broker->folder() / "server.crt").string();
    config.tlsKey = (broker->folder() / "server.key").string();
    Serve(config);

    httplib::SSLClient trusting("127.0.0.1", plantview::WebPort());
    trusting.set_ca_cert_path(broker->caFile().c_str());
    trusting.enable_server_certificate_verification(true);
    auto r = trusting.Get("/api/bodymakers/1");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);

    // This client trusts a CA that did not sign the certificate, so the handshake fails and Get()
    // has no response at all, not an HTTP error status.
    httplib::SSLClient doubting("127.0.0.1", plantview::WebPort());
    doubting.set_ca_cert_path(broker->untrustedCaFile().c_str());
    doubting.enable_server_certificate_verification(true);
    EXPECT_FALSE(doubting.Get("/api/bodymakers/1"));

    // Stopped first, so that the next start is judged by its missing key file and not by a server
    // still running. StartWeb() is called directly because Serve() demands success, and the port
    // is set to 0 here because Serve() changed only its copy.
    plantview::StopWeb();
    config.tlsKey = (broker->folder() / "none.key").string();
    config.listenPort = 0;
    EXPECT_NE(plantview::StartWeb(config, {picture_.get(), &stream_, nullptr, Path()}).find("cannot be used"),
              std::string::npos);
}

}  // namespace
