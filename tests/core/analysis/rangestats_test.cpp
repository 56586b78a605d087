// Range statistics against a brute-force pass (exact integers and long
// double) on random channels: ranges at block edges, gaps, shifted
// channels, time stamps, min/max data; the unit rule and the text forms.
#include "core/analysis/rangestats.h"
#include "core/analysis/sampletime.h"
#include "core/text/texts.h"
#include "core/values/vro8utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace vro;
using namespace vro::analysis;

namespace {

using TInt128 = __int128;

// Builds a recording whose channels are all "Sensor n" in bar with two decimals, so a raw value of
// 100 reads as 1.00 bar; minmax and stamps switch on the envelope arrays and time stamps that
// later tests fill in by hand.
std::unique_ptr<TRecording> MakeRecording(int channels, int samples, bool minmax = false, bool stamps = false)
{
    auto r = std::make_unique<TRecording>();
    r->ChannelCount = channels;
    r->RecordCount = samples;
    r->HasMinMaxValues = minmax;
    r->HasTimeStamps = stamps;
    r->SampleRate = 6; // 10 ms
    r->CreateChannelObjects();
    for (int c = 0; c < channels; ++c) {
        r->Channel(c).DeviceName = "Sensor " + std::to_string(c + 1);
        r->Channel(c).MeasureUnit = "bar";
        r->Channel(c).Decimals = 2;
    }
    r->Time->ResetRange();
    return r;
}

void Fill(std::mt19937& rng, TSensorValues& v, std::int32_t lo, std::int32_t hi, int gapOneIn)
{
    std::uniform_int_distribution<std::int32_t> value(lo, hi);
    std::uniform_int_distribution<int> gap(0, gapOneIn);
    for (auto& x : v)
        x = gap(rng) == 0 ? NoValue : value(rng);
}

// What the figures must be, from the samples one by one: exact integer sums
// for the moments, long double for integral and slope.
struct TExpected {
    std::int64_t Count = 0, Missing = 0;
    // Index -1 means no sample found yet; the brute-force pass overwrites both on the first
    // present value.
    std::int32_t Min = 0, Max = 0, MinIndex = -1, MaxIndex = -1;
    // Slope stays NaN when fewer than two samples are present, since no line can be fitted through
    // one point.
    double Mean = 0, Rms = 0, StdDev = 0, Integral = 0, Slope = NAN;
};

// Walks every position from the smaller to the larger end, so a and b may come in either order;
// with shifted, position i reads stored sample i - TimeShift, and positions falling outside the
// array count as missing just like NoValue.
TExpected BruteForce(const TRecording& r, int c, std::int32_t a, std::int32_t b, bool shifted, double dt)
{
    const auto& ch = r.Channel(c);
    const std::int64_t shift = shifted ? ch.TimeShift : 0;
    TExpected e;
    TInt128 sx = 0, sxx = 0;
    long double n = 0, st = 0, sxl = 0, stt = 0, stx = 0, area = 0;
    const long double scale = Vro8Factor[ch.Decimals];
    std::int32_t prev = NoValue;
    for (std::int32_t i = std::min(a, b); i <= std::max(a, b); ++i) {
        // With TimeShift 700, position 0 reads stored index -700, which is out of range and
        // therefore missing.
        const std::int64_t j = i - shift;
        const std::int32_t v = j >= 0 && j < r.RecordCount ? ch.Values[static_cast<std::size_t>(j)] : NoValue;
        if (v == NoValue) {
            ++e.Missing;
            prev = NoValue;
            continue;
        }
        // Strict comparisons keep the first position of equal extremes, the tie rule that the
        // channel with values -3..3 exercises over and over.
        if (e.Count == 0 || v < e.Min)
            e.Min = v, e.MinIndex = i;
        if (e.Count == 0 || v > e.Max)
            e.Max = v, e.MaxIndex = i;
        ++e.Count;
        // The raw sums stay exact integers in 128 bits and are converted once at the end, so mean,
        // RMS and standard deviation are the exact values rounded a single time.
        sx += v;
        sxx += TInt128(v) * v;
        // Times come from the position i, not the stored index, so a shifted channel's slope and
        // integral follow its shifted time axis.
        const long double t = static_cast<long double>(i) * dt;
        n += 1, st += t, sxl += v, stt += t * t, stx += t * v;
        // A trapezoid needs two neighbouring present samples; a missing one resets prev, so no
        // area is counted across a gap.
        if (prev != NoValue)
            area += (static_cast<long double>(prev) + v) / 2 * dt;
        prev = v;
    }
    // With no sample present every figure keeps its default, which ExpectMatches reads as
    // all-null.
    if (e.Count == 0)
        return e;
    const long double N = static_cast<long double>(e.Count);
    // Raw values are divided by Vro8Factor for the channel's decimals to give figures in the
    // channel's unit.
    e.Mean = static_cast<double>(static_cast<long double>(sx) / N / scale);
    e.Rms = static_cast<double>(std::sqrt(static_cast<long double>(sxx) / N) / scale);
    // N·Σx² − (Σx)² in exact integers avoids the cancellation of the floating formula; for 10^7
    // samples of ±10^9 it reaches about 10^32, inside the 128-bit range of about 1.7·10^38, and
    // sqrt(d)/N is the population deviation.
    const TInt128 d = TInt128(e.Count) * sxx - sx * sx;
    e.StdDev = static_cast<double>(std::sqrt(static_cast<long double>(d)) / N / scale);
    e.Integral = static_cast<double>(area / scale);
    if (e.Count >= 2)
        e.Slope = static_cast<double>((n * stx - st * sxl) / (n * stt - st * st) / scale);
    return e;
}

// The count is asserted first so that, when counts differ, no optional is dereferenced; with no
// samples every optional must be empty. Mean, RMS and deviation must agree within four ULPs,
// integral and slope within a relative tolerance plus an absolute term for results near zero.
void ExpectMatches(const TRangeStats& s, const TExpected& e, const std::string& where)
{
    ASSERT_EQ(s.Count, e.Count) << where;
    EXPECT_EQ(s.Missing, e.Missing) << where;
    if (e.Count == 0) {
        EXPECT_FALSE(s.Min || s.Max || s.Mean || s.Rms || s.StdDev || s.Integral || s.Slope || s.MinIndex) << where;
        return;
    }
    EXPECT_EQ(*s.MinRaw, e.Min) << where;
    EXPECT_EQ(*s.MaxRaw, e.Max) << where;
    EXPECT_EQ(*s.MinIndex, e.MinIndex) << where;
    EXPECT_EQ(*s.MaxIndex, e.MaxIndex) << where;
    EXPECT_DOUBLE_EQ(*s.Mean, e.Mean) << where;
    EXPECT_DOUBLE_EQ(*s.Rms, e.Rms) << where;
    EXPECT_DOUBLE_EQ(*s.StdDev, e.StdDev) << where;
    EXPECT_NEAR(*s.Integral, e.Integral, 1e-9 * (std::fabs(e.Integral) + 1)) << where;
    if (e.Count >= 2)
        EXPECT_NEAR(*s.Slope, e.Slope, 1e-7 * (std::fabs(e.Slope) + 1)) << where;
    else
        EXPECT_FALSE(s.Slope) << where;
}

} // namespace

