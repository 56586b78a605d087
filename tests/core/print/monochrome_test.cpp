/*
 * Tests the monochrome line styles. MonoStyle maps a channel index to a row and returns a
 * four-field style with a dash, a gap and a marker; MarkerPolygon and MarkerLines build the marker
 * shapes around a point. TDashWalker cuts lines into dash segments, keeping its pattern phase
 * across LineTo calls and restarting it on MoveTo. ColumnPenDown applies the same on/off pattern
 * along x.
 */
#include <gtest/gtest.h>

#include "core/print/monochrome.h"

using namespace vro::print;
using vro::graph::TSegment;

TEST(MonochromeStyles, RowsByChannelIndex)
{
    // Index 9 maps back to row 1, so the styles repeat and MonoStyle(9) equals MonoStyle(1).
    EXPECT_EQ(MonoRow(9), 1);
    EXPECT_EQ(MonoStyle(9), MonoStyle(1));
    EXPECT_EQ(MonoStyle(1), (TMonoStyle{4, 8, 8, TMarker::Square}));
    EXPECT_EQ(MonoStyle(7), (TMonoStyle{2, 1, 10, TMarker::Plus}));
    EXPECT_EQ(MonoStyle(2).Marker, TMarker::Diamond);
    EXPECT_EQ(MonoStyle(4).Marker, TMarker::Cross);
    EXPECT_TRUE(MonoStyle(0).Solid());
    EXPECT_TRUE(MonoStyle(4).Solid());
    EXPECT_FALSE(MonoStyle(5).Solid());
    // A negative index gives row 0 rather than a negative row.
    EXPECT_EQ(MonoRow(-3), 0);
}

TEST(MonochromeStyles, MarkerShapes)
{
    EXPECT_EQ(MarkerPolygon(TMarker::Square, 100, 50),
              (std::vector<TPagePoint>{{93, 43}, {107, 43}, {107, 57}, {93, 57}}));
    EXPECT_EQ(MarkerPolygon(TMarker::Diamond, 0, 0), (std::vector<TPagePoint>{{0, -9}, {9, 0}, {0, 9}, {-9, 0}}));
    EXPECT_EQ(MarkerLines(TMarker::Cross, 0, 0), (std::vector<TSegment>{{-8, -8, 8, 8}, {8, -8, -8, 8}}));
    EXPECT_EQ(MarkerLines(TMarker::Plus, 0, 0), (std::vector<TSegment>{{-9, 0, 9, 0}, {0, -9, 0, 9}}));
}

TEST(DashWalker, PatternCarriesAcrossSegmentsAndResetsOnMove)
{
    TDashWalker w(8, 8);
    std::vector<TSegment> out;
    w.MoveTo(0, 0);
    w.LineTo(20, 0, out); // dash 0..8, gap 8..16, rest 4 stays
    EXPECT_EQ(out, (std::vector<TSegment>{{0, 0, 8, 0}}));
    // X() is 16, the start of the unfinished dash, not the end point 20.
    EXPECT_EQ(w.X(), 16);
    EXPECT_TRUE(w.PenDown());
    out.clear();
    w.LineTo(40, 0, out); // continues from 16
    // The held dash resumes at 16: 16..24 on, 24..32 off, 32..40 on; the next phase is a gap, so
    // the pen is up.
    EXPECT_EQ(out, (std::vector<TSegment>{{16, 0, 24, 0}, {32, 0, 40, 0}}));
    EXPECT_FALSE(w.PenDown());
    // The shorter axis scaled and rounded.
    out.clear();
    w.MoveTo(0, 0);
    w.LineTo(16, 4, out);
    // x is the longer axis, so the 8-unit dash along x gives y = 4 × 8 / 16 = 2.
    EXPECT_EQ(out, (std::vector<TSegment>{{0, 0, 8, 2}}));
    // A move mid-gap puts the pen down again.
    out.clear();
    w.MoveTo(0, 0);
    w.LineTo(12, 0, out);
    EXPECT_FALSE(w.PenDown());
    w.MoveTo(100, 0);
    EXPECT_TRUE(w.PenDown());
    w.LineTo(108, 0, out);
    // MoveTo restarted the pattern, so the segment starts with a full dash.
    EXPECT_EQ(out.back(), (TSegment{100, 0, 108, 0}));
}

TEST(DashWalker, SolidRowsAndZeroLengthSegmentsEnd)
{
    // Rows 0 and 4 (dash 0, gap 0): the whole segment, at once.
    for (int row : {0, 4}) {
        const TMonoStyle s = MonoStyle(row);
        TDashWalker w(s.Dash, s.Gap);
        std::vector<TSegment> out;
        w.MoveTo(0, 0);
        w.LineTo(500, 300, out);
        w.LineTo(500, 300, out); // zero length: nothing
        // Solid styles emit the segment whole, and the second, zero-length LineTo adds nothing.
        EXPECT_EQ(out, (std::vector<TSegment>{{0, 0, 500, 300}}));
    }
    TDashWalker w(1, 6);
    std::vector<TSegment> out;
    w.MoveTo(5, 5);
    w.LineTo(5, 5, out);
    EXPECT_TRUE(out.empty());
    w.LineTo(5, 105, out); // vertical: the longer axis is y
    // 100 units with a period of 7 from y 5 put dashes at 5, 12, ..., 103, which makes 15 of them.
    EXPECT_EQ(out.size(), 15u);
    EXPECT_EQ(out[1], (TSegment{5, 12, 5, 13}));
}

TEST(DashWalker, ColumnPatternRunsAlongX)
{
    const TMonoStyle s = MonoStyle(1); // 8 on, 8 off
    EXPECT_TRUE(ColumnPenDown(s, 0));
    EXPECT_TRUE(ColumnPenDown(s, 7));
    // x mod 16 below 8 draws: 0..7 on, 8..15 off, and 16 on again.
    EXPECT_FALSE(ColumnPenDown(s, 8));
    EXPECT_FALSE(ColumnPenDown(s, 15));
    EXPECT_TRUE(ColumnPenDown(s, 16));
    // A negative x is always off.
    EXPECT_FALSE(ColumnPenDown(s, -1));
    for (int x = 0; x < 50; ++x) {
        EXPECT_TRUE(ColumnPenDown(MonoStyle(0), x));
        EXPECT_TRUE(ColumnPenDown(MonoStyle(4), x));
    }
}
