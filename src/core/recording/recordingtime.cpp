/*
 * Maps a recording's sample indices to times and back, and maps times to and from relative
 * positions in a display window [LoRange, HiRange]. A recording either carries per-sample time
 * stamps, optionally refined by sub-times held in a sensor wrapper, or is evenly sampled. In the
 * second case a time is an index shifted by PreTriggerCount and scaled by TimeStep and
 * TimeDecimals. The constructor picks unit and step once. SetRange then fixes the window and the
 * FirstIndex and LastIndex that the position, text and search methods read. Time stamps must
 * ascend for SearchIndex's binary search to hold.
 */
#include "core/recording/recording.h"

#include "core/recording/recordingdetail.h"
#include "core/text/texts.h"
#include "core/util/largearray.h"
#include "core/values/dvxdatetime.h"

#include <algorithm>

namespace vro {

using namespace recording_detail;

// ---------------------------------------------------------------------------
// TRecordingTimeWrapper

TRecordingTimeWrapper::TRecordingTimeWrapper(TRecording& owner) : TRecordingWrapper(owner)
{
    const auto n = static_cast<std::size_t>(std::max(owner.RecordCount, 0));
    // Fallback when the interval is unknown: plain sample numbers with step 1 and no decimals.
    auto unknown = [&] {
        TimeUnit = text(154); // 154: samples
        TimeStep = 1;
        TimeDecimals = 0;
    };
    // With stamps the times format themselves, so TimeUnit stays empty and GetUnitText gives no
    // brackets.
    if (owner.HasTimeStamps) {
        AssignLarge(TimeStamps, n);
        TimeUnit.clear();
        TimeStep = 1;
        TimeDecimals = 0;
        if (owner.HasSubTimes) {
            // Only the wrapper's Values array is read, by SubTimeAt, so its min and max arrays are
            // emptied.
            SubTimes = std::make_unique<TRecordingSensorWrapper>(owner);
            SubTimes->DeviceName = "Unknown";
            SubTimes->MinValues.clear();
            SubTimes->MaxValues.clear();
        }
    } else if (owner.RecordingSource == 4 || owner.RecordingSource == 5) {
        // SampleRate is the interval itself in 0.1 ms: the first row from the
        // end whose interval divides it (row 0 divides everything).
        if (owner.SampleRate <= 0) {
            unknown();
        } else {
            const auto rows = TVro8SampleData::Rows();
            for (int r = TVro8SampleData::Count - 1; r >= 0; --r) {
                const auto& row = rows[static_cast<std::size_t>(r)];
                if (owner.SampleRate % row.Interval == 0) {
                    TimeUnit = row.TimeUnit;
                    // Scales the row's step by how many row intervals fit into the rate. A rate of
                    // 30 against a row with Interval 10 and TimeStep 2 gives TimeStep 6. Rows are
                    // tried from the end, so later rows win.
                    TimeStep = owner.SampleRate / row.Interval * row.TimeStep;
                    TimeDecimals = row.TimeDecimals;
                    break;
                }
            }
        }
    } else if (!TVro8SampleData::Valid(owner.SampleRate)) {
        // Negative (unknown) or a row the table does not have.
        unknown();
    } else {
        const auto& row = TVro8SampleData::Row(owner.SampleRate);
        TimeUnit = row.TimeUnit;
        TimeStep = row.TimeStep;
        TimeDecimals = row.TimeDecimals;
    }
    FirstIndex = 0;
    // An empty recording leaves LastIndex at -1 until SetRange runs.
    LastIndex = owner.RecordCount - 1;
    TimeStampHasDate = true;
}

std::string TRecordingTimeWrapper::GetTitle() const { return text(149); } // 149: Time

std::string TRecordingTimeWrapper::GetUnitText() const
{
    return TimeUnit.empty() ? std::string() : "[" + TimeUnit + "]";
}

std::int32_t TRecordingTimeWrapper::GetTime(std::int32_t i) const
{
    if (!owner_->HasTimeStamps)
        return i;
    // Indices are clamped to the stamps present, so GetTime(count) yields the last stamp, which
    // ResetRange relies on. With no stamps the result is 0.
    const std::int64_t n = std::min<std::int64_t>(owner_->RecordCount, static_cast<std::int64_t>(TimeStamps.size()));
    if (n <= 0)
        return 0;
    const std::int64_t k = std::clamp<std::int64_t>(i, 0, n - 1);
    return TimeStamps[static_cast<std::size_t>(k)];
}

double TRecordingTimeWrapper::GetDateTime(std::int32_t i) const
{
    if (!owner_->HasTimeStamps)
        return 0.0;
    return StampToDateTime(static_cast<std::uint32_t>(GetTime(i)));
}

double TRecordingTimeWrapper::TimeToValue(std::int32_t t) const
{
    if (owner_->HasTimeStamps)
        return t;
    // Inverse of ParseTime. With t = 15, PreTriggerCount = 5 and TimeStep = 2 the value is 20
    // before the division by Vro8Factor. The clamp keeps the decimals index within 0..8.
    const int d = std::clamp(TimeDecimals, 0, 8);
    return (static_cast<double>(t) - owner_->PreTriggerCount) * TimeStep / static_cast<double>(Vro8Factor[d]);
}

namespace {
bool RelativeStamps(const TRecording& r)
{
    // A first stamp of 0 marks the stamps as elapsed spans rather than dates, so they are
    // formatted and parsed as time spans.
    return r.HasTimeStamps && r.Time && !r.Time->TimeStamps.empty() && r.Time->TimeStamps[0] == 0;
}

std::string ThreeDigits(std::int64_t v)
{
    // Clamps to 0..999 and pads to three digits, so 7 gives "007".
    v = std::clamp<std::int64_t>(v, 0, 999);
    std::string s = std::to_string(v);
    return std::string(3 - s.size(), '0') + s;
}
} // namespace

std::string TRecordingTimeWrapper::TimeToText(std::int32_t t) const
{
    if (!owner_->HasTimeStamps)
        return FixedText((static_cast<std::int64_t>(t) - owner_->PreTriggerCount) * TimeStep, TimeDecimals);
    if (RelativeStamps(*owner_))
        return DvxTimeSpanToStr(t);
    const double dt = StampToDateTime(static_cast<std::uint32_t>(t));
    return TimeStampHasDate ? DvxDateTimeToText(dt) : DvxTimeToText(dt);
}

std::int32_t TRecordingTimeWrapper::SubTimeAt(std::int32_t i) const
{
    if (!SubTimes || i < 0 || static_cast<std::size_t>(i) >= SubTimes->Values.size())
        return 0;
    return SubTimes->Values[static_cast<std::size_t>(i)];
}

std::string TRecordingTimeWrapper::IndexToText(std::int32_t i) const
{
    std::string s = TimeToText(GetTime(i));
    // Sub-times count ten-thousandths of one stamp step, as the ×10000 in RelativeToIndex and
    // IndexToPosition shows. Dividing by 10 shows thousandths, so 4567 appends ",456".
    if (SubTimes)
        s += "," + ThreeDigits(SubTimeAt(i) / 10);
    return s;
}

// Widened to 64 bits, so a window spanning the whole int32 range does not overflow.
std::int64_t TRecordingTimeWrapper::WindowSpan() const { return std::int64_t(HiRange) - LoRange; }

double TRecordingTimeWrapper::TimeToRelative(std::int32_t t) const
{
    const double span = static_cast<double>(WindowSpan());
    // A zero-wide window divides by 1 instead of 0.
    return (static_cast<double>(t) - LoRange) / (span != 0 ? span : 1.0);
}

std::int32_t TRecordingTimeWrapper::RelativeToTime(double x) const
{
    const double v = x * static_cast<double>(WindowSpan());
    // With sub-times the fraction is truncated off here and later resolved by sub-time. Without
    // them the nearest whole time is taken.
    return ClampTo32(LoRange + (SubTimes ? TruncTo64(v) : Round64(v)));
}

std::int32_t TRecordingTimeWrapper::RelativeToIndex(double x) const
{
    const std::int32_t t = RelativeToTime(x);
    std::int32_t i = IndexOfTime(t);
    // Among samples sharing stamp t, picks the last whose sub-time does not exceed the fraction in
    // ten-thousandths. With sub-times 0, 3000 and 6000 and a fraction of 0.45 (f = 4500), the
    // second sample is chosen.
    if (SubTimes && owner_->HasTimeStamps && GetTime(i) == t) {
        const double v = x * static_cast<double>(WindowSpan());
        const std::int64_t f = Round64((v - std::trunc(v)) * 10000.0);
        std::int32_t best = i;
        for (std::int32_t k = i; k < owner_->RecordCount && GetTime(k) == t; ++k)
            if (SubTimeAt(k) <= f)
                best = k;
        i = best;
    }
    return i;
}

std::string TRecordingTimeWrapper::RelativeToText(double x) const
{
    const double v = x * static_cast<double>(WindowSpan());
    if (!owner_->HasTimeStamps) {
        // Evenly sampled: the fractional position is kept until the final rounding, so the text is
        // finer than one sample.
        const double t = (static_cast<double>(LoRange) + v - owner_->PreTriggerCount) * TimeStep;
        return FixedText(Round64(t), TimeDecimals);
    }
    if (!SubTimes)
        return TimeToText(ClampTo32(LoRange + Round64(v)));
    // With sub-times: the sample under the position, the time rounded.
    const std::int32_t t = ClampTo32(LoRange + Round64(v));
    std::int32_t i = IndexOfTime(t);
    if (GetTime(i) == t) {
        // Same sub-time choice as RelativeToIndex, with the fraction measured from the truncated
        // position.
        const std::int64_t f = Round64((v - std::trunc(v)) * 10000.0);
        std::int32_t best = i;
        for (std::int32_t k = i; k < owner_->RecordCount && GetTime(k) == t; ++k)
            if (SubTimeAt(k) <= f)
                best = k;
        i = best;
    }
    return IndexToText(i);
}

std::string TRecordingTimeWrapper::RelativeSpanToText(double x) const
{
    const double v = x * static_cast<double>(WindowSpan());
    // A span is a difference of times, so no trigger offset is applied below.
    const std::int64_t b = SubTimes ? TruncTo64(v) : Round64(v);
    if (!owner_->HasTimeStamps)
        return FixedText(b * TimeStep, TimeDecimals);
    if (RelativeStamps(*owner_))
        return DvxTimeSpanToStr(b);
    const bool negative = b < 0;
    const std::int64_t a = negative ? -b : b;
    std::string s;
    // Spans over a day get a day count. b = -90061 gives "1d " followed by the time text for
    // 3661/86400 of a day, then the "-" prefix.
    if (a > 86400)
        s = std::to_string(a / 86400) + "d ";
    s += DvxTimeToText(static_cast<double>(a % 86400) / 86400.0);
    if (SubTimes) {
        // The fraction becomes thousandths, capped at 999 so that 0.9996 cannot give 1000.
        const double frac = std::fabs(v - std::trunc(v));
        s += "," + ThreeDigits(std::min<std::int64_t>(Round64(frac * 1000.0), 999));
    }
    return negative ? "-" + s : s;
}

std::int32_t TRecordingTimeWrapper::IndexToPosition(std::int32_t i, std::int32_t a, std::int32_t b) const
{
    std::int64_t span = WindowSpan();
    // These minimum spans match the ones SetRange enforces: 1 with sub-times, 10 otherwise.
    span = std::max<std::int64_t>(span, SubTimes ? 1 : 10);
    const double width = static_cast<double>(b) - a;
    double pos;
    if (!owner_->HasTimeStamps) {
        // Linear map onto a..b. With a = 0, b = 1000, span 100 and i 25 samples past FirstIndex,
        // the position is 250.
        pos = a + RoundHalfEven(width * (static_cast<double>(i) - FirstIndex) / static_cast<double>(span));
    } else {
        pos = a + RoundHalfEven(width * (static_cast<double>(GetTime(i)) - LoRange) / static_cast<double>(span));
        // The sub-time adds its share of one stamp step, counted in ten-thousandths.
        if (SubTimes)
            pos += RoundHalfEven(width * SubTimeAt(i) / (static_cast<double>(span) * 10000.0));
    }
    return RoundClamp32(pos);
}

std::int32_t TRecordingTimeWrapper::SearchIndex(std::int32_t t, bool upper) const
{
    const std::int64_t n = std::min<std::int64_t>(owner_->RecordCount, static_cast<std::int64_t>(TimeStamps.size()));
    if (n <= 0)
        return 0;
    // Binary search over ascending stamps. An exact hit widens to the first equal stamp, or to the
    // last one when upper is set.
    std::int64_t lo = 0, hi = n - 1;
    while (hi >= lo) {
        const std::int64_t mid = (lo + hi) / 2;
        const std::int32_t s = TimeStamps[static_cast<std::size_t>(mid)];
        if (t == s) {
            std::int64_t k = mid;
            if (upper)
                while (k + 1 < n && TimeStamps[static_cast<std::size_t>(k + 1)] == t)
                    ++k;
            else
                while (k > 0 && TimeStamps[static_cast<std::size_t>(k - 1)] == t)
                    --k;
            return static_cast<std::int32_t>(k);
        }
        if (t < s)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    // After a miss, lo is the first larger stamp and hi the last smaller one. For stamps 10, 20,
    // 20, 30: t = 20 gives 1 (2 with upper), t = 25 gives 2 (3 with upper), t = 5 gives 0 and t =
    // 40 gives 3.
    if (hi < 0)
        return 0;
    if (lo <= n - 1)
        return static_cast<std::int32_t>(upper ? lo : hi);
    return static_cast<std::int32_t>(n - 1);
}

std::int32_t TRecordingTimeWrapper::IndexOfTime(std::int32_t t) const
{
    if (owner_->HasTimeStamps)
        return SearchIndex(t, false);
    // Without stamps, time equals index, clamped into the records.
    return std::clamp(t, 0, std::max(owner_->RecordCount - 1, 0));
}

std::int32_t TRecordingTimeWrapper::SetRange(std::int64_t lo, std::int64_t hi)
{
    const std::int32_t count = owner_->RecordCount;
    const bool stamps = owner_->HasTimeStamps;
    const std::int64_t first = count > 0 ? GetTime(0) : 0;
    std::int64_t last = count > 0 ? GetTime(count - 1) : 0;
    // Without stamps, a count divisible by 5 lets the window end at count itself instead of at the
    // last index.
    if (!stamps && count > 0 && count % 5 == 0)
        last = count;
    std::int64_t span = hi - lo;
    // A request wider than the data shows all of it, starting from the first time.
    if (last - first < span) {
        span = last - first;
        lo = first;
    }
    if (!SubTimes) {
        if (span < 10) {
            // A request narrower than the 10-unit minimum that lies inside the current 10-wide
            // window leaves the window unchanged and returns the present LastIndex.
            if (WindowSpan() == 10 && first <= LoRange && LoRange < last && lo >= LoRange && lo + span <= HiRange)
                return LastIndex;
            span = 10;
        }
    } else if (span <= 0) {
        span = 1;
    }
    // Shifts the window back inside the data. If it still does not fit, the start wins.
    if (lo + span > last)
        lo = last - span;
    if (lo < first)
        lo = first;
    LoRange = ClampTo32(lo);
    HiRange = ClampTo32(lo + span);
    if (stamps) {
        FirstIndex = SearchIndex(LoRange, false);
        LastIndex = SearchIndex(HiRange, true);
    } else {
        // Take 100 records without stamps and call SetRange(90, 95). The span widens to 10, the
        // window becomes 90..100, FirstIndex is 90 and LastIndex is clamped to 99.
        const std::int32_t maxIndex = std::max(count - 1, 0);
        FirstIndex = std::clamp(LoRange, 0, maxIndex);
        LastIndex = std::clamp(HiRange, 0, maxIndex);
    }
    return LastIndex;
}

void TRecordingTimeWrapper::ResetRange()
{
    const std::int32_t count = owner_->RecordCount;
    // GetTime(count) clamps to the last stamp. Without stamps the window ends at count itself.
    SetRange(GetTime(0), owner_->HasTimeStamps ? GetTime(count) : count);
}

std::int32_t TRecordingTimeWrapper::ParseTime(const std::string& textIn) const
{
    if (!owner_->HasTimeStamps) {
        const double v = StrToFloatEx(textIn);
        const int d = std::clamp(TimeDecimals, 0, 8);
        // Inverse of TimeToValue. The number is scaled by the decimal factor, divided by the step
        // (a zero step counts as 1), rounded and shifted by the pre-trigger count. It throws when
        // RoundToInt yields no value.
        const double t = v * Vro8Factor[d] / (TimeStep != 0 ? TimeStep : 1);
        const auto r = RoundToInt<std::int32_t>(t);
        if (!r)
            throw EDvxValueError(textIn + " is an illegal Integer Value");
        return ClampTo32(static_cast<std::int64_t>(*r) + owner_->PreTriggerCount);
    }
    if (RelativeStamps(*owner_))
        return ConvertStrToDvxTimeSpan(textIn);
    if (TimeStampHasDate)
        return ConvertStrToDvxDateTime(textIn);
    // A bare time of day is placed on the date of the first sample in the window, and the sum
    // wraps through 32 bits.
    const std::int64_t midnight = DvxDatePart(static_cast<std::uint32_t>(GetTime(FirstIndex)));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(midnight + ConvertStrToDvxTime(textIn)));
}

std::string TRecordingTimeWrapper::GetSampleIntervalText() const
{
    // Types above 2 show step and unit. Others show the table row's label, or the sample-count
    // text when the rate has no row.
    if (owner_->RecordingType > 2) {
        const int d = std::clamp(TimeDecimals, 0, 8);
        std::string s = ConvertDvxFixValueToStr(d, false, TimeStep);
        return s + " " + TimeUnit;
    }
    if (!TVro8SampleData::Valid(owner_->SampleRate))
        return text(154); // 154: samples
    return TVro8SampleData::Row(owner_->SampleRate).Label;
}

std::string TRecordingTimeWrapper::GetDurationText() const
{
    // Stamped recordings have no fixed duration, so the text is empty.
    if (owner_->HasTimeStamps)
        return {};
    return FixedText(static_cast<std::int64_t>(owner_->RecordCount) * TimeStep, TimeDecimals);
}

std::string TRecordingTimeWrapper::GetOffsetText(std::int32_t count) const
{
    if (owner_->HasTimeStamps)
        throw std::logic_error("GetOffsetText called on a recording with time stamps");
    return FixedText(static_cast<std::int64_t>(count) * TimeStep, TimeDecimals);
}

int TRecordingTimeWrapper::GetTextLength(bool header, const std::string& prefix) const
{
    // The widest and narrowest sub-time tails are added so that the column fits both ends of the
    // window.
    const std::string tail = SubTimes ? ",999" : "";
    int n = std::max(CharCount(TimeToText(HiRange) + tail), CharCount(TimeToText(LoRange) + (SubTimes ? ",000" : "")));
    if (header)
        n = std::max({n, CharCount(prefix + GetTitle()), CharCount(GetUnitText())});
    return n;
}

int TRecordingTimeWrapper::GetTextWidth(bool header, const std::string& prefix, const TTextMeasure& measure) const
{
    int w = std::max(measure(TimeToText(HiRange) + (SubTimes ? ",999" : "")),
                     measure(TimeToText(LoRange) + (SubTimes ? ",000" : "")));
    if (header)
        w = std::max({w, measure(prefix + GetTitle()), measure(GetUnitText())});
    return w;
}

} // namespace vro
