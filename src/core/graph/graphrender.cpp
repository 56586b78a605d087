/*
 * Turns a recording's channels into line segments for a canvas. It draws a grid background, then
 * each draw-list channel either as a clipped polyline with markers or, when there are more samples
 * than pixel columns, as one vertical stroke per column built from min/max pyramid queries.
 * Envelopes (the minimum and maximum arrays) take the same two paths. Draw first finds the
 * pyramids for all column work on the calling thread, runs the queries on the view's workers into
 * that thread's scratch arrays, and then draws on the calling thread in draw-list order. The
 * scratch buffers are reused by every later draw on the same thread, so their contents last only
 * until the next call.
 */
#include "core/graph/graphrender.h"

#include <algorithm>
#include <cmath>

#include "core/util/numeric.h"
#include "core/values/vro8utils.h"

namespace vro::graph {

namespace {

// Half-to-even rounding, so 2.5 gives row 2 and 3.5 gives row 4.
std::int32_t RoundY(double v) { return static_cast<std::int32_t>(RoundHalfEven(v)); }

// Working arrays of a redraw, kept from one redraw to the next so that a
// redraw allocates nothing once the sizes are known: a fresh allocation of
// these sizes each time costs page faults that outweigh the drawing.
struct TScratch {
    // Columns holds one channel's value columns, Low and High the envelope's minima and maxima,
    // and Lines and Markers the segments handed to the canvas.
    TColumns Columns, Low, High;
    std::vector<TSegment> Lines, Markers;
    // The column extremes of a whole redraw, computed ahead on the view's
    // workers: per draw-list entry its values, lowest minima, highest maxima.
    std::vector<TColumns> Ahead;
};

// Each thread has its own set, so two threads drawing at once never share buffers. Draw's workers
// write into the drawing thread's Ahead only through the pointer taken there.
TScratch& Scratch()
{
    thread_local TScratch scratch;
    return scratch;
}

// One envelope stroke at x: a vertical line from the high row to the low
// row with short ticks at its ends, cut to the control's height.
void EnvelopeStroke(std::vector<TSegment>& lines, std::int32_t x, std::int32_t yLow, std::int32_t yHigh,
                    std::int32_t controlH)
{
    // Rows grow downwards, so the high value has the smaller row. Nothing is drawn when a row is
    // missing, when the high end is at or below the bottom edge, or when the low end is above the
    // top, because the whole stroke would then lie outside.
    if (yLow == NoValue || yHigh == NoValue || yHigh >= controlH || yLow < 0)
        return;
    // An end cut to the border (row 0 above, controlH - 1 below) loses its 7-pixel tick, since the
    // tick would mark the cut and not the value.
    if (yHigh < 0)
        yHigh = 0;
    else
        lines.push_back({x - 3, yHigh, x + 3, yHigh});
    if (yLow < controlH)
        lines.push_back({x - 3, yLow, x + 3, yLow});
    else
        yLow = controlH - 1;
    lines.push_back({x, yHigh, x, yLow});
}

} // namespace

// One entry per pixel column, each the number of samples TColumnSplit gives that column for
// first..last. A width of zero or less gives an empty list.
std::vector<std::int32_t> ColumnCounts(std::int32_t first, std::int32_t last, std::int32_t w)
{
    std::vector<std::int32_t> k;
    if (w <= 0)
        return k;
    k.reserve(static_cast<std::size_t>(w));
    TColumnSplit split(first, last, w);
    for (std::int32_t c = 0; c < w; ++c)
        k.push_back(split.Next());
    return k;
}

void ChannelColumns(const TRecordingSensorWrapper& channel, const TSensorValues& array, std::int32_t first,
                    std::int32_t last, std::int32_t w, const TMinMaxPyramid* pyramid, TColumns& out,
                    const TQuantizer* same, TMinMaxPyramid::EWant want)
{
    // Every column starts empty. A column whose samples fall outside the array after the shift
    // stays empty, and ColumnStrokes and DrawEnvelopeColumns skip empty columns.
    out.assign(static_cast<std::size_t>(std::max(w, 0)), TMinMax{});
    const TRecording& owner = channel.Owner();
    // GetValue moves the index back by the shift; its bounds come from the
    // value array when shifted, else from the array itself.
    const bool shifted = channel.TimeShift != 0 && owner.TimeShiftActive;
    const std::int64_t shift = shifted ? channel.TimeShift : 0;
    // With a shift, only indices present in both arrays are read. Example: with a shift of 30, a
    // column covering samples 100..109 reads array indices 70..79.
    const std::int64_t size = shifted ? std::min(channel.Values.size(), array.size()) : array.size();
    const std::span<const std::int32_t> data(array.data(), static_cast<std::size_t>(size));
    TColumnSplit split(first, last, w);
    // With several blocks to a column a query reads the memory next to the
    // column boundaries, far apart: asking for the boundary a few columns
    // ahead overlaps these waits instead of taking them one after the other.
    constexpr int kAhead = 8;
    // Prefetching is used only when a column spans at least two pyramid blocks on average. For
    // 1000 columns and block size B, the range must exceed 2000·B samples.
    const bool sparse =
        pyramid && std::int64_t(last) - first >= std::int64_t(2) * TMinMaxPyramid::BlockSize * std::max(w, 1);
    // A second split that walks the same column counts as split. After the eight priming calls,
    // the prefetch for column c asks for the boundary about eight columns further on.
    TColumnSplit ahead(first, last, w);
    std::int64_t next = first - shift;
    auto prefetch = [&] {
        next += ahead.Next();
        pyramid->Prefetch(data, next);
    };
    if (sparse)
        for (int k = 0; k < kAhead; ++k)
            prefetch();
    std::int64_t i = first;
    for (std::size_t c = 0; c < out.size(); ++c) {
        if (sparse)
            prefetch();
        const std::int32_t n = split.Next();
        // a..b is the column's array range with the shift removed, cut to 0..size. When a >= b the
        // column lies wholly before the array or past its end, and it stays empty.
        const std::int64_t a = std::max<std::int64_t>(i - shift, 0);
        const std::int64_t b = std::min<std::int64_t>(i + n - shift, size);
        if (a < b)
            out[c] = pyramid ? pyramid->Query(data, a, b, same, want) : PlainMinMax(data, a, b);
        i += n;
    }
}

// Returns a fresh array, while the form above fills the caller's reused storage.
TColumns ChannelColumns(const TRecordingSensorWrapper& channel, const TSensorValues& array, std::int32_t first,
                        std::int32_t last, std::int32_t w, const TMinMaxPyramid* pyramid, const TQuantizer* same,
                        TMinMaxPyramid::EWant want)
{
    TColumns out;
    ChannelColumns(channel, array, first, last, w, pyramid, out, same, want);
    return out;
}

void ColumnStrokes(const TRecordingSensorWrapper& ch, const TColumns& columns, std::int32_t h,
                   std::int32_t controlHeight, std::vector<TSegment>& s)
{
    s.clear();
    s.reserve(columns.size());
    const TColumnRows rows(ch, h); // y = H + round(-f × H), f relative to the current range
    // prevLow and prevHigh hold the previous column's rows. controlHeight and -1 stand for no
    // previous column, so the min and max against them leave the current rows as they are.
    std::int32_t prevLow = controlHeight, prevHigh = -1;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const TMinMax& m = columns[c];
        // An empty column breaks the trace, so the next column is not joined across the gap.
        if (m.Empty()) {
            prevLow = controlHeight;
            prevHigh = -1;
            continue;
        }
        const std::int32_t yMin = rows.Row(m.Min);
        const std::int32_t yMax = rows.Row(m.Max);
        // Each stroke is stretched to meet the previous column's range, so neighbouring columns
        // form a continuous trace. Example: previous max row 30 and min row 40, current 60 and 70:
        // top = min(60, 40) = 40 and bottom = max(70, 30) = 70, one stroke 40..70 with no gap.
        std::int32_t top = std::min(yMax, prevLow);
        std::int32_t bottom = std::max(yMin, prevHigh);
        bottom = std::min(bottom, controlHeight - 1);
        top = std::max(top, 0);
        // After the cut to 0..controlHeight-1 the stroke may be empty because the column lies
        // wholly above or below the plot. Nothing is added then, but the column still becomes the
        // previous one for joining.
        if (top <= bottom)
            s.push_back({static_cast<std::int32_t>(c), top, static_cast<std::int32_t>(c), bottom});
        prevLow = yMin;
        prevHigh = yMax;
    }
}

