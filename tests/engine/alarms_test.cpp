/*
 * Drives the engine one stroke or ring turn at a time and checks what that does to the banners,
 * the gauge, the stroke history, the signature, the speed and the two output bits. State lives in
 * globals such as alarmState, runState and settings, so the order of strokes inside a test
 * matters: a banner's hold counts strokes, and a double dome compares a stroke with the one
 * before. Screen events collect in the log and output writes collect until taken, so a test that
 * judges a single step clears, counts or takes them first. The deadline and speed tests pass
 * everything as arguments and need no fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine_fixture.h"
#include "platform/daq/cbw.h"
#include "platform/daq/device.h"
#include "tests/support/driving.h"
#include "tests/support/param_name.h"

namespace {

using AlarmsTest = EngineTest;

// The banners on screen after each stroke, as a compact string: I (in spec), O, U, D.
std::string Banners() {
    // The letters come in a fixed order, not the order of showing, so "OU" says nothing about
    // which alarm came first. An empty string means no banner at all.
    std::string s;
    if (alarmState.inSpecShown) s += 'I';
    if (alarmState.overSpecShown) s += 'O';
    if (alarmState.underSpecShown) s += 'U';
    if (alarmState.doubleDomeShown) s += 'D';
    return s;
}

// Both limits belong to the good range: 30 is in spec and 30.01 over, 5 is in spec and 4.99 under.
struct LimitCase {
    float overtravel;
    const char* banners;
};

class LimitsTest : public EngineTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitsTest, ClassifiesAgainstTheLimitsAsRealNumbers) {
    // A single first stroke cannot be a double dome, so even 100 gives "O" without a D and the
    // string shows the limits alone.
    Strokes(1, GetParam().overtravel);
    EXPECT_EQ(Banners(), GetParam().banners);
}

INSTANTIATE_TEST_SUITE_P(Overtravel, LimitsTest,
                         ::testing::Values(LimitCase{30.0f, "I"}, LimitCase{30.01f, "O"},
                                           LimitCase{5.0f, "I"}, LimitCase{4.99f, "U"},
                                           LimitCase{0.0f, "U"}, LimitCase{100.0f, "O"}),
                         [](const auto& row) { return testsupport::Name(row.param.overtravel); });

TEST_F(AlarmsTest, BannerHoldsThroughTwentyStrokesAndGoesAtTheTwentyFirst) {
    Strokes(1, 40);
    EXPECT_EQ(Banners(), "O");
    // These strokes are in spec, but "I" stays away while the over spec banner is held. The drop
    // from 40 to 10 is no double dome either, since only a rise counts.
    Strokes(20, 10);
    EXPECT_EQ(Banners(), "O");
    Strokes(1, 10);
    EXPECT_EQ(Banners(), "I");
}

TEST_F(AlarmsTest, UnderSpecShownWhileOverSpecKeepsOverSpecAndItsHold) {
    Strokes(1, 40);
    // Over spec was stroke 1 and these are strokes 2 to 6. The hold of 20 keeps O through stroke
    // 21 and drops it at stroke 22, whatever under spec does meanwhile. The test ends at stroke
    // 27, the 21st after the last under spec stroke, so U has gone too.
    Strokes(5, 4);
    EXPECT_EQ(Banners(), "OU");
    Strokes(15, 6);  // 20 strokes after the over spec one
    EXPECT_EQ(Banners(), "OU");
    Strokes(1, 6);
    EXPECT_EQ(Banners(), "U") << "over spec goes when its own hold has passed";
    Strokes(5, 6);
    EXPECT_EQ(Banners(), "I");
}

struct DomeCase {
    float first, second;
    bool dome;
};

class DoubleDomeTest : public EngineTest, public ::testing::WithParamInterface<DomeCase> {};

TEST_P(DoubleDomeTest, IsAJumpOverTheSensitivity) {
    // The first level is struck twice, so the jump is judged against an ordinary stroke and not
    // right after the first one, which is exempt. A rise of 2 passes, a rise of 2.5 is a dome, and
    // a fall of 10 is not.
    Strokes(2, GetParam().first);
    Strokes(1, GetParam().second);
    EXPECT_EQ(alarmState.doubleDomeShown, GetParam().dome);
}

INSTANTIATE_TEST_SUITE_P(Jumps, DoubleDomeTest,
                         ::testing::Values(DomeCase{10, 12, false}, DomeCase{10, 12.5f, true},
                                           DomeCase{20, 10, false}),
                         [](const auto& row) {
                             return testsupport::Name(row.param.first, "to", row.param.second);
                         });

TEST_F(AlarmsTest, FirstStrokeAfterAResetIsNeverADoubleDome) {
    // Against a stored 0, a stroke of 25 would be a jump far over the sensitivity, so only the
    // exemption of the first stroke can keep the banner away.
    runState.previousOvertravel = 0;
    Strokes(1, 25);
    EXPECT_FALSE(alarmState.doubleDomeShown) << "the first stroke after a reset never is one";
}

TEST_F(AlarmsTest, NoStrokeStateErasesBannersAtTheNextStroke) {
    Strokes(1, 40);
    Strokes(1, 12);
    EXPECT_EQ(Banners(), "O");
    EnterNoStrokeState(true);
    runState.lastOvertravel = 13;
    // The stroke that ends the no-stroke state only clears the old banners: 13 is in spec, yet "I"
    // appears only with the stroke after it.
    RecordStroke(13, NO_SPEED);
    EXPECT_EQ(Banners(), "");
    EXPECT_FALSE(runState.noStrokeState);
    Strokes(1, 13);
    EXPECT_EQ(Banners(), "I");
}

TEST_F(AlarmsTest, BannersReachTheScreenAsTilesAndErases) {
    Strokes(1, 10);
    Strokes(1, 40);
    std::vector<std::pair<int32_t, int32_t>> tiles;
    for (const ScreenEvent& e : log.Events())
        if (e.kind == ScreenEvent::Kind::ShowTile && e.a != int32_t(StatusSlot::D))
            tiles.emplace_back(e.a, e.b);
    // In spec and over spec share slot A, so the second tile takes the place of the first. The
    // step from 10 to 40 is also a double dome, which has slot C to itself. Slot D is left out
    // above because it carries the sensor gap and not a banner.
    const std::vector<std::pair<int32_t, int32_t>> expected{
        {int32_t(StatusSlot::A), int32_t(StatusTile::InSpec)},
        {int32_t(StatusSlot::A), int32_t(StatusTile::OverSpec)},
        {int32_t(StatusSlot::C), int32_t(StatusTile::DoubleDome)},
    };
    EXPECT_EQ(tiles, expected);
}

TEST_F(AlarmsTest, SensorGapIsJudgedOnlyWhenTheBarMovesAPixel) {
    // State 0 is a gap inside the good band and 1 one outside it, too small or too large. From 0.5
    // to 0.502 V the bar would move about 0.08 pixel and from 3.0 to 3.003 V about 0.12, so
    // neither is drawn.
    struct Step { float volts; int32_t state; bool drawn; };
    // With a 1024 x 768 screen the gauge is 407 pixels high: about 39.6 pixels a volt.
    const Step steps[] = {
        {2.0f, 0, true},  {0.5f, 1, true}, {0.502f, 1, false}, {3.0f, 0, true},
        {3.003f, 0, false}, {3.5f, 1, true}, {-1.0f, 1, false},
    };
    for (const Step& s : steps) {
        const size_t before = log.Count(ScreenEvent::Kind::RedrawGaugeGrid);
        ShowSensorVoltage(s.volts);
        EXPECT_EQ(alarmState.sensorGapState, s.state) << s.volts;
        EXPECT_EQ(log.Count(ScreenEvent::Kind::RedrawGaugeGrid) > before, s.drawn) << s.volts;
    }
    EXPECT_FLOAT_EQ(runState.lastSensorVolts, 3.5f) << "-1 means no reading and changes nothing";
}

TEST_F(AlarmsTest, BarShrinkRepaintsTheGaugeInItsOwnColours) {
    ShowSensorVoltage(5.0f);  // drawn whole, above the band
    // Drops the events of the first, whole drawing, so that only the fills of the shrink are
    // compared.
    log.Clear();
    ShowSensorVoltage(0.5f);  // shrinks through the band to below it
    std::vector<int32_t> fills;
    for (const ScreenEvent& e : log.Events())
        if (e.kind == ScreenEvent::Kind::FillGauge) fills.push_back(e.e);
    const std::vector<int32_t> expected{int32_t(GaugeFill::Panel), int32_t(GaugeFill::Panel),
                                        int32_t(GaugeFill::Good)};
    EXPECT_EQ(fills, expected);
}

// A ring turn without a stroke: two vibrations or more make a zero stroke when the settings
// show them; fewer carry over to the next turn.
class RingTurnTest : public EngineTest,
                     public ::testing::WithParamInterface<std::tuple<int32_t, bool>> {};

TEST_P(RingTurnTest, WithVibrationsRecordsAZeroStroke) {
    const auto [vibrations, showZero] = GetParam();
    settings.showZeroOvertravel = showZero;
    runState.vibrationCount = vibrations;
    strokeAnalyzer.vibrationPeakIndex = 100;
    // The count is used up at two or more even when zero strokes are hidden: 3 hidden vibrations
    // record nothing and still leave 0, while a single one stays 1 for the next turn.
    const bool zeroStroke = showZero && vibrations >= 2;
    EXPECT_EQ(CheckRingTurn(2.0f), zeroStroke);
    EXPECT_EQ(strokeHistory.writeIndex, zeroStroke ? 1u : 0u);
    EXPECT_EQ(runState.vibrationCount, vibrations >= 2 ? 0 : vibrations);
    if (zeroStroke) {
        EXPECT_FLOAT_EQ(strokeHistory.overtravel[0], 0);
        EXPECT_EQ(strokeHistory.speed[0], NO_SPEED);
        EXPECT_TRUE(runState.signatureAvailable);
        EXPECT_EQ(Banners(), "U") << "a zero stroke is classified like any other";
    }
}

INSTANTIATE_TEST_SUITE_P(Vibrations, RingTurnTest,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3), ::testing::Bool()),
                         [](const auto& row) {
                             return testsupport::Name(std::get<0>(row.param), "vibrations",
                                                      std::get<1>(row.param) ? "shown" : "hidden");
                         });

TEST_F(AlarmsTest, SignatureCaptureTakesTheSamplesAroundThePeakAcrossTheRingEnd) {
    // Each sample holds its own ring index, so the captured values show where they came from. The
    // window starts 500 samples before the peak: 100 - 500 wraps to 15472, index 400 is ring
    // position 0, and the peak lands at 500.
    for (int32_t i = 0; i < RING_SIZE; ++i) sampleRing.codes[i] = uint16_t(i);
    runState.pendingPeakIndex = 100;
    CaptureSignature();
    EXPECT_EQ(signatureBuffer.samples[0], 15472);
    EXPECT_EQ(signatureBuffer.samples[399], 15871);
    EXPECT_EQ(signatureBuffer.samples[400], 0);
    EXPECT_EQ(signatureBuffer.samples[500], 100);
    EXPECT_EQ(signatureBuffer.samples[1000], 600);
    EXPECT_EQ(runState.pendingPeakIndex, -1);
    EXPECT_TRUE(runState.signatureAvailable);
}

TEST(SignatureDeadlineTest, CapturesOnlyWhileTheScanIsAboutToReachThePeak) {
    struct Case { int32_t peak, newIndex; bool due; };
    // What counts is how far the peak lies ahead of newIndex, going round the ring of 15872: 1 to
    // 4999 samples is due. From 10973 to 100 is 4999, from 10972 it is 5000 and too far, and 0 or
    // a peak already passed is not due. A peak of -1 means none is pending.
    const Case cases[] = {
        {100, 90, true}, {100, 15000, true}, {100, 100, false}, {100, 110, false},
        {100, 10973, true}, {100, 10972, false}, {-1, 90, false}, {15871, 15000, true}, {0, 15871, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SignatureDue(c.peak, c.newIndex), c.due) << c.peak << " " << c.newIndex;
}

TEST(SpeedTest, MissedStrokesAreCorrected) {
    struct Case { int32_t previous, peak, lastSpeed; bool noStroke; int32_t speed; };
    // The speed is 600000 divided by the samples between peaks, cut to a whole number: 2000
    // samples give 300. With a last speed of 300, 4000 samples give 150, taken as one missed
    // stroke and doubled; 6000 give 100, taken as two and tripled. The correction comes before the
    // lower limit of 100, so 94 still becomes 282. Without a last speed nothing is corrected and
    // 150 stands.
    const Case cases[] = {
        {0, 2000, 300, false, 300},     {0, 4000, 300, false, 300},
        {0, 6000, 300, false, 300},     {0, 7000, 300, false, NO_SPEED},
        {0, 5000, 300, false, NO_SPEED}, {0, 4000, NO_SPEED, false, 150},
        {-1, 2000, 300, false, NO_SPEED}, {0, 2000, 300, true, NO_SPEED},
        {15000, 1128, 300, false, 300},  // across the ring end: 2000 samples
        {100, 100, NO_SPEED, false, NO_SPEED},  // a whole ring: 37 cpm, below 100
        {0, 6100, NO_SPEED, false, NO_SPEED},   // 98 cpm
        {0, 6000, NO_SPEED, false, 100},        // 100 cpm is the lowest speed
        {0, 6001, NO_SPEED, false, NO_SPEED},   // 99 cpm
        // Each edge of the missed-stroke bands of 300 cpm, from both sides: below 0.52 x 300
        // = 156 and above 0.48 x 300 = 144 one stroke was missed, between 0.313 x 300 = 93.9
        // and 0.353 x 300 = 105.9 two were; what falls between the bands is no speed.
        {0, 3846, 300, false, 156},       {0, 3870, 300, false, 310},  // 156 and 155
        {0, 4137, 300, false, 290},       {0, 4166, 300, false, NO_SPEED},  // 145 and 144
        {0, 5660, 300, false, NO_SPEED},  {0, 5714, 300, false, 315},  // 106 and 105
        {0, 6382, 300, false, 282},       {0, 6383, 300, false, NO_SPEED},  // 94 and 93
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeSpeed(c.previous, c.peak, c.lastSpeed, c.noStroke), c.speed)
            << c.previous << " " << c.peak << " " << c.lastSpeed;
}

}  // namespace

namespace {

// The output writes since the last call, as "bit=value" words on one line.
std::string Writes() {
    std::string s;
    for (const std::string& w : testsupport::TakeWrites()) {
        if (!s.empty()) s += ' ';
        s += w;
    }
    return s;
}

// Bit 1 is high while protection is armed. Bit 0 is the alarm output and works the other way
// round: 0 is an alarm and 1 releases it.
class ProtectionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        daq::ResetBoardZero();
        cbDConfigBit(0, AUXPORT, ALARM_OUTPUT_BIT, DIGITALOUT);
        cbDConfigBit(0, AUXPORT, PROTECTION_ARMED_BIT, DIGITALOUT);
        settings.protectionEnabled = 1;
        strokeAnalyzer.baseline = 32768 + 6554;  // 2 V: the sensor gap is right
        // Takes and drops whatever was written during the setup, so each test starts from an empty
        // list.
        Writes();
    }
};

TEST_F(ProtectionTest, OutputBitsFollowTheAlarmsAndTheGap) {
    Strokes(1, 10);
    EXPECT_EQ(Writes(), "1=1") << "each stroke arms protection from the sensor gap";
    Strokes(1, 40);
    EXPECT_EQ(Writes(), "1=1 0=0");
    Strokes(1, 39);
    EXPECT_EQ(Writes(), "1=1 0=0") << "every alarm stroke drives the output again";
    Strokes(1, 20);
    EXPECT_EQ(Writes(), "1=1 0=1") << "released at the first stroke without an alarm";
    EXPECT_TRUE(alarmState.overSpecShown) << "while the banner stays";
    // No vibrations were counted, so the turn makes no stroke and returns false. At 0.5 V the gap
    // is outside its band, which alone disarms protection and trips the output.
    EXPECT_TRUE(CheckRingTurn(0.5f) == false);
    EXPECT_EQ(Writes(), "1=0 0=0") << "a turn without a stroke: gap judged, alarm output low";
    EXPECT_TRUE(runState.tripActive);
}

TEST_F(ProtectionTest, GuardedActionNeedsASecondPressThenSuspendsProtection) {
    Strokes(1, 40);  // tripped
    Writes();
    // The first press only asks for another and must leave the outputs alone. The second one
    // lowers the armed bit before it releases the alarm output, and ends the trip.
    EXPECT_FALSE(ConfirmGuardedAction(true));
    EXPECT_TRUE(runState.pressAgainPending);
    EXPECT_EQ(log.Count(ScreenEvent::Kind::ShowPressAgain), 1u);
    EXPECT_EQ(Writes(), "");
    EXPECT_TRUE(ConfirmGuardedAction(true));
    EXPECT_FALSE(runState.pressAgainPending);
    EXPECT_EQ(Writes(), "1=0 0=1");
    EXPECT_FALSE(runState.tripActive);

    settings.protectionEnabled = 0;
    EXPECT_TRUE(ConfirmGuardedAction(true)) << "without protection the first press goes on";
    Strokes(1, 40);
    EXPECT_EQ(Writes(), "") << "and the outputs are never driven";
}

}  // namespace
