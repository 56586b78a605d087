// The graph settings dialog's working copy, page checks and write-back, and
// the scale settings, on recordings made in memory.
#include "core/graph/graphsettings.h"
#include "core/text/texts.h"
#include "core/values/dvxdatetime.h"
#include "graph_support.h"

#include <gtest/gtest.h>

using namespace vro;
using namespace vro::graph;

namespace {

constexpr std::int32_t k2000 = 252460800; // a stamp on 2008-01-01 (seconds since 2000)

// Each test gets a three-channel recording of 100 samples in a 401 by 101 view, with English texts
// and ISO formats; Saved is set true so a test can see whether write-back clears it.
struct SettingsFixture : ::testing::Test {
    std::unique_ptr<TRecording> r = graphtest::MakeRecording(3, 100);
    TGraphicView v;
    void SetUp() override
    {
        SelectTextLanguage("en");
        SetDvxFormatSettings(TDvxFormatSettings::Iso());
        v.SetRecording(r.get());
        v.SetSize(401, 101, nullptr);
        r->Saved = true;
    }
};

// A recording with time stamps and no state column (as a text import with a
// date-time column makes): relative when the first stamp is 0.
std::unique_ptr<TRecording> Stamped(std::int32_t first)
{
    auto r = std::make_unique<TRecording>();
    r->RecordingType = 2;
    r->HasTimeStamps = true;
    r->ChannelCount = 1;
    r->RecordCount = 50;
    r->CreateChannelObjects();
    // Stamps rise by one per sample from first, so the stamps span first to first + 49, and
    // channel 0 holds the sample index as its value.
    for (int i = 0; i < 50; ++i) {
        r->Time->TimeStamps[static_cast<std::size_t>(i)] = first + i;
        r->Channel(0).Values[static_cast<std::size_t>(i)] = i;
    }
    // Runs only after every stamp is written; the date-time test below expects the time range to
    // cover first through first + 49.
    r->Time->ResetRange();
    return r;
}

// Builds the pair type LimitFullRange returns, so EXPECT_EQ can compare against it directly.
std::pair<std::int64_t, std::int64_t> R(std::int64_t a, std::int64_t b) { return {a, b}; }

} // namespace

// Negative indices and a channel index past the last channel open page 0; channel c opens page c +
// 1, so three channels give four pages.
TEST_F(SettingsFixture, PagesOpenedFromTheLegendAndAxes)
{
    TSettingsLogic s(v);
    EXPECT_EQ(s.PageCount(), 4);
    EXPECT_EQ(s.PageFor(-2), 0);
    EXPECT_EQ(s.PageFor(-1), 0);
    EXPECT_EQ(s.PageFor(2), 3); // General, channel 0, 1, 2
    EXPECT_EQ(s.PageFor(3), 0); // no such channel: General
    EXPECT_EQ(s.PageCaption(0), text(TTextLanguage::English, 193));
    EXPECT_EQ(s.PageCaption(2), "Channel 1");
}

// A failing page names its field and takes nothing into the working copy. A passing page trims the
// texts in place and stores them in raw units, so "12.5" with one decimal becomes 125 and "200"
// becomes 2000.
TEST_F(SettingsFixture, AChannelPageThatFailsKeepsTheWorkingCopy)
{
    TSettingsLogic s(v);
    TChannelPage p = s.ChannelTexts(1);
    EXPECT_EQ(p.FullHiRange, "100.0");
    p.CustomName = "Inlet";
    p.CurrentLoRange = "abc";
    const TPageVerdict bad = s.LeaveChannelPage(1, p);
    EXPECT_EQ(bad.Field, "CurrentLoRange");
    EXPECT_FALSE(bad.Message.empty());
    EXPECT_EQ(s.Channel(1).CustomName, ""); // nothing taken
    p.CurrentLoRange = " 12.5 ";
    p.FullHiRange = "100000001"; // above the limit in raw units (1 decimal)
    EXPECT_EQ(s.LeaveChannelPage(1, p).Field, "FullHiRange");
    p.FullHiRange = "200";
    EXPECT_TRUE(s.LeaveChannelPage(1, p).Ok());
    EXPECT_EQ(p.CurrentLoRange, "12.5"); // trimmed in place
    EXPECT_EQ(s.Channel(1).CurrentLoRange, 125);
    EXPECT_EQ(s.Channel(1).FullHiRange, 2000);
    EXPECT_EQ(s.Channel(1).CustomName, "Inlet");
    // Only OK writes back.
    EXPECT_EQ(r->Channel(1).CustomName, "");
    EXPECT_TRUE(r->Saved);
}

