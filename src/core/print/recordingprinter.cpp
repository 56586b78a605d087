/*
 * Prints a recording as a document on a TVxCanvas: an optional contents page, then description,
 * recorded data, graph, table and stored views in the order of kSectionOrder. Print screens the
 * section mask, opens the document with the first section and gives each later one a new page,
 * while the canvas's OnFrame callback records every page with the current section name. The graph
 * page lays out its own view and draws axes, legend, grid and curves through TPlotAdapter, then
 * the screen's measuring tool and the remarks on top. TRecordingGuard puts back the recording
 * state that printing changes, however Print ends.
 */
#include "core/print/recordingprinter.h"

#include <algorithm>
#include <charconv>

#include "core/graph/axislogic.h"
#include "core/graph/graphrender.h"
#include "core/graph/remarks.h"
#include "core/properties/propertysheet.h"
#include "core/table/tableview.h"
#include "core/text/texts.h"
#include "core/util/text.h"
#include "core/values/dvxdatetime.h"

namespace vro::print {

using graph::TRect;

namespace {

// The print order of the sections and of their contents entries; the contents bit is left out
// because Print handles it before the loop.
constexpr int kSectionOrder[] = {secDescription, secData, secGraph, secTable, secViews};

// Key that links a contents entry to its section heading; bit 4 gives "section4".
std::string SectionKey(int bit) { return "section" + std::to_string(bit); }

// Restores what printing changes on the recording, whatever way it ends.
class TRecordingGuard {
public:
    // Takes the values at construction; the destructor restores them on a normal return and while
    // an exception unwinds alike.
    explicit TRecordingGuard(TRecording& r)
        : r_(r), viewState_(r.GetViewState()), history_(r.History), saved_(r.Saved), shift_(r.TimeShiftActive)
    {}
    ~TRecordingGuard()
    {
        // View state and history go back only when Print set viewChanged, which it does for the
        // views section; Saved and TimeShiftActive are always restored.
        if (viewChanged) {
            r_.SetViewState(viewState_);
            r_.History = history_;
        }
        r_.Saved = saved_;
        r_.TimeShiftActive = shift_;
    }
    bool viewChanged = false;

private:
    TRecording& r_;
    std::string viewState_;
    THistory history_;
    bool saved_, shift_;
};

// The plot drawn through the graph renderer: plot pixels moved onto the
// page, the pen of the colour or monochrome style, column strokes dashed
// along x, polylines dashed by the walker.
class TPlotAdapter : public graph::TGraphCanvas {
public:
    TPlotAdapter(TVxCanvas& canvas, const TRect& plot, bool mono) : c_(canvas), plot_(plot), mono_(mono) {}

    // Set before each channel and each envelope: the walker and the remembered end start afresh,
    // so dashes never continue from another curve. Monochrome uses a black pen of the row's width,
    // colour uses the channel's colour at width 2.
    void Channel(int index, graph::TRgb color, bool columns)
    {
        style_ = MonoStyle(index);
        color_ = mono_ ? kBlack : color;
        columns_ = columns;
        walker_ = TDashWalker(style_.Dash, style_.Gap);
        haveLast_ = false;
        c_.SetPen(color_, mono_ ? style_.PenWidth : 2);
    }

    void FillRect(int left, int top, int right, int bottom, graph::TRgb color) override
    {
        c_.SetBrush(color);
        c_.FillRect({plot_.Left + left, plot_.Top + top, plot_.Left + right, plot_.Top + bottom});
    }

    void Lines(std::span<const TSegment> lines, graph::TRgb) override
    {
        out_.clear();
        out_.reserve(lines.size());
        // Colour, solid rows and column strokes pass through unchanged, except that in monochrome
        // column mode a stroke is kept only where ColumnPenDown is true at its x, so the dash runs
        // along the plot rather than within each short stroke.
        if (columns_ || !mono_ || style_.Solid()) {
            for (const auto& s : lines)
                if (!mono_ || !columns_ || ColumnPenDown(style_, s.X1))
                    out_.push_back(Moved(s));
        } else {
            for (const auto& s : lines) {
                const TSegment m = Moved(s);
                // A segment starting where the last one ended continues the walk and its dash
                // phase; any jump restarts it pen down. E.g. a last end of (50, 60) and a next
                // start of (50, 60) skip MoveTo.
                if (!haveLast_ || m.X1 != lastX_ || m.Y1 != lastY_)
                    walker_.MoveTo(m.X1, m.Y1);
                walker_.LineTo(m.X2, m.Y2, out_);
                lastX_ = m.X2, lastY_ = m.Y2, haveLast_ = true;
            }
        }
        if (!out_.empty())
            c_.Lines(out_);
    }