TEST(RangeStats, RandomChannelsAtBlockEdgesEqualTheBruteForcePass)
{
    std::mt19937 rng(5);
    const int n = 30000;
    auto r = MakeRecording(3, n);
    Fill(rng, r->Channel(0).Values, -32768, 32767, 25);             // 16-bit
    Fill(rng, r->Channel(1).Values, -2000000000, 2000000000, 25);   // 32-bit, the 128-bit sums
    Fill(rng, r->Channel(2).Values, -3, 3, 4);                      // equal extremes everywhere
    // A gap over whole blocks, starting and ending at block edges.
    for (int i = 8192; i < 16384; ++i)
        r->Channel(1).Values[static_cast<std::size_t>(i)] = NoValue;
    graph::TPyramidCache cache;
    std::vector<std::int32_t> edges;
    // Each listed position and its two neighbours, clipped to 0..n-1, gives 19 positions; every
    // ordered pair, reversed ones included, is checked on all three channels, 1083 ranges sharing
    // one cache.
    for (int b : {0, 64, 4096, 8192, 16384, n / 2, n - 1})
        for (int k : {b - 1, b, b + 1})
            if (k >= 0 && k < n)
                edges.push_back(k);
    for (int c = 0; c < 3; ++c)
        for (std::int32_t a : edges)
            for (std::int32_t b : edges)
                ExpectMatches(ComputeRangeStats(*r, c, a, b, false, &cache), BruteForce(*r, c, a, b, false, 0.01),
                              std::to_string(c) + ": " + std::to_string(a) + ".." + std::to_string(b));
    // Inside one block, one sample, the whole recording.
    for (auto [a, b] : {std::pair{100, 300}, std::pair{5000, 5000}, std::pair{0, n - 1}})
        ExpectMatches(ComputeRangeStats(*r, 1, a, b, false, &cache), BruteForce(*r, 1, a, b, false, 0.01), "1");
    // All missing: count 0 and every figure null.
    const TRangeStats gap = ComputeRangeStats(*r, 1, 9000, 12000, false, &cache);
    // 9000..12000 lies inside the cleared 8192..16383 of channel 1, so all 3001 positions are
    // missing.
    EXPECT_EQ(gap.Missing, 3001);
    ExpectMatches(gap, BruteForce(*r, 1, 9000, 12000, false, 0.01), "gap");
    // Channel 3 does not exist in a three-channel recording; this call passes no cache.
    EXPECT_THROW(ComputeRangeStats(*r, 3, 0, 1, false), std::out_of_range);
}

