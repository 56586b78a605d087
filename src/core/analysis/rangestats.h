// Statistics of one channel over a range of samples: what the delta
// tracker's statistics window shows for the stretch between its two cursors
// and what `vro stats` prints.
//
// The range is given by two sample indices in either order, both included.
// With `shifted` the channel's time shift applies as the graph draws it:
// position i shows the stored sample i - TimeShift, and positions whose
// sample lies outside the array count as missing.
//
// Fast on long channels: minimum and maximum come from the channel's min/max
// pyramid (and the first index of each from a descent through it), the sums
// from the range-sum index kept beside the pyramid, both from the caller's
// pyramid cache (the graph view's, so the graph and the statistics share
// them). The sums are exact integers, so Mean, Rms and StdDev are the exact
// values rounded once. Recordings with time stamps take the integral and
// the slope from a plain pass over the stamps' times.
//
// Physical values are raw / 10^Decimals; times and Δt are in seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/graph/pyramidcache.h"
#include "core/recording/recording.h"
#include "core/values/dvxdatetime.h"

namespace vro::graph {
class TCommonView;
}

namespace vro::analysis {

struct TRangeStats {
    int Channel = 0;
    std::int32_t First = 0, Last = 0; // positions, First <= Last
    std::int64_t Count = 0;           // samples with a value
    std::int64_t Missing = 0;         // positions of the range without one
    int Decimals = 0;
    std::optional<std::int32_t> MinRaw, MaxRaw;
    std::optional<std::int32_t> MinIndex, MaxIndex; // positions, first occurrence
    std::optional<double> Min, Max, PeakToPeak, Mean, Rms, StdDev, Integral, Slope;
    // With min/max data: the lowest minimum and the highest maximum.
    bool HasEnvelope = false;
    std::optional<std::int32_t> EnvelopeMinRaw, EnvelopeMaxRaw;
    std::optional<double> EnvelopeMin, EnvelopeMax;
    std::string Unit, IntegralUnit, SlopeUnit;
};

// Raises std::out_of_range for a channel the recording does not have.
// Without a cache a temporary one is used.
TRangeStats ComputeRangeStats(const TRecording& recording, int channel, std::int32_t a, std::int32_t b, bool shifted,
                              graph::TPyramidCache* cache = nullptr);

// The unit of the integral of a channel with this unit: a rate ("l/min",
// "m³/h", "1/s") integrates to the part before the slash, with the factor
// that turns seconds into the rate's time unit (1/60 for "/min", 1/3600 for
// "/h"); a part before of "1" or nothing (a count) gives no unit. Any other
// unit gets "·s" ("s" when empty).
std::string IntegralUnit(std::string_view unit, double* factor = nullptr);
// The unit of the slope: unit + "/s" ("1/s" when empty).
std::string SlopeUnit(std::string_view unit);

// Text forms: values with the channel's decimals, Mean/Rms/StdDev with two
// more (at most 8), Integral and Slope with five significant digits, "---"
// for what is undefined; the settings' decimal separator.
std::string FixedNumberText(std::optional<double> x, int decimals, const TDvxFormatSettings& fs);
std::string SignificantText(std::optional<double> x, int digits, const TDvxFormatSettings& fs);

// The channels the statistics window lists: the view's draw list without
// the channel on the horizontal axis.
std::vector<int> StatisticsChannels(const graph::TCommonView& view);

// The statistics window's table: captions (texts 1342-1353), one row of
// texts per channel and the range line (text 1355) above.
class TRangeStatsTable {
public:
    static constexpr int ColumnCount = 12;
    void Update(const TRecording& recording, const std::vector<int>& channels, std::int32_t a, std::int32_t b,
                bool shifted, graph::TPyramidCache& cache, const TDvxFormatSettings& fs = DvxFormatSettings());
    // The captions in the current language; the time columns with the
    // time unit ("Time of minimum [s]").
    std::vector<std::string> Captions() const;
    const std::vector<std::vector<std::string>>& Rows() const { return rows_; }
    const std::vector<TRangeStats>& Stats() const { return stats_; }
    const std::string& RangeLine() const { return rangeLine_; }
    // What Copy puts on the clipboard: the range line, the captions and the
    // rows, cells separated by tabs, lines by line feeds.
    std::string CopyText() const;

private:
    std::string timeUnit_;
    std::vector<TRangeStats> stats_;
    std::vector<std::vector<std::string>> rows_;
    std::string rangeLine_;
};

// "From %s to %s (%s)" for the positions a and b in either order.
std::string RangeLineText(const TRecording& recording, std::int32_t a, std::int32_t b);
// The twelve cells of one channel's row.
std::vector<std::string> RangeStatsCells(const TRecording& recording, const TRangeStats& s,
                                         const TDvxFormatSettings& fs);

} // namespace vro::analysis
