// Spectra against a direct long-double Welch sum, windows against their
// closed forms, tones of known amplitude, Parseval for the density, segment
// counts, gaps, refusals, and the worker job that only delivers the newest
// request.
#include "core/analysis/spectrum.h"
#include "core/analysis/spectrumview.h"
#include "core/text/texts.h"
#include "core/values/vro8utils.h"

#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

using namespace vro;
using namespace vro::analysis;

namespace {

// Pi to long double precision, so the direct sums are not limited by the double value in
// std::numbers.
constexpr long double kPi = 3.141592653589793238462643383279502884L;

TSpectrumInput Input(const std::vector<std::int32_t>& raw, int decimals = 0, double dt = 0.001)
{
    // The default interval of 1 ms is a sample rate of 1000 Hz; the unit is always bar.
    TSpectrumInput in;
    in.Raw = raw;
    in.Decimals = decimals;
    in.SampleInterval = dt;
    in.Unit = "bar";
    return in;
}

TSpectrum Compute(const std::vector<std::int32_t>& raw, const TSpectrumOptions& o, int decimals = 0, double dt = 0.001)
{
    // No cancel flag is passed, so the result is taken as delivered.
    return *ComputeSpectrum(Input(raw, decimals, dt), o);
}

// Raw samples of Σ a·sin(2π·f·j·dt + phase) + offset, in units of 10^-decimals.
std::vector<std::int32_t> Tones(int n, std::vector<std::array<double, 3>> tones, double offset, int decimals,
                                double dt = 0.001)
{
    // Each tone is amplitude, frequency in Hz and phase in radians; the sum is scaled by
    // 10^decimals and rounded to the nearest integer, so offset 40 with four decimals becomes
    // 400000.
    const double unit = std::pow(10.0, decimals);
    std::vector<std::int32_t> v(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        double x = offset;
        for (const auto& [a, f, phase] : tones)
            x += a * std::sin(2 * std::numbers::pi * f * j * dt + phase);
        v[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(std::lround(x * unit));
    }
    return v;
}

// The mean |X_k|² of the segments by the defining sum, in long double.
std::vector<long double> DirectWelchPower(const std::vector<std::int32_t>& raw, int length, int step,
                                          TSpectrumWindow window, TSpectrumDetrend detrend)
{
    // Only bins 0..L/2 are summed, the one-sided half of a real signal's spectrum.
    const int half = length / 2;
    std::vector<long double> m(static_cast<std::size_t>(half) + 1, 0);
    int used = 0;
    // Segments start at 0, step, 2·step, ... while a whole segment fits, and a partial tail is
    // dropped: 1000 samples with L 256 and step 128 give starts 0..640, six segments.
    for (std::size_t start = 0; start + static_cast<std::size_t>(length) <= raw.size();
         start += static_cast<std::size_t>(step)) {
        std::vector<long double> x(static_cast<std::size_t>(length));
        for (int j = 0; j < length; ++j)
            x[static_cast<std::size_t>(j)] = raw[start + static_cast<std::size_t>(j)];
        if (detrend != TSpectrumDetrend::None) {
            // Least squares of a + b·j (b = 0 for the mean).
            long double sj = 0, sx = 0, sjj = 0, sjx = 0;
            for (int j = 0; j < length; ++j) {
                sj += j;
                sx += x[static_cast<std::size_t>(j)];
                sjj += static_cast<long double>(j) * j;
                sjx += j * x[static_cast<std::size_t>(j)];
            }
            long double b = 0;
            // The mean detrend keeps b = 0, so a is the plain mean of the segment.
            if (detrend == TSpectrumDetrend::Linear)
                b = (length * sjx - sj * sx) / (length * sjj - sj * sj);
            const long double a = (sx - b * sj) / length;
            for (int j = 0; j < length; ++j)
                x[static_cast<std::size_t>(j)] -= a + b * j;
        }
        const std::vector<double> w = SpectrumWindow(window, length);
        // The defining DFT, O(L²) per segment; m accumulates |X_k|² and is divided by the number
        // of segments afterwards.
        for (int k = 0; k <= half; ++k) {
            long double re = 0, im = 0;
            for (int j = 0; j < length; ++j) {
                const long double phi = -2 * kPi * k * j / length;
                const long double xw = x[static_cast<std::size_t>(j)] * w[static_cast<std::size_t>(j)];
                re += xw * std::cos(phi);
                im += xw * std::sin(phi);
            }
            m[static_cast<std::size_t>(k)] += re * re + im * im;
        }
        ++used;
    }
    for (auto& v : m)
        v /= used;
    return m;
}

const TSpectrumWindow kWindows[] = {TSpectrumWindow::Rectangular, TSpectrumWindow::Hann, TSpectrumWindow::Hamming,
                                    TSpectrumWindow::Blackman, TSpectrumWindow::FlatTop};

} // namespace

TEST(Spectrum, EveryWindowDetrendAndScaleEqualsTheDirectSum)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> noise(-5000, 5000);
    // A tone, a ramp and noise: the detrend choices all matter.
    std::vector<std::int32_t> raw = Tones(1000, {{{800.0, 93.0, 0.3}}}, 12.0, 1);
    for (std::size_t j = 0; j < raw.size(); ++j)
        raw[j] += noise(rng) / 10 + static_cast<std::int32_t>(j * 3);
    // 50 % overlap of 256 is a step of 128, giving 129 bins and six segments over 1000 samples.
    const int length = 256, overlap = 50, step = 128;
    const double fs = 1000.0, dt = 0.001;
    for (TSpectrumWindow window : kWindows) {
        const std::vector<double> w = SpectrumWindow(window, length);
        long double s1 = 0, s2 = 0;
        // S1 and S2, the window's sum and sum of squares, normalise amplitude and density
        // respectively.
        for (double x : w) {
            s1 += x;
            s2 += static_cast<long double>(x) * x;
        }
        for (TSpectrumDetrend detrend : {TSpectrumDetrend::None, TSpectrumDetrend::Mean, TSpectrumDetrend::Linear}) {
            const auto m = DirectWelchPower(raw, length, step, window, detrend);
            for (TSpectrumScale scale : {TSpectrumScale::Peak, TSpectrumScale::Rms, TSpectrumScale::Psd}) {
                for (bool db : {false, true}) {
                    TSpectrumOptions o{window, length, overlap, detrend, scale, db, 5};
                    const TSpectrum s = Compute(raw, o, 1, dt);
                    SCOPED_TRACE(std::string(WindowWord(window)) + " " + std::string(DetrendWord(detrend)) + " " +
                                 std::string(ScaleWord(scale)) + (db ? " dB" : ""));
                    ASSERT_EQ(s.Values.size(), 129u);
                    EXPECT_EQ(s.SegmentsUsed, 6);
                    EXPECT_DOUBLE_EQ(s.Resolution, fs / length);
                    long double largest = 0;
                    std::vector<long double> expect(m.size());
                    for (std::size_t k = 0; k < m.size(); ++k) {
                        // One-sided: every bin but 0 and the last carries its mirror image too, so
                        // it is doubled.
                        const long double c = (k == 0 || k == m.size() - 1) ? 1 : 2;
                        const long double cm = c * m[k] / 100; // one decimal: raw² / 100
                        long double v = 0;
                        // Density is c·|X|²/(fs·S2); RMS amplitude is sqrt(c·|X|²)/S1, and peak
                        // amplitude multiplies the doubled bins by √2, so a tone's peak bin reads
                        // 2|X|/S1.
                        if (scale == TSpectrumScale::Psd)
                            v = cm / (fs * s2);
                        else
                            v = std::sqrt(cm) / s1 * (scale == TSpectrumScale::Peak && c == 2 ? std::sqrt(2.0L) : 1);
                        expect[k] = v;
                        largest = std::max(largest, v);
                    }
                    for (std::size_t k = 0; k < m.size(); ++k) {
                        if (db) {
                            // Bins far below the largest lose digits in the sum: compare those that hold them.
                            if (expect[k] < largest * 1e-6)
                                continue;
                            // Density is a power and takes 10·log10; amplitudes take 20·log10.
                            const long double e = (scale == TSpectrumScale::Psd ? 10 : 20) * std::log10(expect[k]);
                            EXPECT_NEAR(s.Values[k], static_cast<double>(e), 1e-6) << k;
                        } else {
                            // Linear values must agree within 1e-10 of the largest bin.
                            EXPECT_NEAR(s.Values[k], static_cast<double>(expect[k]), 1e-10 * static_cast<double>(largest))
                                << k;
                        }
                    }
                }
            }
        }
    }
}

