// vro generate: a synthetic recording for trying the program and for
// benchmarks. Each channel is a smooth curve (two slow sine waves and a
// drift) with a little noise, in a plausible physical quantity and unit.
#include "cli/verb.h"

#include "core/recording/recording.h"
#include "core/values/dvxdatetime.h"
#include "core/values/vro8utils.h"

#include <cmath>
#include <optional>
#include <iostream>
#include <random>

namespace vro::cli {

namespace {

struct TQuantity {
    const char* Name;
    const char* Unit;
    double Lo, Hi; // physical range
};

// Channels take these in turn by c modulo the table size, so with eight entries channel 8 is
// Pressure again. The temperature unit is split into two literals so that the hex escape ends
// before the "C".
constexpr TQuantity kQuantities[] = {
    {"Pressure", "bar", 0.0, 100.0},
    {"Temperature",
     "\xC2\xB0"
     "C",
     -20.0, 120.0},
    {"Flow rate", "l/min", 0.0, 250.0},
    {"Differential pressure", "mbar", -50.0, 50.0},
    {"Frequency", "Hz", 0.0, 300.0},
    {"Level", "m", 0.0, 10.0},
    {"Voltage", "V", 0.0, 30.0},
    {"Current", "mA", 4.0, 20.0},
};

// A date-time option in the form YYYY-MM-DDTHH:MM:SS.
std::optional<double> DateOption(TArgs& args, const std::string& name)
{
    const auto value = args.Option(name);
    if (!value)
        return std::nullopt;
    // Besides the parse, the text must be exactly 19 characters with a 'T' at index 10. A date
    // alone, or a space in place of the 'T', is refused even if the ISO parser would take it.
    const auto d = DvxTextToDateTime(*value, TDvxFormatSettings::Iso());
    if (!d || value->size() != 19 || (*value)[10] != 'T')
        throw EUsage(name + " must be YYYY-MM-DDTHH:MM:SS, not \"" + *value + "\"");
    return *d;
}

int Run(TArgs& args)
{
    const int channels = static_cast<int>(args.IntOption("--channels", 4, 1, TRecording::MaxChannels));
    const auto samples = static_cast<std::int32_t>(args.IntOption("--samples", 10000, 1, 100000000));
    const bool minmaxFlag = args.Flag("--minmax");
    const bool wide = args.Flag("--32bit");
    // Type 1 also gets a pre-trigger count, and type 2 forces stamps, min/max and states below.
    const auto type = static_cast<std::uint8_t>(args.IntOption("--type", 0, 0, 3));
    // Type 2, the event log, always carries stamps, min/max and states.
    const bool stamps = args.Flag("--timestamps") || type == 2;
    const bool minmax = minmaxFlag || type == 2;
    const bool states = type == 2;
    const auto startOption = DateOption(args, "--start");
    // Seconds between time stamps. It is only used when the recording has stamps.
    const auto step = static_cast<std::int32_t>(args.IntOption("--step", 1, 1, 86400 * 365));
    const auto triggerState = static_cast<std::int32_t>(args.IntOption("--trigger-state", 0, 0, 65535));
    const auto triggerTime = DateOption(args, "--trigger-time");
    const auto info = args.Options("--info");
    const auto sensorId = args.Option("--sensor-id");
    const auto visibleOption = args.Option("--visible");
    const auto description = args.Option("--description");
    const auto comment = args.Option("--comment");
    const auto snapshots = static_cast<int>(args.IntOption("--snapshots", 0, 0, 100));
    const auto remark = args.Option("--remark");
    // By default the first eight channels are visible.
    int visible = 8;
    if (visibleOption) {
        if (*visibleOption == "all")
            visible = TRecording::MaxChannels;
        else {
            try {
                std::size_t used = 0;
                // The `used` count catches trailing text such as "4x", and the negative check
                // catches "-1". An out-of-range number makes stoi throw, and that is also caught.
                visible = std::stoi(*visibleOption, &used);
                if (used != visibleOption->size() || visible < 0)
                    throw std::invalid_argument("");
            } catch (const std::exception&) {
                throw EUsage("--visible takes \"all\" or a number of channels");
            }
        }
    }
    args.CheckAllUsed(1);
    const std::string out = args.Positional(0, "OUT.vxrf");

    TRecording r;
    r.FileName = out;
    r.RecordingSource = 0;
    r.RecordingType = type;
    r.SensorId = sensorId.value_or("");
    r.DeviceRecordingName = "Demo";
    r.DeviceRecordingNumber = 1;
    r.Comment = comment.value_or("Synthetic recording made by vro generate");
    r.Description = description.value_or("");
    r.ChannelCount = channels;
    r.RecordCount = samples;
    r.HasMinMaxValues = minmax;
    r.HasTimeStamps = stamps;
    r.HasStates = states;
    // 1 s with time stamps (row 12), else 100 ms (row 9).
    r.SampleRate = stamps ? 12 : 9;
    // The sample interval in seconds: `step` with stamps, otherwise 0.1 s.
    const double interval = stamps ? step : 0.1;
    const TDvxDateParts start{2024, 3, 1, 8, 0, 0, 0};
    r.StartTime = startOption.value_or(EncodeDvxDateTime(start).value_or(DvxDate2000));
    // Date-times count days, so the last sample's offset is divided by 86400. For example, 10000
    // samples at 0.1 s end 999.9 s, or about 0.01157 days, after the start.
    r.StopTime = r.StartTime + (samples - 1) * interval / 86400.0;
    if (type != 0) {
        r.TriggerState = triggerState;
        // Without --trigger-time: the recorder's "never triggered" stamp.
        r.TriggerTime = triggerTime.value_or(StampToDateTime(4294967295u));
        // Half the samples come before the trigger: 10000 gives 5000, and 7 gives 3.
        if (type == 1)
            r.PreTriggerCount = samples / 2;
    }
    r.InfoStrings = {"@Generator", "Program|vro generate", "Channels|" + std::to_string(channels)};
    // Any --info replaces the whole default list.
    if (!info.empty())
        r.InfoStrings = info;
    // Called once ChannelCount, RecordCount and the Has flags are set, and before any channel is
    // filled.
    r.CreateChannelObjects();

    // The fixed seed makes the same options produce the same values each run.
    std::mt19937 rng(20240301);
    std::normal_distribution<double> noise(0.0, 1.0);
    const int decimals = wide ? 3 : 2;
    for (int c = 0; c < channels; ++c) {
        TRecordingSensorWrapper& ch = r.Channel(c);
        const TQuantity& q = kQuantities[c % std::size(kQuantities)];
        // The letters run A..L, with a suffix from the thirteenth channel on: c = 0 is "Channel A"
        // and c = 13 is "Channel B-1".
        ch.DeviceName = "Channel " + std::string(1, static_cast<char>('A' + c % 12)) +
                        (c >= 12 ? "-" + std::to_string(c / 12) : "");
        ch.CustomName = q.Name;
        ch.MeasureUnit = q.Unit;
        ch.Decimals = decimals;
        ch.Has32BitSize = wide;
        // 16-bit channels keep their raw values inside -32767..32767.
        double lo = q.Lo, hi = q.Hi;
        if (!wide) {
            // lo and hi are clipped so that their raw form stays within ±32000 at this number of
            // decimals.
            const double limit = 32000.0 / Vro8Factor[decimals];
            lo = std::max(lo, -limit);
            hi = std::min(hi, limit);
        }
        ch.DeviceLoRange = ch.FullLoRange = FloatToRaw(lo, decimals, true);
        ch.DeviceHiRange = ch.FullHiRange = FloatToRaw(hi, decimals, true);
        ch.ResetCurrentRange();
        ch.SetColorIndex(c);
        ch.Visible = c < visible;
        // The two sines (weights 0.8 and 0.2) reach at most 0.35 of the span from mid, and the
        // drift adds 0.05, so the curve stays within 0.40 of the span. For Pressure that is 10..90
        // bar; the clamp handles any excess.
        const double mid = (lo + hi) / 2, amp = (hi - lo) * 0.35;
        // Each channel gets its own periods in samples and its own phase: channel 0 uses 600 and
        // 97 samples with phase 0, channel 1 uses 770 and 110 with phase 0.7.
        const double f1 = 1.0 / (600.0 + 170.0 * c), f2 = 1.0 / (97.0 + 13.0 * c), phase = 0.7 * c;
        // The noise is 0.4 % of the span, for example 0.4 bar for Pressure.
        const double sigma = (hi - lo) * 0.004;
        for (std::int32_t i = 0; i < samples; ++i) {
            const double t = i;
            double x = mid + amp * (0.8 * std::sin(2 * M_PI * f1 * t + phase) + 0.2 * std::sin(2 * M_PI * f2 * t)) +
                       (hi - lo) * 0.05 * std::sin(2 * M_PI * t / std::max<double>(samples, 1));
            x = std::clamp(x, lo, hi);
            // Each sample draws two normal numbers, one for the min/max spread (|N|·2σ) and one
            // for the value. Changing the order of the draws changes every later value.
            const double spread = std::abs(noise(rng)) * sigma * 2;
            const double v = std::clamp(x + noise(rng) * sigma, lo, hi);
            ch.Values[static_cast<std::size_t>(i)] = FloatToRaw(v, decimals, true);
            if (minmax) {
                ch.MinValues[static_cast<std::size_t>(i)] = FloatToRaw(std::max(lo, v - spread), decimals, true);
                ch.MaxValues[static_cast<std::size_t>(i)] = FloatToRaw(std::min(hi, v + spread), decimals, true);
            }
        }
    }
    if (stamps) {
        // Stamps start at the start time and step by `step` seconds. With step 60 they run first,
        // first+60, first+120, and so on.
        const std::int32_t first = DateTimeToStamp(r.StartTime);
        for (std::int32_t i = 0; i < samples; ++i)
            r.Time->TimeStamps[static_cast<std::size_t>(i)] = first + i * step;
    }
    if (states)
        for (std::int32_t i = 0; i < samples; ++i)
            r.State->States[static_cast<std::size_t>(i)] =
                static_cast<std::uint16_t>(i % 97 == 0 ? 1u << (i / 97 % 8) : 0u);
    // Puts one bit per channel on the left axis: 4 channels give 15. From 32 channels on, all bits
    // are set directly, since shifting 1u by 32 is undefined.
    r.LeftYAxis = static_cast<std::int32_t>(channels >= 32 ? 0xFFFFFFFFu : ((1u << channels) - 1u));
    r.XAxisIndex = -1;
    r.ShowTableMinMax = 2;
    r.Time->ResetRange();
    r.CheckAxes();
    // Stored views "View 1".."View N": view k shows the k-th of N equal
    // parts of the time range.
    for (int k = 0; k < snapshots; ++k) {
        // Each view is computed from the full range, because the range is reset after each one.
        // With LoRange 0, HiRange 9999 and N = 3, the views are 0..3333, 3333..6666 and
        // 6666..9999.
        const std::int64_t span = std::int64_t(r.Time->HiRange) - r.Time->LoRange;
        r.Time->SetRange(r.Time->LoRange + span * k / snapshots, r.Time->LoRange + span * (k + 1) / snapshots);
        TSnapshot& view = r.SnapshotCamera.Add(r.GetViewState(), "View " + std::to_string(k + 1));
        view.Description = "Section " + std::to_string(k + 1) + " of " + std::to_string(snapshots);
        r.Time->ResetRange();
    }
    if (remark) {
        // Visible, anchored on channel 0 at the middle sample.
        TRemarkData m;
        // The remark takes a new id, and LastRemarkId is set to it below.
        m.RemarkId = r.NewRemarkId();
        m.XAxisIndex = r.XAxisIndex;
        m.Comment = *remark;
        m.FontSize = 8;
        m.IsAnchored = true;
        m.AnchorIndex = samples / 2;
        m.AnchorChannel = 0;
        // The box's corner 2 % of the width right of the anchor and 8 % of
        // the height above it (the offset's Y counts from 1000).
        m.XPosition = 20;
        m.YPosition = 1080;
        m.BoxWidth = 120;
        r.Remarks.push_back(m);
        r.LastRemarkId = m.RemarkId;
    }
    r.NameConfirmed = true;
    r.SaveToFile();
    std::cout << out << ": " << channels << " channels, " << samples << " samples\n";
    return 0;
}

} // namespace

int VerbGenerate(TArgs& args) { return Run(args); }

} // namespace vro::cli