// Returns a fresh segment list; the form above reuses the caller's vector.
std::vector<TSegment> ColumnStrokes(const TRecordingSensorWrapper& ch, const TColumns& columns, std::int32_t h,
                                    std::int32_t controlHeight)
{
    std::vector<TSegment> s;
    ColumnStrokes(ch, columns, h, controlHeight, s);
    return s;
}

// A Cohen–Sutherland style region code: 1 above, 2 right, 4 below, 8 left, and 16 for a missing
// coordinate. The bounds are inclusive, so x = w and y = h count as inside.
int Outcode(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    if (x == NoValue || y == NoValue)
        return 16;
    return (x < 0 ? 8 : 0) + (x > w ? 2 : 0) + (y < 0 ? 1 : 0) + (y > h ? 4 : 0);
}

namespace {

// Border point of outside point A towards B: top, left, bottom, right.
bool BorderPoint(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by, int code, std::int32_t w,
                 std::int32_t h, std::int32_t& px, std::int32_t& py)
{
    // The line through A and B is solved from B for the border coordinate and rounded half to
    // even. Only borders whose bit is set are tried, in the order top, left, bottom, right, and
    // the first crossing within the border's extent wins. Example: B = (50, 10) and A = (50, -20)
    // with code 1 give dx = 0 and dy = 30, so x = 50 and the point is (50, 0).
    const double dx = static_cast<double>(bx) - ax, dy = static_cast<double>(by) - ay;
    if ((code & 1) && dy != 0) {
        const double x = bx + RoundHalfEven(-static_cast<double>(by) * dx / dy);
        if (x >= 0 && x <= w) {
            px = static_cast<std::int32_t>(x), py = 0;
            return true;
        }
    }
    if ((code & 8) && dx != 0) {
        const double y = by + RoundHalfEven(-static_cast<double>(bx) * dy / dx);
        if (y >= 0 && y <= h) {
            px = 0, py = static_cast<std::int32_t>(y);
            return true;
        }
    }
    if ((code & 4) && dy != 0) {
        const double x = bx + RoundHalfEven((static_cast<double>(h) - by) * dx / dy);
        if (x >= 0 && x <= w) {
            px = static_cast<std::int32_t>(x), py = h;
            return true;
        }
    }
    if ((code & 2) && dx != 0) {
        const double y = by + RoundHalfEven((static_cast<double>(w) - bx) * dy / dx);
        if (y >= 0 && y <= h) {
            px = w, py = static_cast<std::int32_t>(y);
            return true;
        }
    }
    // Reached when no tried border is crossed within range, for example a corner-region point
    // whose line misses the plot. px and py are then left unchanged.
    return false;
}

} // namespace

