// Choosing and starting a backend from the environment, and failing clearly without a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/backend/backend.h"
#include "platform/os/clock.h"
#include "platform/ui/ui.h"
#include "tests/support/param_name.h"

namespace {

// Sets (or, with nullopt, removes) environment variables for one scope.
class ScopedEnv {
public:
    // Each old value is copied before Set runs, because the pointer from getenv may not survive a
    // change to the environment. A variable that was unset is saved as nullopt, so the destructor
    // removes it again instead of leaving it empty.
    explicit ScopedEnv(std::map<std::string, std::optional<std::string>> vars) {
        for (auto& [name, value] : vars) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            Set(name, value);
        }
    }
    ~ScopedEnv() {
        for (auto& [name, value] : saved_) Set(name, value);
    }

private:
    static void Set(const std::string& name, const std::optional<std::string>& value) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

// No display of any kind, so that SDL has nothing to open.
ScopedEnv NoDisplay(std::map<std::string, std::optional<std::string>> more = {}) {
    // These assignments replace entries of the same name in the argument, so a caller can add
    // variables but not bring a display back.
    more["DISPLAY"] = std::nullopt;
    more["WAYLAND_DISPLAY"] = std::nullopt;
    more["SDL_VIDEODRIVER"] = std::nullopt;  // SDL's own choice, as on a user's machine
    // Returned as a temporary, this is built directly in the caller's variable. A copy would be
    // harmful: destroying the first object would restore the environment too early.
    return ScopedEnv(std::move(more));
}

// The size is compared only when ok is true; rows that must fail leave it empty.
struct SizeCase {
    const char* text;
    bool ok;
    gdi::Size size;
};

class ParseSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ParseSize, AcceptsWidthByHeightOnly) {
    const SizeCase c = GetParam();
    gdi::Size s{};
    EXPECT_EQ(backend::ParseSize(c.text, s), c.ok);
    if (c.ok) {
        EXPECT_EQ(s, c.size);
    }
}

// The refused rows cover a missing height, a missing width, a third number, and pairs of numbers
// that are too small, negative or too large. Test names come from the text: "-5x700" becomes
// "m5x700".
INSTANTIATE_TEST_SUITE_P(Cases, ParseSize,
                         ::testing::Values(SizeCase{"1024x768", true, {1024, 768}},
                                           SizeCase{"1920x1080", true, {1920, 1080}},
                                           SizeCase{"1024", false, {}}, SizeCase{"x768", false, {}},
                                           SizeCase{"1024x768x2", false, {}},
                                           SizeCase{"10x10", false, {}},
                                           SizeCase{"-5x700", false, {}},
                                           SizeCase{"99999x700", false, {}}),
                         [](const auto& row) { return testsupport::Name(row.param.text); });

// The last three fields are expectations for rows with ok true. In the others they are fillers,
// since the test returns once the error has been checked.
struct EnvCase {
    const char* backend;     // null: unset
    const char* fullscreen;  // null: unset
    const char* size;        // null: unset
    bool ok;
    backend::BackendKind kind;
    bool kiosk;
    gdi::Size expected;
};

class Environment : public ::testing::TestWithParam<EnvCase> {};

TEST_P(Environment, ChoosesTheBackend) {
    const EnvCase c = GetParam();
    // A null becomes nullopt, which makes ScopedEnv remove the variable. All three are set or
    // removed for each row, so values from the shell that runs the tests cannot leak in.
    const auto opt = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
    ScopedEnv env({{"OVERTRAVEL_BACKEND", opt(c.backend)},
                   {"OVERTRAVEL_FULLSCREEN", opt(c.fullscreen)},
                   {"OVERTRAVEL_SCREEN_SIZE", opt(c.size)}});
    const backend::OptionsResult r = backend::OptionsFromEnvironment();
    EXPECT_EQ(r.error.empty(), c.ok) << r.error;
    if (!c.ok) return;
    EXPECT_EQ(r.options.kind, c.kind);
    EXPECT_EQ(r.options.fullscreen, c.kiosk);
    EXPECT_EQ(r.options.size, c.expected);
}

using K = backend::BackendKind;
// With nothing set the choice is a windowed sdl2 with no size. The "1" and "0" rows show that the
// value of the fullscreen variable counts, not just its presence.
INSTANTIATE_TEST_SUITE_P(
    Cases, Environment,
    ::testing::Values(
        EnvCase{nullptr, nullptr, nullptr, true, K::Sdl2, false, {}},
        EnvCase{"offscreen", nullptr, "1920x1080", true, K::Offscreen, false, {1920, 1080}},
        EnvCase{"sdl2", "1", nullptr, true, K::Sdl2, true, {}},
        EnvCase{"sdl2", "0", nullptr, true, K::Sdl2, false, {}},
        EnvCase{"x11", nullptr, nullptr, false, K::Sdl2, false, {}},
        EnvCase{"offscreen", nullptr, "big", false, K::Offscreen, false, {}}),
    [](const auto& row) {
        // Name writes a null pointer as "null", so the first row is "null_null_null" and the
        // second "offscreen_null_1920x1080". The three values together keep the names distinct,
        // which GoogleTest requires.
        return testsupport::Name(row.param.backend, row.param.fullscreen, row.param.size);
    });

