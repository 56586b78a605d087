/*
 * Draws the live online measurement and builds the texts around it. OnlineColumnSpan works out
 * which display columns of the stream's ring hold data, and OnlineColumnValue and OnlineColumns
 * read min/max pairs from them. OnlineValueRow and OnlineValueColumn map raw values to pixels
 * inside DisplayRangeOf. PaintOnlineGraph uses all of these to draw the grid and then either one
 * channel against another or each channel over time. OnlineAxes lays out the value boxes and the x
 * labels to fit the frame. EventLogLines and EventLogLayout produce the text view of current
 * values and triggered events.
 */
#include "device/live/onlinedraw.h"

#include "core/graph/graphview.h"
#include "core/text/texts.h"
#include "core/util/numeric.h"
#include "core/values/dvxdatetime.h"
#include "core/values/vro8utils.h"

#include <algorithm>
#include <cstdio>

namespace vro {
namespace {

std::int32_t Mid(std::pair<std::int32_t, std::int32_t> mm)
{
    // The sum is taken in 64 bits, so two large values cannot overflow before halving. For
    // example, (2147483647, 2147483647) gives 2147483647.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(mm.first) + mm.second) / 2);
}

// Plot column of display position k (0..W-1) over a graph `width` wide: a
// graph wider than the display width spreads the columns over its width.
int PositionX(int k, int columns, int width)
{
    if (width <= columns || columns <= 1)
        return k;
    // For example, k=50 with 101 columns over a 201-wide graph gives 50*200/100 = 100. The last
    // position, k=100, lands on x=200, the graph's last pixel.
    return static_cast<int>(static_cast<std::int64_t>(k) * (width - 1) / (columns - 1));
}

std::string Fmt(const char* f, const std::string& a)
{
    // The buffer is sized to the arguments plus 64 bytes for the format's own text. snprintf
    // truncates anything longer.
    std::vector<char> buf(a.size() + 64);
    std::snprintf(buf.data(), buf.size(), f, a.c_str());
    return buf.data();
}

std::string Fmt(const char* f, const std::string& a, const std::string& b)
{
    std::vector<char> buf(a.size() + b.size() + 64);
    std::snprintf(buf.data(), buf.size(), f, a.c_str(), b.c_str());
    return buf.data();
}

std::string Fmt(const char* f, const std::string& a, const std::string& b, const std::string& c)
{
    std::vector<char> buf(a.size() + b.size() + c.size() + 64);
    std::snprintf(buf.data(), buf.size(), f, a.c_str(), b.c_str(), c.c_str());
    return buf.data();
}

std::string TimeLabel(double tenthsOfMs, const TVro8SampleRow& row)
{
    const std::string unit = row.TimeUnit;
    // The divisors convert tenths of a millisecond into the row's unit. Any unit other than ms, s,
    // min or h uses 8.64e8, a day in tenths of a millisecond. For example, 25000 with unit "s" and
    // 1 decimal gives "2.5".
    const double div = unit == "ms" ? 10.0 : unit == "s" ? 1e4 : unit == "min" ? 6e5 : unit == "h" ? 3.6e7 : 8.64e8;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", row.TimeDecimals, tenthsOfMs / div);
    return buf;
}

} // namespace

TOnlineColumnSpan OnlineColumnSpan(const TVro8OnlineRecording& o)
{
    TOnlineColumnSpan s;
    s.Width = std::max(o.DisplayWidth(), 1);
    const std::int32_t L = std::max(o.BufferLength, 1);
    const int newest = o.Column();
    // With no records yet, or a newest column outside the display, only Width is set, and callers
    // see the span's default count.
    if (o.RecordCount() <= 0 || newest < 0 || newest >= s.Width)
        return s;
    // n is how many samples exist. A trigger recording (type 1) counts pre- plus post-trigger
    // samples. Other types count the whole ring once it has wrapped, and the write index before
    // that.
    const std::int32_t n = o.RecordingType == 1 ? o.PreCount() + o.PostCount() : (o.Wrapped() ? L : o.WriteIndex());
    s.Newest = newest;
    if (n >= L) {
        // A full ring covers every column, and the oldest is the one just after the newest.
        s.Oldest = (newest + 1) % s.Width;
        s.Count = s.Width;
    } else {
        s.Oldest = std::clamp(o.StartColumn(), 0, s.Width - 1);
        // A partial ring runs from the start column forward to the newest, wrapping if needed. For
        // example, W=100, oldest 90 and newest 5 give (5-90+100)%100+1 = 16 columns.
        s.Count = (newest - s.Oldest + s.Width) % s.Width + 1;
    }
    return s;
}

std::pair<std::int32_t, std::int32_t> OnlineColumnValue(const TVro8OnlineRecording& o, int channel, int column,
                                                        const TOnlineColumnSpan& span)
{
    // When the buffer is longer than the display, columns hold several samples. The newest column
    // then takes RunMin/RunMax from the stream instead of the column store.
    if (column == span.Newest && o.BufferLength > span.Width)
        return {o.RunMin(channel), o.RunMax(channel)};
    return {o.ColumnMin(channel, column), o.ColumnMax(channel, column)};
}

std::vector<std::pair<std::int32_t, std::int32_t>> OnlineColumns(const TVro8OnlineRecording& o, int channel)
{
    const TOnlineColumnSpan span = OnlineColumnSpan(o);
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    out.reserve(static_cast<std::size_t>(span.Count));
    for (int k = 0; k < span.Count; ++k)
        out.push_back(OnlineColumnValue(o, channel, (span.Oldest + k) % span.Width, span));
    return out;
}

int OnlineValueRow(std::int32_t value, std::int32_t lo, std::int32_t hi, int height)
{
    const auto [l, h] = DisplayRangeOf(lo, hi);
    // Maps l..h linearly onto rows height-1..0, so larger values sit higher, with ties rounded to
    // even. Out-of-range values clamp to -1 or height, just outside the plot. For example, l=0,
    // h=1000, height=101: 500 gives row 50, 1000 gives row 0, and 2000 gives -1.
    const double r = RoundHalfEven((static_cast<double>(value) - l) * (height - 1) / (static_cast<double>(h) - l));
    return static_cast<int>(std::clamp(static_cast<double>(height - 1) - r, -1.0, static_cast<double>(height)));
}

int OnlineValueColumn(std::int32_t value, std::int32_t lo, std::int32_t hi, int width)
{
    const auto [l, h] = DisplayRangeOf(lo, hi);
    // Same mapping as OnlineValueRow, but left to right without inversion. Low values fall at
    // column 0, and values outside the range clamp to -1 or width.
    const double r = RoundHalfEven((static_cast<double>(value) - l) * (width - 1) / (static_cast<double>(h) - l));
    return static_cast<int>(std::clamp(r, -1.0, static_cast<double>(width)));
}

// The palette repeats every ten channels, so channel 10 draws in channel 0's colour.
graph::TRgb OnlineChannelColor(int channel) { return graph::ChannelColorTable(channel % 10); }

void PaintOnlineGraph(const TVro8OnlineRecording& o, const TOnlineDisplaySettings& s, graph::TGraphCanvas& canvas,
                      int width, int height, bool live)
{
    if (width < 1 || height < 1)
        return;
    canvas.FillRect(0, 0, width - 1, height - 1, kOnlineBackground);
    std::vector<graph::TSegment> lines;
    lines.reserve(22);
    for (int i = 1; i < 10; ++i) {
        // Nine vertical and nine horizontal lines split the area into tenths. The product is taken
        // in 64 bits before dividing.
        const int x = static_cast<int>(static_cast<std::int64_t>(i) * width / 10);
        const int y = static_cast<int>(static_cast<std::int64_t>(i) * height / 10);
        lines.push_back({x, 0, x, height - 1});
        lines.push_back({0, y, width - 1, y});
    }
    canvas.Lines(lines, kOnlineGrid);
    // Only the grid is drawn when the run is not live or the recording type is 2. Type 2 is shown
    // through the event log instead.
    if (!live || o.RecordingType == 2)
        return;
    const TOnlineColumnSpan span = OnlineColumnSpan(o);
    if (span.Count <= 0)
        return;
    const int W = span.Width;
    const int channels = std::min(o.ChannelCount, TOnlineDisplaySettings::kMaxChannels);
    std::vector<graph::TSegment> marker(1);

    if (s.XChannel >= 0 && s.XChannel < channels) {
        // One channel against another: a line through the column middles in ring order.
        const int xc = s.XChannel;
        // The X channel's display range is fixed once. Each other channel uses its own range for
        // y.
        const auto xr = DisplayRangeOf(s.LoY[static_cast<std::size_t>(xc)], s.HiY[static_cast<std::size_t>(xc)]);
        for (int ch = 0; ch < channels; ++ch) {
            if (ch == xc || !(s.Shown >> ch & 1u))
                continue;
            const auto yr = DisplayRangeOf(s.LoY[static_cast<std::size_t>(ch)], s.HiY[static_cast<std::size_t>(ch)]);
            lines.clear();
            int px = 0, py = 0;
            for (int k = 0; k < span.Count; ++k) {
                const int col = (span.Oldest + k) % W;
                // Each column contributes the middle of its min/max, clamped into the channel's
                // range, so every point stays inside the plot.
                const std::int32_t xv = std::clamp(Mid(OnlineColumnValue(o, xc, col, span)), xr.first, xr.second);
                const std::int32_t yv = std::clamp(Mid(OnlineColumnValue(o, ch, col, span)), yr.first, yr.second);
                const int x = OnlineValueColumn(xv, xr.first, xr.second, width);
                const int y = OnlineValueRow(yv, yr.first, yr.second, height);
                // The first point is a zero-length segment, so a single column still draws. Later
                // points join to the previous one.
                if (k > 0)
                    lines.push_back({px, py, x, y});
                else
                    lines.push_back({x, y, x, y});
                px = x;
                py = y;
            }
            const graph::TRgb color = OnlineChannelColor(ch);
            canvas.Lines(lines, color);
            // The marker sits at the last plotted point, which is the newest column, offset by 2
            // pixels.
            marker[0] = {px - 2, py - 2, px - 2, py - 2};
            canvas.Markers(marker, color);
        }
        return;
    }

    // Overwrite (sweep) drawing applies only to display mode 1 with recording type 0. Every other
    // case scrolls, with the oldest column at the left.
    const bool overwrite = s.DisplayMode == 1 && o.RecordingType == 0;
    for (int ch = 0; ch < channels; ++ch) {
        if (!(s.Shown >> ch & 1u))
            continue;
        const std::int32_t lo = s.LoY[static_cast<std::size_t>(ch)], hi = s.HiY[static_cast<std::size_t>(ch)];
        lines.clear();
        bool havePrev = false;
        std::int32_t prevMin = 0, prevMax = 0;
        int prevPos = -2;
        int newestX = 0;
        auto stroke = [&](int pos, int col) {
            auto [mn, mx] = OnlineColumnValue(o, ch, col, span);
            std::int32_t top = mx, bottom = mn;
            // A column directly right of the last one drawn is stretched to reach that column's
            // range, so neighbours join without gaps. For example, previous 10..20 and current
            // 30..40 draw 20..40.
            if (havePrev && prevPos == pos - 1) {
                top = std::max(mx, prevMin);
                bottom = std::min(mn, prevMax);
            }
            const int x = PositionX(pos, W, width);
            lines.push_back({x, OnlineValueRow(top, lo, hi, height), x, OnlineValueRow(bottom, lo, hi, height)});
            havePrev = true;
            prevMin = mn;
            prevMax = mx;
            prevPos = pos;
            if (col == span.Newest)
                newestX = x;
        };
        if (overwrite) {
            // From column 0; the 15 columns after the newest stay empty.
            for (int col = 0; col < W; ++col) {
                // In sweep mode, columns keep their ring position. The 15 after the newest are
                // left blank as a gap showing where writing continues.
                const int ahead = (col - span.Newest + W) % W;
                if (ahead >= 1 && ahead <= 15)
                    continue;
                const int age = (col - span.Oldest + W) % W;
                // Columns beyond the span's count hold no data yet, for example during the first
                // sweep, and are skipped.
                if (age >= span.Count)
                    continue;
                stroke(col, col);
            }
        } else {
            for (int k = 0; k < span.Count; ++k)
                stroke(k, (span.Oldest + k) % W);
        }
        const graph::TRgb color = OnlineChannelColor(ch);
        canvas.Lines(lines, color);
        if (overwrite) {
            // The marker height comes from NewestValue and not the column's min/max, at the x of
            // the newest column that was stroked.
            const int y = OnlineValueRow(o.NewestValue(ch), lo, hi, height);
            marker[0] = {newestX - 2, y - 2, newestX - 2, y - 2};
            canvas.Markers(marker, color);
        }
    }
}

int OnlineXLabelCount(int graphWidth, int labelWidth)
{
    const std::int64_t w = std::max(labelWidth, 1);
    // More labels are used when they fit with spacing. For example, 60-pixel labels on an
    // 800-pixel graph fit 13*60 = 780, so 10 labels are drawn. A graph of 500 pixels gets 5, and
    // one below 240 pixels gets 1.
    if (13 * w <= graphWidth)
        return 10;
    if (8 * w <= graphWidth)
        return 5;
    if (4 * w <= graphWidth)
        return 2;
    return 1;
}

TOnlineAxes OnlineAxes(const TOnlineRun& run, int frameWidth, int graphHeight,
                       const std::function<int(const std::string&)>& textWidth)
{
    TOnlineAxes a;
    const TOnlineDisplaySettings& s = run.Settings;
    const auto& channels = run.Channels();
    const int count = std::min<int>(static_cast<int>(channels.size()), TOnlineDisplaySettings::kMaxChannels);
    auto box = [&](int ch, int left) {
        TOnlineAxisBox b;
        b.Channel = ch;
        b.Left = left;
        b.Width = kOnlineAxisBox;
        const auto& c = channels[static_cast<std::size_t>(ch)];
        b.Title = c.Name + " [" + c.Unit + "]";
        // Eleven labels at tenths from lo to hi, each placed on the row where OnlineValueRow would
        // draw that value.
        const auto [lo, hi] = DisplayRangeOf(s.LoY[static_cast<std::size_t>(ch)], s.HiY[static_cast<std::size_t>(ch)]);
        for (int i = 0; i <= 10; ++i) {
            const auto v = static_cast<std::int32_t>(lo + (static_cast<std::int64_t>(hi) - lo) * i / 10);
            b.Labels.push_back({OnlineValueRow(v, lo, hi, graphHeight), RawToText(v, c.Decimals)});
        }
        return b;
    };
    for (int ch = 0; ch < count; ++ch) {
        // The X channel gets no value box, since its scale is on the x axis. A channel with
        // neither axis bit gets none either.
        if (ch == s.XChannel)
            continue;
        if (s.LeftAxis >> ch & 1u)
            a.Left.push_back(box(ch, static_cast<int>(a.Left.size()) * kOnlineAxisBox));
        else if (s.RightAxis >> ch & 1u)
            a.Right.push_back(box(ch, static_cast<int>(a.Right.size()) * kOnlineAxisBox));
    }
    auto strip = [](std::vector<TOnlineAxisBox>& boxes) {
        if (boxes.empty()) {
            TOnlineAxisBox e;
            e.Width = kOnlineEmptyBox;
            boxes.push_back(e);
            // An empty side still gets one empty box, so its strip is never zero wide.
            return kOnlineEmptyBox;
        }
        return static_cast<int>(boxes.size()) * kOnlineAxisBox;
    };
    a.LeftStrip = a.LeftShown = strip(a.Left);
    a.RightStrip = a.RightShown = strip(a.Right);
    // The graph keeps at least half the frame; box strips that do not fit scroll.
    const int boxes = std::max(frameWidth - frameWidth / 2, 2 * kOnlineEmptyBox);
    if (a.LeftStrip + a.RightStrip > boxes) {
        // Shares of the strips' widths, each at least an empty box, together
        // exactly what the boxes may take.
        a.RightShown =
            std::clamp(static_cast<int>(static_cast<std::int64_t>(boxes) * a.RightStrip / (a.LeftStrip + a.RightStrip)),
                       kOnlineEmptyBox, boxes - kOnlineEmptyBox);
        a.LeftShown = boxes - a.RightShown;
    }
    a.GraphLeft = a.LeftShown;
    // The graph fills what the shown strips leave, and is at least 1 pixel wide so later divisions
    // stay defined.
    a.GraphWidth = std::max(1, frameWidth - a.LeftShown - a.RightShown);

    std::vector<std::string> texts;
    std::vector<double> positions;
    const TVro8OnlineRecording& o = run.Online();
    const int n0 = 10;
    if (s.XChannel >= 0 && s.XChannel < count) {
        a.TimeAxis = false;
        const auto& c = channels[static_cast<std::size_t>(s.XChannel)];
        a.XTitle = c.Name + " [" + c.Unit + "]";
        const auto [lo, hi] =
            DisplayRangeOf(s.LoY[static_cast<std::size_t>(s.XChannel)], s.HiY[static_cast<std::size_t>(s.XChannel)]);
        // Ten candidate labels are measured only to find the widest. The labels actually used are
        // then recomputed for the count that fits.
        for (int i = 0; i < n0; ++i)
            texts.push_back(
                RawToText(static_cast<std::int32_t>(lo + (static_cast<std::int64_t>(hi) - lo) * i / n0), c.Decimals));
        int widest = 1;
        for (const auto& t : texts)
            widest = std::max(widest, textWidth(t));
        const int n = OnlineXLabelCount(a.GraphWidth, widest);
        for (int i = 0; i < n; ++i) {
            const auto v = static_cast<std::int32_t>(lo + (static_cast<std::int64_t>(hi) - lo) * i / n);
            a.XLabels.push_back({OnlineValueColumn(v, lo, hi, a.GraphWidth), RawToText(v, c.Decimals)});
        }
        return a;
    }
    // An invalid sample rate falls back to row 9 for the time unit and interval.
    const TVro8SampleRow& row = TVro8SampleData::Row(TVro8SampleData::Valid(o.SampleRate) ? o.SampleRate : 9);
    a.XTitle = text(1258) + " [" + row.TimeUnit + "]"; // 1258: Time
    // The axis spans one full ring: buffer length times the row's sample interval, in the unit
    // TimeLabel expects.
    const double total = static_cast<double>(o.BufferLength) * row.Interval;
    int widest = 1;
    for (int i = 0; i < n0; ++i)
        widest = std::max(widest, textWidth(TimeLabel(total * i / n0, row)));
    const int n = OnlineXLabelCount(a.GraphWidth, widest);
    for (int i = 0; i < n; ++i)
        a.XLabels.push_back(
            {static_cast<int>(static_cast<std::int64_t>(a.GraphWidth) * i / n), TimeLabel(total * i / n, row)});
    return a;
}

std::vector<TEventLogLine> EventLogLines(const TOnlineRun& run)
{
    std::vector<TEventLogLine> out;
    const TVro8OnlineRecording& o = run.Online();
    const auto& channels = run.Channels();
    const int count = std::min<int>(static_cast<int>(channels.size()), o.ChannelCount);
    // 1272: Min:; 1273: Max:; 148: Event
    const std::string minText = text(1272), maxText = text(1273), eventText = text(148) + ":";
    out.push_back({text(1242), true, 5}); // 1242: Current values
    // Each line carries its text, a flag set on the two heading lines, and the gap below it.
    out.push_back({text(1243) + " " + DvxDateTimeToText(o.StartTime()), false, 15}); // 1243: Started on:
    for (int c = 0; c < count; ++c) {
        const auto& ch = channels[static_cast<std::size_t>(c)];
        out.push_back({Fmt("%s: %s   ", ch.Name, RawToText(o.NewestValue(c), ch.Decimals)) + minText +
                           Fmt(" %s  ", RawToText(o.RunMin(c), ch.Decimals)) + maxText +
                           Fmt(" %s  [%s]", RawToText(o.RunMax(c), ch.Decimals), ch.Unit),
                       false, 5});
    }
    // The last channel line gets 5 extra pixels, separating the current values from the event
    // count.
    if (!out.empty())
        out.back().GapAfter += 5;
    // For event recordings, the write index is the number of events stored.
    const std::int32_t events = o.WriteIndex();
    out.push_back({text(1247) + " " + std::to_string(events), false, 15}); // 1247: No.
    if (events <= 0)
        return out;
    out.push_back({text(1248), true, 5}); // 1248: Last triggered measured values
    // Events are listed newest first.
    for (std::int32_t e = events - 1; e >= 0; --e) {
        const std::string when = DvxDateTimeToText(StampToDateTime(static_cast<std::uint32_t>(o.TimeStamp(e))));
        std::string fired;
        const std::uint16_t state = o.State(e);
        for (int b = 0; b < 16; ++b)
            if (state >> b & 1u)
                fired += (fired.empty() ? "" : ", ") + std::to_string(b + 1);
        for (int c = 0; c < count; ++c) {
            const auto& ch = channels[static_cast<std::size_t>(c)];
            out.push_back({Fmt("%s   ", when) + eventText +
                               Fmt(" %s   %s:  %s   ", fired, ch.Name, RawToText(o.Value(c, e), ch.Decimals)) +
                               minText + Fmt("  %s   ", RawToText(o.MinValue(c, e), ch.Decimals)) + maxText +
                               Fmt("  %s    [%s]", RawToText(o.MaxValue(c, e), ch.Decimals), ch.Unit),
                           false, 5});
        }
        // Each event's block of channel lines ends with a gap of 10.
        out.back().GapAfter = 10;
    }
    return out;
}

std::vector<int> EventLogLayout(const std::vector<TEventLogLine>& lines, int lineHeight, int height)
{
    std::vector<int> tops;
    int y = 10;
    for (const auto& l : lines) {
        // Lines are placed from y=10. A line is placed only if the space below it leaves room for
        // one more line height plus a 20-pixel margin. The returned vector can therefore be
        // shorter than `lines`, and the caller draws only those lines.
        if (y + 2 * lineHeight + 20 > height)
            break;
        tops.push_back(y);
        y += lineHeight + l.GapAfter;
    }
    return tops;
}

} // namespace vro