TEST(RangeStats, ShiftedChannelsCountPositionsOutsideTheArrayAsMissing)
{
    std::mt19937 rng(9);
    auto r = MakeRecording(2, 10000);
    Fill(rng, r->Channel(0).Values, -1000, 1000, 50);
    Fill(rng, r->Channel(1).Values, -1000, 1000, 50);
    // Shift 700 makes positions 0..699 read before the array; shift -1300 makes positions from
    // 8700 read past its end (8700 + 1300 = 10000), so channel 1 has nothing at all in 9000..9999.
    r->Channel(0).TimeShift = 700;
    r->Channel(1).TimeShift = -1300;
    r->TimeShiftActive = true;
    graph::TPyramidCache cache;
    for (int c = 0; c < 2; ++c)
        for (auto [a, b] : {std::pair{0, 9999}, std::pair{0, 800}, std::pair{9000, 9999}, std::pair{4095, 4097}}) {
            const std::string where = std::to_string(c) + ": " + std::to_string(a) + ".." + std::to_string(b);
            const TRangeStats s = ComputeRangeStats(*r, c, a, b, true, &cache);
            ExpectMatches(s, BruteForce(*r, c, a, b, true, 0.01), where);
            // The graph's own reading of the shifted channel agrees.
            for (std::int32_t i : {s.MinIndex.value_or(-1), s.MaxIndex.value_or(-1)})
                if (i >= 0) {
                    // Each reported extreme position must hold a value when read through the
                    // channel's GetValue.
                    EXPECT_NE(r->Channel(c).GetValue(i), NoValue) << where;
                }
        }
    // Not shifted: the stored positions.
    ExpectMatches(ComputeRangeStats(*r, 0, 0, 800, false, &cache), BruteForce(*r, 0, 0, 800, false, 0.01), "stored");
}

TEST(RangeStats, ExtremeValuesOverTenMillionSamplesAreExact)
{
    // ±10^9 over 10^7 samples: Σx² is about 10^25, beyond a double's and a
    // long double's exact integers; the mean, RMS and standard deviation are
    // still the exact values rounded once.
    const int n = 10000000;
    auto r = MakeRecording(1, n);
    auto& v = r->Channel(0).Values;
    r->Channel(0).Decimals = 0;
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = i % 3 == 0 ? -1000000000 : 1000000000 - (i % 7);
    graph::TPyramidCache cache;
    // The range is given reversed while the brute-force pass gets it in order, so both orders must
    // give the same figures.
    const TRangeStats s = ComputeRangeStats(*r, 0, n - 1, 0, false, &cache);
    ExpectMatches(s, BruteForce(*r, 0, 0, n - 1, false, 0.01), "10M");
    // Position 0 is the first with i % 3 == 0, the first at -10^9.
    EXPECT_EQ(*s.MinIndex, 0);
    EXPECT_EQ(*s.MaxIndex, 7); // the first with i % 7 == 0 and i % 3 != 0
    // With no decimals peak-to-peak is 10^9 − (−10^9).
    EXPECT_EQ(*s.PeakToPeak, 2000000000.0);
}

