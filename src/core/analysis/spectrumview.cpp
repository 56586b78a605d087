/*
 * Connects spectrum options and results to the spectrum window: it reads and writes the options in
 * a settings list, finds the channel's visible sample range, and does the plotting arithmetic.
 * That arithmetic covers 1-2-5 axis ticks and their labels, the value axis range, the min/max of
 * bins under each pixel column, and the bin and hover text under a pixel. The functions are
 * independent and share only the TSpectrum values they are handed.
 */
#include "core/analysis/spectrumview.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/analysis/rangestats.h"
#include "core/config/configkeys.h"

namespace vro::analysis {

namespace {

constexpr int kMaxPeakCount = 50;

int InRange(const TIniList& list, const cfg::TIntKey& key, int lo, int hi)
{
    const int v = cfg::Read(list, key);
    // An out-of-range stored value falls back to the key's default rather than to the nearest
    // bound. For example, an overlap of 90 reads as the default.
    return v < lo || v > hi ? key.def : v;
}

} // namespace

TSpectrumOptions ReadSpectrumSettings(const TIniList& list)
{
    TSpectrumOptions o;
    o.Window = static_cast<TSpectrumWindow>(InRange(list, cfg::kSpectrumWindow, 0, 4));
    const int segment = cfg::Read(list, cfg::kSpectrumSegment);
    // The segment needs its own check because valid values are 0 or powers of two, not a
    // continuous range.
    o.Segment = ValidSpectrumSegment(segment) ? segment : cfg::kSpectrumSegment.def;
    o.Overlap = InRange(list, cfg::kSpectrumOverlap, 0, kSpectrumMaxOverlap);
    o.Detrend = static_cast<TSpectrumDetrend>(InRange(list, cfg::kSpectrumDetrend, 0, 2));
    o.Scale = static_cast<TSpectrumScale>(InRange(list, cfg::kSpectrumScale, 0, 2));
    o.Decibel = cfg::Read(list, cfg::kSpectrumDecibel);
    o.PeakCount = InRange(list, cfg::kSpectrumPeakCount, 0, kMaxPeakCount);
    return o;
}

void WriteSpectrumSettings(TIniList& list, const TSpectrumOptions& o)
{
    cfg::Write(list, cfg::kSpectrumWindow, static_cast<int>(o.Window));
    cfg::Write(list, cfg::kSpectrumSegment, o.Segment);
    cfg::Write(list, cfg::kSpectrumOverlap, o.Overlap);
    cfg::Write(list, cfg::kSpectrumDetrend, static_cast<int>(o.Detrend));
    cfg::Write(list, cfg::kSpectrumScale, static_cast<int>(o.Scale));
    cfg::Write(list, cfg::kSpectrumDecibel, o.Decibel);
    cfg::Write(list, cfg::kSpectrumPeakCount, o.PeakCount);
}

std::pair<std::int32_t, std::int32_t> VisibleSpectrumRange(const TRecording& r, int channel)
{
    if (!r.Time || channel < 0 || channel >= r.ChannelCount || r.RecordCount <= 0)
        return {0, -1};
    // The time base's indices are shifted into this channel's sample indices. For example,
    // 100..500 with a shift of 150 gives 0..350 after clamping.
    const std::int64_t shift = r.TimeShiftActive ? r.Channel(channel).TimeShift : 0;
    const std::int64_t first = std::max<std::int64_t>(std::int64_t{r.Time->FirstIndex} - shift, 0);
    const std::int64_t last = std::min<std::int64_t>(std::int64_t{r.Time->LastIndex} - shift, r.RecordCount - 1);
    if (first > last)
        return {0, -1};
    return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(last)};
}

std::vector<double> SpectrumAxisTicks(double lo, double hi, int maxTicks)
{
    std::vector<double> ticks;
    if (!(hi > lo) || maxTicks < 2 || !std::isfinite(lo) || !std::isfinite(hi))
        return ticks;
    // The smallest 1-2-5 step that gives at most maxTicks ticks.
    double p = std::pow(10.0, std::floor(std::log10((hi - lo) / maxTicks)));
    double step = p;
    for (int i = 0;; ++i) {
        step = p * (i % 3 == 0 ? 1 : i % 3 == 1 ? 2 : 5);
        // The 1e-9 tolerances keep ticks that land on lo or hi despite rounding in the division.
        const double count = std::floor(hi / step + 1e-9) - std::ceil(lo / step - 1e-9) + 1;
        if (count <= maxTicks)
            break;
        if (i % 3 == 2)
            p *= 10;
    }
    const auto first = static_cast<std::int64_t>(std::ceil(lo / step - 1e-9));
    const auto last = static_cast<std::int64_t>(std::floor(hi / step + 1e-9));
    for (std::int64_t k = first; k <= last; ++k)
        ticks.push_back(static_cast<double>(k) * step);
    return ticks;
}

