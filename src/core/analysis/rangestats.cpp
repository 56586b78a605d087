/*
 * Computes per-channel statistics over an inclusive range of positions and turns them into the
 * statistics table's text. ComputeRangeStats maps the positions to stored indices, takes count and
 * sums from the cache's range-sum index and the extremes from its min/max pyramids, then derives
 * Mean, Rms and StdDev from those integer sums. Integral and slope come either from a pass over
 * time stamps or, with a constant interval, from the same sums. Each channel uses three cache
 * slots: 3·channel for its values, +1 for its minimum array and +2 for its maximum array.
 * TRangeStatsTable::Update fills the rows and the range line that Captions, Rows and CopyText then
 * read.
 */
#include "core/analysis/rangestats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "core/analysis/sampletime.h"
#include "core/graph/graphview.h"
#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "core/util/text.h"
#include "core/values/dvxdatautils.h"
#include "core/values/vro8utils.h"

namespace vro::analysis {

namespace {

using graph::TInt128;
using graph::TMinMaxPyramid;

// Lets the 128-bit integer sums take part in long double arithmetic.
long double ToLong(TInt128 v) { return static_cast<long double>(v); }

// a × b − c × d when it fits 128 bits.
std::optional<TInt128> CrossDifference(TInt128 a, TInt128 b, TInt128 c, TInt128 d)
{
    TInt128 p = 0, q = 0, r = 0;
    // The overflow builtins report overflow instead of wrapping. If any of the three steps
    // overflows the result is nullopt, and the callers then fall back to long double or leave the
    // slope empty.
    if (__builtin_mul_overflow(a, b, &p) || __builtin_mul_overflow(c, d, &q) || __builtin_sub_overflow(p, q, &r))
        return std::nullopt;
    return r;
}

// Stored-array indices as a half-open range, so an empty range has First == End.
struct TPositions {
    std::int64_t First = 0, End = 0; // array indices [First, End)
};

// The stored samples that positions lo..hi show.
TPositions StoredRange(std::int64_t lo, std::int64_t hi, std::int64_t shift, std::int64_t size)
{
    // Position i shows stored sample i − shift. Example: lo 10, hi 20, shift 5 and size 12 give
    // [5, 12), with positions 18..20 falling past the array. With lo 30, hi 40, shift 0 and size
    // 12 the result is [12, 12), which is empty.
    TPositions p;
    p.First = std::clamp<std::int64_t>(lo - shift, 0, size);
    p.End = std::clamp<std::int64_t>(hi - shift + 1, 0, size);
    // Keeps the result empty rather than inverted.
    if (p.End < p.First)
        p.End = p.First;
    return p;
}

// Integral and slope over the stamps' times, in long double, times taken
// from the first position so that absolute stamps lose no digits.
void StampedPass(const TRecording& r, std::span<const std::int32_t> data, TPositions p, std::int64_t shift,
                 TRangeStats& s)
{
    auto seconds = [&](std::int64_t j) { return *SecondsAt(r, static_cast<std::int32_t>(j + shift)); };
    const long double t0 = seconds(p.First);
    // These are the running sums of a least-squares line of value over time. The slope is (nΣtx −
    // ΣtΣx) / (nΣt² − (Σt)²). area accumulates trapezoids between neighbouring samples.
    long double n = 0, st = 0, sx = 0, stt = 0, stx = 0, area = 0;
    bool previous = false;
    long double prevT = 0, prevX = 0;
    for (std::int64_t j = p.First; j < p.End; ++j) {
        const std::int32_t v = data[static_cast<std::size_t>(j)];
        // A missing value also resets previous, so no trapezoid bridges a gap. Values 2, none, 4
        // at times 0, 1, 2 add no area at all.
        if (v == NoValue) {
            previous = false;
            continue;
        }
        const long double t = seconds(j) - t0, x = v;
        n += 1;
        st += t;
        sx += x;
        stt += t * t;
        stx += t * x;
        // Values 2 and 4, one second apart, add (2 + 4) / 2 × 1 = 3 raw units.
        if (previous)
            area += (prevX + x) / 2 * (t - prevT);
        previous = true;
        prevT = t;
        prevX = x;
    }
    // ComputeRangeStats has already clamped s.Decimals to 0..8 before this table lookup.
    const long double scale = Vro8Factor[s.Decimals];
    double factor = 1;
    // A rate unit scales the area from seconds to its own time unit. For "l/min" the factor is
    // 1/60, so 120 s at 3 l/min gives 6 l.
    IntegralUnit(s.Unit, &factor);
    s.Integral = static_cast<double>(area / scale * factor);
    const long double den = n * stt - st * st;
    // The slope needs at least two valued samples and times that are not all equal. Otherwise it
    // stays empty.
    if (n >= 2 && den > 0)
        s.Slope = static_cast<double>((n * stx - st * sx) / den / scale);
}

} // namespace

// The unit is trimmed before matching, and only its end is compared with "/s", "/min" and "/h".
// "m/s²" therefore matches none of them and becomes "m/s²·s".
std::string IntegralUnit(std::string_view unitIn, double* factor)
{
    const std::string_view unit = Trim(unitIn);
    struct TRate {
        std::string_view Suffix;
        double Factor;
    };
    for (const TRate rate : {TRate{"/s", 1.0}, TRate{"/min", 1.0 / 60}, TRate{"/h", 1.0 / 3600}}) {
        if (unit.size() >= rate.Suffix.size() && unit.substr(unit.size() - rate.Suffix.size()) == rate.Suffix) {
            if (factor)
                *factor = rate.Factor;
            const std::string_view before = Trim(unit.substr(0, unit.size() - rate.Suffix.size()));
            return before == "1" ? std::string() : std::string(before);
        }
    }
    if (factor)
        *factor = 1.0;
    return unit.empty() ? std::string("s") : std::string(unit) + "·s";
}

std::string SlopeUnit(std::string_view unitIn)
{
    const std::string_view unit = Trim(unitIn);
    return unit.empty() ? std::string("1/s") : std::string(unit) + "/s";
}

// A channel index that is negative, too large or has no channel object throws. Without a cache
// pointer, the local cache lives only for this call, so its pyramids are rebuilt every time.
TRangeStats ComputeRangeStats(const TRecording& r, int channel, std::int32_t a, std::int32_t b, bool shifted,
                              graph::TPyramidCache* cacheIn)
{
    if (channel < 0 || channel >= r.ChannelCount || !r.Channels[static_cast<std::size_t>(channel)])
        throw std::out_of_range("no channel " + std::to_string(channel));
    graph::TPyramidCache local;
    graph::TPyramidCache& cache = cacheIn ? *cacheIn : local;
    const TRecordingSensorWrapper& ch = r.Channel(channel);
    TRangeStats s;
    s.Channel = channel;
    s.First = std::min(a, b);
    s.Last = std::max(a, b);
    s.Decimals = std::clamp(ch.Decimals, 0, 8);
    s.Unit = ch.MeasureUnit;
    s.IntegralUnit = IntegralUnit(ch.MeasureUnit);
    s.SlopeUnit = SlopeUnit(ch.MeasureUnit);
    s.HasEnvelope = r.HasMinMaxValues;
    const std::int64_t shift = shifted ? ch.TimeShift : 0;
    const std::span<const std::int32_t> data(ch.Values);
    // Stored values beyond RecordCount are ignored, and so are positions beyond the stored array.
    const std::int64_t size = std::min<std::int64_t>(static_cast<std::int64_t>(data.size()), r.RecordCount);
    const TPositions p = StoredRange(s.First, s.Last, shift, size);
    const std::int64_t positions = std::int64_t(s.Last) - s.First + 1;
    // Three slots per channel keep the value, minimum and maximum pyramids of every channel apart
    // in one cache.
    const int slot = channel * 3;

    const graph::TRangeSums sums = cache.Sums(slot, data).Query(data, p.First, p.End);
    s.Count = sums.Count;
    // Missing is counted over positions, not stored indices, so shifted-out positions count too.
    // For range 0..99 with shift 10, the stored range is [0, 90); if every stored value is
    // present, Count is 90 and Missing is 10.
    s.Missing = positions - s.Count;
    // With no value in range, every optional statistic stays empty and shows as "---".
    if (s.Count == 0)
        return s;

    const TMinMaxPyramid& pyramid = cache.For(slot, data);
    const graph::TMinMax mm = pyramid.Query(data, p.First, p.End);
    const long double scale = Vro8Factor[s.Decimals];
    s.MinRaw = mm.Min;
    s.MaxRaw = mm.Max;
    s.Min = static_cast<double>(mm.Min / scale);
    s.Max = static_cast<double>(mm.Max / scale);
    s.PeakToPeak = static_cast<double>((static_cast<long double>(mm.Max) - mm.Min) / scale);
    // FindFirst gives a stored index, and adding shift turns it back into a position.
    s.MinIndex = static_cast<std::int32_t>(pyramid.FindFirst(data, p.First, p.End, mm.Min, TMinMaxPyramid::EWant::Min) + shift);
    s.MaxIndex = static_cast<std::int32_t>(pyramid.FindFirst(data, p.First, p.End, mm.Max, TMinMaxPyramid::EWant::Max) + shift);

    // Count is nonzero here. StdDev below uses the exact cross difference when it fits 128 bits.
    // Otherwise it uses E[x²] − (E[x])² in long double, clamped at zero so rounding cannot put a
    // negative number under the root.
    const long double n = static_cast<long double>(s.Count);
    s.Mean = static_cast<double>(sums.Sum / n / scale);
    s.Rms = static_cast<double>(std::sqrt(ToLong(sums.SumSquares) / n) / scale);
    // N·Σx² − (Σx)² is N² times the variance, exactly.
    if (const auto d = CrossDifference(sums.Count, sums.SumSquares, sums.Sum, sums.Sum))
        s.StdDev = static_cast<double>(std::sqrt(ToLong(*d)) / n / scale);
    else
        s.StdDev = static_cast<double>(
            std::sqrt(std::max<long double>(ToLong(sums.SumSquares) / n - (sums.Sum / n) * (sums.Sum / n), 0)) /
            scale);

    // With neither time stamps nor a sample interval, Integral and Slope stay empty.
    if (r.HasTimeStamps) {
        StampedPass(r, data, p, shift, s);
    } else if (const auto dt = SampleIntervalSeconds(r)) {
        double factor = 1;
        IntegralUnit(s.Unit, &factor);
        // With a constant Δt the integral is half of sums.PairSum times Δt, converted to physical
        // units and by the rate factor.
        s.Integral = static_cast<double>(ToLong(sums.PairSum) / 2 * *dt / scale * factor);
        // This is a least-squares slope over the sample index, divided by Δt to get a rate per
        // second. Values 0, 2, 4 at indices 0..2 give num 12 and den 6, so 2 per sample; with Δt
        // 0.5 that is 4 raw units per second.
        if (s.Count >= 2) {
            const auto num = CrossDifference(sums.Count, sums.SumIndexValue, sums.SumIndex, sums.Sum);
            const auto den = CrossDifference(sums.Count, sums.SumIndexSquares, sums.SumIndex, sums.SumIndex);
            if (num && den && *den > 0)
                s.Slope = static_cast<double>(ToLong(*num) / ToLong(*den) / *dt / scale);
        }
    }

    // The envelope is the lowest minimum and the highest maximum over the same positions, each
    // bounded also by its own array's length. An empty query leaves that side unset.
    if (r.HasMinMaxValues) {
        const std::span<const std::int32_t> lows(ch.MinValues), highs(ch.MaxValues);
        const auto lp = StoredRange(s.First, s.Last, shift, std::min<std::int64_t>(size, lows.size()));
        const auto hp = StoredRange(s.First, s.Last, shift, std::min<std::int64_t>(size, highs.size()));
        const graph::TMinMax lo = cache.For(slot + 1, lows).Query(lows, lp.First, lp.End, nullptr, TMinMaxPyramid::EWant::Min);
        const graph::TMinMax hi = cache.For(slot + 2, highs).Query(highs, hp.First, hp.End, nullptr, TMinMaxPyramid::EWant::Max);
        if (!lo.Empty()) {
            s.EnvelopeMinRaw = lo.Min;
            s.EnvelopeMin = static_cast<double>(lo.Min / scale);
        }
        if (!hi.Empty()) {
            s.EnvelopeMaxRaw = hi.Max;
            s.EnvelopeMax = static_cast<double>(hi.Max / scale);
        }
    }
    return s;
}

namespace {

// The minus-sign check runs after the separator swap, so both '.' and ',' count as part of a zero.
// With a comma separator, "-0.00" becomes "-0,00" and then "0,00".
std::string WithSeparator(std::string s, const TDvxFormatSettings& fs)
{
    std::replace(s.begin(), s.end(), '.', fs.DecimalSeparator);
    // "-0.00": a value that rounds to zero has no sign.
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("0.,", 1) == std::string::npos)
        s.erase(0, 1);
    return s;
}

} // namespace