    void Markers(std::span<const TSegment> topLefts, graph::TRgb) override
    {
        for (const auto& m : topLefts) {
            // Each given top-left point is moved onto the page and by 2 on both axes, and
            // DrawMarker draws around that point; colour prints use squares for every channel,
            // monochrome uses the row's marker.
            const int x = plot_.Left + m.X1 + 2, y = plot_.Top + m.Y1 + 2;
            if (mono_)
                DrawMarker(c_, style_.Marker, x, y);
            else
                DrawMarker(c_, TMarker::Square, x, y);
        }
    }

private:
    TSegment Moved(const TSegment& s) const
    {
        return {s.X1 + plot_.Left, s.Y1 + plot_.Top, s.X2 + plot_.Left, s.Y2 + plot_.Top};
    }
    TVxCanvas& c_;
    TRect plot_;
    bool mono_;
    TMonoStyle style_;
    graph::TRgb color_;
    bool columns_ = false;
    TDashWalker walker_;
    bool haveLast_ = false;
    int lastX_ = 0, lastY_ = 0;
    std::vector<TSegment> out_;
};

} // namespace

// Any value but a single known bit, combined bits included, gives an empty string.
std::string SectionHeadingText(int bit)
{
    switch (bit) {
    case secContent: return text(453); // 453: Content
    case secGraph: return text(454); // 454: Graph
    case secTable: return text(455); // 455: Table
    case secData: return text(456); // 456: Recorded data
    case secDescription: return text(457); // 457: Description
    case secViews: return text(458); // 458: Views
    default: return {};
    }
}

std::optional<int> ParseSectionList(const std::string& list)
{
    const std::string t(Trim(list));
    if (t.empty())
        return std::nullopt;
    // An all-digit list is a raw mask: "5" gives 5, while 0, a value above kAllSections or one too
    // large for int gives no result. Any other text is read as a comma list of section names.
    if (std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || p != t.data() + t.size() || v < 1 || v > kAllSections)
            return std::nullopt;
        return v;
    }
    int mask = 0;
    // Each item is trimmed and must equal one of the names exactly; one unknown item rejects the
    // whole list, and a repeated name only sets its bit again.
    for (auto part : Split(t, ',')) {
        const std::string w(Trim(part));
        if (w == "content")
            mask |= secContent;
        else if (w == "description")
            mask |= secDescription;
        else if (w == "data")
            mask |= secData;
        else if (w == "graph")
            mask |= secGraph;
        else if (w == "table")
            mask |= secTable;
        else if (w == "views")
            mask |= secViews;
        else
            return std::nullopt;
    }
    return mask;
}

std::string PrintTypeName(int type)
{
    switch (type) {
    case 0: return text(326); // 326: Simple measurement curve
    case 1: return text(327); // 327: Measurement curve with trigger
    case 2: return text(328); // 328: Event log
    case 3: return text(339); // 339: Dvx-Log
    case 4: return text(340); // 340: Text file
    default: return {};
    }
}

std::string PrintTriggerList(std::int32_t mask)
{
    std::string out;
    // Bits 0 to 7 become trigger numbers 1 to 8; e.g. mask 5 gives text 336 with 1, a comma and
    // blank, then text 336 with 3. Higher bits are not read.
    for (int n = 1; n <= 8; ++n)
        if ((mask >> (n - 1)) & 1)
            out += (out.empty() ? "" : ", ") + text(336) + std::to_string(n); // 336: Trigger
    return out;
}

std::vector<TDataRow> RecordedDataRows(const TRecording& r)
{
    std::vector<TDataRow> rows;
    auto row = [&](std::string label, std::string value) {
        rows.push_back({false, std::move(label), std::move(value)});
    };
    // Rows come in this order: a General heading with the fixed fields, the recording's info lines
    // as headings or label-value pairs, then a heading per channel with its measurement range
    // where one exists; heading rows carry an empty value.
    rows.push_back({true, text(329), {}}); // 329: General
    row(text(321), PrintTypeName(r.RecordingType)); // 321: Recording
    // Sampling rate and duration are shown only without time stamps and with a time channel; the
    // duration is left out when the rate text is empty.
    if (!r.HasTimeStamps && r.Time) {
        const std::string rate = r.Time->GetSampleIntervalText();
        row(text(334), rate); // 334: Sampling rate
        if (!rate.empty())
            row(text(337), r.Time->GetDurationText() + " " + r.Time->TimeUnit); // 337: Total duration
    }
    row(text(322), std::to_string(r.ChannelCount)); // 322: Sensors
    row(text(323), std::to_string(r.RecordCount)); // 323: Records
    if (r.StartTime > 0)
        row(text(324), DvxDateTimeToText(r.StartTime)); // 324: Started on
    if (r.RecordingType == 1)
        row(text(338), TriggerTimeText(r.TriggerTime)); // 338: Triggered on:
    // Type 3 is the sensor log, which has no completion time.
    if (r.RecordingType != 3)
        row(text(325), FixedSheetDateTime(r.StopTime)); // 325: Completed on
    // Only the low eight bits decide whether the row appears, the same bits PrintTriggerList
    // reads.
    if (r.RecordingType == 1 && (r.TriggerState & 0xFF) != 0)
        row(text(335) + " ", PrintTriggerList(r.TriggerState)); // 335: Trigger event
    for (const auto& line : r.InfoStrings) {
        const TInfoLine info = SplitInfoLine(line);
        if (info.Heading)
            rows.push_back({true, info.Label, {}});
        else
            row(info.Label, info.Value);
    }
    for (int c = 0; c < r.ChannelCount; ++c) {
        const auto& ch = r.Channel(c);
        rows.push_back({true, ch.GetName(), {}});
        if (auto range = MeasurementRangeText(ch))
            row(text(320), *range); // 320: Measurement range
    }
    return rows;
}