TEST(Spectrum, WindowsArePeriodicAndFollowTheirFormulas)
{
    const int l = 64;
    struct TCase {
        TSpectrumWindow Window;
        std::vector<double> A; // cosine terms a0 - a1 cos x + a2 cos 2x - ...
    };
    const TCase cases[] = {
        {TSpectrumWindow::Rectangular, {1}},
        {TSpectrumWindow::Hann, {0.5, 0.5}},
        {TSpectrumWindow::Hamming, {0.54, 0.46}},
        {TSpectrumWindow::Blackman, {0.42, 0.5, 0.08}},
        {TSpectrumWindow::FlatTop, {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368}},
    };
    for (const TCase& c : cases) {
        const std::vector<double> w = SpectrumWindow(c.Window, l);
        ASSERT_EQ(w.size(), static_cast<std::size_t>(l));
        long double sum = 0;
        for (int n = 0; n < l; ++n) {
            long double e = 0;
            for (std::size_t m = 0; m < c.A.size(); ++m)
                e += (m % 2 ? -1 : 1) * c.A[m] * std::cos(2 * kPi * static_cast<long double>(m) * n / l);
            EXPECT_NEAR(w[static_cast<std::size_t>(n)], static_cast<double>(e), 1e-15) << WindowWord(c.Window) << n;
            // Periodic, not symmetric: w[n] = w[L - n], and w[L/2] is the centre.
            if (n > 0) {
                EXPECT_NEAR(w[static_cast<std::size_t>(n)], w[static_cast<std::size_t>(l - n)], 1e-15);
            }
            sum += w[static_cast<std::size_t>(n)];
        }
        // Over whole periods the cosines cancel: S1 = a0·L.
        EXPECT_NEAR(static_cast<double>(sum), c.A[0] * l, 1e-12) << WindowWord(c.Window);
    }
}

