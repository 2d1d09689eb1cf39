// The payloads the monitor publishes: what a plant's dashboards and historians parse.
#include "plant/messages.h"

#include <gtest/gtest.h>

namespace {

// 2026-12-17 06:00:00 UTC.
constexpr int64_t kMorningUs = 1'797'487'200'000'000LL;

// Fills a state with values that have more digits than the payload shows: 2.0125 V must come out
// as 2.013 and 41.256 as 41.26. The numbers 0 and 1 are published as words: sensorGap 0 as good,
// protectionArmed 1 as true, alarmOutput 0 as low.
plant::MonitorState Measuring() {
    plant::MonitorState s;
    s.timeUs = kMorningUs;
    s.headline = "MEASURING";
    s.detail = "1 204 strokes since start, last at 07:00:00";
    s.banners = {"Over Spec", "Double Dome"};
    s.sensorGap = 0;
    s.restVolts = 2.0125;
    s.protectionEnabled = true;
    s.protectionArmed = 1;
    s.alarmOutput = 0;
    s.lastOvertravel = 41.256;
    s.lastSpeed = 301;
    s.topLimit = 40;
    s.lowLimit = 10;
    s.unitShown = "mm";
    return s;
}

TEST(PlantMessagesTest, TheStateNamesItsUnitsAndCarriesTheCounters) {
    eventlog::Counters c;
    c.shiftStartUs = kMorningUs;
    // Six hours of 3,600,000,000 microseconds before 06:00 give midnight, and the monitor's start
    // lies one second before the shift's, so a mix-up of the three times in the payload would
    // show.
    c.dayStartUs = kMorningUs - 6 * 3'600'000'000LL;
    c.sinceUs = kMorningUs - 1'000'000;
    c.shift.strokes = 10;
    // The index picks the payload's field: 0 is inSpec, 1 over, 2 under, 3 doubleDome and 4
    // zeroRecord. The classes add up to the strokes, 7 + 2 + 1 = 10.
    c.shift.byClass[0] = 7;
    c.shift.byClass[1] = 2;
    c.shift.byClass[3] = 1;
    c.today = c.shift;
    c.sinceStart.strokes = 3;
    c.sinceStart.byClass[4] = 3;
    // Alarms have an order of their own: 0 is overSpec, and 4 is pressStopped.
    c.alarms[0] = 2;
    c.alarms[4] = 1;
    EXPECT_EQ(plant::StateJson(Measuring(), &c),
              R"({"time":"2026-12-17T06:00:00.000000Z",)"
              R"("units":{"overtravel":"thou","speed":"cans/min","restVolts":"V"},)"
              R"("unitShown":"mm","state":"MEASURING",)"
              R"("detail":"1 204 strokes since start, last at 07:00:00",)"
              R"("banners":["Over Spec","Double Dome"],"sensorGap":"good","restVolts":2.013,)"
              R"("protection":{"enabled":true,"armed":true},"alarmOutput":"low",)"
              R"("lastOvertravel":41.26,"lastSpeed":301,"limits":{"top":40,"low":10},)"
              R"("counters":{"shiftStart":"2026-12-17T06:00:00.000000Z",)"
              R"("dayStart":"2026-12-17T00:00:00.000000Z",)"
              R"("monitorStart":"2026-12-17T05:59:59.000000Z",)"
              R"("shift":{"strokes":10,"inSpec":7,"over":2,"under":0,"doubleDome":1,"zeroRecord":0},)"
              R"("today":{"strokes":10,"inSpec":7,"over":2,"under":0,"doubleDome":1,"zeroRecord":0},)"
              R"("sinceStart":{"strokes":3,"inSpec":0,"over":0,"under":0,"doubleDome":0,"zeroRecord":3},)"
              R"("shiftAlarms":{"overSpec":2,"underSpec":0,"doubleDome":0,"sensorGap":0,"pressStopped":1}}})");
}

TEST(PlantMessagesTest, WhatIsNotKnownYetIsNull) {
    plant::MonitorState s;
    s.timeUs = kMorningUs;
    s.headline = "NOT MEASURING";
    // The quotation marks must be escaped, or the text would end the JSON string early.
    s.detail = "the \"board\" is missing";
    s.unitShown = "thou";
    // A null pointer for the counters is published as null, not as zeros, so a reader can tell a
    // missing count from a count of none. The limits and protection.enabled have no such state and
    // come out as 0 and false.
    EXPECT_EQ(plant::StateJson(s, nullptr),
              R"({"time":"2026-12-17T06:00:00.000000Z",)"
              R"("units":{"overtravel":"thou","speed":"cans/min","restVolts":"V"},)"
              R"("unitShown":"thou","state":"NOT MEASURING","detail":"the \"board\" is missing",)"
              R"("banners":[],"sensorGap":null,"restVolts":null,)"
              R"("protection":{"enabled":false,"armed":null},"alarmOutput":null,)"
              R"("lastOvertravel":null,"lastSpeed":null,"limits":{"top":0,"low":0},)"
              R"("counters":null})");
}