std::string PrintDocumentTitle(const TRecording& r)
{
    const std::string d(Trim(r.Description));
    // A blank description leaves the name alone; otherwise the title is name, colon and
    // description.
    return d.empty() ? r.GetName() : r.GetName() + ": " + r.Description;
}

// ---- Composer

TRecordingPrinter::TRecordingPrinter(TVxCanvas& canvas, TRecording& recording) : canvas_(canvas), recording_(recording)
{
    canvas_.SetFont(10);
    // Each frame the canvas starts adds a page entry tagged with section_, so the section must be
    // set before a page is opened; the destructor clears the callback because it captures this.
    canvas_.OnFrame = [this](int page) { pages_.push_back({page, section_, false, {}}); };
}

TRecordingPrinter::~TRecordingPrinter() { canvas_.OnFrame = nullptr; }

void TRecordingPrinter::NoteGraphPage()
{
    // Marks the newest page as a graph page with its plot rectangle; before any page exists
    // nothing is marked.
    if (!pages_.empty()) {
        pages_.back().Graph = true;
        pages_.back().PlotRect = view_.PlotRect;
    }
}

void TRecordingPrinter::StartSection(int bit, bool& output)
{
    section_ = SectionHeadingText(bit);
    canvas_.SectionName = section_;
    // The first section opens the document, so no blank page comes before it; each later one
    // starts a new page. section_ is set first so any page entry OnFrame adds for the new page
    // carries this name.
    if (!output) {
        canvas_.BeginDocument();
        output = true;
    } else {
        canvas_.NewPage();
    }
    canvas_.SectionHeading(1, section_, SectionKey(bit));
}

int TRecordingPrinter::TableRowCount()
{
    TTableView table;
    table.SetRecording(&recording_);
    table.BuildColumns();
    // Computed on a fresh table view, only for the size checks in Print.
    return table.LastRow - table.FirstRow;
}

bool TRecordingPrinter::Print(int sections)
{
    pages_.clear();
    // Without snapshots there is nothing to print for views, so the bit is dropped before the
    // landscape choice and the loop.
    if (recording_.SnapshotCamera.Count() == 0)
        sections &= ~secViews;
    if (sections & secTable) {
        const int rows = TableRowCount();
        // E.g. 2500 rows fail for PDF with message 331; 500 rows for either target need a yes to
        // 332, and without Questions any count over 200 cancels. These returns happen before the
        // canvas is touched.
        if (Pdf && rows > 2000) {
            if (Questions)
                Questions->ShowMessage(text(331)); // 331: Printing more than 2000 rows is not possible.
            return false;
        }
        if (rows > 200 && !(Questions && Questions->AskYesNo(text(332)))) // 332: Do you really want to print more...
            return false;
    }
    canvas_.Title = PrintDocumentTitle(recording_);
    // Landscape when a graph or views page will be drawn, set before the first page opens.
    canvas_.Engine().SetLandscape((sections & (secGraph | secViews)) != 0);
    if (OnState)
        OnState(text(Pdf ? 343 : 341));

    // Built before the first section so its destructor restores the recording on both return and
    // rethrow; output tells StartSection whether the document has been opened yet.
    TRecordingGuard guard(recording_);
    bool output = false;
    try {
        if (sections & secContent) {
            StartSection(secContent, output);
            ContentsPage(sections);
        }
        for (int bit : kSectionOrder) {
            if (!(sections & bit))
                continue;
            StartSection(bit, output);
            switch (bit) {
            case secDescription: DescriptionSection(); break;
            case secData: DataSection(); break;
            case secGraph:
                // toolPage_ is true only around this call, so ShownTool returns the screen's tool
                // here and never on the views' pages, which also call DrawGraphPage.
                toolPage_ = true;
                DrawGraphPage();
                toolPage_ = false;
                break;
            case secTable: TableSection(); break;
            case secViews:
                // Set before the first SetViewState so the guard restores the view even if a view
                // page throws.
                guard.viewChanged = true;
                ViewsSection();
                break;
            }
        }
        // With no section chosen no document is opened and Print returns false.
        if (output)
            canvas_.EndDocument();
    } catch (...) {
        // Any failure aborts the canvas job and passes the exception on.
        canvas_.Abort();
        throw;
    }
    return output;
}

std::vector<TRecordingPrinter::TContentsLine> TRecordingPrinter::ContentsLines() const
{
    std::vector<TContentsLine> out;
    // Text and target page of each link, in the canvas's order.
    for (const auto& l : canvas_.Marks().Links)
        out.push_back({l.Text, l.TargetPage});
    return out;
}

void TRecordingPrinter::ContentsPage(int sections)
{
    canvas_.SetFont(18);
    canvas_.Paragraph(0, " ");
    canvas_.Paragraph(0, text(453) + ": "); // 453: Content
    canvas_.WritePos += 30;
    canvas_.SetFont(12);
    for (int bit : kSectionOrder) {
        if (!(sections & bit))
            continue;
        const std::string line = "- " + SectionHeadingText(bit);
        const int h = canvas_.TextHeight(line);
        // A new page starts when the next entry would pass the usable height.
        if (canvas_.WritePos + h > canvas_.UsableHeight())
            canvas_.NewPage();
        canvas_.TextOut(0, canvas_.WritePos, line);
        // The entry's rectangle covers the line's text and its key is the same SectionKey
        // StartSection gives the heading, which links the two.
        canvas_.ContentsEntry(line, {0, canvas_.WritePos, canvas_.TextWidth(line), canvas_.WritePos + h},
                              SectionKey(bit));
        canvas_.WritePos += h + 15;
    }
}