// The results keep lo and hi within one billion and hi at least 10 above lo: (0, 5) becomes (0,
// 10), a lo of 999999995 is lowered to 999999990, and (-2000000000, -2000000000) becomes
// (-1000000000, -999999990).
TEST(SettingsLimits, FullRangeLimitsNeverInvert)
{
    EXPECT_EQ(LimitFullRange(999999995, 1000000000), R(999999990, 1000000000));
    EXPECT_EQ(LimitFullRange(0, 5), R(0, 10));
    // A low above 999999990 used to make the high's lower bound pass its upper one.
    EXPECT_EQ(LimitFullRange(999999999, 5), R(999999990, 1000000000));
    EXPECT_EQ(LimitFullRange(-2000000000, -2000000000), R(-1000000000, -999999990));
}

// With zero decimals the range texts are raw values. The time texts "2.0" and "12" at 0.2 s per
// sample become samples 10 and 60. WriteBack marks the view changed, clears Saved and sets
// ActiveTool back to 0.
TEST_F(SettingsFixture, WriteBackStoresTheLimitedRangesAndTheGeneralPage)
{
    r->Channel(0).Decimals = 0;
    r->HasMinMaxValues = false;
    TSettingsLogic s(v);
    TChannelPage p = s.ChannelTexts(0);
    p.FullLoRange = "999999995";
    p.FullHiRange = "5";
    p.ColorIndex = 4;
    p.Style = 2;
    p.Comment = "line\r\nbreak";
    ASSERT_TRUE(s.LeaveChannelPage(0, p).Ok());
    TGeneralPage g = s.GeneralTexts();
    // One sample is 0.2 s at this rate.
    EXPECT_EQ(g.TimeCurrentLoRange, "0.0");
    EXPECT_EQ(g.TimeCurrentHiRange, "20.0");
    g.LeftYAxis = 5;
    g.RightYAxis = 2;
    g.TimeCurrentLoRange = "2.0";
    g.TimeCurrentHiRange = "12";
    g.ShowTableMinMax = 1;
    ASSERT_TRUE(s.LeaveGeneralPage(g).Ok());
    EXPECT_EQ(s.OkCheck(), 0);
    v.ActiveTool = 3;
    s.WriteBack();
    EXPECT_EQ(r->Channel(0).FullLoRange, 999999990);
    EXPECT_EQ(r->Channel(0).FullHiRange, 1000000000);
    EXPECT_EQ(r->Channel(0).ColorIndex, 4);
    EXPECT_EQ(r->Channel(0).Style, 2);
    EXPECT_EQ(r->Channel(0).Comment, "line\r\nbreak");
    EXPECT_EQ(r->LeftYAxis, 5);
    EXPECT_EQ(r->RightYAxis, 2);
    EXPECT_EQ(r->Time->LoRange, 10);
    EXPECT_EQ(r->Time->HiRange, 60);
    EXPECT_EQ(r->ShowTableMinMax, 1);
    EXPECT_TRUE(v.Changed);
    EXPECT_FALSE(r->Saved);
    EXPECT_EQ(v.ActiveTool, 0);
}

// Hiding channels 0 and 2 leaves channel 1 visible, which still passes. Once channel 1 is made the
// X axis, no other channel is visible and OkCheck returns 213; moving the X axis back to -1 passes
// again.
TEST_F(SettingsFixture, OkNeedsAVisibleChannelBesidesTheXAxis)
{
    TSettingsLogic s(v);
    for (int c : {0, 2}) {
        TChannelPage p = s.ChannelTexts(c);
        p.Visible = false;
        ASSERT_TRUE(s.LeaveChannelPage(c, p).Ok());
    }
    EXPECT_EQ(s.OkCheck(), 0);
    TGeneralPage g = s.GeneralTexts();
    g.XAxisIndex = 1; // the only visible channel becomes the X axis
    ASSERT_TRUE(s.LeaveGeneralPage(g).Ok());
    EXPECT_EQ(s.OkCheck(), 213);
    EXPECT_FALSE(s.AxisEntryEnabled(1, 1));
    EXPECT_FALSE(s.AxisEntryEnabled(0, 1)); // hidden in the working copy
    g.XAxisIndex = -1;
    ASSERT_TRUE(s.LeaveGeneralPage(g).Ok());
    EXPECT_TRUE(s.AxisEntryEnabled(1, -1));
    EXPECT_EQ(s.OkCheck(), 0);
}

