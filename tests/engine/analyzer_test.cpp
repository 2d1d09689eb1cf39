#include "acquisition/stroke_analyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "acquisition/constants.h"

namespace {

constexpr int32_t kBase = 32768 + 6554;  // about 2 V
constexpr float kS = 2.6f;               // V/mm

struct Ring {
    std::vector<uint16_t> codes = std::vector<uint16_t>(RING_SIZE, kBase);
    uint16_t& at(int32_t pos) { return codes[RingOffset(pos, 0)]; }
};

// A triangular spike of `height` codes rising over `rise` samples and falling over `fall`.
void AddSpike(Ring& r, int32_t peak, int32_t height, int32_t rise, int32_t fall) {
    for (int32_t o = -rise; o <= fall; ++o) {
        const int32_t span = o < 0 ? rise : fall;
        const double k = 1.0 - std::abs(o) / static_cast<double>(span + 1);
        r.at(peak + o) = static_cast<uint16_t>(kBase + std::lround(height * k));
    }
}

// Establishes the baseline on quiet samples, then feeds the ring from `first` for `count`.
StrokeAnalyzer Established(Ring& quiet) {
    StrokeAnalyzer a;
    a.Reset();
    a.ProcessBatch(quiet.codes.data(), 0, 600);
    EXPECT_TRUE(a.baselineEstablished);
    EXPECT_EQ(a.baseline, kBase);
    return a;
}

TEST(StrokeAnalyzerTest, BaselineNeeds521QuietSamplesAndRestartsOnAGroupOver60Off) {
    struct Case { int offset; bool restarts; };
    for (Case c : {Case{60, false}, Case{61, true}, Case{-61, true}}) {
        Ring r;
        // The fifth group of 20 after the 21 warm-up samples is `offset` codes off.
        for (int32_t i = 21 + 80; i < 21 + 100; ++i) r.at(i) = uint16_t(kBase + c.offset);
        StrokeAnalyzer a;
        a.Reset();
        for (int32_t i = 0; i < 520; ++i) a.ProcessBatch(r.codes.data(), i, 1);
        EXPECT_FALSE(a.baselineEstablished) << c.offset;
        a.ProcessBatch(r.codes.data(), 520, 1);
        EXPECT_EQ(a.baselineEstablished, !c.restarts) << c.offset;
        if (!c.restarts) {
            EXPECT_EQ(a.baseline, kBase);
        }
    }
}

TEST(StrokeAnalyzerTest, TheBatchThatEndsEstablishmentIsNotTracked) {
    Ring r;
    r.at(560) = kBase + 5000;
    StrokeAnalyzer a;
    a.Reset();
    a.ProcessBatch(r.codes.data(), 0, 600);
    EXPECT_TRUE(a.baselineEstablished);
    EXPECT_FALSE(a.haveCandidate);
}

TEST(StrokeAnalyzerTest, FollowsTheEarliestHighestSampleAcrossTheRingEnd) {
    Ring r;
    StrokeAnalyzer a = Established(r);
    r.at(15870) = kBase + 900;
    r.at(5) = kBase + 900;  // equal, later: does not win
    a.ProcessBatch(r.codes.data(), 15800, 200);  // 15800..15871, 0..127
    EXPECT_TRUE(a.haveCandidate);
    EXPECT_EQ(a.peakIndex, 15870);
    EXPECT_EQ(a.samplesSincePeak, 200 - 71);
    EXPECT_FALSE(a.CandidateDue());
    a.ProcessBatch(r.codes.data(), 128, 371);
    EXPECT_TRUE(a.CandidateDue());
}

TEST(StrokeAnalyzerTest, BaselineFollowsOnlyWhenThreeSlotAveragesAgree) {
    Ring r;
    StrokeAnalyzer a = Established(r);
    for (auto& c : r.codes) c = kBase + 30;
    a.ProcessBatch(r.codes.data(), 0, 300);
    EXPECT_EQ(a.baseline, kBase + 30);
    for (auto& c : r.codes) c = kBase + 200;  // a jump: the slots disagree until all refill
    a.ProcessBatch(r.codes.data(), 0, 200);
    EXPECT_EQ(a.baseline, kBase + 30);
    a.ProcessBatch(r.codes.data(), 0, 100);
    EXPECT_EQ(a.baseline, kBase + 200);
}

struct JudgeCase {
    const char* name;
    int32_t height;
    int32_t rise, fall;
    Verdict expected;
    int32_t extraOffset = 0;  // one sample set to extraValue codes above the baseline
    int32_t extraValue = 0;
};

// Heights: 0.3 V is 983 codes; S x 0.0127 V is 108.2 codes.
TEST(StrokeAnalyzerTest, JudgesShapes) {
    const JudgeCase cases[] = {
        {"large spike", 3000, 60, 60, Verdict::Accepted},
        {"small spike", 500, 60, 60, Verdict::Accepted},
        {"too low", 100, 60, 60, Verdict::Rejected},
        {"one sample", 3000, 0, 0, Verdict::Rejected},
        {"above 80 percent 167 before", 3000, 60, 60, Verdict::Rejected, -167, 2401},
        {"at 80 percent 167 before", 3000, 60, 60, Verdict::Accepted, -167, 2400},
        {"higher than the peak 400 before", 3000, 60, 60, Verdict::Rejected, -400, 3001},
        {"small spike staying above mid for 200", 500, 60, 450, Verdict::Rejected},
    };
    for (const JudgeCase& c : cases) {
        Ring r;
        StrokeAnalyzer a = Established(r);
        AddSpike(r, 5000, c.height, c.rise, c.fall);
        if (c.extraOffset) r.at(5000 + c.extraOffset) = uint16_t(kBase + c.extraValue);
        a.ProcessBatch(r.codes.data(), 4601, 1000);  // the extra sample stays unseen
        ASSERT_TRUE(a.CandidateDue()) << c.name;
        ASSERT_EQ(a.peakIndex, 5000) << c.name;
        EXPECT_EQ(a.Judge(r.codes.data(), kS), c.expected) << c.name;
    }
}

TEST(StrokeAnalyzerTest, HeightExactlyHalfAThouPassesTheHeightTest) {
    // With S = 1/(0.0127 x 32768 x k) ... choose S so that 200 codes are exactly S x 0.0127 V.
    const float S = static_cast<float>(200 * VOLTS_PER_CODE / 0.0127);
    for (int32_t height : {199, 200}) {
        Ring r;
        StrokeAnalyzer a = Established(r);
        AddSpike(r, 5000, height, 60, 60);
        a.ProcessBatch(r.codes.data(), 600, 5000);
        const Verdict v = a.Judge(r.codes.data(), S);
        if (height == 199) {
            EXPECT_EQ(v, Verdict::Rejected);
        } else {
            EXPECT_NE(v, Verdict::Rejected) << "the height test must pass at exactly the limit";
        }
    }
}

TEST(StrokeAnalyzerTest, RingingBeforeASmallSpikeIsVibration) {
    Ring r;
    StrokeAnalyzer a = Established(r);
    AddSpike(r, 5000, 500, 10, 60);
    // Ringing well below the baseline within 200 samples before the rise.
    for (int32_t o = 40; o < 120; o += 2) r.at(5000 - o) = kBase - 400;
    for (int32_t o = 41; o < 120; o += 2) r.at(5000 - o) = kBase + 350;
    a.ProcessBatch(r.codes.data(), 600, 5000);
    EXPECT_EQ(a.Judge(r.codes.data(), kS), Verdict::Vibration);
    EXPECT_EQ(a.vibrationPeakIndex, 5000);
    EXPECT_EQ(a.vibrationBaseline, kBase);
    EXPECT_NEAR(a.vibrationOvertravel, 500 * VOLTS_PER_CODE / (kS * 0.0254), 1e-3);
}

TEST(StrokeAnalyzerTest, NoisyQuietWindowRejects) {
    Ring r;
    StrokeAnalyzer a = Established(r);
    AddSpike(r, 5000, 3000, 60, 60);
    // S x 16.64 = 43.3 codes: a mean 44 codes high 450..499 after the peak rejects.
    for (int32_t o = 450; o <= 499; ++o) r.at(5000 + o) = kBase + 44;
    a.ProcessBatch(r.codes.data(), 600, 5000);
    EXPECT_EQ(a.Judge(r.codes.data(), kS), Verdict::Rejected);
}

TEST(StrokeAnalyzerTest, WindowsAcrossTheRingEndReadBothSides) {
    // One sample that must reject: in a quiet window wholly across the ring's end (peaks at
    // either end), or on the far side of the end where it runs through a window (the quiet
    // windows before and after the peak, and the 20 samples before it).
    struct Case {
        int32_t peak, offset, height;
    };
    for (const Case c : {Case{0, -450, 3000}, Case{RING_SIZE - 1, -450, 3000},
                         Case{470, -460, 3000}, Case{RING_SIZE - 470, 490, 3000},
                         Case{10, -5, 3001}}) {
        Ring r;
        StrokeAnalyzer a = Established(r);
        AddSpike(r, c.peak, 3000, 60, 60);
        a.ProcessBatch(r.codes.data(), RingOffset(c.peak, -1000), 1600);
        ASSERT_EQ(a.peakIndex, c.peak);
        EXPECT_EQ(a.Judge(r.codes.data(), kS), Verdict::Accepted) << c.peak;
        r.at(c.peak + c.offset) = static_cast<uint16_t>(kBase + c.height);
        EXPECT_EQ(a.Judge(r.codes.data(), kS), Verdict::Rejected) << c.peak << " " << c.offset;
    }
}

}  // namespace
