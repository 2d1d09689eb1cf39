// A log of one afternoon for the Events window's tests, in UTC so that local time is the log's:
// the session's wall clock stands at 17 Dec 2026 15:30, this shift began at 14:00 and the
// monitor started at 14:30.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "eventlog/log_store.h"
#include "events/events_window.h"
#include "platform/os/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/test_driver.h"
#include "resources/resources.h"
#include "tests/support/scratch_root.h"

namespace events_test {

constexpr int64_t kMinuteUs = 60'000'000;
constexpr int64_t kHourUs = 60 * kMinuteUs;
// 17 Dec 2026 00:00 UTC.
constexpr int64_t kDayUs = ui::test::kSessionWallStartUs - 6 * kHourUs;
constexpr int64_t At(int hour, int minute, int second = 0) {
    return kDayUs + hour * kHourUs + minute * kMinuteUs + second * 1'000'000LL;
}
constexpr int64_t kNowUs = At(15, 30);
constexpr int64_t kMonitorStartUs = At(14, 30);

// Local time is UTC for the length of the program, so that shifts and texts are the log's.
inline void UseUtc() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

struct Afternoon {
    std::vector<eventlog::Stroke> strokes;
    std::vector<eventlog::Event> events;
};

// 600 strokes a second apart from 13:50 (10 over the top limit) in the shift before, 3600 from
// 14:00 (36 over the top limit, 3 double domes) in this one, and 10 last night; rest voltage 2 V,
// 3.5 V for the ten minutes from 14:30.
inline Afternoon MakeAfternoon() {
    Afternoon a;
    int64_t seq = 1;
    const auto stroke = [&](int64_t t, eventlog::StrokeClass c, float volts) {
        a.strokes.push_back({seq++, t, 18.0f, 300, c, volts});
    };
    for (int i = 0; i < 10; ++i) stroke(At(-1, 0, i), eventlog::StrokeClass::InSpec, 2.0f);
    for (int i = 0; i < 600; ++i)
        stroke(At(13, 50, i), i % 60 == 0 ? eventlog::StrokeClass::Over
                                          : eventlog::StrokeClass::InSpec, 2.0f);
    for (int i = 0; i < 3600; ++i) {
        eventlog::StrokeClass c = eventlog::StrokeClass::InSpec;
        if (i % 100 == 50) c = eventlog::StrokeClass::Over;
        if (i % 1200 == 7) c = eventlog::StrokeClass::DoubleDome;
        const bool gap = i >= 1800 && i < 2400;
        stroke(At(14, 0, i), c, gap ? 3.5f : 2.0f);
    }
    using K = eventlog::EventKind;
    const auto event = [&](int64_t t, K kind, const char* action, const char* detail) {
        a.events.push_back({0, t, kind, action, detail, 0, std::nullopt});
    };
    event(At(-2, 30), K::Measuring, "started", "the monitor started");
    event(At(13, 55), K::Banner, "shown", "Over Spec");
    event(At(14, 10), K::Banner, "shown", "Over Spec");
    event(At(14, 11), K::Banner, "gone", "Over Spec");
    event(At(14, 20), K::Banner, "shown", "Double Dome");
    event(At(14, 30), K::SensorGap, "bad", "3.50 V");
    event(At(14, 40), K::PressStopped, "stopped", "");
    event(At(14, 45), K::Setting, "changed", "spec top limit 30 -> 32 thou");
    event(At(14, 50), K::Log, "strokes dropped", "120 strokes");
    event(At(15, 0), K::Dialog, "opened", "Setup");
    return a;
}

inline void WriteLog(const std::filesystem::path& path, const Afternoon& a) {
    eventlog::StoreError error;
    auto store = eventlog::Store::Open(path.string(), eventlog::Store::Access::ReadWrite, &error);
    ASSERT_TRUE(store) << error.text;
    ASSERT_TRUE(store->Append(a.strokes, a.events, &error)) << error.text;
}

// The window system at W x H on the virtual clock at kNowUs, resources registered.
class EventsTestAt : public ::testing::Test {
protected:
    explicit EventsTestAt(gdi::Size screen) : session_(screen) {
        UseUtc();
        os::Clock::SetVirtualWallStartUs(kNowUs);
        RegisterResources();
    }
    void TearDown() override {
        if (CEventsDlg* w = OpenEventsWindow()) w->SendMessage(WM_CLOSE);
        ui::test::Pump();
    }

    std::filesystem::path LogPath() const { return root_.path() / "overtravel.db"; }
    EventsWindowSource Source() const {
        return {LogPath().string(), eventlog::kDefaultShiftStarts, kMonitorStartUs};
    }
    // Opens the window over nothing and lets it paint.
    CEventsDlg& Open(const EventsWindowSource& source) {
        ShowEventsWindow(nullptr, source);
        ui::test::Pump();
        CEventsDlg* w = OpenEventsWindow();
        if (w == nullptr) ADD_FAILURE() << "the Events window did not open";
        return *w;
    }
    // Waits (in real time, the export's thread does not run on the virtual clock) until the
    // export is done, then lets the window take its result.
    static void WaitForExport(const CEventsDlg& w) {
        for (int i = 0; i < 20'000 && w.Exporting(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(w.Exporting()) << "the export did not end";
        ui::test::AdvanceMs(300);
    }

    testsupport::ScratchRoot root_;
    ui::test::Session session_;
    CWinApp app_{"events-test"};
};

class EventsTest : public EventsTestAt {
protected:
    EventsTest() : EventsTestAt({1024, 768}) {}
};

}  // namespace events_test