TEST(PlantMessagesTest, StrokesEventsAndStatus) {
    eventlog::Stroke k;
    k.seq = 17;
    k.timeUs = kMorningUs + 125;
    k.overtravel = 12.5f;
    // A speed of -1 is published as null, so that no reader takes it for a measured value.
    k.speed = -1;
    k.cls = eventlog::StrokeClass::Under;
    k.restVolts = 1.75f;
    const eventlog::Stroke two[] = {k, k};
    EXPECT_EQ(plant::StrokesJson(std::span(two, 1)),
              R"({"units":{"overtravel":"thou","speed":"cans/min","restVolts":"V"},"strokes":[)"
              R"({"seq":17,"time":"2026-12-17T06:00:00.000125Z","overtravel":12.50,"speed":null,)"
              R"("class":"under","restVolts":1.750}]})");
    // The first ]} lies at the very end, so both strokes share one array; the next check finds the
    // comma between them.
    EXPECT_EQ(plant::StrokesJson(two).find("]}"), plant::StrokesJson(two).size() - 2);
    EXPECT_NE(plant::StrokesJson(two).find("},{\"seq\":17"), std::string::npos);

    eventlog::Event e;
    e.id = 9;
    e.timeUs = kMorningUs;
    e.kind = eventlog::EventKind::SensorGap;
    e.action = "bad";
    e.detail = "out of 1 to 3 V";
    e.value = 3.4;
    EXPECT_EQ(plant::EventJson(e),
              R"({"units":{"value":"V"},"id":9,"time":"2026-12-17T06:00:00.000000Z",)"
              R"("kind":"sensor gap","action":"bad","detail":"out of 1 to 3 V","stroke":null,)"
              R"("value":3.400})");

    EXPECT_EQ(plant::StatusJson(true, kMorningUs),
              R"({"status":"online","time":"2026-12-17T06:00:00.000000Z"})");
    // Without a time the text is the one that the publishing tests expect from the broker after a
    // monitor was killed.
    EXPECT_EQ(plant::StatusJson(false, std::nullopt), R"({"status":"offline"})");
}

TEST(PlantMessagesTest, AStateIsNewWhenAnythingButItsTimeChanged) {
    const plant::MonitorState a = Measuring();
    plant::MonitorState b = a;
    b.timeUs += 5'000'000;
    EXPECT_TRUE(a.SameAs(b));
    b.banners.pop_back();
    EXPECT_FALSE(a.SameAs(b));
    // b starts again from a before each change; with the earlier difference left in, SameAs would
    // be false whatever the new field did.
    b = a;
    b.lastSpeed.reset();
    EXPECT_FALSE(a.SameAs(b));
    b = a;
    b.alarmOutput = 1;
    EXPECT_FALSE(a.SameAs(b));
}

}  // namespace
