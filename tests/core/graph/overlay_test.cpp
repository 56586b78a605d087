// The curve overlay: refusals in order, candidates, the build, the slider's
// figures and the values at a slider position.
#include "core/graph/overlay.h"
#include "core/values/vro8utils.h"
#include "graph_support.h"

#include <gtest/gtest.h>

using namespace vro;
using namespace vro::graph;

// The refusal codes as pinned here: 351 when a is given with -1 and every other listed recording
// differs in sample rate or has states; 350 for a second argument of 0; 349 when the target itself
// has states, which wins over 350. A recording of the same rate without states passes, wherever it
// stands in the list.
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
    // Candidates leave out the target itself, the other sample rate and the recording with states,
    // whatever their order.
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
    // S's window starts at 100 and its channel 1 is hidden, so only its channels 0 and 2 are
    // appended, as T's channels 2 and 3. The slider spans -600, S's length negated, to 1000, T's
    // length, and the start position -100 is S's window start negated. T's sample j then holds S's
    // sample j - position: j = 0 gives S's sample 100, that is 10 * 100 + 0 = 1000.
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
    // At position 10, T's sample 10 takes S's sample 0, value 0, while T's sample 9 would be S's
    // sample -1.
    o.SetPosition(10);
    EXPECT_EQ(t->Channel(2).Values[9], NoValue); // before S's start
    EXPECT_EQ(t->Channel(2).Values[10], 0);
    o.SetPosition(5000); // held within the range
    EXPECT_EQ(o.Position(), 1000);
    // At position 1000, T's sample 999 maps to S's sample -1, so it is empty.
    EXPECT_EQ(t->Channel(2).Values[999], NoValue);
}

TEST(Overlay, MinAndMaxFollowTheValuesWhenTheSecondHasNone)
{
    auto t = graphtest::MakeRecording(1, 100, true);
    auto s = graphtest::MakeRecording(1, 100, false);
    TCurveOverlay o(*t, *s, 50);
    ASSERT_EQ(t->ChannelCount, 2);
    // S has no min and max arrays here, so the appended min and max copy the value, 70 at T's
    // sample 7; with arrays, as in o2, S's own min and max give 65 and 75.
    EXPECT_EQ(t->Channel(1).MinValues[7], 70);
    EXPECT_EQ(t->Channel(1).MaxValues[7], 70);
    auto s2 = graphtest::MakeRecording(1, 100, true);
    auto t2 = graphtest::MakeRecording(1, 100, true);
    TCurveOverlay o2(*t2, *s2, 50);
    EXPECT_EQ(t2->Channel(1).MinValues[7], 65);
    EXPECT_EQ(t2->Channel(1).MaxValues[7], 75);
}

// A target already at kMaxOverlayChannels takes none; one channel short takes one of S's two and
// then stops at the limit.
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

// The wizard's course against a list of documents: the names shown, the
// build as a new active document, Cancel closes T as saved, Complete keeps it.
struct WizardDocs {
    // Owns every recording, the extracts included, so owned.size() counts the builds; closed only
    // records the Close calls.
    std::vector<std::unique_ptr<TRecording>> owned;
    std::vector<TRecording*> closed;
    int refreshes = 0;
    TOverlayDocuments Make(TRecording& active)
    {
        TOverlayDocuments d;
        for (auto& r : owned)
            d.Open.push_back(r.get());
        d.Name = [](const TRecording& r) { return "dir/" + r.FileName; };
        // Extract makes the recording that becomes the target: the active one's channel and record
        // counts, named extract. The lambdas hold this and active by reference, so both must
        // outlive the wizard.
        d.Extract = [this, &active]() -> TRecording* {
            auto t = graphtest::MakeRecording(active.ChannelCount, active.RecordCount);
            t->FileName = "extract";
            owned.push_back(std::move(t));
            return owned.back().get();
        };
        d.Close = [this](TRecording& r) { closed.push_back(&r); };
        d.Refresh = [this] { ++refreshes; };
        return d;
    }
};

TEST(OverlayWizard, CancelAfterTheBuildClosesTheTargetAsSaved)
{
    WizardDocs docs;
    docs.owned.push_back(graphtest::MakeRecording(1, 100));
    docs.owned.push_back(graphtest::MakeRecording(2, 80));
    docs.owned.push_back(graphtest::MakeRecording(1, 60));
    docs.owned[1]->FileName = "second";
    docs.owned[2]->FileName = "third";
    TRecording& active = *docs.owned[0];
    TOverlayWizard w(active, -1, docs.Make(active));
    ASSERT_EQ(w.Refusal(), 0);
    // The active recording is not a candidate, so index 1 below picks third.
    EXPECT_EQ(w.CandidateNames(), (std::vector<std::string>{"dir/second", "dir/third"}));
    // Cancel before a build makes nothing and closes nothing.
    {
        TOverlayWizard early(active, -1, docs.Make(active));
        early.Cancel();
        EXPECT_TRUE(docs.closed.empty());
    }
    w.Selected = 1;
    ASSERT_TRUE(w.Next(100));
    ASSERT_TRUE(w.Built());
    TRecording* t = w.Target();
    EXPECT_EQ(t->ChannelCount, 2); // one of its own, one from "third"
    EXPECT_EQ(docs.refreshes, 1);
    EXPECT_FALSE(t->Saved);
    // A second Next builds nothing more.
    EXPECT_TRUE(w.Next(100));
    // Three documents plus the single extract.
    EXPECT_EQ(docs.owned.size(), 4u);
    // Cancel after the build closes the target once and sets Saved on it.
    w.Cancel();
    ASSERT_EQ(docs.closed.size(), 1u);
    EXPECT_EQ(docs.closed[0], t);
    EXPECT_TRUE(t->Saved);
}

TEST(OverlayWizard, CompleteKeepsTheTargetAndARefusedWizardBuildsNothing)
{
    WizardDocs docs;
    docs.owned.push_back(graphtest::MakeRecording(1, 100));
    docs.owned.push_back(graphtest::MakeRecording(1, 100));
    TRecording& active = *docs.owned[0];
    // A second argument of 0 makes the wizard refuse with 350, and its Next then returns false
    // without extracting anything.
    TOverlayWizard refused(active, 0, docs.Make(active));
    EXPECT_EQ(refused.Refusal(), 350);
    EXPECT_FALSE(refused.Next(100));
    EXPECT_EQ(docs.owned.size(), 2u);

    TOverlayWizard w(active, -1, docs.Make(active));
    ASSERT_TRUE(w.Next(100));
    w.Complete();
    w.Cancel(); // after Complete nothing is closed
    EXPECT_TRUE(docs.closed.empty());
    EXPECT_EQ(w.Target()->ChannelCount, 2);
}
