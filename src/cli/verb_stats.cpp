// vro stats: the statistics of the delta tracker's statistics window for a
// stretch of a recording file, as a tab-separated table or as JSON.
#include "cli/verb.h"

#include "core/analysis/rangestats.h"
#include "core/analysis/sampletime.h"
#include "core/construct/loadrecordingfile.h"
#include "core/text/texts.h"
#include "core/values/dvxdatetime.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <iostream>

namespace vro::cli {

namespace {

using TJson = nlohmann::ordered_json;
using analysis::TRangeStats;

// Standard JSON has no NaN or infinity, so an absent or non-finite statistic becomes null instead.
TJson Number(std::optional<double> v) { return v && std::isfinite(*v) ? TJson(*v) : TJson(nullptr); }

// Builds one channel's JSON object. The positions of the minimum and maximum appear twice, as raw
// indices and as the recording's time text. The envelope keys appear only when the statistics
// carry envelope data, so readers must allow them to be absent.
TJson ChannelJson(const TRecording& r, const TRangeStats& s)
{
    const auto& ch = r.Channel(s.Channel);
    auto index = [](std::optional<std::int32_t> i) { return i ? TJson(*i) : TJson(nullptr); };
    auto time = [&](std::optional<std::int32_t> i) { return i ? TJson(r.Time->IndexToText(*i)) : TJson(nullptr); };
    TJson j;
    j["Channel"] = s.Channel;
    j["Name"] = ch.GetName();
    j["Unit"] = ch.MeasureUnit;
    j["Count"] = s.Count;
    j["Missing"] = s.Missing;
    j["Min"] = Number(s.Min);
    j["Max"] = Number(s.Max);
    j["PeakToPeak"] = Number(s.PeakToPeak);
    j["Mean"] = Number(s.Mean);
    j["Rms"] = Number(s.Rms);
    j["StdDev"] = Number(s.StdDev);
    j["Integral"] = Number(s.Integral);
    j["IntegralUnit"] = s.IntegralUnit;
    j["Slope"] = Number(s.Slope);
    j["SlopeUnit"] = s.SlopeUnit;
    j["MinIndex"] = index(s.MinIndex);
    j["MaxIndex"] = index(s.MaxIndex);
    j["MinTime"] = time(s.MinIndex);
    j["MaxTime"] = time(s.MaxIndex);
    if (s.HasEnvelope) {
        j["EnvelopeMin"] = Number(s.EnvelopeMin);
        j["EnvelopeMax"] = Number(s.EnvelopeMax);
    }
    return j;
}

// The first position whose time is at or after t (or the last whose time
// is at or before t): the table's times never fall along the samples.
std::int64_t PositionOfTime(const TRecording& r, std::int32_t t, bool atOrAfter)
{
    const auto& time = *r.Time;
    // This is a binary search over positions [0, RecordCount), so it only finds the right place
    // when GetTime does not decrease along the positions. lo ends at the first position whose time
    // is >= t (atOrAfter) or > t (otherwise).
    std::int64_t lo = 0, hi = r.RecordCount; // first position with time > t (or >= t)
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        const std::int32_t m = time.GetTime(static_cast<std::int32_t>(mid));
        if (atOrAfter ? m < t : m <= t)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Take times 0, 10, 20. For t = 15, at-or-after gives 2 and at-or-before gives 1. For t = 10,
    // both give 1. For a t past every sample, at-or-after gives RecordCount; for a t before every
    // sample, at-or-before gives -1. The caller catches both cases through first > last.
    return atOrAfter ? lo : lo - 1;
}

// Any exception from ParseTime becomes a usage error that names the option and echoes the text the
// user gave.
std::int32_t ParseTimeOption(const TRecording& r, const std::string& name, const std::string& textIn)
{
    try {
        return r.Time->ParseTime(textIn);
    } catch (const std::exception&) {
        throw EUsage("option " + name + ": \"" + textIn + "\" is not a time of this recording");
    }
}

} // namespace

// Turns optional --from/--to time texts into inclusive sample positions. With neither option the
// whole recording is used. A missing bound takes the time of the first or last record. It throws
// for a recording with no records or no time table.
std::pair<std::int64_t, std::int64_t> SampleRangeOption(const TRecording& r, const std::string& file,
                                                        const std::optional<std::string>& from,
                                                        const std::optional<std::string>& to)
{
    if (r.RecordCount <= 0 || !r.Time)
        throw std::runtime_error(file + ": " + text(31)); // 31: The recording is empty.
    std::int64_t first = 0, last = r.RecordCount - 1;
    if (from || to) {
        std::int32_t ta = from ? ParseTimeOption(r, "--from", *from) : r.Time->GetTime(0);
        std::int32_t tb = to ? ParseTimeOption(r, "--to", *to) : r.Time->GetTime(r.RecordCount - 1);
        // Reversed bounds are accepted: --from 20 --to 10 selects the same samples as --from 10
        // --to 20.
        if (ta > tb)
            std::swap(ta, tb);
        first = PositionOfTime(r, ta, true);
        last = PositionOfTime(r, tb, false);
        // Take times 0, 10, 20 and a window from 12 to 18. first is 2 and last is 1, so no sample
        // lies inside and the verb fails instead of returning an inverted range.
        if (first > last)
            throw std::runtime_error(file + ": no sample lies between " + r.Time->TimeToText(ta) + " and " +
                                     r.Time->TimeToText(tb));
    }
    return {first, last};
}

// --channel may be repeated. Each value must be a whole integer in 0..ChannelCount-1, which can
// only be checked after loading. The channels keep the given order, and repeats are kept too.
// Without --channel, every channel is listed in order.
int VerbStats(TArgs& args)
{
    const bool json = args.Flag("--json");
    const auto from = args.Option("--from");
    const auto to = args.Option("--to");
    const auto channelWords = args.Options("--channel");
    args.CheckAllUsed(1);
    const std::string file = args.Positional(0, "FILE");
    // Times and numbers in the ISO forms whatever the user's locale, as vro info.
    SetDvxFormatSettings(TDvxFormatSettings::Iso());
    TRecording r;
    LoadRecordingFile(file, r);
    std::vector<int> channels;
    for (const std::string& w : channelWords) {
        int k = -1;
        const auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), k);
        if (ec != std::errc() || p != w.data() + w.size() || k < 0 || k >= r.ChannelCount)
            throw EUsage("option --channel: \"" + w + "\" is not a channel of this recording (0.." +
                         std::to_string(r.ChannelCount - 1) + ")");
        channels.push_back(k);
    }
    if (channelWords.empty())
        for (int k = 0; k < r.ChannelCount; ++k)
            channels.push_back(k);
    const auto [first, last] = SampleRangeOption(r, file, from, to);
    // A fresh pyramid cache serves this one table. shifted is false, so channel time shifts are
    // not applied and positions are the stored sample indices.
    graph::TPyramidCache cache;
    analysis::TRangeStatsTable table;
    table.Update(r, channels, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last), false, cache);
    if (!json) {
        std::cout << table.CopyText();
        return 0;
    }
    TJson j;
    j["File"] = file;
    j["First"] = first;
    j["Last"] = last;
    // Duration is the seconds between the first and last chosen samples. It is null when either
    // end has no seconds value.
    const auto ta = analysis::SecondsAt(r, static_cast<std::int32_t>(first));
    const auto tb = analysis::SecondsAt(r, static_cast<std::int32_t>(last));
    j["Duration"] = ta && tb ? TJson(*tb - *ta) : TJson(nullptr);
    TJson list = TJson::array();
    for (const TRangeStats& s : table.Stats())
        list.push_back(ChannelJson(r, s));
    j["Channels"] = std::move(list);
    std::cout << j.dump(2) << "\n";
    return 0;
}

} // namespace vro::cli