bool ClipSegment(TSegment& s, std::int32_t w, std::int32_t h)
{
    // An endpoint with a missing coordinate drops the segment, so gaps in the data break the
    // polyline.
    const int cq = Outcode(s.X1, s.Y1, w, h), cp = Outcode(s.X2, s.Y2, w, h);
    if (cq == 16 || cp == 16)
        return false;
    if (cq == 0 && cp == 0)
        return true;
    // With exactly one endpoint outside, only that end is moved onto the border. If that fails, s
    // is left as it was.
    if (cq == 0)
        return BorderPoint(s.X2, s.Y2, s.X1, s.Y1, cp, w, h, s.X2, s.Y2);
    if (cp == 0)
        return BorderPoint(s.X1, s.Y1, s.X2, s.Y2, cq, w, h, s.X1, s.Y1);
    // Both ends lie outside on a common side (for example both above), so the segment cannot cross
    // the plot.
    if (cq & cp)
        return false;
    // Both border points are computed into a copy, so s changes only when both exist.
    TSegment r = s;
    if (!BorderPoint(s.X1, s.Y1, s.X2, s.Y2, cq, w, h, r.X1, r.Y1))
        return false;
    if (!BorderPoint(s.X2, s.Y2, s.X1, s.Y1, cp, w, h, r.X2, r.Y2))
        return false;
    s = r;
    return true;
}