// Fixed notation of the largest double needs 309 digits, plus a sign, a separator and up to 8
// decimals, which fits in the 400-byte buffer.
std::string FixedNumberText(std::optional<double> x, int decimals, const TDvxFormatSettings& fs)
{
    if (!x || !std::isfinite(*x))
        return "---";
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, *x, std::chars_format::fixed, std::clamp(decimals, 0, 8));
    return WithSeparator(std::string(buf, res.ptr), fs);
}

// e is the decimal exponent. For 1e-4 ≤ |x| < 1e9 the number is written in fixed notation with
// digits−1−e decimals: 123.456 with 5 digits gives "123.46", and 0.00123 gives "0.0012300".
// Outside that range it is written in scientific notation, so 1.5e10 gives "1.5000e+10".
std::string SignificantText(std::optional<double> x, int digits, const TDvxFormatSettings& fs)
{
    if (!x || !std::isfinite(*x))
        return "---";
    if (*x == 0)
        return "0";
    char buf[400];
    const int e = static_cast<int>(std::floor(std::log10(std::fabs(*x))));
    std::to_chars_result res;
    if (e >= -4 && e < 9)
        res = std::to_chars(buf, buf + sizeof buf, *x, std::chars_format::fixed, std::max(0, digits - 1 - e));
    else
        res = std::to_chars(buf, buf + sizeof buf, *x, std::chars_format::scientific, digits - 1);
    return WithSeparator(std::string(buf, res.ptr), fs);
}

