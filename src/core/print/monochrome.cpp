/*
 * Turns a channel index into one of eight monochrome styles and draws their markers and dashed
 * lines. MonoStyle reads the fixed table through MonoRow. ColumnPenDown and TDashWalker both use a
 * style's Dash and Gap: the first as a fixed pattern over plot columns, the second as a walker
 * whose position and pen state carry from one LineTo to the next until MoveTo resets them.
 * DrawMarker fills a polygon when MarkerPolygon gives points and otherwise strokes MarkerLines.
 */
#include "core/print/monochrome.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "core/util/numeric.h"

namespace vro::print {

namespace {

// Fields are pen width, dash, gap and marker; rows 0 and 4, with gap 0, are solid.
constexpr std::array<TMonoStyle, 8> kRows{{
    {4, 0, 0, TMarker::Square},
    {4, 8, 8, TMarker::Square},
    {4, 1, 6, TMarker::Diamond},
    {4, 1, 14, TMarker::Diamond},
    {2, 0, 0, TMarker::Cross},
    {2, 8, 6, TMarker::Cross},
    {2, 1, 4, TMarker::Plus},
    {2, 1, 10, TMarker::Plus},
}};

} // namespace

int MonoRow(int channelIndex) { return channelIndex < 0 ? 0 : channelIndex % 8; }

TMonoStyle MonoStyle(int channelIndex) { return kRows[static_cast<std::size_t>(MonoRow(channelIndex))]; }

bool ColumnPenDown(const TMonoStyle& style, int x)
{
    if (style.Solid())
        return true;
    const int period = style.Dash + style.Gap;
    // Adding the period before the second modulo keeps the phase in [0, period) for negative x:
    // with dash 8 and gap 8, x = -3 gives -3 % 16 = -3, then 13, which is not below 8, so the pen
    // is up.
    const int phase = ((x % period) + period) % period;
    return phase < style.Dash;
}

std::vector<TPagePoint> MarkerPolygon(TMarker marker, int x, int y)
{
    switch (marker) {
    case TMarker::Square: return {{x - 7, y - 7}, {x + 7, y - 7}, {x + 7, y + 7}, {x - 7, y + 7}};
    case TMarker::Diamond: return {{x, y - 9}, {x + 9, y}, {x, y + 9}, {x - 9, y}};
    default: return {};
    }
}

std::vector<TSegment> MarkerLines(TMarker marker, int x, int y)
{
    switch (marker) {
    case TMarker::Cross: return {{x - 8, y - 8, x + 8, y + 8}, {x + 8, y - 8, x - 8, y + 8}};
    case TMarker::Plus: return {{x - 9, y, x + 9, y}, {x, y - 9, x, y + 9}};
    default: return {};
    }
}

void DrawMarker(TVxCanvas& canvas, TMarker marker, int x, int y)
{
    const TPagePoint pen = canvas.PenPos();
    const auto polygon = MarkerPolygon(marker, x, y);
    if (!polygon.empty()) {
        canvas.SetBrush(kWhite);
        canvas.Polygon(polygon);
    } else {
        canvas.Lines(MarkerLines(marker, x, y));
    }
    canvas.MoveTo(pen.X, pen.Y);
}

void TDashWalker::MoveTo(int x, int y)
{
    x_ = x;
    y_ = y;
    down_ = true;
}

void TDashWalker::LineTo(int x, int y, std::vector<TSegment>& out)
{
    if (gap_ <= 0 || dash_ <= 0) {
        if (x != x_ || y != y_)
            out.push_back({x_, y_, x, y});
        x_ = x;
        y_ = y;
        return;
    }
    // Example with dash 1 and gap 6 from (0,0) to (10,0): a piece (0,0)-(1,0), a gap to (7,0), a
    // piece (7,0)-(8,0), then 2 remain, fewer than the gap of 6, so the walk stops at (8,0) with
    // the pen up and the next LineTo goes on from there.
    for (;;) {
        const std::int64_t dx = std::int64_t(x) - x_, dy = std::int64_t(y) - y_;
        const std::int64_t longer = std::max(std::llabs(dx), std::llabs(dy));
        const int step = down_ ? dash_ : gap_;
        if (longer == 0 || longer < step)
            return;
        const double f = static_cast<double>(step) / static_cast<double>(longer);
        const int nx = x_ + static_cast<int>(RoundHalfEven(static_cast<double>(dx) * f));
        const int ny = y_ + static_cast<int>(RoundHalfEven(static_cast<double>(dy) * f));
        if (down_)
            out.push_back({x_, y_, nx, ny});
        x_ = nx;
        y_ = ny;
        down_ = !down_;
    }
}

} // namespace vro::print
