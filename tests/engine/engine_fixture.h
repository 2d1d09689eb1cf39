// Puts the engine's records into the state the main window's start-up and first paint leave,
// with a screen log in place of the screen.
#pragma once

#include <gtest/gtest.h>

#include "acquisition/engine.h"
#include "acquisition/run_state.h"
#include "acquisition/screen_log.h"
#include "app/process_records.h"
#include "layout/screen_layout.h"
#include "settings/settings.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProcessRecords();
        settings = Settings::Defaults();
        ComputeScreenLayout(1024, 768);
        StartUpRecords();
        FirstPaintRecords();
        SetScreen(&log);
        SetObserver(&log);
    }
    void TearDown() override {
        SetScreen(nullptr);
        SetObserver(nullptr);
    }

    // Records n strokes of the given overtravel, each with a measured speed.
    void Strokes(int n, float overtravel, int32_t speed = 300) {
        for (int i = 0; i < n; ++i) {
            runState.lastOvertravel = overtravel;
            RecordStroke(overtravel, speed);
        }
    }

    ScreenLog log;
};