void TRecordingPrinter::DescriptionSection()
{
    // Each block: a bold label, the body indented by 10 and wrapped 10 short of the usable width,
    // then 40 units of space.
    auto block = [&](const std::string& label, const std::string& body) {
        canvas_.SetFont(12, true);
        canvas_.Paragraph(0, label);
        canvas_.SetFont(10);
        canvas_.Paragraph(10, body, canvas_.UsableWidth() - 10);
        canvas_.WritePos += 40;
    };
    block(text(262), recording_.Description); // 262: Designation
    block(text(319), recording_.Comment); // 319: Comment
    for (int c = 0; c < recording_.ChannelCount; ++c) {
        const auto& ch = recording_.Channel(c);
        // Channels without a comment get no block.
        if (!ch.Comment.empty())
            block(text(333) + " " + ch.GetName(), ch.Comment); // 333: Comment to:
    }
    canvas_.SetFont(10);
}

void TRecordingPrinter::DataSection()
{
    canvas_.SetFont(15);
    canvas_.Paragraph(0, text(330)); // 330: Recorded data
    canvas_.WritePos += 50;
    for (const auto& row : RecordedDataRows(recording_)) {
        if (row.Heading) {
            canvas_.SetFont(11, true);
            // Heading rows get a line of space above and half a line below, measured at the bold
            // heading font.
            const int th = canvas_.TextHeight("Wq");
            canvas_.WritePos += th;
            canvas_.Paragraph(0, row.Label);
            canvas_.WritePos += th / 2;
        } else {
            canvas_.SetFont(10);
            canvas_.LabelValue(row.Label, row.Value);
        }
    }
    canvas_.SetFont(10);
}

// ---- Graph page

void TRecordingPrinter::DrawGraphPage()
{
    view_.Monochrome = Monochrome;
    view_.ColumnsForEveryStyle = true;
    // view_ serves the graph section and every view page in turn; SetRecording runs only when the
    // recording differs, while the counts and draw list are refreshed on every call.
    if (view_.Recording != &recording_)
        view_.SetRecording(&recording_);
    // Pyramids are shared only with a screen view of this same recording; otherwise none are.
    view_.SharePyramidsOf(ScreenView && ScreenView->Recording == &recording_ ? ScreenView : nullptr);
    view_.ChannelCount = recording_.ChannelCount;
    view_.RecordCount = recording_.RecordCount;
    view_.RebuildDrawList();
    view_.SetShiftMode();
    graph::TCanvasMetrics m8, m9;
    // The width callbacks select their own font on each call, as the layout may measure with both;
    // after Layout the canvas font is whichever was set last.
    m8.Width = [this](const std::string& s) {
        canvas_.SetFont(8);
        return canvas_.TextWidth(s);
    };
    canvas_.SetFont(8);
    m8.TextHeight = canvas_.TextHeight("Xg");
    const int heightWq = canvas_.TextHeight("Wq");
    m9.Width = [this](const std::string& s) {
        canvas_.SetFont(9);
        return canvas_.TextWidth(s);
    };
    canvas_.SetFont(9);
    m9.TextHeight = canvas_.TextHeight("Xg");
    view_.Layout(canvas_.UsableWidth(), canvas_.UsableHeight(), m8, m9, heightWq);
    NoteGraphPage();

    const int uw = canvas_.UsableWidth(), uh = canvas_.UsableHeight();
    // Drawing order matters: grey panel, axes and legend, white plot area, grid, curves, then tool
    // lines and remarks on top.
    canvas_.SetBrush(kPanelGrey);
    canvas_.FillRect({0, 0, uw, uh});
    DrawAxes();
    DrawLegend();
    const TRect& p = view_.PlotRect;
    canvas_.SetBrush(kWhite);
    canvas_.FillRect(p);
    std::vector<TSegment> grid;
    for (int i = 0; i <= 10; ++i) {
        // Eleven lines each way split the plot into tenths; the 64-bit product avoids overflow.
        // E.g. width 1000 and i = 3 give Left + 300.
        const int x = p.Left + static_cast<int>(std::int64_t(i) * p.Width() / 10);
        const int y = p.Top + static_cast<int>(std::int64_t(i) * p.Height() / 10);
        grid.push_back({x, p.Top, x, p.Bottom});
        grid.push_back({p.Left, y, p.Right, y});
    }
    canvas_.SetPen(kGridGrey, 1);
    canvas_.Lines(grid);
    DrawCurves();
    DrawToolOverlay();
    DrawRemarks();
    canvas_.SetFont(10);
}

const graph::TGraphicView* TRecordingPrinter::ShownTool() const
{
    // Only the graph section's page shows the screen as it is; the views'
    // pages show stored views, with no tool.
    const auto* s = dynamic_cast<const graph::TGraphicView*>(ScreenView);
    return toolPage_ && s && s->Recording == &recording_ && s->MeasureShown ? s : nullptr;
}