// Keeps the draw list's order. It drops entries outside the channel range and the horizontal-axis
// channel, and it returns an empty list when the view has no recording.
std::vector<int> StatisticsChannels(const graph::TCommonView& view)
{
    std::vector<int> out;
    if (!view.Recording)
        return out;
    for (std::int32_t c : view.DrawList)
        if (c >= 0 && c < view.Recording->ChannelCount && c != view.XAxisIndex())
            out.push_back(c);
    return out;
}

// Without time stamps, the span is (hi − lo) time steps shown with the time table's decimals and
// unit. With time stamps, it is a difference in seconds with 4 decimals when the times have
// sub-second parts.
std::string RangeLineText(const TRecording& r, std::int32_t a, std::int32_t b)
{
    if (!r.Time)
        return {};
    const auto& t = *r.Time;
    const std::int32_t lo = std::min(a, b), hi = std::max(a, b);
    std::string span;
    if (!r.HasTimeStamps) {
        span = ConvertDvxFixValueToStr(std::clamp(t.TimeDecimals, 0, 8), true,
                                       (std::int64_t(hi) - lo) * t.TimeStep);
        if (!t.TimeUnit.empty())
            span += " " + t.TimeUnit;
    } else {
        const double seconds = *SecondsAt(r, hi) - *SecondsAt(r, lo);
        span = FixedNumberText(seconds, t.HasSubTimes() ? 4 : 0, DvxFormatSettings()) + " s";
    }
    return FormatMessage(text(1355), {t.IndexToText(lo), t.IndexToText(hi), span}); // 1355: From %s to %s (%s)
}