TEST(Spectrum, TonesReadTheirAmplitudeAndFrequency)
{
    // 1 ms samples, L 1024: bins of 0.9765625 Hz; 125 Hz is bin 128.
    const int n = 8192;
    // 2.5 bar at 125 Hz, bin 128 of 1024 at 1 ms, on an offset of 40 bar with four decimals.
    const auto onBin = Tones(n, {{{2.5, 128 * 1000.0 / 1024, 0.7}}}, 40.0, 4);
    for (TSpectrumWindow window : kWindows) {
        TSpectrumOptions o;
        o.Window = window;
        o.Segment = 1024;
        const TSpectrum peak = Compute(onBin, o, 4);
        ASSERT_FALSE(peak.Peaks.empty());
        EXPECT_EQ(peak.Peaks[0].Bin, 128) << WindowWord(window);
        EXPECT_DOUBLE_EQ(peak.Peaks[0].Frequency, 125.0);
        // Every window must read the on-bin amplitude within 0.01 %.
        EXPECT_NEAR(peak.Peaks[0].Value, 2.5, 2.5e-4) << WindowWord(window);
        // The mean is removed: nothing left of the offset at 0 Hz.
        EXPECT_LT(peak.Values[0], 1e-3);
        o.Scale = TSpectrumScale::Rms;
        // The RMS of a sine is amplitude/√2, about 1.7678.
        EXPECT_NEAR(Compute(onBin, o, 4).Values[128], 2.5 / std::sqrt(2.0), 2.5e-4) << WindowWord(window);
        o.Decibel = true;
        // In decibels that is 20·log10(1.7678), about 4.95.
        EXPECT_NEAR(Compute(onBin, o, 4).Values[128], 20 * std::log10(2.5 / std::sqrt(2.0)), 1e-3);
    }
    // Between two bins only the flat top keeps the amplitude: within 0.1 %
    // up to 0.45 bin off (exactly half a bin off its own response is 0.11 %
    // low).
    for (double bin : {200.37, 311.45, 77.81, 95.1}) {
        const auto offBin = Tones(n, {{{1.75, bin * 1000.0 / 1024, 0.1}}}, 0.0, 5);
        TSpectrumOptions o;
        o.Window = TSpectrumWindow::FlatTop;
        o.Segment = 1024;
        const TSpectrum s = Compute(offBin, o, 5);
        EXPECT_NEAR(s.Peaks[0].Value, 1.75, 1.75e-3) << bin;
        // The frequency only needs to land within one bin width, 0.977 Hz.
        EXPECT_NEAR(s.Peaks[0].Frequency, bin * 1000.0 / 1024, 1000.0 / 1024) << bin;
        o.Window = TSpectrumWindow::Hann;
        // Only bins more than 0.3 from a whole number test Hann: 200.37 and 311.45 do, 77.81 (0.19
        // off) and 95.1 (0.1 off) are skipped.
        if (std::fabs(bin - std::round(bin)) > 0.3) {
            EXPECT_LT(Compute(offBin, o, 5).Peaks[0].Value, 1.75 * 0.95) << "Hann loses amplitude off the bins";
        }
    }
}