int TRecordingPrinter::ToPlotX(const graph::TGraphicView& s, int x) const
{
    // Scales a screen coordinate by printed over screen extent, the max keeping a zero extent from
    // dividing by zero; e.g. screen extent 800, printed 2400 and x = 100 give Left + 300.
    return view_.PlotRect.Left +
           static_cast<int>(std::lround(static_cast<double>(x) * view_.XExtent / std::max(s.XExtent, 1)));
}

int TRecordingPrinter::ToPlotY(const graph::TGraphicView& s, int y) const
{
    return view_.PlotRect.Top +
           static_cast<int>(std::lround(static_cast<double>(y) * view_.YExtent / std::max(s.YExtent, 1)));
}

void TRecordingPrinter::DrawToolOverlay()
{
    const graph::TGraphicView* s = ShownTool();
    if (!s)
        return;
    // Ruler and caliper lines at the same fractions of the plot as on
    // screen; tracker cursors at their samples, a square on each curve.
    const TRect& p = view_.PlotRect;
    std::vector<TSegment> lines;
    auto horizontal = [&](int y) { lines.push_back({p.Left, ToPlotY(*s, y), p.Right, ToPlotY(*s, y)}); };
    auto vertical = [&](int x) { lines.push_back({ToPlotX(*s, x), p.Top, ToPlotX(*s, x), p.Bottom}); };
    auto tracker = [&](std::int32_t i) {
        const std::int32_t x = view_.SampleToX(i);
        // A cursor without a position or outside the visible x range draws nothing.
        if (x == NoValue || x < 0 || x > view_.XExtent)
            return;
        // Every drawn channel but the x-axis one gets a 20-unit square centred on its value, in
        // its colour with pen width 3, unless that value lies off the plot.
        for (int n : view_.DrawList) {
            if (n == view_.XAxisIndex())
                continue;
            const std::int32_t y = view_.SampleToY(n, i);
            if (y == NoValue || y < 0 || y > view_.YExtent)
                continue;
            canvas_.SetPen(view_.ChannelColor(n), 3);
            canvas_.FrameRect({p.Left + x - 10, p.Top + y - 10, p.Left + x + 10, p.Top + y + 10});
        }
        // The cursor line itself is added only when no channel serves as x axis.
        if (view_.XAxisIndex() < 0)
            lines.push_back({p.Left + x, p.Top, p.Left + x, p.Bottom});
    };
    switch (s->ActiveTool) {
    case graph::toolRuler:
        horizontal(s->Y1);
        vertical(s->X1);
        break;
    case graph::toolCaliper:
        horizontal(s->Y1);
        // Second lines only when they differ, so no line is drawn twice.
        if (s->Y2 != s->Y1)
            horizontal(s->Y2);
        vertical(s->X1);
        if (s->X2 != s->X1)
            vertical(s->X2);
        break;
    case graph::toolTracker: tracker(s->Cursor1); break;
    case graph::toolDeltaTracker:
        tracker(s->Cursor1);
        if (s->Cursor2 != s->Cursor1)
            tracker(s->Cursor2);
        break;
    default: break;
    }
    canvas_.SetPen(kBlack, 1);
    canvas_.Lines(lines);
}

void TRecordingPrinter::DrawReadout(int axis, const TRect& column, bool horizontal)
{
    const graph::TGraphicView* s = ShownTool();
    if (!s)
        return;
    const graph::TReadout r = graph::AxisReadout(*s, axis, horizontal);
    if (!r.Shown)
        return;
    // As on screen: the text in white on a box of the channel's colour at
    // the readout's place, a bar along the measured interval.
    const TRect& p = view_.PlotRect;
    const TRgb color = view_.ChannelColor(axis);
    canvas_.SetBrush(color);
    canvas_.SetFont(8, false, kWhite);
    const int th = canvas_.TextHeight("Wq");
    if (horizontal) {
        if (r.Bar)
            canvas_.FillRect({ToPlotX(*s, r.BarFrom), column.Top, ToPlotX(*s, r.BarTo), column.Top + 4});
        const int w = canvas_.TextWidth(r.Text);
        // Centred on the readout's position but clamped inside the column; the max keeps the range
        // valid for text wider than the column, e.g. column 100 to 200 and width 150 give left
        // 100.
        const int left = std::clamp(ToPlotX(*s, r.Pos) - w / 2, column.Left, std::max(column.Left, column.Right - w));
        canvas_.FillRect({left - 6, column.Top + 4, left + w + 6, column.Top + 8 + th});
        canvas_.TextOut(left, column.Top + 6, r.Text);
    } else {
        if (r.Bar) {
            // Along the band's edge next to the plot.
            const int x = view_.IsOnLeftAxis(axis) ? column.Right - 4 : column.Left;
            canvas_.FillRect({x, ToPlotY(*s, r.BarFrom), x + 4, ToPlotY(*s, r.BarTo)});
        }
        // The same clamping vertically, inside the plot.
        const int top = std::clamp(ToPlotY(*s, r.Pos) - th / 2, p.Top, std::max(p.Top, p.Bottom - th));
        const TRect box{column.Left + 6, top, column.Right - 4, top + th};
        // Shortened by FitLabel to the box width less 6 units, then right-aligned in the box.
        const std::string text =
            graph::FitLabel(r.Text, box.Width() - 6, [this](const std::string& t) { return canvas_.TextWidth(t); });
        canvas_.FillRect(box);
        canvas_.TextOut(box.Right - 3 - canvas_.TextWidth(text), top, text);
    }
    // The brush goes back to white for later fills.
    canvas_.SetBrush(kWhite);
}