TEST(RangeStats, TimeStampsUseTheStampsTimesAndMinMaxDataGivesTheEnvelope)
{
    auto r = MakeRecording(1, 6, true, true);
    r->Channel(0).Decimals = 1;
    // 2 s apart, then a 6 s step: the trapezoids take the real times.
    r->Time->TimeStamps = {1000, 1002, 1004, 1010, 1012, 1014};
    // With one decimal these read 1, 2, 3, 3, missing, 5 bar.
    r->Channel(0).Values = {10, 20, 30, 30, NoValue, 50};
    r->Channel(0).MinValues = {5, 15, 25, 25, NoValue, 45};
    // The envelope comes from these arrays, not from Values: the 99 at position 3 gives the
    // maximum 9.9, the missing position is skipped, and the minimum 5 reads as 0.5.
    r->Channel(0).MaxValues = {15, 25, 35, 99, NoValue, 55};
    const TRangeStats s = ComputeRangeStats(*r, 0, 0, 5, false);
    EXPECT_EQ(s.Count, 5);
    EXPECT_EQ(s.Missing, 1);
    // (1+2)/2·2 + (2+3)/2·2 + (3+3)/2·6 = 3 + 5 + 18; the pairs by the gap add nothing.
    EXPECT_NEAR(*s.Integral, 26.0, 1e-12);
    EXPECT_EQ(s.IntegralUnit, "bar·s");
    EXPECT_TRUE(s.Slope);
    EXPECT_GT(*s.Slope, 0);
    EXPECT_TRUE(s.HasEnvelope);
    EXPECT_DOUBLE_EQ(*s.EnvelopeMin, 0.5);
    EXPECT_DOUBLE_EQ(*s.EnvelopeMax, 9.9);
    // Equidistant stamps: the slope is that of the line through them.
    r->Time->TimeStamps = {1000, 1002, 1004, 1006, 1008, 1010};
    r->Channel(0).Values = {10, 20, 30, 40, 50, 60};
    EXPECT_NEAR(*ComputeRangeStats(*r, 0, 0, 5, false).Slope, 0.5, 1e-12); // 1 bar per 2 s
    EXPECT_NEAR(*SampleIntervalSeconds(*r), 2.0, 1e-12);
}

TEST(RangeStats, UnitRuleOfIntegralAndSlope)
{
    double f = 0;
    // A per-minute unit integrates to the part before the slash with factor 1/60; per hour gives
    // 1/3600 and per second 1.
    EXPECT_EQ(IntegralUnit("l/min", &f), "l");
    EXPECT_DOUBLE_EQ(f, 1.0 / 60);
    EXPECT_EQ(IntegralUnit("m³/h", &f), "m³");
    EXPECT_DOUBLE_EQ(f, 1.0 / 3600);
    EXPECT_EQ(IntegralUnit("m/s", &f), "m");
    EXPECT_DOUBLE_EQ(f, 1.0);
    EXPECT_EQ(IntegralUnit("1/min", &f), ""); // revolutions: a count
    // A unit without a time denominator gets "·s" appended, and an empty unit becomes "s".
    EXPECT_EQ(IntegralUnit("bar"), "bar·s");
    EXPECT_EQ(IntegralUnit(""), "s");
    EXPECT_EQ(IntegralUnit("m/s²"), "m/s²·s");
    EXPECT_EQ(SlopeUnit("°C"), "°C/s");
    EXPECT_EQ(SlopeUnit(""), "1/s");

    // 120 l/min for 90 s gives 180 l.
    auto r = MakeRecording(1, 9001);
    r->SampleRate = 12; // 1 s
    // The time wrapper is rebuilt on the recording after SampleRate is changed.
    r->Time = std::make_unique<TRecordingTimeWrapper>(*r);
    r->Channel(0).MeasureUnit = "l/min";
    r->Channel(0).Decimals = 0;
    std::fill(r->Channel(0).Values.begin(), r->Channel(0).Values.end(), 120);
    const TRangeStats s = ComputeRangeStats(*r, 0, 0, 90, false);
    // 90 intervals of 1 s at 120 give 10800 l/min·s, and the factor 1/60 turns that into 180 l.
    EXPECT_NEAR(*s.Integral, 180.0, 1e-9);
    EXPECT_EQ(s.IntegralUnit, "l");
    // Constant values give slope 0; the slope unit is the raw unit followed by "/s".
    EXPECT_NEAR(*s.Slope, 0.0, 1e-12);
    EXPECT_EQ(s.SlopeUnit, "l/min/s");
}