void ChannelPolyline(const TCommonView& view, int channel, std::vector<TSegment>& lines, std::vector<TSegment>& markers)
{
    const TRecording* r = view.Recording;
    if (!r || !r->Time)
        return;
    // Style 0 draws lines only, style 1 markers only, and any other style both. Markers are added
    // only for samples inside the plot, and lines go through ClipSegment.
    const int style = view.ChannelStyle(channel);
    const std::int32_t w = view.XExtent, h = view.YExtent;
    const std::int32_t first = r->Time->FirstIndex, last = r->Time->LastIndex;
    bool havePrev = false;
    std::int32_t qx = 0, qy = 0;
    // Every sample in the time range is visited, one step per sample. UsesColumns sends long
    // ranges to the column path instead.
    for (std::int32_t i = first; i <= last; ++i) {
        const std::int32_t x = view.SampleToX(i), y = view.SampleToY(channel, i);
        if (style != 0 && Outcode(x, y, w, h) == 0)
            markers.push_back({x - 2, y - 2, x + 2, y + 2});
        if (havePrev && style != 1) {
            TSegment s{qx, qy, x, y};
            if (ClipSegment(s, w, h))
                lines.push_back(s);
        }
        // The previous point is kept even when it is missing. The segment after a gap is then
        // dropped by ClipSegment instead of bridging the gap.
        qx = x, qy = y;
        havePrev = true;
    }
}

// Columns are used only for evenly spaced samples (no time stamps, no channel as X axis), for
// style 0 unless ColumnsForEveryStyle is set, and when the range has more samples than the plot
// has pixels. The difference is taken in 64 bits. Example: indices 0..1000 on XExtent 500 give
// 1000 > 500, so columns are used.
bool TGraphRenderer::UsesColumns(const TCommonView& view, int channel)
{
    const TRecording* r = view.Recording;
    return r && r->Time && !r->HasTimeStamps && r->XAxisIndex < 0 &&
           (view.ChannelStyle(channel) == 0 || view.ColumnsForEveryStyle) &&
           std::int64_t(r->Time->LastIndex) - r->Time->FirstIndex > view.XExtent;
}

void TGraphRenderer::DrawBackground(const TCommonView& view, TGraphCanvas& canvas) const
{
    const std::int32_t w = view.XExtent, h = view.YExtent;
    // Eleven vertical and eleven horizontal grid lines sit at tenths of the plot, rows counted up
    // from the bottom. For w = 500 the x positions are 0, 50, ..., 500.
    canvas.FillRect(0, 0, w, h, kPlotBackground);
    std::vector<TSegment> grid;
    for (int i = 0; i <= 10; ++i) {
        const std::int32_t x = RoundY(i * static_cast<double>(w) / 10);
        grid.push_back({x, 0, x, h});
    }
    for (int i = 0; i <= 10; ++i) {
        const std::int32_t y = h + RoundY(-i * static_cast<double>(h) / 10);
        grid.push_back({0, y, w, y});
    }
    canvas.Lines(grid, kGridColor);
}

void TGraphRenderer::DrawChannel(const TCommonView& view, int channel, TGraphCanvas& canvas) const
{
    const TRecording* r = view.Recording;
    if (!r || channel < 0 || channel >= r->ChannelCount)
        return;
    const auto& ch = r->Channel(channel);
    const TRgb color = view.ChannelColor(channel);
    TScratch& w = Scratch();
    if (UsesColumns(view, channel)) {
        // Pyramid keys are channel * 3 for the values, plus 1 for the minima and plus 2 for the
        // maxima. Draw uses the same keys, so each array has one cached pyramid.
        ValueColumns(view, channel, view.Pyramids().For(channel * 3, ch.Values), w.Columns);
        DrawColumns(view, channel, w.Columns, canvas);
        return;
    }
    // The scratch lines are shared with DrawColumns and the envelope code, so they are cleared
    // before each use.
    w.Lines.clear();
    w.Markers.clear();
    ChannelPolyline(view, channel, w.Lines, w.Markers);
    canvas.Lines(w.Lines, color);
    canvas.Markers(w.Markers, color);
}