TEST(Spectrum, DensityIntegratesToTheVarianceOfAPeriodicSignal)
{
    // Tones on bins of the segment: periodic in every segment.
    const int l = 512;
    const double dt = 0.002, fs = 500;
    // Eight decimals: the rounding of the samples stays far below the tolerance.
    const auto raw = Tones(4 * l, {{{3.0, 10 * fs / l, 0.2}}, {{1.5, 37 * fs / l, 1.1}}, {{0.5, 100 * fs / l, 2.0}}},
                           7.0, 8, dt);
    long double mean = 0, var = 0;
    for (int j = 0; j < l; ++j)
        mean += raw[static_cast<std::size_t>(j)] * 1e-8L;
    mean /= l;
    for (int j = 0; j < l; ++j)
        var += (raw[static_cast<std::size_t>(j)] * 1e-8L - mean) * (raw[static_cast<std::size_t>(j)] * 1e-8L - mean);
    // Population variance, dividing by l; the tones alone give about (3² + 1.5² + 0.5²)/2 = 5.75.
    var /= l;
    for (TSpectrumWindow window : {TSpectrumWindow::Rectangular, TSpectrumWindow::Hann}) {
        TSpectrumOptions o;
        o.Window = window;
        o.Segment = l;
        o.Overlap = 0;
        o.Scale = TSpectrumScale::Psd;
        const TSpectrum s = Compute(raw, o, 8, dt);
        EXPECT_EQ(s.ValueUnit, "bar²/Hz");
        long double area = 0;
        // Σ density·Δf must give back the variance, the offset having been removed with the mean.
        for (double v : s.Values)
            area += v * s.Resolution;
        EXPECT_NEAR(static_cast<double>(area), static_cast<double>(var), 1e-9 * static_cast<double>(var))
            << WindowWord(window);
    }
}