TEST(Offscreen, IsAScreenOfTheGivenSizeWithoutInput) {
    // The empty size means that none was asked for, and the backend then takes
    // kDefaultOffscreenSize.
    auto b = backend::Create({K::Offscreen, false, {}, "t"});
    ASSERT_TRUE(b.backend);
    EXPECT_EQ(b.backend->ScreenSize(), backend::kDefaultOffscreenSize);
    EXPECT_FALSE(b.backend->HasInputSource());
    EXPECT_FALSE(b.backend->WantsPresent());
    backend::InputEvent e;
    EXPECT_FALSE(b.backend->PollEvent(e));
}

TEST(Sdl2, WithoutADisplayReportsOneClearLine) {
    ScopedEnv env = NoDisplay();
    const backend::CreateResult r = backend::CreateSdl2({K::Sdl2, false, {}, "t"});
    EXPECT_FALSE(r.backend);
    EXPECT_NE(r.error.find("sdl2 backend"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("OVERTRAVEL_BACKEND=offscreen"), std::string::npos) << r.error;
    // The error carries no line break of its own; the Application test below counts exactly one in
    // what is printed.
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
}

// A display that cannot be reached: SDL would fall back to a driver that shows nothing.
// Its probing leaves memory in the system libraries (the session bus) until the process ends.
TEST(Sdl2, ADisplayThatCannotBeOpenedIsNotReplacedByAnInvisibleOne) {
    // Unlike NoDisplay, this names a display, one where no server is expected to answer.
    // SDL_VIDEODRIVER is removed so that a driver forced from outside cannot decide the result.
    ScopedEnv env({{"DISPLAY", ":987"}, {"WAYLAND_DISPLAY", std::nullopt},
                   {"SDL_VIDEODRIVER", std::nullopt}});
    const backend::CreateResult r = backend::CreateSdl2({K::Sdl2, false, {}, "t"});
    EXPECT_FALSE(r.backend);
    EXPECT_NE(r.error.find("cannot open a display"), std::string::npos) << r.error;
}

// Notes whether start-up got as far as InitInstance and which screen size the program sees there.
// Returning FALSE ends the application without entering its message loop.
class RecordingApp : public CWinApp {
public:
    bool initialised = false;
    gdi::Size screen{};
    BOOL InitInstance() override {
        initialised = true;
        // Read here, while the application is running; by the time RunApplication returns, the
        // tests expect the UI to be stopped.
        screen = {GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYMAXIMIZED)};
        return FALSE;
    }
};

TEST(Application, WithoutAScreenEndsWithOneLineAndExitCodeOne) {
    ScopedEnv env = NoDisplay({{"OVERTRAVEL_BACKEND", "sdl2"}});
    RecordingApp app;
    // Capturing has to begin before RunApplication, or the error line would go to the real stderr
    // and err would be empty.
    testing::internal::CaptureStderr();
    const int code = ui::RunApplication(app);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(app.initialised);
    EXPECT_NE(err.find("cannot open a display"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    // A start that failed must leave nothing running, as later tests in this process may start the
    // UI again.
    EXPECT_FALSE(ui::Started());
}

TEST(Application, RunsOnTheOffscreenScreenTheEnvironmentAsksFor) {
    ScopedEnv env({{"OVERTRAVEL_BACKEND", "offscreen"}, {"OVERTRAVEL_SCREEN_SIZE", "1920x1080"}});
    os::Clock::Use(os::ClockMode::Virtual);
    RecordingApp app;
    // InitInstance returning FALSE is a normal end with code 0, distinct from the 1 for a missing
    // screen.
    EXPECT_EQ(ui::RunApplication(app), 0);
    EXPECT_TRUE(app.initialised);
    EXPECT_EQ(app.screen, (gdi::Size{1920, 1080}));
    EXPECT_FALSE(ui::Started());
}

}  // namespace

// What the system libraries SDL loads keep until the process ends is not ours to free.
extern "C" const char* __lsan_default_suppressions();
// LeakSanitizer finds this hook by its exact name, hence the C linkage and the place outside the
// unnamed namespace. Each "leak:" line hides leaks whose call stack matches the pattern, so a leak
// of our own that passes through these libraries is hidden too.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus\nleak:libX\nleak:libxcb\nleak:libSDL2\n";
}
