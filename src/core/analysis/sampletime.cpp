/*
 * Works out sample times in seconds from a recording's time base, using either its per-sample time
 * stamps or a constant interval. SecondsAt reads stamps directly when they exist and otherwise
 * multiplies the index by SampleIntervalSeconds, so both give none for the same stamp-less
 * recordings.
 */
#include "core/analysis/sampletime.h"

#include <algorithm>

#include "core/values/vro8utils.h"

namespace vro::analysis {

std::optional<double> SampleIntervalSeconds(const TRecording& r)
{
    if (!r.Time)
        return std::nullopt;
    const auto& time = *r.Time;
    // With stamps, the interval exists only if every consecutive difference equals the first. One
    // uneven step, or a first step that is zero or negative, gives none.
    if (r.HasTimeStamps) {
        // Stamps in 0.1 ms: seconds × 10000 plus the sub-time.
        const std::int64_t n =
            std::min<std::int64_t>(r.RecordCount, static_cast<std::int64_t>(time.TimeStamps.size()));
        // A single stamp has no step to measure.
        if (n < 2)
            return std::nullopt;
        auto at = [&](std::int64_t i) {
            return static_cast<std::int64_t>(time.TimeStamps[static_cast<std::size_t>(i)]) * 10000 +
                   time.SubTimeAt(static_cast<std::int32_t>(i));
        };
        const std::int64_t step = at(1) - at(0);
        if (step <= 0)
            return std::nullopt;
        for (std::int64_t i = 2; i < n; ++i)
            if (at(i) - at(i - 1) != step)
                return std::nullopt;
        return static_cast<double>(step) * 1e-4;
    }
    // For sources 4 and 5, SampleRate itself holds the interval in 0.1 ms units. For example, 50
    // gives 0.005 s.
    if (r.RecordingSource == 4 || r.RecordingSource == 5) {
        if (r.SampleRate <= 0)
            return std::nullopt;
        return r.SampleRate * 1e-4;
    }
    // For other sources, SampleRate selects a row of the interval table, and that row's Interval
    // is also in 0.1 ms.
    if (!TVro8SampleData::Valid(r.SampleRate))
        return std::nullopt;
    return TVro8SampleData::Row(r.SampleRate).Interval * 1e-4;
}

std::optional<double> SecondsAt(const TRecording& r, std::int32_t i)
{
    if (!r.Time)
        return std::nullopt;
    // Stamps are read as they are, even when they are not equidistant.
    if (r.HasTimeStamps)
        return static_cast<double>(r.Time->GetTime(i)) + r.Time->SubTimeAt(i) * 1e-4;
    const auto dt = SampleIntervalSeconds(r);
    if (!dt)
        return std::nullopt;
    return static_cast<double>(i) * *dt;
}

} // namespace vro::analysis
