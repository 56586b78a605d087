// The line styles of a monochrome printout: per channel a pen width, a dash
// pattern and a marker shape chosen by the channel index modulo 8, the
// marker shapes, and the dash walker that draws polylines with the pattern.
//
// The walker steps from its current point towards each target along the
// longer axis, dash (pen down) and gap (pen up) in turn, the shorter axis
// scaled and rounded, and stops when the rest is shorter than the step: the
// rest stays for the next segment, so the pattern runs on across segments.
// A move puts the pen down again. Rows with gap 0 are solid: the walker
// draws the whole segment (a step of 0 would never end). Segments of
// length 0 draw nothing.
//
// Column strokes (many samples per plot column) are vertical strokes of a
// few units each; walking them would reset the pattern at every column and
// lose a quiet channel. ColumnPenDown runs the pattern along x instead: a
// column's stroke is drawn whole where the pattern is pen-down.
#pragma once

#include <cstdint>
#include <vector>

#include "core/print/vxcanvas.h"

namespace vro::print {

enum class TMarker : std::uint8_t { Square = 0, Diamond = 1, Cross = 2, Plus = 3 };

struct TMonoStyle {
    int PenWidth = 4;
    int Dash = 0;
    int Gap = 0;
    TMarker Marker = TMarker::Square;
    bool Solid() const { return Gap <= 0 || Dash <= 0; }
    bool operator==(const TMonoStyle&) const = default;
};

// Row = channel index mod 8 (a negative index counts as 0).
int MonoRow(int channelIndex);
TMonoStyle MonoStyle(int channelIndex);

// Whether the pattern is pen-down at plot column x (always for solid rows).
bool ColumnPenDown(const TMonoStyle& style, int x);

// The outline of a marker around (x, y): square corners at ±7; diamond
// through (x, y-9), (x+9, y), (x, y+9), (x-9, y); cross: the diagonals of
// ±8; plus: arms of ±9. Square and diamond as closed polygons, cross and
// plus as two segments.
std::vector<TPagePoint> MarkerPolygon(TMarker marker, int x, int y);
std::vector<TSegment> MarkerLines(TMarker marker, int x, int y);
// Draws the marker; square and diamond filled white. The pen and the
// current point stay as they were.
void DrawMarker(TVxCanvas& canvas, TMarker marker, int x, int y);

class TDashWalker {
public:
    TDashWalker() = default;
    TDashWalker(int dash, int gap) : dash_(dash), gap_(gap) {}
    void MoveTo(int x, int y);
    // Appends the pen-down pieces of the walk to `out`.
    void LineTo(int x, int y, std::vector<TSegment>& out);
    int X() const { return x_; }
    int Y() const { return y_; }
    bool PenDown() const { return down_; }

private:
    int dash_ = 0, gap_ = 0;
    int x_ = 0, y_ = 0;
    bool down_ = true;
};

} // namespace vro::print
