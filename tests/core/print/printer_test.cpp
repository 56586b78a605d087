/*
 * Tests TRecordingPrinter end to end by printing a recording's sections onto a TTestCanvas and
 * reading back the engine's outline, links, page count and logged calls. TQuestions stands in for
 * the user: it records messages and yes/no questions and answers with a fixed value. Sections are
 * chosen with the sec* flags. Print returns false when nothing is printed, and it throws EPrint or
 * EPrintCancelled on a failure or a cancel. Several tests check that the recording's view state,
 * saved flag, time-shift mode and history are left as they were before printing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/graph/axislogic.h"
#include "core/print/recordingprinter.h"
#include "core/text/texts.h"
#include "print_support.h"

using namespace vro;
using namespace vro::print;
using vro::printtest::AddSnapshots;
using vro::printtest::CountCalls;
using vro::printtest::MakeRecording;
using vro::printtest::TTestCanvas;

namespace {

struct TQuestions : IPrintQuestions {
    std::vector<std::string> Messages, Asked;
    bool Answer = true;
    void ShowMessage(const std::string& m) override { Messages.push_back(m); }
    // Records each question in order and returns Answer, so a case can either confirm or decline.
    bool AskYesNo(const std::string& q) override
    {
        Asked.push_back(q);
        return Answer;
    }
};

// Reduces the outline to level and text, so expectations ignore the page numbers.
std::vector<std::pair<int, std::string>> Levels(const TDocumentMarks& m)
{
    std::vector<std::pair<int, std::string>> out;
    for (const auto& o : m.Outline)
        out.emplace_back(o.Level, o.Text);
    return out;
}

} // namespace

TEST(RecordingPrinter, SectionsInOrderWithOutlineAndContentsTargets)
{
    TTestCanvas t;
    auto r = MakeRecording(2, 100);
    // Two stored views add two second-level entries under "Views".
    AddSnapshots(*r, 2);
    TRecordingPrinter p(t.Canvas, *r);
    TQuestions q;
    p.Questions = &q;
    ASSERT_TRUE(p.Print(kAllSections));
    EXPECT_TRUE(t.Engine->Ended);
    EXPECT_TRUE(t.Engine->Landscape());
    const auto& m = t.Engine->Marks;
    EXPECT_EQ(Levels(m), (std::vector<std::pair<int, std::string>>{{1, "Content"},
                                                                   {1, "Description"},
                                                                   {1, "Recorded data"},
                                                                   {1, "Graph"},
                                                                   {1, "Table"},
                                                                   {1, "Views"},
                                                                   {2, "View 1"},
                                                                   {2, "View 2"}}));
    // Every contents entry links to the first page of its section.
    ASSERT_EQ(m.Links.size(), 5u);
    // Link i matches outline entry i + 1, skipping "Content" itself: the contents page lists the
    // five other first-level sections.
    for (std::size_t i = 0; i < m.Links.size(); ++i) {
        EXPECT_EQ(m.Links[i].Page, 1);
        EXPECT_EQ(m.Links[i].Text, "- " + m.Outline[i + 1].Text);
        EXPECT_EQ(m.Links[i].TargetPage, m.Outline[i + 1].Page);
    }
    // Contents, description, data, graph, table (100 rows on 1 page at
    // landscape? the page count follows), views list, two view pages.
    EXPECT_EQ(m.Outline[7].Page, t.Engine->Pages);
    EXPECT_EQ(m.Outline[6].Page, t.Engine->Pages - 1);
    EXPECT_EQ(static_cast<int>(p.Pages().size()), t.Engine->Pages);
    int graphPages = 0;
    for (const auto& pg : p.Pages())
        graphPages += pg.Graph;
    // Three graph pages: one for the graph section and one for each stored view.
    EXPECT_EQ(graphPages, 3);
    EXPECT_EQ(p.Pages().back().Section, "View 2");
    // 100 samples stay under the row count that triggers a question.
    EXPECT_TRUE(q.Asked.empty());
}

TEST(RecordingPrinter, OrientationAndViewsWithoutSnapshots)
{
    TTestCanvas t;
    auto r = MakeRecording(1, 50);
    TRecordingPrinter p(t.Canvas, *r);
    ASSERT_TRUE(p.Print(secTable));
    // A table alone prints in portrait, while the full set in the previous case printed in
    // landscape.
    EXPECT_FALSE(t.Engine->Landscape());
    EXPECT_EQ(t.Engine->Pages, 1);

    TTestCanvas u;
    TRecordingPrinter p2(u.Canvas, *r);
    // Views without snapshots are dropped: nothing to print.
    EXPECT_FALSE(p2.Print(secViews));
    // The engine was never begun, so no empty document is produced.
    EXPECT_FALSE(u.Engine->Began);
    ASSERT_TRUE(p2.Print(secDescription | secViews));
    // Of the two sections asked for, only the description remains.
    EXPECT_EQ(Levels(u.Engine->Marks), (std::vector<std::pair<int, std::string>>{{1, "Description"}}));
}

TEST(RecordingPrinter, RowLimits)
{
    struct TCase {
        int rows;
        bool pdf, answer;
        bool printed;
        int messages, asked;
    };
    // The count is LastRow - FirstRow: samples - 1.
    const TCase cases[] = {
        {2002, true, true, false, 1, 0},  {2001, true, true, true, 0, 1},  {2002, false, true, true, 0, 1},
        {202, false, false, false, 0, 1}, {201, false, false, true, 0, 0}, {202, true, true, true, 0, 1},
    };
    // The count is rows - 1. For a PDF over 2000 the print is refused with text 331 and nothing is
    // asked. Over 200 the user is asked and the table prints only on a yes. At 200 or fewer it
    // prints without asking.
    for (const auto& c : cases) {
        TTestCanvas t;
        auto r = MakeRecording(1, c.rows);
        TRecordingPrinter p(t.Canvas, *r);
        TQuestions q;
        q.Answer = c.answer;
        p.Questions = &q;
        p.Pdf = c.pdf;
        EXPECT_EQ(p.Print(secTable | secDescription), c.printed) << c.rows;
        EXPECT_EQ(static_cast<int>(q.Messages.size()), c.messages) << c.rows;
        EXPECT_EQ(static_cast<int>(q.Asked.size()), c.asked) << c.rows;
        if (c.messages) {
            EXPECT_EQ(q.Messages[0], text(331));
        }
        // Began follows printed: a refused or declined print never opens the engine.
        EXPECT_EQ(t.Engine->Began, c.printed);
    }
}

TEST(RecordingPrinter, TableHeaderOnEveryPageAndUnshiftedValues)
{
    TTestCanvas t;
    auto r = MakeRecording(1, 150);
    r->Channel(0).TimeShift = 5;
    r->TimeShiftActive = true;
    TRecordingPrinter p(t.Canvas, *r);
    TQuestions q;
    p.Questions = &q;
    ASSERT_TRUE(p.Print(secTable));
    // 150 rows do not fit one page, so the header has pages to repeat on.
    ASSERT_GT(t.Engine->Pages, 1);
    for (int page = 1; page <= t.Engine->Pages; ++page) {
        const auto texts = t.Engine->PageTexts(page);
        // The channel header is present on each page of the table.
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Channel 0"), texts.end()) << page;
    }
    // Sample 0 holds 0: unshifted it reads 0.0 (shifted: no value).
    const auto first = t.Engine->PageTexts(1);
    // The decimal separator depends on the active number forms, so either separator is accepted.
    EXPECT_TRUE(std::find(first.begin(), first.end(), "0.0") != first.end() ||
                std::find(first.begin(), first.end(), "0,0") != first.end());
    EXPECT_TRUE(r->TimeShiftActive); // as before printing
}

TEST(RecordingPrinter, FailureAfterOutputDropsTheDocument)
{
    TTestCanvas t;
    // The engine fails at page 2, after the description has already been output.
    t.Engine->FailAtPage = 2;
    auto r = MakeRecording(1, 10);
    TRecordingPrinter p(t.Canvas, *r);
    EXPECT_THROW(p.Print(secDescription | secGraph), EPrint);
    EXPECT_TRUE(t.Engine->Aborted);
    EXPECT_FALSE(t.Engine->Ended);
    // The canvas is no longer in a document after the failure.
    EXPECT_FALSE(t.Canvas.InDocument());
}

TEST(RecordingPrinter, ViewsRestoreViewStateSavedAndShiftMode)
{
    // Both a full print and one cancelled at page 4 must leave the recording as it was.
    for (bool cancel : {false, true}) {
        TTestCanvas t;
        auto r = MakeRecording(2, 1000);
        AddSnapshots(*r, 3);
        r->Channel(1).TimeShift = 3;
        r->XAxisIndex = -1;
        r->TimeShiftActive = false;
        r->Time->SetRange(100, 700);
        const std::string shown = r->GetViewState();
        // The history is copied so that printing the views can be shown to add no entries.
        const auto history = r->History.Entries;
        if (cancel)
            t.Canvas.OnPage = [](int page) { return page < 4; };
        TRecordingPrinter p(t.Canvas, *r);
        TQuestions q;
        p.Questions = &q;
        t.Canvas.OnFrame = nullptr;
        if (cancel)
            EXPECT_THROW(p.Print(secGraph | secTable | secViews), EPrintCancelled);
        else
            ASSERT_TRUE(p.Print(secGraph | secTable | secViews));
        EXPECT_EQ(r->GetViewState(), shown) << cancel;
        EXPECT_TRUE(r->Saved) << cancel;
        EXPECT_FALSE(r->TimeShiftActive) << cancel;
        // Stored views are applied while printing, yet none of those changes reach the history.
        EXPECT_EQ(r->History.Entries, history);
    }
}

TEST(RecordingPrinter, ViewPagesAfterTheTableDrawShifted)
{
    // The table reads unshifted; the view page after it runs the shift mode
    // again, so the shifted channel starts 50 samples late.
    TTestCanvas t;
    auto r = MakeRecording(1, 100);
    r->Channel(0).TimeShift = 50; // the view's state carries the shift
    AddSnapshots(*r, 1);
    r->TimeShiftActive = false;
    TRecordingPrinter p(t.Canvas, *r);
    ASSERT_TRUE(p.Print(secTable | secViews));
    // Only the last page is inspected, which holds the single view page.
    const auto calls = t.Engine->PageCalls(t.Engine->Pages);
    int lines = 0;
    // The count restarts at each pen change, so it ends with the lines drawn under the last pen.
    // 40 to 60 of them fit a curve over about half of the 100 samples, since the shift of 50 moves
    // the start late.
    for (const auto& c : calls) {
        if (c.rfind("Pen ", 0) == 0)
            lines = 0;
        else if (c.rfind("Line ", 0) == 0)
            ++lines;
    }
    EXPECT_GT(lines, 40);
    EXPECT_LT(lines, 60);
    EXPECT_FALSE(r->TimeShiftActive);
}

TEST(RecordingPrinter, TenMillionSamplesGiveAFewStrokesPerColumn)
{
    TTestCanvas t;
    auto r = MakeRecording(1, 10'000'000);
    TRecordingPrinter p(t.Canvas, *r);
    ASSERT_TRUE(p.Print(secGraph));
    const int plotWidth = p.Pages()[0].PlotRect.Width();
    ASSERT_GT(plotWidth, 1000);
    const int lines = CountCalls(*t.Engine, "Line ");
    // The stroke count is bounded by the plot width, not by the 10 million samples: at most about
    // 4 a column plus 200 for other lines, and at least one for every two columns.
    EXPECT_LT(lines, 4 * plotWidth + 200);
    EXPECT_GT(lines, plotWidth / 2);
}

TEST(RecordingPrinter, ManyAxesKeepHalfTheWidth)
{
    TTestCanvas t;
    auto r = MakeRecording(16, 20);
    // A 300-character name would make the legend wider than the page if it were not limited.
    r->Channel(5).DeviceName = std::string(300, 'N');
    TRecordingPrinter p(t.Canvas, *r);
    ASSERT_TRUE(p.Print(secGraph));
    const auto& plot = p.Pages()[0].PlotRect;
    const int uw = t.Canvas.UsableWidth();
    EXPECT_GT(plot.Width(), 0);
    EXPECT_GE(plot.Left, 0);
    // Legend at most a quarter (the right side is an empty 75-unit band);
    // the plot at least half of the width left of the legend.
    const int legendLeft = plot.Right + 75;
    EXPECT_LE(uw - legendLeft, uw / 4);
    EXPECT_GE(2 * plot.Width(), legendLeft);
    // Every channel is still drawn and in the legend.
    const auto texts = t.Engine->PageTexts(1);
    // Channel 15 is the last of the 16 channels.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Channel 15"), texts.end());
}

TEST(RecordingPrinter, MonochromeColumnsKeepAFlatChannel)
{
    TTestCanvas t;
    auto r = MakeRecording(2, 200'000);
    for (auto& v : r->Channel(1).Values)
        v = 500; // flat: each column's stroke is a point
    TRecordingPrinter p(t.Canvas, *r);
    p.Monochrome = true;
    ASSERT_TRUE(p.Print(secGraph));
    // Channel 1 is row 1 (8 on, 8 off along x): about half of the columns.
    const auto calls = t.Engine->PageCalls(1);
    int strokes = 0;
    bool inChannel1 = false;
    int penChanges = 0;
    for (const auto& c : calls) {
        // The fourth change to this pen is taken as channel 1's curve, and any other pen ends it.
        if (c.rfind("Pen 000000 4", 0) == 0) {
            ++penChanges;
            inChannel1 = penChanges == 4; // the legend's two sample lines come first
        } else if (c.rfind("Pen ", 0) == 0) {
            inChannel1 = false;
        } else if (inChannel1 && c.rfind("Line ", 0) == 0) {
            ++strokes;
        }
    }
    const int w = p.Pages()[0].PlotRect.Width();
    // An 8-on, 8-off pattern along x would stroke about w / 2 columns; the bounds w / 3 and 2w / 3
    // + 2 leave slack around that.
    EXPECT_GT(strokes, w / 3);
    EXPECT_LT(strokes, 2 * w / 3 + 2);
}

TEST(RecordingPrinter, RemarksAsTheScreenWouldDrawThem)
{
    TTestCanvas t;
    auto r = MakeRecording(2, 100);
    TRemarkData free;
    free.Comment = "Valve open";
    free.XPosition = 500;
    free.YPosition = 500;
    free.FontSize = 10;
    free.BoxWidth = 96; // one inch on screen: 254 page units
    free.XAxisIndex = r->XAxisIndex;
    TRemarkData anchored = free;
    // "%V" is replaced by the value at the anchored sample, with its unit.
    anchored.Comment = "%V";
    anchored.IsAnchored = true;
    anchored.AnchorChannel = 1;
    anchored.AnchorIndex = 50;
    anchored.XPosition = 0; // the box's corner on the anchor
    anchored.YPosition = 1000;
    TRemarkData hidden = free;
    hidden.Comment = "Hidden";
    hidden.Visible = false;
    r->Remarks = {free, anchored, hidden};
    TRecordingPrinter p(t.Canvas, *r);
    ASSERT_TRUE(p.Print(secGraph | secViews));
    const auto& plot = p.Pages()[0].PlotRect;
    const auto texts = t.Engine->PageTexts(1);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Valve open"), texts.end());
    // A remark with Visible false draws no text.
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Hidden"), texts.end());
    // "%V": the value at the anchored sample with its unit ((10 × 50 + 1) mod 1000 = 501: 50,1 in
    // the tests' German forms).
    EXPECT_NE(std::find(texts.begin(), texts.end(), "50,1 bar"), texts.end());
    // The free remark's box: at the middle of the plot, 254 wide inside a
    // 4-unit padding; one 10-pt line (40 units).
    // (The engine sees page coordinates: the usable area's plus the margins.)
    const int px = t.Canvas.LeftMargin + plot.Left + plot.Width() / 2,
              py = t.Canvas.TopMargin + plot.Top + plot.Height() / 2;
    const auto calls = t.Engine->PageCalls(1);
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const std::string& c) {
        int l, t2, rr, b;
        // To within 1 unit, the frame's left is at the plot centre and its padded inside starts at
        // the centre's y; it is 262 wide and 48 high.
        return std::sscanf(c.c_str(), "Frame %d %d %d %d", &l, &t2, &rr, &b) == 4 && std::abs(l - px) <= 1 &&
               std::abs(t2 + 4 - py) <= 1 && rr - l == 4 + 254 + 4 && b - t2 == 4 + 40 + 4;
    }));
    // The anchored one: a 4 × 4 square on its anchor.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& c) {
        int l, t2, rr, b;
        // Any 4 × 4 fill counts as the anchor marker.
        return std::sscanf(c.c_str(), "Fill %d %d %d %d", &l, &t2, &rr, &b) == 4 && rr - l == 4 && b - t2 == 4;
    }));
}

TEST(RecordingPrinter, MeasuringToolOnlyOnTheGraphSectionsPage)
{
    TTestCanvas t;
    auto r = MakeRecording(2, 100);
    AddSnapshots(*r, 1);
    graph::TGraphicView screen;
    screen.SetRecording(r.get());
    screen.SetSize(1001, 501, nullptr); // W 1000, H 500
    screen.ActiveTool = graph::toolCaliper;
    screen.X1 = 250;
    screen.X2 = 750;
    screen.Y1 = 100;
    screen.Y2 = 390; // off the grid
    screen.MeasureShown = true;
    // The readout text for the span comes from the screen view and is what the printed graph page
    // should show.
    const std::string span = graph::AxisReadout(screen, -1, true).Text;
    ASSERT_FALSE(span.empty());
    auto print = [&](TTestCanvas& c) {
        TRecordingPrinter p(c.Canvas, *r);
        // ScreenView lends the screen's measuring tool to the print.
        p.ScreenView = &screen;
        EXPECT_TRUE(p.Print(secGraph | secViews));
        return p.Pages()[0].PlotRect;
    };
    const auto plot = print(t);
    const int w = plot.Width(), h = plot.Height();
    // Page coordinates: the usable area's plus the margins.
    const int ml = t.Canvas.LeftMargin, mt = t.Canvas.TopMargin;
    // Screen positions scale to the plot, then shift by the plot's offset and the margins: x =
    // 250·w/1000 and y = 390·h/500, rounded.
    const int x1 = ml + plot.Left + static_cast<int>(std::lround(250.0 * w / 1000)),
              y2 = mt + plot.Top + static_cast<int>(std::lround(390.0 * h / 500));
    const std::string vertical = "Line " + std::to_string(x1) + " " + std::to_string(mt + plot.Top) + " " +
                                 std::to_string(x1) + " " + std::to_string(mt + plot.Bottom);
    const std::string horizontal = "Line " + std::to_string(ml + plot.Left) + " " + std::to_string(y2) + " " +
                                   std::to_string(ml + plot.Right) + " " + std::to_string(y2);
    auto count = [](const std::vector<std::string>& calls, const std::string& c) {
        return std::count(calls.begin(), calls.end(), c);
    };
    // Each tool line is drawn once, across the full plot height or width.
    EXPECT_EQ(count(t.Engine->PageCalls(1), vertical), 1);
    EXPECT_EQ(count(t.Engine->PageCalls(1), horizontal), 1);
    // The stored view's page shows no tool: no lines, no readout.
    ASSERT_EQ(t.Engine->Pages, 3);
    EXPECT_EQ(count(t.Engine->PageCalls(3), vertical), 0);
    // Only a count comparison is made: page 1 must show the span text more often than page 3.
    EXPECT_GT(count(t.Engine->PageTexts(1), span), count(t.Engine->PageTexts(3), span));
    // Without a measurement on screen nothing is drawn.
    screen.MeasureShown = false;
    TTestCanvas quiet;
    print(quiet);
    EXPECT_EQ(count(quiet.Engine->PageCalls(1), vertical), 0);
}