std::string SpectrumTickText(double value, double step)
{
    // Only as many decimals as the step needs are shown: a step of 0.2 gets 1, 0.05 gets 2, and
    // steps of 1 or more get none.
    const int decimals = step >= 1 ? 0 : std::min(12, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

std::pair<double, double> SpectrumValueRange(const std::vector<double>& values, bool decibel)
{
    if (values.empty())
        return {0, 1};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    if (!decibel)
        return {0, *hi > 0 ? *hi * 1.05 : 1};
    // The top is the next multiple of 10 above the maximum. For example, a maximum of -3 gives top
    // 0, and values reaching -300 get a bottom of -160, the most the axis spans.
    const double top = std::floor(*hi / 10) * 10 + 10;
    const double bottom = std::max(std::floor(*lo / 10) * 10, top - 160);
    // The range always spans at least 10 dB.
    return {std::min(bottom, top - 10), top};
}

std::vector<TColumnSpan> SpectrumColumns(const std::vector<double>& values, int columns)
{
    std::vector<TColumnSpan> out;
    const auto bins = static_cast<std::int64_t>(values.size());
    if (bins == 0 || columns <= 0)
        return out;
    out.resize(static_cast<std::size_t>(columns));
    for (std::int64_t c = 0; c < columns; ++c) {
        // Bins whose x falls in [c, c+1) of columns spread over bins-1 steps.
        const double span = columns > 1 ? static_cast<double>(bins - 1) / (columns - 1) : 0;
        std::int64_t a = static_cast<std::int64_t>(std::ceil((static_cast<double>(c) - 0.5) * span));
        std::int64_t b = static_cast<std::int64_t>(std::ceil((static_cast<double>(c) + 0.5) * span)) - 1;
        a = std::clamp<std::int64_t>(a, 0, bins - 1);
        b = std::clamp<std::int64_t>(b, a, bins - 1);
        // With fewer bins than columns, or a single column, each column shows one bin, so some
        // bins repeat across columns.
        if (span < 1) // fewer bins than columns: the nearest bin
            a = b = std::clamp<std::int64_t>(std::llround(static_cast<double>(c) * span), 0, bins - 1);
        TColumnSpan s{values[static_cast<std::size_t>(a)], values[static_cast<std::size_t>(a)]};
        for (std::int64_t k = a + 1; k <= b; ++k) {
            s.Min = std::min(s.Min, values[static_cast<std::size_t>(k)]);
            s.Max = std::max(s.Max, values[static_cast<std::size_t>(k)]);
        }
        out[static_cast<std::size_t>(c)] = s;
    }
    return out;
}

int SpectrumBinAt(int x, int width, int bins)
{
    if (x < 0 || x >= width || bins <= 0 || width <= 0)
        return -1;
    if (width == 1)
        return 0;
    // The ends are aligned: x = 0 gives bin 0 and x = width-1 gives the last bin. For example, x =
    // 100 of 513 pixels over 1025 bins gives bin 200.
    return static_cast<int>(std::lround(static_cast<double>(x) * (bins - 1) / (width - 1)));
}

std::string SpectrumBinText(const TSpectrum& s, int bin, const TDvxFormatSettings& fs)
{
    // A bin outside Values, such as SpectrumBinAt's -1, gives empty text.
    if (bin < 0 || bin >= static_cast<int>(s.Values.size()))
        return {};
    std::string t = SignificantText(s.Frequency(static_cast<std::size_t>(bin)), 6, fs) + " Hz: " +
                    SignificantText(s.Values[static_cast<std::size_t>(bin)], 5, fs);
    if (!s.ValueUnit.empty())
        t += " " + s.ValueUnit;
    return t;
}

} // namespace vro::analysis