void TRecordingPrinter::DrawRemarks()
{
    // The remarks the screen would draw, placed per mille of the printed
    // plot; the box width from screen pixels (96 per inch) to page units,
    // the padding and the anchor square in page units.
    const TRect& plot = view_.PlotRect;
    auto shift = [&](TRect r) {
        return TRect{r.Left + plot.Left, r.Top + plot.Top, r.Right + plot.Left, r.Bottom + plot.Top};
    };
    for (const TRemarkData& r : recording_.Remarks) {
        graph::TRemarkPlacement pl = graph::PlaceRemark(view_, r);
        if (!pl.Drawn)
            continue;
        // E.g. a 96-pixel box becomes 254 page units; never less than 1.
        pl.BoxWidth = std::max(1, static_cast<int>(std::lround(pl.BoxWidth * 254.0 / 96.0)));
        const int wrap = std::max(pl.BoxWidth - 4, 1);
        const TRgb color = Monochrome ? kBlack : graph::RemarkColor(r.FontColor);
        canvas_.SetFont(pl.FontSize, r.IsBold, color, r.IsItalic, r.IsUnderlined);
        std::vector<std::string> lines;
        std::string text = pl.Text;
        // Carriage returns are removed so CRLF text splits like LF; each line is then wrapped to
        // the box width less 4.
        std::erase(text, '\r');
        for (const std::string& part : Split(text, '\n'))
            for (std::string& l : canvas_.WrapLines(part, wrap))
                lines.push_back(std::move(l));
        const int th = canvas_.TextHeight("Wq");
        const int h = th * static_cast<int>(lines.size());
        // A box that would leave the plot (the screen cuts it off at the
        // control's edge) is moved inside it on paper.
        const TRect placed = graph::RemarkFrame(pl, h);
        // The shift is 0 for a box inside the plot; a left edge at -30 moves it 30 right, a right
        // edge 20 past XExtent moves it 20 left. For a box wider than the plot the max makes the
        // lower bound win, which aligns its left edge with the plot. The same holds vertically.
        pl.Px += std::clamp(0, -placed.Left, std::max(-placed.Left, view_.XExtent - placed.Right));
        pl.Py += std::clamp(0, -placed.Top, std::max(-placed.Top, view_.YExtent - placed.Bottom));
        // All placement is in plot coordinates; shift moves the rectangles onto the page.
        const TRect textRect = shift(graph::RemarkTextRect(pl, h));
        for (std::size_t i = 0; i < lines.size(); ++i)
            canvas_.TextClipped(textRect, textRect.Left, textRect.Top + th * static_cast<int>(i), lines[i]);
        const TRect frame = shift(graph::RemarkFrame(pl, h));
        canvas_.SetPen(kBlack, 1);
        canvas_.FrameRect(frame);
        // A leader runs from the frame corner LeaderCorner picks to the anchor, which gets a
        // filled black square.
        if (pl.HasAnchor) {
            const graph::TPoint a{pl.Ax + plot.Left, pl.Ay + plot.Top};
            const graph::TPoint c = graph::LeaderCorner(frame, a);
            canvas_.MoveTo(c.X, c.Y);
            canvas_.LineTo(a.X, a.Y);
            canvas_.SetBrush(kBlack);
            canvas_.FillRect(graph::AnchorSquare(a));
        }
    }
}