TEST(Spectrum, SegmentLengthsAndCounts)
{
    // Segment 0 chooses the length from the sample count: nothing below 64, 1000 gives 512, 10^7
    // gives 65536, and a requested length longer than n is cut.
    EXPECT_EQ(SpectrumSegmentLength(0, 63), 0);
    EXPECT_EQ(SpectrumSegmentLength(0, 64), 64);
    EXPECT_EQ(SpectrumSegmentLength(0, 1000), 512);
    EXPECT_EQ(SpectrumSegmentLength(0, 10000000), 65536);
    EXPECT_EQ(SpectrumSegmentLength(4096, 3000), 2048); // longer than n: cut
    EXPECT_EQ(SpectrumSegmentLength(4096, 4096), 4096);
    EXPECT_EQ(SpectrumSegmentLength(1 << 20, 2000000), 1 << 20);
    // 0 stands for the automatic choice; 32, 96 and 2^21 are rejected.
    EXPECT_TRUE(ValidSpectrumSegment(0));
    EXPECT_TRUE(ValidSpectrumSegment(64));
    EXPECT_FALSE(ValidSpectrumSegment(32));
    EXPECT_FALSE(ValidSpectrumSegment(96));
    EXPECT_FALSE(ValidSpectrumSegment(1 << 21));
    // L 4096 at 50 % steps 2048; 10M samples give 4881 segments.
    EXPECT_EQ(SpectrumSegmentCount(10000000, 4096, 50), 4881);
    // L 256 at 75 %: step 64; at 33 %: step 256 - 84 = 172.
    for (const auto& [overlap, step] : {std::pair{0, 256}, {33, 172}, {50, 128}, {75, 64}}) {
        TSpectrumOptions o;
        o.Segment = 256;
        o.Overlap = overlap;
        std::vector<std::int32_t> raw(256);
        // Exactly L samples give one segment, L + step − 1 still one, and L + step the second.
        EXPECT_EQ(Compute(raw, o).SegmentsUsed, 1) << overlap;
        raw.resize(static_cast<std::size_t>(256 + step - 1));
        const TSpectrum s = Compute(raw, o);
        EXPECT_EQ(s.SegmentsUsed, 1) << overlap;
        EXPECT_EQ(s.Step, step);
        raw.resize(static_cast<std::size_t>(256 + step));
        EXPECT_EQ(Compute(raw, o).SegmentsUsed, 2) << overlap;
    }
    TSpectrumOptions bad;
    bad.Segment = 100;
    std::vector<std::int32_t> raw(1000);
    // 100 is not an accepted segment length.
    EXPECT_THROW(Compute(raw, bad), std::invalid_argument);
    bad.Segment = 0;
    bad.Overlap = 76;
    // Overlap 76 is beyond the 75 accepted above.
    EXPECT_THROW(Compute(raw, bad), std::invalid_argument);
}

TEST(Spectrum, SegmentsWithGapsAreLeftOutOfTheMean)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::int32_t> noise(-1000, 1000);
    // 576 samples with L 64 at step 32: (576 − 64)/32 + 1 = 17 segments.
    std::vector<std::int32_t> raw(64 * 9);
    for (auto& x : raw)
        x = noise(rng);
    raw[64 * 3 + 5] = NoValue; // inside segments 5 and 6 of 17 (L 64, step 32)
    TSpectrumOptions o;
    o.Segment = 64;
    o.Scale = TSpectrumScale::Psd; // linear in |X|²: the mean of the segments' own densities
    const TSpectrum s = Compute(raw, o);
    EXPECT_EQ(s.SegmentsUsed, 15);
    EXPECT_EQ(s.SegmentsSkipped, 2);
    std::vector<double> mean(33, 0.0);
    // Segment k covers samples 32k..32k + 63; the gap at 197 lies in k = 5 (160..223) and k = 6
    // (192..255).
    for (int k = 0; k < 17; ++k) {
        if (k == 5 || k == 6)
            continue;
        const std::vector<std::int32_t> one(raw.begin() + k * 32, raw.begin() + k * 32 + 64);
        const TSpectrum single = Compute(one, o);
        for (std::size_t b = 0; b < mean.size(); ++b)
            mean[b] += single.Values[b] / 15;
    }
    for (std::size_t b = 0; b < mean.size(); ++b)
        EXPECT_NEAR(s.Values[b], mean[b], 1e-9 * mean[b] + 1e-12) << b;
    SelectTextLanguage("en");
    // The resolution is 1000/64 = 15.625 Hz.
    EXPECT_EQ(SpectrumSummaryText(s, TDvxFormatSettings::Iso()),
              "15 segments of 64 samples, resolution 15.625 Hz\n2 segments with missing values were left out.");

    // Every segment with a gap, or too few samples: refused with 1385.
    for (std::size_t j = 0; j < raw.size(); j += 40)
        raw[j] = NoValue;
    try {
        Compute(raw, o);
        ADD_FAILURE() << "no refusal";
    } catch (const ESpectrumRefused& e) {
        EXPECT_EQ(e.Text, 1385);
        EXPECT_STREQ(e.what(), text(1385).c_str());
    }
    // 63 samples are fewer than the 64 of the smallest segment.
    raw.assign(63, 0);
    EXPECT_THROW(Compute(raw, o), ESpectrumRefused);
}