void TGraphRenderer::DrawEnvelope(const TCommonView& view, int channel, TGraphCanvas& canvas) const
{
    const TRecording* r = view.Recording;
    if (!r || !r->HasMinMaxValues || channel < 0 || channel >= r->ChannelCount)
        return;
    const auto& ch = r->Channel(channel);
    // The control spans pixels 0..XExtent and 0..YExtent inclusive.
    const std::int32_t controlW = view.XExtent + 1, controlH = view.YExtent + 1;
    TScratch& w = Scratch();
    // For envelope columns, the minima are reduced to their lowest value per column and the maxima
    // to their highest.
    if (EnvelopeUsesColumns(view)) {
        EnvelopeColumns(view, channel, view.Pyramids().For(channel * 3 + 1, ch.MinValues), false, w.Low);
        EnvelopeColumns(view, channel, view.Pyramids().For(channel * 3 + 2, ch.MaxValues), true, w.High);
        DrawEnvelopeColumns(view, channel, w.Low, w.High, canvas);
        return;
    }
    std::vector<TSegment>& lines = w.Lines;
    lines.clear();
    const std::int32_t first = r->Time->FirstIndex, last = r->Time->LastIndex;
    for (std::int32_t i = first; i <= last; ++i) {
        const std::int32_t x = view.SampleToX(i);
        // Samples mapped outside the control's width get no stroke. Rows are cut by
        // EnvelopeStroke.
        if (x == NoValue || x < 0 || x > controlW - 1)
            continue;
        EnvelopeStroke(lines, x, view.MinToY(channel, i), view.MaxToY(channel, i), controlH);
    }
    canvas.Lines(lines, view.ChannelColor(channel));
}

void TGraphRenderer::ValueColumns(const TCommonView& view, int channel, const TMinMaxPyramid& pyramid, TColumns& out)
{
    const TRecording& r = *view.Recording;
    const auto& ch = r.Channel(channel);
    const TColumnRows rows(ch, view.YExtent);
    // The row mapping built here for YExtent is the quantizer handed to the query. ColumnStrokes
    // builds its own from the same channel and height.
    ChannelColumns(ch, ch.Values, r.Time->FirstIndex, r.Time->LastIndex, view.XExtent, &pyramid, out, &rows);
}

void TGraphRenderer::EnvelopeColumns(const TCommonView& view, int channel, const TMinMaxPyramid& pyramid, bool high,
                                     TColumns& out)
{
    const TRecording& r = *view.Recording;
    const auto& ch = r.Channel(channel);
    const TEnvelopeRows rows(ch, view.YExtent);
    // Only the lowest minimum and the highest maximum are drawn.
    ChannelColumns(ch, high ? ch.MaxValues : ch.MinValues, r.Time->FirstIndex, r.Time->LastIndex, view.XExtent,
                   &pyramid, out, &rows, high ? TMinMaxPyramid::EWant::Max : TMinMaxPyramid::EWant::Min);
}

void TGraphRenderer::DrawColumns(const TCommonView& view, int channel, const TColumns& columns, TGraphCanvas& canvas)
{
    TScratch& w = Scratch();
    // Strokes replace whatever the scratch lines held before.
    ColumnStrokes(view.Recording->Channel(channel), columns, view.YExtent, view.YExtent + 1, w.Lines);
    canvas.Lines(w.Lines, view.ChannelColor(channel));
}

void TGraphRenderer::DrawEnvelopeColumns(const TCommonView& view, int channel, const TColumns& low,
                                         const TColumns& high, TGraphCanvas& canvas)
{
    // Many samples per column: one stroke per column from the lowest
    // minimum to the highest maximum of its samples.
    const auto& ch = view.Recording->Channel(channel);
    const std::int32_t controlH = view.YExtent + 1;
    std::vector<TSegment>& lines = Scratch().Lines;
    lines.clear();
    // Each column adds at most three segments: two ticks and the vertical line.
    lines.reserve(3 * low.size());
    for (std::size_t c = 0; c < low.size() && c < high.size(); ++c) {
        if (low[c].Empty() || high[c].Empty())
            continue;
        // ScaleValue's result counts from the bottom. YExtent minus it turns it into a row counted
        // from the top.
        const std::int32_t yl = ch.ScaleValue(low[c].Min, 0, view.YExtent);
        const std::int32_t yh = ch.ScaleValue(high[c].Max, 0, view.YExtent);
        EnvelopeStroke(lines, static_cast<std::int32_t>(c), view.YExtent - yl, view.YExtent - yh, controlH);
    }
    canvas.Lines(lines, view.ChannelColor(channel));
}

// The same conditions as UsesColumns without the style test, so envelopes switch to columns
// whatever the channel's style.
bool TGraphRenderer::EnvelopeUsesColumns(const TCommonView& view)
{
    const TRecording* r = view.Recording;
    return r && r->Time && !r->HasTimeStamps && r->XAxisIndex < 0 &&
           std::int64_t(r->Time->LastIndex) - r->Time->FirstIndex > view.XExtent;
}