void TRecordingPrinter::DrawAxes()
{
    const TRect& p = view_.PlotRect;
    canvas_.SetFont(8);
    const int th = canvas_.TextHeight("Wq");
    // One channel's axis band: tick labels right-aligned towards the plot on the left side and
    // left-aligned on the right, the caption rotated by 90, then the readout in the band's width
    // beside the caption.
    auto band = [&](int n, int left, int right, bool leftSide) {
        const graph::TRgb color = view_.ChannelColor(n);
        canvas_.SetFont(8, false, color);
        const auto ticks = graph::VerticalTicks(view_, n);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const auto& t = ticks[i];
            int y = p.Top + t.Pos - th / 2;
            // Ticks at or past the plot's top or bottom are pinned so their labels stay inside the
            // plot height.
            if (t.Pos <= 0)
                y = p.Top;
            else if (t.Pos >= view_.YExtent)
                y = p.Bottom - th;
            const int w = canvas_.TextWidth(t.Text);
            const int x = leftSide ? right - 5 - w : left + 5;
            canvas_.TextOut(x, y, t.Text);
        }
        const std::string caption = view_.AxisTitle(n);
        const int cw = canvas_.TextWidth(caption);
        canvas_.SetAngle(90);
        const int cx = leftSide ? left + 5 : right - 5 - th;
        // Starting half the caption width below the plot's middle centres the rotated caption on
        // it.
        canvas_.RotatedText(cx, p.Top + (p.Height() + cw) / 2, caption);
        canvas_.SetAngle(0);
        DrawReadout(
            n, leftSide ? TRect{left + 5 + th, p.Top, right, p.Bottom} : TRect{left, p.Top, right - 5 - th, p.Bottom},
            false);
    };
    int x = view_.LeftAxesRect.Left;
    int xr = view_.RightAxesRect.Left;
    // Bands sit side by side from the axis rects' left edges in channel order, for at most 32
    // channels; a width of 0 means no axis.
    for (int n = 0; n < recording_.ChannelCount && n < 32; ++n) {
        const int w = view_.AxisWidths[static_cast<std::size_t>(n)];
        if (w <= 0)
            continue;
        if (view_.IsOnLeftAxis(n)) {
            band(n, x, x + w, true);
            x += w;
        } else if (view_.IsOnRightAxis(n)) {
            band(n, xr, xr + w, false);
            xr += w;
        }
    }
    // The X axis.
    canvas_.SetFont(8);
    const int xa = view_.XAxisIndex();
    const auto ticks = graph::HorizontalTicks(view_, xa);
    const TRect& xr2 = view_.XAxisRect;
    int lastRight = -1000000;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const int w = canvas_.TextWidth(ticks[i].Text);
        int left = p.Left + ticks[i].Pos - w / 2;
        left = std::clamp(left, xr2.Left + 2, std::max(xr2.Left + 2, xr2.Right - w - 2));
        // A label less than 10 units after the previous one is skipped, unless it is the last;
        // e.g. previous right 500 and next left 505 skip it.
        if (left < lastRight + 10 && i + 1 != ticks.size())
            continue;
        canvas_.TextOut(left, xr2.Top + 5, ticks[i].Text);
        lastRight = left + w;
    }
    const std::string title = graph::HorizontalTitle(view_, xa);
    canvas_.TextOut(p.Left + (p.Width() - canvas_.TextWidth(title)) / 2, xr2.Top + 5 + th + 5, title);
    DrawReadout(xa, xr2, true);
}

void TRecordingPrinter::DrawLegend()
{
    const TRect& l = view_.LegendRect;
    canvas_.SetFont(8);
    const int th = canvas_.TextHeight("Wq");
    const int xa = view_.XAxisIndex();
    // Monochrome items get 30 more units for a sample line with markers; bottomItem is kept free
    // for the x-axis entry.
    const int itemHeight = 2 * th + (Monochrome ? 30 : 0) + 15;
    const int bottomItem = 2 * th + 15;
    int y = l.Top + 10;
    const TRect clip{l.Left + 5, l.Top, l.Right - 5, l.Bottom};
    for (int n : view_.DrawList) {
        if (n == xa)
            continue;
        // When the next item would reach that reserved space, a placeholder row is drawn and the
        // remaining channels are left out.
        if (y + itemHeight > l.Bottom - bottomItem) {
            canvas_.SetFont(8);
            canvas_.TextClipped(clip, l.Left + 10, y, ": : : :");
            break;
        }
        canvas_.SetFont(8, false, view_.ChannelColor(n));
        canvas_.TextClipped(clip, l.Left + 10, y, graph::LegendLine1(view_, n));
        canvas_.SetFont(8);
        canvas_.TextClipped(clip, l.Left + 10, y + th, graph::LegendLine2(view_, n));
        if (Monochrome) {
            const TMonoStyle s = MonoStyle(n);
            const int ly = y + 2 * th + 15, x1 = l.Left + 10, x2 = l.Right - 10;
            canvas_.SetPen(kBlack, s.PenWidth);
            std::vector<TSegment> out;
            // The sample line shows the row's dash pattern from its start, with the marker at both
            // ends and in the middle; solid rows are one full line.
            TDashWalker walker(s.Dash, s.Gap);
            walker.MoveTo(x1, ly);
            walker.LineTo(x2, ly, out);
            if (s.Solid())
                out = {{x1, ly, x2, ly}};
            canvas_.Lines(out);
            for (int mx : {x1 + 20, (x1 + x2) / 2, x2 - 20})
                DrawMarker(canvas_, s.Marker, mx, ly);
        }
        y += itemHeight;
    }
    canvas_.SetFont(8);
    // The x-axis channel's entry, always drawn at the bottom.
    const int by = l.Bottom - bottomItem + 5;
    canvas_.TextClipped(clip, l.Left + 10, by, graph::LegendLine1(view_, xa));
    canvas_.TextClipped(clip, l.Left + 10, by + th, graph::LegendLine2(view_, xa));
}

void TRecordingPrinter::DrawCurves()
{
    graph::TGraphRenderer renderer;
    // One adapter serves every channel; Channel resets its style, pen and walker before each draw.
    TPlotAdapter plot(canvas_, view_.PlotRect, Monochrome);
    const int xa = view_.XAxisIndex();
    for (std::size_t k = 0; k < view_.DrawList.size(); ++k) {
        const int n = view_.DrawList[k];
        if (n == xa || n < 0 || n >= recording_.ChannelCount)
            continue;
        plot.Channel(n, view_.ChannelColor(n), graph::TGraphRenderer::UsesColumns(view_, n));
        renderer.DrawChannel(view_, n, plot);
        // An envelope needs a true flag at this position in EnvelopeList and min/max values in the
        // recording; its own Channel call restarts the walker and sets the envelope's column mode.
        if (k < view_.EnvelopeList.size() && view_.EnvelopeList[k] && recording_.HasMinMaxValues) {
            plot.Channel(n, view_.ChannelColor(n), graph::TGraphRenderer::EnvelopeUsesColumns(view_));
            renderer.DrawEnvelope(view_, n, plot);
        }
    }
}