TEST(Spectrum, RecordingsWithoutAConstantIntervalAreRefused)
{
    TRecording r;
    r.ChannelCount = 1;
    r.RecordCount = 200;
    r.HasTimeStamps = true;
    r.CreateChannelObjects();
    r.Time->ResetRange();
    for (int i = 0; i < 200; ++i) {
        // The stamps step by 2 at i = 50, 100 and 150, so the interval is not constant.
        r.Time->TimeStamps[static_cast<std::size_t>(i)] = 1000 + i + i / 50; // a jump every 50 samples
        r.Channel(0).Values[static_cast<std::size_t>(i)] = i % 7;
    }
    try {
        ComputeSpectrum(r, 0, 0, 199, {});
        ADD_FAILURE() << "no refusal";
    } catch (const ESpectrumRefused& e) {
        EXPECT_EQ(e.Text, 1386);
    }
    // Equidistant stamps 1 s apart: fs 1 Hz; the range is cut to the samples.
    for (int i = 0; i < 200; ++i)
        r.Time->TimeStamps[static_cast<std::size_t>(i)] = 1000 + i;
    // The range is reversed and runs past the last sample; it is cut to 10..199, 190 samples, and
    // the automatic segment is 128.
    const TSpectrum s = ComputeSpectrum(r, 0, 250, 10, {});
    EXPECT_EQ(s.First, 10);
    EXPECT_EQ(s.Last, 199);
    EXPECT_EQ(s.Samples, 190);
    EXPECT_DOUBLE_EQ(s.SampleRate, 1.0);
    EXPECT_EQ(s.Segment, 128);
    // Channel 1 does not exist in a one-channel recording.
    EXPECT_THROW(ComputeSpectrum(r, 1, 0, 199, {}), std::out_of_range);
}

TEST(Spectrum, PeaksUnitsAndTheCopiedTable)
{
    // Local maxima only, the largest first, equal ones by frequency.
    const std::vector<double> v{9, 1, 5, 2, 7, 7, 3, 5, 1, 4, 0, 8};
    // Bin width 0.5 Hz, so bin 7 is 3.5 Hz; the equal peaks at 5 come lower frequency first, and
    // the last argument caps the number of peaks.
    const auto p = SpectrumPeaks(v, 0.5, 5);
    ASSERT_EQ(p.size(), 3u); // 5 (bin 2), 5 (bin 7), 4 (bin 9); the plateau 7,7 and both ends are none
    EXPECT_EQ(p[0].Bin, 2);
    EXPECT_EQ(p[1].Bin, 7);
    EXPECT_DOUBLE_EQ(p[1].Frequency, 3.5);
    EXPECT_EQ(p[2].Bin, 9);
    // A cap of 1 keeps only bin 2; a cap of 0 keeps none.
    EXPECT_EQ(SpectrumPeaks(v, 0.5, 1).size(), 1u);
    EXPECT_TRUE(SpectrumPeaks(v, 0.5, 0).empty());

    TSpectrumOptions o;
    EXPECT_EQ(SpectrumValueUnit("bar", o), "bar");
    o.Scale = TSpectrumScale::Psd;
    EXPECT_EQ(SpectrumValueUnit("bar", o), "bar²/Hz");
    EXPECT_EQ(SpectrumValueUnit("", o), "1/Hz");
    o.Decibel = true;
    EXPECT_EQ(SpectrumValueUnit("bar", o), "dB");

    // A constant signal: nothing left after the mean, -300 dB everywhere, no peak.
    o.Segment = 64;
    const TSpectrum flat = Compute(std::vector<std::int32_t>(128, 42), o);
    for (double x : flat.Values)
        EXPECT_EQ(x, -300.0);
    EXPECT_TRUE(flat.Peaks.empty());

    SelectTextLanguage("en");
    TDvxFormatSettings fs = TDvxFormatSettings::Iso();
    fs.DecimalSeparator = ',';
    // Back to defaults: peak amplitude, linear scale.
    o = {};
    o.Segment = 64;
    // A 125 Hz tone is bin 8 of 64 at 1 ms.
    const TSpectrum s = Compute(Tones(64, {{{1.0, 8 * 1000.0 / 64, 0}}}, 0, 3), o, 3);
    const std::string copy = SpectrumCopyText(s, fs);
    EXPECT_EQ(copy.substr(0, copy.find('\n')), "Frequency [Hz]\tPeak amplitude [bar]");
    // A header plus 33 rows, each line ending in a newline.
    EXPECT_EQ(std::count(copy.begin(), copy.end(), '\n'), 34);
    const auto at = copy.find("\n125\t");
    ASSERT_NE(at, std::string::npos) << copy;
    // at + 5 skips "\n125\t" to the value, whose comma is turned back into a point for stod.
    std::string value = copy.substr(at + 5, copy.find('\n', at + 1) - at - 5);
    std::replace(value.begin(), value.end(), ',', '.');
    EXPECT_NEAR(std::stod(value), 1.0, 1e-3) << copy;
    // Bin 1 at 15.625 Hz shows the comma set in fs.
    EXPECT_NE(copy.find("\n15,625\t"), std::string::npos) << copy;
}