TEST(RangeStats, TextFormsAndTheCopiedTable)
{
    SelectTextLanguage("en");
    const auto iso = TDvxFormatSettings::Iso();
    const auto german = TDvxFormatSettings::German();
    EXPECT_EQ(FixedNumberText(1.23456, 3, german), "1,235");
    // Rounding -0.0001 to 0.00 drops the minus sign.
    EXPECT_EQ(FixedNumberText(-0.0001, 2, iso), "0.00");
    EXPECT_EQ(FixedNumberText(std::nullopt, 2, iso), "---");
    EXPECT_EQ(SignificantText(180.0, 5, iso), "180.00");
    // Five significant digits: 0.000123456 rounds to 0.00012346, while 1.5e12 switches to exponent
    // form.
    EXPECT_EQ(SignificantText(0.000123456, 5, iso), "0.00012346");
    EXPECT_EQ(SignificantText(1.5e12, 5, iso), "1.5000e+12");
    EXPECT_EQ(SignificantText(-2.5, 5, german), "-2,5000");

    auto r = MakeRecording(2, 5);
    // Times are 0, 0.01, 0.03 and 0.04 s: mean (1+2+4+5)/4 = 3, RMS sqrt(46/4) = 3.3912, deviation
    // sqrt(10/4) = 1.5811; only the pairs 1–2 and 4–5 form trapezoids, 0.015 + 0.045 = 0.06 bar·s;
    // the fitted slope is 0.1/0.001 = 100 bar/s.
    r->Channel(0).Values = {100, 200, NoValue, 400, 500}; // 2 decimals: 1.00 .. 5.00 bar
    // An all-missing channel without a unit shows as "Sensor 2" with no brackets, a count of 0 and
    // "---" in every figure.
    r->Channel(1).Values = {NoValue, NoValue, NoValue, NoValue, NoValue};
    r->Channel(1).MeasureUnit = "";
    graph::TPyramidCache cache;
    TRangeStatsTable table;
    // Times are written in the program's settings, as the table shows them.
    SetDvxFormatSettings(iso);
    // The range is given as 4..0 and still reads from 0.00 to 0.04.
    table.Update(*r, {0, 1}, 4, 0, false, cache, iso);
    SetDvxFormatSettings(german);
    // The text was written at Update in the ISO settings, so switching the program to German
    // afterwards leaves the point separators in place.
    EXPECT_EQ(table.RangeLine(), "From 0.00 to 0.04 (0.04 s)");
    const std::string expected =
        "From 0.00 to 0.04 (0.04 s)\n"
        "Channel\tValues\tMinimum\tMaximum\tPeak-to-peak\tMean\tRMS\tStd. deviation\tIntegral\tSlope\t"
        "Time of minimum [s]\tTime of maximum [s]\n"
        "Sensor 1 [bar]\t4\t1.00\t5.00\t4.00\t3.0000\t3.3912\t1.5811\t0.060000 bar·s\t100.00 bar/s\t0.00\t0.04\n"
        "Sensor 2\t0\t---\t---\t---\t---\t---\t---\t---\t---\t---\t---\n";
    EXPECT_EQ(table.CopyText(), expected);
}
