// The state line drawn again after a stroke: only the detail is redrawn, and the pixels are those
// of a whole drawing of the new line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/state_line.h"
#include "tests/display/display_fixture.h"

namespace display_test {
namespace {

class StateLineUpdate : public SizedScreen {
protected:
    // The line drawn whole on a fresh window, as the reference.
    gdi::Surface Whole(const StateLineText& line, int reserved) const {
        gdi::Surface fresh(S().Width(), S().Height(), colBackground);
        gdi::DC freshDC(fresh);
        DrawStateLine(freshDC, line, reserved);
        return fresh;
    }
};

StateLineText Measuring(const std::string& detail) {
    return {MachineState::Measuring, "MEASURING", detail};
}

// Each row goes from the line before it: longer, shorter, gone, back, and a new state.
TEST_P(StateLineUpdate, LeavesThePixelsOfAWholeDrawing) {
    const struct {
        const char* what;
        StateLineText line;
        int reserved;
    } rows[] = {
        {"a count up", Measuring("1 233 strokes since start, last at 08:15:02"), 0},
        {"a longer count", Measuring("1 234 strokes since start, last at 08:15:03"), 0},
        {"a wider text", Measuring("12 345 678 strokes since start, last at 23:59:59"), 0},
        {"a narrower text", Measuring("1 stroke since start"), 0},
        {"no detail", Measuring(""), 0},
        {"a detail again", Measuring("2 strokes since start, last at 08:15:04"), 0},
        {"room kept for a button", Measuring("3 strokes since start, last at 08:15:05"), 80},
        {"another state", {MachineState::PressStopped, "PRESS STOPPED", "since 08:15:05"}, 80},
        {"its detail only", {MachineState::PressStopped, "PRESS STOPPED", "since 08:16:44"}, 80},
    };
    StateLineShown shown = DrawStateLine(*dc, Measuring("0 strokes since start"), 0);
    for (const auto& row : rows) {
        shown = UpdateStateLine(*dc, shown, row.line, row.reserved);
        const gdi::Surface want = Whole(row.line, row.reserved);
        EXPECT_TRUE(SameInRect(S(), want, {0, 0, S().Width(), S().Height()})) << row.what;
    }
}

TEST_P(StateLineUpdate, ACountedStrokeRedrawsTheDetailAlone) {
    StateLineShown shown = DrawStateLine(*dc, Measuring("1 233 strokes since start"), 0);
    surface->TakeDirty();
    UpdateStateLine(*dc, shown, Measuring("1 234 strokes since start"), 0);
    const gdi::Rect box = StateLineRect();
    const gdi::Rect drawn = surface->Dirty().Bounds();
    EXPECT_GT(drawn.left, box.left + box.Width() / 10) << "the headline stays";
    EXPECT_LT(drawn.Width(), box.Width() / 2);
    EXPECT_TRUE(box.Covers(drawn));
}

INSTANTIATE_TEST_SUITE_P(Screens, StateLineUpdate, testing::ValuesIn(kScreens),
                         [](const testing::TestParamInfo<ScreenSize>& row) {
                             return std::to_string(row.param.width) + "x" +
                                    std::to_string(row.param.height);
                         });

}  // namespace
}  // namespace display_test
