// The curve overlay: refusals in order, candidates, the build, the slider's
// figures and the values at a slider position.
#include "core/graph/overlay.h"
#include "core/values/vro8utils.h"
#include "graph_support.h"

#include <gtest/gtest.h>

using namespace vro;
using namespace vro::graph;

TEST(Overlay, RefusalsInOrderAndCandidates)
{
    auto a = graphtest::MakeRecording(1, 100);
    auto same = graphtest::MakeRecording(1, 50);
    auto other = graphtest::MakeRecording(1, 50);
    other->SampleRate = 5;
    auto log = graphtest::MakeRecording(1, 50);
    log->HasStates = true;
    EXPECT_EQ(OverlayRefusal(*a, -1, {a.get(), other.get(), log.get()}), 351);
    EXPECT_EQ(OverlayRefusal(*a, 0, {a.get(), same.get()}), 350);
    a->HasStates = true;
    EXPECT_EQ(OverlayRefusal(*a, 0, {a.get(), same.get()}), 349);
    a->HasStates = false;
    EXPECT_EQ(OverlayRefusal(*a, -1, {other.get(), same.get(), a.get(), log.get()}), 0);
    const auto c = OverlayCandidates(*a, {other.get(), same.get(), a.get(), log.get()});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0], same.get());
}

TEST(Overlay, TheSecondRecordingsWindowStartLinesUpWithTheFirstSample)
{
    auto t = graphtest::MakeRecording(2, 1000);
    auto s = graphtest::MakeRecording(3, 600); // value 10 i + c
    s->Channel(1).Visible = false;
    s->Time->SetRange(100, 400);
    ASSERT_EQ(s->Time->FirstIndex, 100);
    TCurveOverlay o(*t, *s, 400);
    EXPECT_EQ(t->ChannelCount, 4);
    EXPECT_EQ(o.FirstAppended(), 2);
    EXPECT_TRUE(t->Channel(2).NoOriginalSensor);
    EXPECT_FALSE(t->Saved);
    const TOverlaySlider& f = o.Slider();
    EXPECT_EQ(f.RangeLow, -600);
    EXPECT_EQ(f.RangeHigh, 1000);
    EXPECT_EQ(f.SmallStep, 2);   // 1000 div 400
    EXPECT_EQ(f.LargeStep, 100); // 1000 div 10
    EXPECT_EQ(o.Position(), -100);
    // S's sample 100 at T's first sample; channel 2 of S became T's channel 3.
    EXPECT_EQ(t->Channel(2).Values[0], 1000);
    EXPECT_EQ(t->Channel(3).Values[0], 1002);
    EXPECT_EQ(t->Channel(2).Values[499], 5990);
    EXPECT_EQ(t->Channel(2).Values[500], NoValue); // past S's end
    // One small step right: S moves to later times.
    o.SetPosition(o.Position() + f.SmallStep);
    EXPECT_EQ(t->Channel(2).Values[2], 1000);
    o.SetPosition(10);
    EXPECT_EQ(t->Channel(2).Values[9], NoValue); // before S's start
    EXPECT_EQ(t->Channel(2).Values[10], 0);
    o.SetPosition(5000); // held within the range
    EXPECT_EQ(o.Position(), 1000);
    EXPECT_EQ(t->Channel(2).Values[999], NoValue);
}

TEST(Overlay, MinAndMaxFollowTheValuesWhenTheSecondHasNone)
{
    auto t = graphtest::MakeRecording(1, 100, true);
    auto s = graphtest::MakeRecording(1, 100, false);
    TCurveOverlay o(*t, *s, 50);
    ASSERT_EQ(t->ChannelCount, 2);
    EXPECT_EQ(t->Channel(1).MinValues[7], 70);
    EXPECT_EQ(t->Channel(1).MaxValues[7], 70);
    auto s2 = graphtest::MakeRecording(1, 100, true);
    auto t2 = graphtest::MakeRecording(1, 100, true);
    TCurveOverlay o2(*t2, *s2, 50);
    EXPECT_EQ(t2->Channel(1).MinValues[7], 65);
    EXPECT_EQ(t2->Channel(1).MaxValues[7], 75);
}

TEST(Overlay, AFullTargetTakesNoMoreChannels)
{
    auto t = graphtest::MakeRecording(kMaxOverlayChannels, 20);
    auto s = graphtest::MakeRecording(2, 20);
    TCurveOverlay o(*t, *s, 10);
    EXPECT_EQ(t->ChannelCount, kMaxOverlayChannels);
    EXPECT_EQ(o.AppendedCount(), 0);
    auto t2 = graphtest::MakeRecording(kMaxOverlayChannels - 1, 20);
    TCurveOverlay o2(*t2, *s, 10);
    EXPECT_EQ(t2->ChannelCount, kMaxOverlayChannels);
    EXPECT_EQ(o2.AppendedCount(), 1);
}
