// A gathered pen path draws exactly the pixels of the plain MoveTo and LineTo calls.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display/pen_path.h"
#include "platform/gdi/gdi.h"

namespace {

// One pen call: a MoveTo when move is true, otherwise a LineTo, so one list can drive both the
// plain DC and the PenPath.
struct Op {
    bool move;
    gdi::Point p;
};

constexpr gdi::Color kPaper{255, 255, 255};
constexpr gdi::Color kInk{0, 0, 255};

enum class Mapping { Pixels, Scaled, Offset };

// Gives both contexts the same state, so a difference in the picture can only come from how the
// ops are drawn.
void Prepare(gdi::DC& dc, int penWidth, Mapping mapping) {
    dc.SelectPen(gdi::Pen::Solid(penWidth, kInk));
    // Smaller than the 160 x 120 surface: a gathered run that ignored the clip would ink pixels
    // the plain calls leave as paper.
    dc.SetClipRect({5, 7, 150, 110});
    if (mapping == Mapping::Scaled) {
        dc.SetMapMode(gdi::MapMode::Isotropic);
        // One logical unit becomes 3 pixels, so the start (20, 20) lands on pixel (60, 60).
        dc.SetWindowExt(100, 100);
        dc.SetViewportExt(300, 300);
    } else if (mapping == Mapping::Offset) {
        dc.SetViewportOrg(13, -4);
    }
    // Most paths begin with a line, which needs this known starting point.
    dc.MoveTo(20, 20);
}

// Draws the ops both ways and compares every pixel and where the pen ends.
testing::AssertionResult SameAsPlainCalls(const std::vector<Op>& ops, int penWidth = 1,
                                          Mapping mapping = Mapping::Pixels) {
    gdi::Surface plain(160, 120, kPaper), gathered(160, 120, kPaper);
    gdi::DC a(plain), b(gathered);
    Prepare(a, penWidth, mapping);
    Prepare(b, penWidth, mapping);
    for (const Op& op : ops) {
        if (op.move)
            a.MoveTo(op.p.x, op.p.y);
        else
            a.LineTo(op.p.x, op.p.y);
    }
    {
        // The block ends the path's lifetime before b's position and pixels are read, so nothing
        // may still be held back by then.
        PenPath path(b);
        const bool exact = penWidth == 1 && mapping != Mapping::Scaled;
        // A path that merely forwarded each call would also match pixel for pixel; this check
        // proves that gathering is on exactly where it is expected.
        if (path.Gathers() != exact)
            return testing::AssertionFailure() << "gathers: " << path.Gathers();
        for (const Op& op : ops) {
            if (op.move)
                path.MoveTo(op.p);
            else
                path.LineTo(op.p);
        }
    }
    if (!(a.CurrentPosition() == b.CurrentPosition()))
        return testing::AssertionFailure() << "the pen ends elsewhere";
    for (int y = 0; y < plain.Height(); ++y) {
        for (int x = 0; x < plain.Width(); ++x) {
            if (plain.Pixel(x, y) != gathered.Pixel(x, y))
                return testing::AssertionFailure() << "pixel (" << x << "," << y << ") differs";
        }
    }
    return testing::AssertionSuccess();
}

Op M(int x, int y) { return {true, {x, y}}; }
Op L(int x, int y) { return {false, {x, y}}; }

TEST(PenPath, ColumnRunsReversalsAndMoves) {
    const std::vector<std::vector<Op>> paths = {
        {L(20, 40), L(20, 30), L(20, 50)},                    // down, up, further down
        {L(20, 25), L(20, 25), L(21, 60), L(21, 10)},         // a repeated point
        {M(30, 30), L(30, 31), L(30, 30), L(31, 30)},         // one-row steps
        {L(20, 40), M(20, 45), L(20, 60), L(40, 60)},         // a move inside a column
        {L(20, 40), L(25, 41), L(25, 20), L(25, 39), L(20, 40)},
        {L(20, 0), L(20, 119), L(21, 200), L(21, -50)},       // through the clip
        {M(200, 20), L(200, 60), L(3, 60), L(3, 10)},         // columns off the clip
        {L(20, 40)},                                          // the pen ends on a gathered row
    };
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_TRUE(SameAsPlainCalls(paths[i])) << i;
}

TEST(PenPath, RandomChartLikePaths) {
    std::mt19937 random(20240611);  // fixed: a failure names its seed
    for (int round = 0; round < 200; ++round) {
        std::vector<Op> ops;
        int x = 10, y = 60;
        for (int i = 0; i < 120; ++i) {
            // Out of ten kinds, six stay in the column, two step right with a small slope, one
            // runs level for 0 to 2 pixels and one is a move.
            const int kind = static_cast<int>(random() % 10);
            if (kind < 6) {
                y += static_cast<int>(random() % 41) - 20;  // up or down the same column
            } else if (kind < 8) {
                x += 1;
                y += static_cast<int>(random() % 7) - 3;
            } else if (kind < 9) {
                x += static_cast<int>(random() % 3);
            } else {
                // Except as the first op, this moves to where the pen already is, splitting a run
                // without shifting it.
                ops.push_back(M(x, y));
                continue;
            }
            ops.push_back(L(x, y));
        }
        // The generator runs on between rounds, so replaying a failed round needs the earlier ones
        // too.
        ASSERT_TRUE(SameAsPlainCalls(ops)) << "round " << round;
    }
}

TEST(PenPath, PassesThroughWhereGatheringWouldNotBeExact) {
    const std::vector<Op> path = {L(20, 40), L(20, 30), L(20, 50), L(21, 52), L(21, 20)};
    EXPECT_TRUE(SameAsPlainCalls(path, 2));
    EXPECT_TRUE(SameAsPlainCalls(path, 1, Mapping::Scaled));
    // An offset shifts by whole pixels, so unlike the two calls above this one is expected to
    // gather.
    EXPECT_TRUE(SameAsPlainCalls(path, 1, Mapping::Offset));
}

}  // namespace
