/*
 * Tests calculated and filtered channels on a small in-memory TRecording. TCalcChannel compiles a
 * formula over the existing channels and appends the result as a new channel, which Accept keeps
 * and Cancel removes. TFilterChannel appends its channel when it is constructed and fills it in
 * Apply. Free functions supply the next derived name and colour, and the refusal codes that gate
 * these edits. The helper stores raw integers at one decimal, so the formula sees sensor c's
 * sample i as (c+1)*(i+1).
 */
#include "core/calc/calcchannel.h"
#include "core/recording/recording.h"
#include "core/values/vro8utils.h"

#include <gtest/gtest.h>

using namespace vro;

namespace {
// Builds a recording with SampleRate 1 and one decimal on every channel. CreateChannelObjects must
// run before any channel is touched, and ResetRange runs only after all values are in. With 2
// channels and 10 samples, s1 runs 1..10 and s2 runs 2..20.
std::unique_ptr<TRecording> MakeRecording(int channels, int samples, bool minmax = false)
{
    auto r = std::make_unique<TRecording>();
    r->ChannelCount = channels;
    r->RecordCount = samples;
    r->HasMinMaxValues = minmax;
    r->SampleRate = 1;
    r->CreateChannelObjects();
    for (int c = 0; c < channels; ++c) {
        auto& ch = r->Channel(c);
        ch.DeviceName = "Sensor " + std::to_string(c + 1);
        ch.Decimals = 1;
        ch.ColorIndex = c;
        for (int i = 0; i < samples; ++i)
            ch.Values[static_cast<std::size_t>(i)] = (c + 1) * 10 * (i + 1); // (c+1)*(i+1) in units
    }
    r->Time->ResetRange();
    return r;
}
} // namespace

TEST(CalcChannel, ComputesWithAutomaticDecimalsAndFinishesTheChannel)
{
    auto r = MakeRecording(2, 10);
    TCalcChannel calc(*r);
    const auto res = calc.Calculate("s1 + s2 * 10", 0, true, "bar"); // 21 .. 210
    ASSERT_EQ(res.TextNumber, 0) << res.Message;
    // The largest result, 210, gets 2 decimals, so the raw values run from 21*100 = 2100 up to
    // 210*100 = 21000.
    EXPECT_EQ(res.Decimals, 2);
    ASSERT_EQ(r->ChannelCount, 3);
    const auto& ch = r->Channel(2);
    EXPECT_EQ(ch.DeviceName, "Calculated 1");
    EXPECT_TRUE(ch.NoOriginalSensor);
    EXPECT_EQ(ch.Values[0], 2100);
    EXPECT_EQ(ch.Values[9], 21000);
    EXPECT_EQ(ch.MeasureUnit, "bar");
    EXPECT_LE(ch.FullLoRange, 2100);
    EXPECT_GE(ch.FullHiRange, 21000);
    EXPECT_FALSE(ch.Has32BitSize);
    EXPECT_EQ(ch.DeviceLoRange, NoValue);
    // The comment starts with the formula with its blanks removed, followed by the variable list
    // beginning at S1.
    EXPECT_EQ(ch.Comment.rfind("Formula: s1+s2*10\r\n  S1  ", 0), 0u);
    calc.Accept();
    // Accepting the channel leaves the recording marked as unsaved.
    EXPECT_FALSE(r->Saved);
}

TEST(CalcChannel, DecimalRulesAndRefusals)
{
    // The expected counts fall as the magnitude grows: zero gets the most, 4, and 150000 gets -1.
    EXPECT_EQ(TCalcChannel::AutomaticDecimals(3.5), 4);
    EXPECT_EQ(TCalcChannel::AutomaticDecimals(12), 3);
    EXPECT_EQ(TCalcChannel::AutomaticDecimals(99.9), 3);
    EXPECT_EQ(TCalcChannel::AutomaticDecimals(1000), 1);
    EXPECT_EQ(TCalcChannel::AutomaticDecimals(0), 4);
    EXPECT_EQ(TCalcChannel::AutomaticDecimals(150000), -1);

    auto r = MakeRecording(1, 5);
    TCalcChannel calc(*r);
    // A blank formula is refused, and no channel is appended.
    EXPECT_EQ(calc.Calculate("  ", 0, true, "").TextNumber, 402);
    EXPECT_FALSE(calc.HasChannel());
    // s1 reaches 5, so s1*100000 reaches 500000 and is refused with 400 under the automatic
    // choice.
    EXPECT_EQ(calc.Calculate("s1*100000", 0, true, "").TextNumber, 400);
    // ln(0) has no value at any sample; a shift past every sample gives the same 401 further down.
    EXPECT_EQ(calc.Calculate("ln(0)", 0, true, "").TextNumber, 401);
    EXPECT_EQ(calc.Calculate("s1+", 0, true, "").TextNumber, 411);
    EXPECT_EQ(calc.Calculate("(s1", 0, true, "").TextNumber, 409);
    // More decimals than the automatic choice, as long as raw values fit.
    EXPECT_EQ(calc.Calculate("s1", 8, false, "").TextNumber, 0);
    // At 8 decimals s1 reaches 5e8 raw, which fits in 32 bits; s1*100 would need 5e10 and is
    // refused.
    EXPECT_EQ(calc.Calculate("s1*100", 8, false, "").TextNumber, 400);
    // Cancel takes the calculated channel out again and leaves only the one sensor.
    calc.Cancel();
    EXPECT_EQ(r->ChannelCount, 1);
}