// ---- Table

void TRecordingPrinter::TableSection()
{
    TTableView table;
    table.SetRecording(&recording_);
    table.BuildColumns();
    table.UnshiftedAccess();
    canvas_.SetFont(8);
    const TTextMeasure measure = [this](const std::string& s) { return canvas_.TextWidth(s); };
    // The layout gets the usable width and the text measure, and yields the page groups with their
    // column counts, offsets and widths used below.
    table.BuildPageLayout(canvas_.UsableWidth(), measure);
    const int th = canvas_.TextHeight("Wq");
    const int rowHeight = th + 4, headerHeight = 2 * th + 4;
    int first = 1;
    for (int g = 0; g < table.PageGroupCount; ++g) {
        // Every group starts with column 0, then its own columns numbered on from the last group;
        // counts 3 and 2 give {0, 1, 2, 3} and {0, 4, 5}.
        std::vector<int> cols{0};
        for (int k = 0; k < table.PageGroupColumns[static_cast<std::size_t>(g)]; ++k)
            cols.push_back(first + k);
        first += table.PageGroupColumns[static_cast<std::size_t>(g)];
        const int offset = table.PageGroupOffsets[static_cast<std::size_t>(g)];
        // Each group after the first starts on a new page.
        if (g > 0) {
            canvas_.NewPage();
        }
        // Draws grey header boxes with name and unit centred and clipped per column, then moves
        // WritePos below them.
        auto header = [&] {
            int x = offset;
            const int y = canvas_.WritePos;
            canvas_.SetPen(kBlack, 1);
            canvas_.SetBrush(kPanelGrey);
            for (int c : cols) {
                const int w = table.PageColumnWidths[static_cast<std::size_t>(c)];
                canvas_.Rectangle({x, y, x + w, y + headerHeight});
                const TRect clip{x, y, x + w, y + headerHeight};
                const std::string name = table.HeaderText(c), unit = table.UnitText(c);
                canvas_.TextClipped(clip, x + (w - canvas_.TextWidth(name)) / 2, y + 2, name);
                canvas_.TextClipped(clip, x + (w - canvas_.TextWidth(unit)) / 2, y + 2 + th, unit);
                x += w;
            }
            canvas_.WritePos += headerHeight;
        };
        header();
        int right = offset;
        for (int c : cols)
            right += table.PageColumnWidths[static_cast<std::size_t>(c)];
        std::vector<TSegment> lines;
        // Rows run from FirstRow to LastRow inclusive but stay below RowCount; a row that would
        // pass the usable height starts a new page with the header repeated.
        for (std::int32_t row = table.FirstRow; row <= table.LastRow && row < table.RowCount; ++row) {
            if (canvas_.WritePos + rowHeight > canvas_.UsableHeight()) {
                canvas_.NewPage();
                header();
            }
            const int y = canvas_.WritePos;
            int x = offset;
            lines.clear();
            for (int c : cols) {
                const int w = table.PageColumnWidths[static_cast<std::size_t>(c)];
                // Cell text is fitted to the width less 10 and right-aligned 5 units from the
                // column's right edge.
                const std::string cell = TTableView::FitCellText(table.CellText(row, c), w - 10, measure);
                canvas_.TextOut(x + w - 5 - canvas_.TextWidth(cell), y + 2, cell);
                // A left rule per cell, then the closing right rule and the row's bottom line,
                // drawn together.
                lines.push_back({x, y, x, y + rowHeight});
                x += w;
            }
            lines.push_back({right, y, right, y + rowHeight});
            lines.push_back({offset, y + rowHeight, right, y + rowHeight});
            canvas_.SetPen(kBlack, 1);
            canvas_.Lines(lines);
            canvas_.WritePos += rowHeight;
        }
    }
    canvas_.SetFont(10);
}

// ---- Views

void TRecordingPrinter::ViewsSection()
{
    canvas_.SetFont(15);
    // A list of every view's name and description comes first, then a graph page per view.
    canvas_.Paragraph(0, text(2)); // 2: Table of contents
    for (int i = 0; i < recording_.SnapshotCamera.Count(); ++i) {
        const auto& s = recording_.SnapshotCamera.Items(i);
        canvas_.SetFont(13, true);
        canvas_.Paragraph(0, s.Name);
        canvas_.SetFont(11);
        canvas_.Paragraph(10, s.Description, canvas_.UsableWidth());
        canvas_.Paragraph(0, " ");
    }
    for (int i = 0; i < recording_.SnapshotCamera.Count(); ++i) {
        const auto& s = recording_.SnapshotCamera.Items(i);
        // Names are set before NewPage so the page entry OnFrame adds carries the view name.
        canvas_.SectionName = s.Name;
        section_ = s.Name;
        canvas_.NewPage();
        // Each view's stored state is applied to the recording before drawing; the guard restores
        // the original after Print.
        recording_.SetViewState(s.Data);
        canvas_.SectionHeading(2, s.Name, {});
        DrawGraphPage();
    }
    canvas_.SetFont(10);
}

} // namespace vro::print
