/*
 * Tests the page canvas over a recording engine that logs each drawing call as a text line, such
 * as "Text x y size text" or "Fill l t r b", in page coordinates. Each test builds a TTestCanvas
 * and drives the canvas through calls such as BeginDocument, NewPage, Paragraph, LabelValue or the
 * contents and heading calls. It then searches the engine's per-page call lists. The numbers rest
 * on the A4 portrait layout the first test pins down. That layout has margins of 250 left, 200
 * right and 250 top and bottom, which leaves a usable area 1650 wide and 2470 high.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "print_support.h"

using namespace vro;
using namespace vro::print;
using vro::printtest::CountCalls;
using vro::printtest::TTestCanvas;

namespace {

// The y of every "Text" call on page p whose text is `s`.
std::vector<int> TextYs(const TRecordingEngine& e, int page, const std::string& s)
{
    // Every matching y is kept in call order, so a text drawn twice on the page shows up twice.
    std::vector<int> ys;
    for (const auto& c : e.PageCalls(page)) {
        // rfind at position 0 can only match at the start, so this is a starts-with check on "Text
        // ".
        if (c.rfind("Text ", 0) != 0)
            continue;
        int x = 0, y = 0;
        char rest[256] = {};
        // %*s skips the font size and %255[^\n] keeps the rest, spaces included; a call that does
        // not yield all three fields is ignored.
        if (std::sscanf(c.c_str(), "Text %d %d %*s %255[^\n]", &x, &y, rest) == 3 && s == rest)
            ys.push_back(y);
    }
    return ys;
}

} // namespace

TEST(PageCanvas, FrameBandsMarginsAndFooter)
{
    TTestCanvas t;
    t.Canvas.SectionName = "Graph";
    t.Canvas.BeginDocument();
    // A4 portrait: usable width 2100 - 250 - 200; bands 150..230 from the
    // top and from the bottom.
    const auto calls = t.Engine->PageCalls(1);
    // The top band spans the usable width, from x 250 to 250 + 1650 = 1900, and runs from y 150 to
    // 230.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Fill 250 150 1900 230"), calls.end());
    // The bottom band mirrors the top one: it runs from 2970 - 230 = 2740 to 2970 - 150 = 2820.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Fill 250 2740 1900 2820"), calls.end());
    EXPECT_EQ(t.Canvas.TopMargin, 250);
    EXPECT_EQ(t.Canvas.BottomMargin, 250);
    EXPECT_EQ(t.Canvas.UsableHeight(), 2970 - 500);
    EXPECT_EQ(t.Canvas.WritePos, 0);
    // Section name 12 pt right-aligned 10 from the edge: 5 chars × 24.
    const std::string section =
        "Text " + std::to_string(250 + 1650 - 10 - 5 * 24) + " " + std::to_string(150 + 16) + " 12 Graph";
    // The section name lands at x 1770 (250 + 1650 - 10 - 120) and y 166, which is 16 below the
    // band's top.
    EXPECT_NE(std::find(calls.begin(), calls.end(), section), calls.end());
    const auto texts = t.Engine->PageTexts(1);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Page 1"), texts.end());
    // The footer date comes from the fixed DateText set in TTestCanvas, so it does not depend on
    // the clock.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "01.02.2024 10:00:00"), texts.end());
    t.Canvas.NewPage();
    const auto texts2 = t.Engine->PageTexts(2);
    EXPECT_NE(std::find(texts2.begin(), texts2.end(), "Page 2"), texts2.end());
}

TEST(PageCanvas, TitleCentredWhenItFitsElseAfterTheLogo)
{
    TTestCanvas t;
    t.Canvas.Title = "Pump";
    t.Canvas.SectionName = "Graph";
    t.Canvas.BeginDocument();
    // 4 chars bold 12 pt = 96 wide, centred in 1650.
    EXPECT_EQ(CountCalls(*t.Engine, "Text " + std::to_string(250 + (1650 - 96) / 2) + " "), 1);
    TTestCanvas u;
    u.Canvas.Title = std::string(80, 'x');
    u.Canvas.SectionName = "Graph";
    u.Canvas.BeginDocument();
    // A title too wide to centre is clipped between x 537 and 1760, which is 10 left of the
    // section name's 1770.
    EXPECT_EQ(CountCalls(*u.Engine, "TextClipped 537 150 " + std::to_string(250 + 1650 - 10 - 120 - 10)), 1);
}

TEST(PageCanvas, ParagraphBreaksBeforeTheBottom)
{
    TTestCanvas t;
    t.Canvas.BeginDocument();
    const int uh = t.Canvas.UsableHeight();
    // 15 units or less above the bottom: the next page.
    t.Canvas.SetFont(3); // 12-unit lines
    t.Canvas.WritePos = uh - 15;
    t.Canvas.Paragraph(0, "a");
    EXPECT_EQ(t.Canvas.PageNumber, 2);
    // The new page starts at WritePos 0, and the written 12-unit line moves it to 12.
    EXPECT_EQ(t.Canvas.WritePos, 12);
    // 16 above: still on this page, and the 12-unit line fits.
    t.Canvas.WritePos = uh - 16;
    t.Canvas.Paragraph(0, "b");
    EXPECT_EQ(t.Canvas.PageNumber, 2);
    // uh - 16 + 12 = uh - 4, so the line is written without a page break.
    EXPECT_EQ(t.Canvas.WritePos, uh - 4);
    // A 40-unit line begun 16 above the bottom would run into the footer:
    // it goes to the next page.
    t.Canvas.SetFont(10);
    t.Canvas.WritePos = uh - 16;
    t.Canvas.Paragraph(0, "c");
    EXPECT_EQ(t.Canvas.PageNumber, 3);
    // y 250 is the top margin, so "c" opens page 3 at WritePos 0.
    EXPECT_EQ(TextYs(*t.Engine, 3, "c"), std::vector<int>{250});
}

TEST(PageCanvas, WrapBreaksLongWordsAndNeverLoops)
{
    TTestCanvas t;
    t.Canvas.SetFont(10); // 20 units a character
    // At 20 units a character, 100 units hold 5 characters: "ab cd" fills them exactly and "ef"
    // wraps.
    EXPECT_EQ(t.Canvas.WrapLines("ab cd ef", 100), (std::vector<std::string>{"ab cd", "ef"}));
    // With no space to break at, the path is cut every 5 characters.
    EXPECT_EQ(t.Canvas.WrapLines("/a/very/long/path", 100),
              (std::vector<std::string>{"/a/ve", "ry/lo", "ng/pa", "th"}));
    // Empty text still yields one line holding a single space, so a caller always gets a line to
    // draw.
    EXPECT_EQ(t.Canvas.WrapLines("", 100), std::vector<std::string>{" "});
    EXPECT_EQ(t.Canvas.WrapLines("one\ntwo", 1000), (std::vector<std::string>{"one", "two"}));
    // No room at all: one character a line, and the loop ends.
    EXPECT_EQ(t.Canvas.WrapLines("abc", 0), (std::vector<std::string>{"a", "b", "c"}));
    // A negative width behaves like zero.
    EXPECT_EQ(t.Canvas.WrapLines("xy", -50), (std::vector<std::string>{"x", "y"}));
    // A multi-byte character is never split.
    EXPECT_EQ(t.Canvas.WrapLines("\xC3\xA4\xC3\xB6", 20), (std::vector<std::string>{"\xC3\xA4", "\xC3\xB6"}));
}

TEST(PageCanvas, TextLongerThanAPageContinuesAndStaysAboveTheFooter)
{
    TTestCanvas t;
    t.Canvas.BeginDocument();
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "word" + std::to_string(i) + " ";
    // Each "wordN" goes alone on a 40-unit line; 2470 / 40 leaves 61 lines a page, so the 200
    // lines need at least 4 pages.
    t.Canvas.Paragraph(0, text, 100); // one word a line: 200 lines of 40
    EXPECT_GE(t.Canvas.PageNumber, 4);
    // 250 + 2470 = 2720, which is above the bottom band that starts at 2740.
    const int bottom = t.Canvas.TopMargin + t.Canvas.UsableHeight();
    for (const auto& c : t.Engine->Calls) {
        int x = 0, y = 0;
        if (c.find(" 10 word") != std::string::npos && std::sscanf(c.c_str(), "Text %d %d", &x, &y) == 2) {
            EXPECT_LE(y + 40, bottom) << c;
        }
    }
    auto words = 0;
    for (int p = 1; p <= t.Canvas.PageNumber; ++p)
        for (const auto& s : t.Engine->PageTexts(p))
            words += s.rfind("word", 0) == 0;
    // Each word is counted once over all pages, so none is dropped or repeated at a page break.
    EXPECT_EQ(words, 200);
}

TEST(PageCanvas, LabelValueColumns)
{
    TTestCanvas t;
    t.Canvas.BeginDocument();
    t.Canvas.LabelValue("Rate", "1 s");
    EXPECT_EQ(TextYs(*t.Engine, 1, "1 s"), std::vector<int>{250});
    // 250 + 400 = 650: the value column sits 400 into the usable width.
    EXPECT_EQ(CountCalls(*t.Engine, "Text 650 250 10 1 s"), 1); // column at 400
    const std::string label(25, 'L');                           // 500 wide: column at 520
    t.Canvas.LabelValue(label, "v");
    // 25 × 20 = 500 of label plus 20 puts the value at 250 + 520 = 770, on the second line at 250
    // + 40 = 290.
    EXPECT_EQ(CountCalls(*t.Engine, "Text 770 290 10 v"), 1);
    // A long value wraps in its column.
    t.Canvas.LabelValue("x", std::string(120, 'a'));
    // The 1250 units right of the column hold 62 characters, so the 120 a's take 2 lines at x 650,
    // on top of the earlier "1 s".
    EXPECT_EQ(CountCalls(*t.Engine, "Text 650 "), 1 + 2);
}

TEST(PageCanvas, AngleIsClampedAndRefused)
{
    TTestCanvas t;
    t.Canvas.SetAngle(45);
    EXPECT_EQ(t.Canvas.Angle(), 45);
    try {
        t.Canvas.SetAngle(120);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Angle must be between -90 and 90 deg");
    }
    // The refused value still takes effect, clamped to the limit: 120 leaves the angle at 90.
    EXPECT_EQ(t.Canvas.Angle(), 90);
    EXPECT_THROW(t.Canvas.SetAngle(-91), std::out_of_range);
    // Likewise -91 is refused and clamped to -90.
    EXPECT_EQ(t.Canvas.Angle(), -90);
}

TEST(PageCanvas, CancelStopsAtTheNextPage)
{
    TTestCanvas t;
    // OnPage returns false for page 3, and that cancels the document there.
    t.Canvas.OnPage = [](int page) { return page < 3; };
    t.Canvas.BeginDocument();
    t.Canvas.NewPage();
    // BeginDocument opened page 1 and the first NewPage opened page 2; the second NewPage asks for
    // page 3 and throws.
    EXPECT_THROW(t.Canvas.NewPage(), EPrintCancelled);
    t.Canvas.Abort();
    EXPECT_TRUE(t.Engine->Aborted);
    EXPECT_FALSE(t.Engine->Ended);
    // Abort drops the document: the engine is aborted, never ended, and holds only the two pages
    // that were opened.
    EXPECT_EQ(t.Engine->Pages, 2);
}

TEST(PageCanvas, ContentsLinksResolveToSectionTargets)
{
    TTestCanvas t;
    t.Canvas.BeginDocument();
    t.Canvas.ContentsEntry("- Graph", {0, 10, 100, 50}, "g");
    // The target "none" never gets a heading, so this entry yields no link at EndDocument.
    t.Canvas.ContentsEntry("- Never", {0, 60, 100, 100}, "none");
    t.Canvas.NewPage();
    t.Canvas.WritePos = 100;
    t.Canvas.SectionHeading(1, "Graph", "g");
    t.Canvas.EndDocument();
    ASSERT_EQ(t.Engine->Marks.Links.size(), 1u);
    const auto& l = t.Engine->Marks.Links[0];
    EXPECT_EQ(l.Page, 1);
    // The entry's usable-area rectangle moves by the 250 left and top margins, so {0, 10, 100, 50}
    // becomes {250, 260, 350, 300}.
    EXPECT_EQ(l.Rect, (TRect{250, 260, 350, 300}));
    EXPECT_EQ(l.TargetPage, 2);
    // The heading was written at WritePos 100 on page 2, giving 250 + 100 = 350.
    EXPECT_EQ(l.TargetY, 350);
    EXPECT_EQ(t.Engine->Marks.Outline, (std::vector<TOutlineEntry>{{1, "Graph", 2, 350}}));
}