// The cells follow the caption order. Minimum, maximum and peak-to-peak are formatted from the raw
// integers with the channel's decimals. Peak-to-peak is subtracted in 64 bits, because a maximum
// of 2e9 and a minimum of −2e9 would overflow 32 bits.
std::vector<std::string> RangeStatsCells(const TRecording& r, const TRangeStats& s, const TDvxFormatSettings& fs)
{
    const auto& ch = r.Channel(s.Channel);
    std::string name = ch.GetName();
    if (!ch.MeasureUnit.empty())
        name += " " + ch.GetUnitText();
    auto raw = [&](std::optional<std::int32_t> v) { return v ? RawToText(*v, s.Decimals, fs) : std::string("---"); };
    auto withUnit = [](std::string number, const std::string& unit) {
        return number == "---" || unit.empty() ? number : number + " " + unit;
    };
    auto time = [&](std::optional<std::int32_t> i) { return i && r.Time ? r.Time->IndexToText(*i) : std::string("---"); };
    const int more = std::min(s.Decimals + 2, 8);
    std::string p2p = "---";
    if (s.MinRaw && s.MaxRaw)
        p2p = ConvertDvxFixValueToStr(s.Decimals, true, std::int64_t(*s.MaxRaw) - *s.MinRaw, fs);
    return {name,
            std::to_string(s.Count),
            raw(s.MinRaw),
            raw(s.MaxRaw),
            p2p,
            FixedNumberText(s.Mean, more, fs),
            FixedNumberText(s.Rms, more, fs),
            FixedNumberText(s.StdDev, more, fs),
            withUnit(SignificantText(s.Integral, 5, fs), s.IntegralUnit),
            withUnit(SignificantText(s.Slope, 5, fs), s.SlopeUnit),
            time(s.MinIndex),
            time(s.MaxIndex)};
}