void TGraphRenderer::Draw(const TCommonView& view, TGraphCanvas& canvas) const
{
    using Clock = std::chrono::steady_clock;
    // OnProgress is called between channels at most once per 500 ms, and the deadline restarts
    // after each call.
    auto deadline = Clock::now() + std::chrono::milliseconds(500);
    DrawBackground(view, canvas);
    const TRecording* r = view.Recording;
    const int x = view.XAxisIndex();
    // A draw-list entry is drawn unless it names the X-axis channel or an index outside the
    // recording.
    auto drawn = [&](std::size_t k) {
        const int n = view.DrawList[k];
        return n != x && r && n >= 0 && n < r->ChannelCount;
    };
    // Used only after drawn(k) has passed, which ensures r is not null.
    auto enveloped = [&](std::size_t k) {
        return k < view.EnvelopeList.size() && view.EnvelopeList[k] && r->HasMinMaxValues;
    };

    // The column extremes of every array drawn as columns, computed ahead
    // on the view's workers (the channels are independent); the pyramids
    // are found or built here first, on this thread, since the cache is
    // not for several threads. The drawing then goes on this thread, in
    // the channels' order, so that the picture is the same for any number
    // of workers.
    struct TJob {
        int Channel, Array; // 0 values, 1 minima, 2 maxima
        const TMinMaxPyramid* Pyramid;
    };
    std::vector<TJob> jobs;
    // firstJob[k] is the index of entry k's first job. The drawing loop walks that entry's jobs in
    // the order pushed here (values, minima, maxima), so both loops must test the same conditions.
    std::vector<int> firstJob(view.DrawList.size(), -1);
    const bool envelopeColumns = EnvelopeUsesColumns(view);
    for (std::size_t k = 0; k < view.DrawList.size(); ++k) {
        if (!drawn(k))
            continue;
        const int n = view.DrawList[k];
        const auto& ch = r->Channel(n);
        firstJob[k] = static_cast<int>(jobs.size());
        if (UsesColumns(view, n))
            jobs.push_back({n, 0, &view.Pyramids().For(n * 3, ch.Values)});
        if (envelopeColumns && enveloped(k)) {
            jobs.push_back({n, 1, &view.Pyramids().For(n * 3 + 1, ch.MinValues)});
            jobs.push_back({n, 2, &view.Pyramids().For(n * 3 + 2, ch.MaxValues)});
        }
    }
    TScratch& w = Scratch();
    // Ahead only grows, so its column arrays keep their capacity between redraws. Entries past
    // jobs.size() are left as they are.
    if (w.Ahead.size() < jobs.size())
        w.Ahead.resize(jobs.size());
    TColumns* ahead = w.Ahead.data();
    // Each job writes only its own ahead[i], so the workers share no output. The pointer is taken
    // once, before any job runs.
    view.Workers().Run(jobs.size(), [&](std::size_t i) {
        const TJob& j = jobs[i];
        if (j.Array == 0)
            ValueColumns(view, j.Channel, *j.Pyramid, ahead[i]);
        else
            EnvelopeColumns(view, j.Channel, *j.Pyramid, j.Array == 2, ahead[i]);
    });

    for (std::size_t k = 0; k < view.DrawList.size(); ++k) {
        if (!drawn(k))
            continue;
        const int n = view.DrawList[k];
        // next starts at this entry's first job. For a drawn entry firstJob[k] was always set,
        // never left at -1.
        std::size_t next = static_cast<std::size_t>(firstJob[k]);
        if (UsesColumns(view, n))
            DrawColumns(view, n, ahead[next++], canvas);
        else
            DrawChannel(view, n, canvas);
        if (enveloped(k)) {
            // The minima and maxima jobs come right after the values job (if any), hence
            // ahead[next] and ahead[next + 1].
            if (envelopeColumns)
                DrawEnvelopeColumns(view, n, ahead[next], ahead[next + 1], canvas);
            else
                DrawEnvelope(view, n, canvas);
        }
        if (OnProgress && Clock::now() > deadline) {
            OnProgress();
            deadline = Clock::now() + std::chrono::milliseconds(500);
        }
    }
}

} // namespace vro::graph
