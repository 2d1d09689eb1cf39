// Strokes and events made up for the log's tests, and a database in a scratch folder.
#pragma once

#include <string>
#include <vector>

#include "eventlog/log_store.h"
#include "tests/support/scratch_root.h"

namespace logtest {

inline eventlog::Stroke MakeStroke(int64_t seq, int64_t timeUs,
                                   eventlog::StrokeClass cls = eventlog::StrokeClass::InSpec,
                                   float restVolts = 2.0f) {
    eventlog::Stroke s;
    s.seq = seq;
    s.timeUs = timeUs;
    s.overtravel = 15.25f;
    s.speed = 300;
    s.cls = cls;
    s.restVolts = restVolts;
    return s;
}

inline eventlog::Event MakeEvent(int64_t timeUs, eventlog::EventKind kind, std::string action,
                                 std::string detail = {}) {
    eventlog::Event e;
    e.timeUs = timeUs;
    e.kind = kind;
    e.action = std::move(action);
    e.detail = std::move(detail);
    return e;
}

// A read-write store at `path`, failing the test when it cannot be opened.
inline std::unique_ptr<eventlog::Store> OpenStore(const std::string& path,
                                                  eventlog::Store::Access access =
                                                      eventlog::Store::Access::ReadWrite) {
    eventlog::StoreError error;
    auto store = eventlog::Store::Open(path, access, &error);
    EXPECT_TRUE(store) << error.text;
    return store;
}

// 2026-12-17 06:00:00 UTC.
inline constexpr int64_t kMorningUs = 1'797'487'200'000'000LL;
inline constexpr int64_t kSecondUs = 1'000'000;
inline constexpr int64_t kHourUs = 3600 * kSecondUs;

}  // namespace logtest