TEST(SpectrumJob, ACancelFlagStopsBeforeTheNextSegment)
{
    std::vector<std::int32_t> raw(4096, 1);
    std::atomic<bool> cancel{true};
    TSpectrumOptions o;
    o.Segment = 64;
    // A flag already set before the call gives no result.
    EXPECT_FALSE(ComputeSpectrum(Input(raw), o, &cancel));
    cancel = false;
    EXPECT_TRUE(ComputeSpectrum(Input(raw), o, &cancel));
}

TEST(SpectrumJob, OnlyTheNewestRequestIsDelivered)
{
    std::atomic<int> finished{0};
    TSpectrumJob job([&] { ++finished; });
    // A long request (many short segments), then small ones: each start
    // supersedes the one before.
    std::vector<std::int32_t> longRun(1 << 21);
    for (std::size_t j = 0; j < longRun.size(); ++j)
        longRun[j] = static_cast<std::int32_t>(j % 101);
    TSpectrumOptions many;
    many.Segment = 64;
    many.Overlap = 75;
    const std::vector<std::int32_t> tone = Tones(4096, {{{1.0, 250.0, 0}}}, 0, 3);
    TSpectrumOptions o;
    o.Segment = 256;
    // The long run's id is discarded; each of the 20 starts after it returns a new id, and the
    // last is kept.
    job.Start(longRun, Input(longRun), many);
    std::uint64_t last = 0;
    for (int i = 0; i < 20; ++i)
        last = job.Start(tone, Input(tone, 3), o);
    EXPECT_EQ(job.Newest(), last);
    // Output is checked only once the job is idle; the delivered one carries the last id and its
    // 250 Hz peak, bin 64 of 256 at 1 ms.
    ASSERT_TRUE(vro::test::WaitUntil([&] { return !job.Busy(); }));
    auto out = job.Take();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Id, last);
    ASSERT_TRUE(out->Spectrum);
    EXPECT_EQ(out->Spectrum->Peaks[0].Frequency, 250.0);
    // Take hands the output over once and is empty afterwards.
    EXPECT_FALSE(job.Take()) << "taken once";
    EXPECT_GE(finished.load(), 1);

    // A refusal comes back as its text number.
    const std::vector<std::int32_t> shortRun(10, 0);
    // Ten samples cannot fill a 256-sample segment, so the job reports refusal text 1385 instead
    // of a spectrum.
    const auto id = job.Start(shortRun, Input(shortRun), o);
    ASSERT_TRUE(vro::test::WaitUntil([&] { return !job.Busy(); }));
    out = job.Take();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Id, id);
    EXPECT_EQ(out->RefusalText, 1385);
    EXPECT_FALSE(out->Spectrum);

    // Cancel: what runs stops and nothing is delivered.
    job.Start(longRun, Input(longRun), many);
    // Cancel right after Start stops the long run and leaves nothing to take.
    job.Cancel();
    ASSERT_TRUE(vro::test::WaitUntil([&] { return !job.Busy(); }));
    EXPECT_FALSE(job.Take());
}