TEST(CalcChannel, VariablesCarryTheirShiftAndTheNewChannelHasNone)
{
    auto r = MakeRecording(1, 10, true);
    r->Channel(0).TimeShift = 2;
    r->TimeShiftActive = false; // must not matter
    TCalcChannel calc(*r);
    // A variable reads its source through the source's TimeShift whatever the recording's switch
    // says. With shift 2, output sample i takes source sample i-2, so samples 0 and 1 have no
    // value and sample 2 is 1.0 (raw 10).
    ASSERT_EQ(calc.Calculate("s1", 1, false, "").TextNumber, 0);
    const auto& ch = r->Channel(1);
    EXPECT_EQ(ch.TimeShift, 0);
    EXPECT_EQ(ch.Values[0], NoValue);
    EXPECT_EQ(ch.Values[2], 10);
    // When the recording has min/max values, the new channel's MinValues and MaxValues hold
    // NoValue.
    EXPECT_EQ(ch.MinValues[5], NoValue);
    EXPECT_EQ(ch.MaxValues[5], NoValue);

    // Shifted the other way, and past the whole recording.
    r = MakeRecording(1, 10);
    r->Channel(0).TimeShift = -3;
    TCalcChannel back(*r);
    ASSERT_EQ(back.Calculate("s1", 1, false, "").TextNumber, 0);
    // Shift -3 reads ahead: output 0 is source sample 3 (raw 40), output 6 is the last source
    // sample 9 (raw 100), and outputs from 7 on have nothing.
    EXPECT_EQ(r->Channel(1).Values[0], 40);
    EXPECT_EQ(r->Channel(1).Values[6], 100);
    EXPECT_EQ(r->Channel(1).Values[7], NoValue);
    r = MakeRecording(1, 10);
    r->Channel(0).TimeShift = 12;
    TCalcChannel away(*r);
    // A shift of 12 on 10 samples leaves no sample with a value.
    EXPECT_EQ(away.Calculate("s1", 1, false, "").TextNumber, 401);
}

TEST(CalcChannel, NamesAndColours)
{
    auto r = MakeRecording(3, 5);
    r->Channel(0).DeviceName = "Calculated 2";
    r->Channel(2).DeviceName = "Calculated 5";
    // The number is one past the highest in use, 5, even though lower numbers such as 1 are free.
    EXPECT_EQ(NextDerivedName(*r, "Calculated", -1), "Calculated 6");
    r->Channel(0).ColorIndex = 1;
    r->Channel(1).ColorIndex = 2;
    r->Channel(2).ColorIndex = 0;
    // Colours 0, 1 and 2 are taken, so 3 comes next.
    EXPECT_EQ(NextDerivedColor(*r, -1), 3);
    r->HasTimeStamps = true;
    EXPECT_EQ(DerivedChannelRefusal(*r, true), 406);
    r->HasTimeStamps = false;
    r->XAxisIndex = 0;
    EXPECT_EQ(DerivedChannelRefusal(*r, false), 448);
}

TEST(ChannelEdits, RefusalsComeInTheDialogsOrder)
{
    auto r = MakeRecording(3, 5);
    EXPECT_EQ(TimeShiftRefusal(*r, 3), 0);
    EXPECT_EQ(DeleteChannelRefusal(*r), 0);
    EXPECT_EQ(TimeShiftRefusal(*r, 0), 469); // nothing drawn
    r->XAxisIndex = 1;
    EXPECT_EQ(TimeShiftRefusal(*r, 0), 468); // the axis comes before the drawn channels
    EXPECT_EQ(DeleteChannelRefusal(*r), 0);  // deleting may move the X axis
    r->HasTimeStamps = true;
    EXPECT_EQ(TimeShiftRefusal(*r, 3), 467); // an event log first of all
    EXPECT_EQ(DeleteChannelRefusal(*r), 467);
}

TEST(FilterChannel, FiltersStoredSamplesAndKeepsTheSourceShift)
{
    auto r = MakeRecording(2, 10);
    r->Channel(1).TimeShift = 3;
    r->TimeShiftActive = true;
    TFilterChannel f(*r);
    ASSERT_EQ(f.ChannelIndex(), 2);
    EXPECT_EQ(r->Channel(2).DeviceName, "Filtered 1");
    // Filters source channel 1, whose stored values are 20, 40, ... 200, with width 5.
    f.Apply(1, 5);
    const auto& ch = r->Channel(2);
    // The filtered channel takes over the source's shift instead of applying it, so it averages
    // stored sample positions even with TimeShiftActive on.
    EXPECT_EQ(ch.TimeShift, 3);
    EXPECT_EQ(ch.Values[0], 30); // (20 + 40) / 2 from the stored samples
    // For the last of 10 samples the window would start at 2*9-10+2 = 10, past index 9, so it is
    // empty and gives NoValue.
    EXPECT_EQ(ch.Values[9], NoValue);
    EXPECT_EQ(ch.Comment, "Add a filtered channel: " + r->Channel(1).GetLongName());
    f.Cancel();
    EXPECT_EQ(r->ChannelCount, 2);
}