// Each call replaces the whole table: one statistics entry and one row per listed channel, built
// in step, then the range line. With time stamps, timeUnit_ stays empty, so Captions adds no unit.
void TRangeStatsTable::Update(const TRecording& r, const std::vector<int>& channels, std::int32_t a, std::int32_t b,
                              bool shifted, graph::TPyramidCache& cache, const TDvxFormatSettings& fs)
{
    timeUnit_ = r.Time ? (r.HasTimeStamps ? std::string() : r.Time->TimeUnit) : std::string();
    stats_.clear();
    rows_.clear();
    for (int c : channels) {
        stats_.push_back(ComputeRangeStats(r, c, a, b, shifted, &cache));
        rows_.push_back(RangeStatsCells(r, stats_.back(), fs));
    }
    rangeLine_ = RangeLineText(r, a, b);
}

// Texts 1342 to 1353 give ColumnCount captions. Indices 10 and 11 are the times of the minimum and
// the maximum, matching the last two cells of RangeStatsCells.
std::vector<std::string> TRangeStatsTable::Captions() const
{
    std::vector<std::string> out;
    for (int n = 1342; n <= 1353; ++n)
        out.push_back(text(n));
    if (!timeUnit_.empty()) {
        out[10] += " [" + timeUnit_ + "]";
        out[11] += " [" + timeUnit_ + "]";
    }
    return out;
}

// Reads the state the last Update left, so it is empty apart from the captions until Update has
// run.
std::string TRangeStatsTable::CopyText() const
{
    std::string out = rangeLine_ + "\n";
    auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i)
            out += (i ? "\t" : "") + cells[i];
        out += "\n";
    };
    line(Captions());
    for (const auto& row : rows_)
        line(row);
    return out;
}

} // namespace vro::analysis