TEST(SpectrumView, PlotColumnsTicksAndTheFollowedRange)
{
    // Bins squeezed into columns: every bin lands on exactly one column,
    // and each column spans the lowest and highest of its bins.
    std::vector<double> v(1000);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    for (auto& x : v)
        x = u(rng);
    // 1000 random bins squeezed into 97 columns must keep the overall minimum and maximum.
    const auto cols = SpectrumColumns(v, 97);
    ASSERT_EQ(cols.size(), 97u);
    double lo = 1, hi = 0;
    for (const auto& c : cols) {
        EXPECT_LE(c.Min, c.Max);
        lo = std::min(lo, c.Min);
        hi = std::max(hi, c.Max);
    }
    EXPECT_EQ(lo, *std::min_element(v.begin(), v.end()));
    EXPECT_EQ(hi, *std::max_element(v.begin(), v.end()));
    // Fewer bins than columns: each column shows the nearest bin.
    const auto wide = SpectrumColumns({1, 2, 3}, 5);
    const double nearest[] = {1, 2, 2, 3, 3};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(wide[static_cast<std::size_t>(c)].Max, nearest[c]) << c;
    // Columns 0..699 of 700 map over bins 0..2048; column 700 is outside and gives -1.
    EXPECT_EQ(SpectrumBinAt(0, 700, 2049), 0);
    EXPECT_EQ(SpectrumBinAt(699, 700, 2049), 2048);
    EXPECT_EQ(SpectrumBinAt(700, 700, 2049), -1);

    // Ticks fall on round steps inside the range: 100 for 0..500, and 20 for -87..-3, so -100 and
    // 0 fall outside.
    EXPECT_EQ(SpectrumAxisTicks(0, 500, 6), (std::vector<double>{0, 100, 200, 300, 400, 500}));
    EXPECT_EQ(SpectrumAxisTicks(-87, -3, 5), (std::vector<double>{-80, -60, -40, -20}));
    EXPECT_EQ(SpectrumTickText(0.25, 0.05), "0.25");
    // In decibels the range ends at -40, above the -40.5 maximum, and starts at -200 although one
    // value is -250.
    EXPECT_EQ(SpectrumValueRange({-250, -40.5, -73}, true), (std::pair<double, double>{-200, -40}));

    // The graph's visible window, moved back by the time shift when it is on.
    TRecording r;
    r.ChannelCount = 2;
    r.RecordCount = 1000;
    r.SampleRate = 3;
    r.CreateChannelObjects();
    r.Time->ResetRange();
    r.Time->SetRange(100, 499);
    r.Channel(1).TimeShift = 150;
    // The shift is ignored while TimeShiftActive is false.
    EXPECT_EQ(VisibleSpectrumRange(r, 1), (std::pair<std::int32_t, std::int32_t>{100, 499}));
    r.TimeShiftActive = true;
    // With the shift active 100 − 150 and 499 − 150 give -50..349, the start clipped to 0.
    EXPECT_EQ(VisibleSpectrumRange(r, 1), (std::pair<std::int32_t, std::int32_t>{0, 349}));
    EXPECT_EQ(VisibleSpectrumRange(r, 0), (std::pair<std::int32_t, std::int32_t>{100, 499}));
    r.Channel(1).TimeShift = 600;
    // Shift 600 moves the whole window before the first sample, so the pair comes back with first
    // above second.
    EXPECT_GT(VisibleSpectrumRange(r, 1).first, VisibleSpectrumRange(r, 1).second) << "nothing of it visible";
}