// The recording without stamps uses the fixed-point check. A bad time text fails the page, but
// LeftYAxis is kept, and the time text shows its earlier value "20.0".
TEST_F(SettingsFixture, TheGeneralPageTakesTheAxesEvenWhenATimeFails)
{
    TSettingsLogic s(v);
    TGeneralPage g = s.GeneralTexts();
    EXPECT_EQ(s.TimeCheck(), TTimeCheck::FixedPoint);
    EXPECT_FALSE(s.ShowsWithDate());
    g.LeftYAxis = 7;
    g.TimeCurrentHiRange = "abc";
    const TPageVerdict v1 = s.LeaveGeneralPage(g);
    EXPECT_EQ(v1.Field, "TimeCurrentHiRange");
    EXPECT_EQ(s.GeneralTexts().LeftYAxis, 7);
    EXPECT_EQ(s.GeneralTexts().TimeCurrentHiRange, "20.0");
}

// Stamps that start away from 0 select the date-time check. After WithDate is cleared and the
// unchanged texts are written back, the range is k2000 to k2000 + 49 and TimeStampHasDate is
// false. s2 is a fresh working copy of the same view.
TEST(SettingsTimeStamps, AbsoluteStampsWithoutAStateColumnUseTheDateTimeCheck)
{
    SelectTextLanguage("en");
    auto r = Stamped(k2000);
    TGraphicView v;
    v.SetRecording(r.get());
    TSettingsLogic s(v);
    EXPECT_EQ(s.TimeCheck(), TTimeCheck::DateTime);
    EXPECT_TRUE(s.ShowsWithDate());
    TGeneralPage g = s.GeneralTexts();
    // The shown date-time texts pass the page (the fixed-point check refused them).
    EXPECT_TRUE(s.LeaveGeneralPage(g).Ok()) << g.TimeCurrentLoRange;
    g.WithDate = false;
    ASSERT_TRUE(s.LeaveGeneralPage(g).Ok());
    s.WriteBack();
    EXPECT_EQ(r->Time->LoRange, k2000);
    EXPECT_EQ(r->Time->HiRange, k2000 + 49);
    EXPECT_FALSE(r->Time->TimeStampHasDate);
    // Before 2000 the date-time check refuses.
    TSettingsLogic s2(v);
    TGeneralPage g2 = s2.GeneralTexts();
    g2.TimeCurrentLoRange = "1999-12-31 23:59:59";
    EXPECT_EQ(s2.LeaveGeneralPage(g2).Field, "TimeCurrentLoRange");
}

// Stamps that start at 0 select the time-span check, and a number followed by other text fails it.
TEST(SettingsTimeStamps, RelativeStampsUseTheTimeSpanCheck)
{
    SelectTextLanguage("en");
    auto r = Stamped(0);
    TGraphicView v;
    v.SetRecording(r.get());
    TSettingsLogic s(v);
    EXPECT_EQ(s.TimeCheck(), TTimeCheck::TimeSpan);
    EXPECT_FALSE(s.ShowsWithDate());
    TGeneralPage g = s.GeneralTexts();
    EXPECT_TRUE(s.LeaveGeneralPage(g).Ok()) << g.TimeCurrentLoRange;
    g.TimeCurrentHiRange = "12 parsecs";
    EXPECT_EQ(s.LeaveGeneralPage(g).Field, "TimeCurrentHiRange");
}

// Store copies the raster and the together flag into the view and leaves the channel's current
// high range as it was.
TEST(ScaleSettings, OkStoresWithoutRescaling)
{
    TGraphicView v;
    auto r = graphtest::MakeRecording(1, 10);
    v.SetRecording(r.get());
    const std::int32_t hi = r->Channel(0).CurrentHiRange;
    TScaleSettings s = TScaleSettings::From(v);
    EXPECT_EQ(s.Raster, 0);
    s.Raster = 4;
    s.Together = true;
    s.Store(v);
    EXPECT_EQ(v.ScaleRaster, 4);
    EXPECT_TRUE(v.ScaleTogether);
    EXPECT_EQ(r->Channel(0).CurrentHiRange, hi);
}
