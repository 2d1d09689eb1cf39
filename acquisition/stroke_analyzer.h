// Turns the sensor's sample stream into strokes: establishes and tracks the baseline, follows the
// highest sample as the peak candidate, and judges a candidate's shape once 500 quiet samples
// have followed it. Pure logic on the ring; recording an accepted stroke is the engine's job.
#pragma once

#include <cstdint>

#include "acquisition/constants.h"

enum class Verdict { Rejected, Vibration, Accepted };

struct StrokeAnalyzer {
    // Baseline.
    bool baselineEstablished = false;
    int32_t baseline = 0;
    int32_t warmupCount = 0;
    int32_t settleCount = 0;
    int32_t warmupAverage = 0;
    int32_t groupSum = 0;
    int32_t lastGroupAverage = 0;
    int32_t baselineSlots[3] = {0, 0, 0};
    int32_t activeSlot = 2;
    int32_t slotCycle = 0;

    // Peak candidate.
    bool haveCandidate = false;
    uint16_t peakValue = 32768;
    int32_t peakIndex = -1;
    int32_t samplesSincePeak = 0;

    // Last vibration candidate, for the zero-overtravel record.
    int32_t vibrationBaseline = 0;
    uint16_t vibrationPeak = 0;
    int32_t vibrationPeakIndex = 0;
    float vibrationOvertravel = 0;

    float peakHeightVolts = 0;

    void Reset();
    // The run loop's batch: `count` samples from ring position `first`, around the ring.
    void ProcessBatch(const uint16_t* ring, int32_t first, int32_t count) {
        // A turn's usual batch, short and short of the ring's end, costs one call here.
        if (baselineEstablished && count > 0 && count <= 100 && first >= 0 &&
            count <= RING_SIZE - first) {
            TrackShortSpan(ring + first, first, count);
        } else {
            ProcessAnyBatch(ring, first, count);
        }
    }
    bool CandidateDue() const { return haveCandidate && samplesSincePeak >= 500; }
    // Judges the candidate's shape with sensitivity S (V/mm); sets peakHeightVolts, and the
    // vibration fields when the verdict is Vibration.
    Verdict Judge(const uint16_t* ring, float sensitivity);
    void ClearCandidate();

private:
    void ProcessAnyBatch(const uint16_t* ring, int32_t first, int32_t count);
    void Establish(uint16_t s);
    void TrackSpan(const uint16_t* samples, int32_t firstPosition, int32_t count);
    void TrackShortSpan(const uint16_t* samples, int32_t firstPosition, int32_t count);
    void TrackLongSpan(const uint16_t* samples, int32_t firstPosition, int32_t count);
    void NotePeak(uint16_t m, int32_t at, int32_t firstPosition, int32_t count);
    void AddToSlots(const uint16_t* samples, int32_t count);
    // The active slot's 20 samples add up to `sum`: average, compare, move on.
    void CloseSlot(int32_t sum);
    Verdict JudgeSmallSpike(const uint16_t* ring, int32_t d) const;
};

extern StrokeAnalyzer strokeAnalyzer;
