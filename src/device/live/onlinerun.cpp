/*
 * Holds the setup and the worker thread of one online measurement, plus helpers for display
 * ranges. Configure checks the choices against the recorder's active channels, sizes the ring, and
 * copies the setup into the stream. Begin starts a thread running Work, which starts the stream,
 * polls it until it ends, fails or is asked to stop, and then stops it. The reader thread is told
 * of new data through Notify and of the end through the ended callback, using atomics that the
 * reader also reads. The other helpers convert between raw values, text fields and pixels, always
 * through DisplayRangeOf.
 */
#include "device/live/onlinerun.h"

#include "core/text/texts.h"
#include "core/util/numeric.h"
#include "core/values/vro8utils.h"
#include "device/setup/vro8setupblocks.h"
#include "link/dvxv24connector.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>

namespace vro {

std::pair<std::int32_t, std::int32_t> DisplayRangeOf(std::int32_t lo, std::int32_t hi)
{
    // A range narrower than kMinDisplaySpan is widened upward first, capped at the int32 maximum.
    // Only if the cap blocks that is lo moved down. For example, lo=hi=100 becomes
    // 100..100+kMinDisplaySpan.
    if (static_cast<std::int64_t>(hi) - lo < kMinDisplaySpan)
        hi = static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(lo) + kMinDisplaySpan,
                                                              std::numeric_limits<std::int32_t>::max()));
    if (static_cast<std::int64_t>(hi) - lo < kMinDisplaySpan)
        lo = hi - kMinDisplaySpan;
    return {lo, hi};
}

TOnlineDisplaySettings DefaultDisplaySettings(const std::vector<TVro8ChannelDescription>& channels)
{
    TOnlineDisplaySettings s;
    s.ChannelCount = std::min<int>(static_cast<int>(channels.size()), TOnlineDisplaySettings::kMaxChannels);
    for (int c = 0; c < s.ChannelCount; ++c) {
        const auto [lo, hi] = DisplayRangeOf(channels[static_cast<std::size_t>(c)].LoRange,
                                             channels[static_cast<std::size_t>(c)].HiRange);
        s.LoY[static_cast<std::size_t>(c)] = lo;
        s.HiY[static_cast<std::size_t>(c)] = hi;
        // By default every channel is shown, on the left axis, with the range the channel itself
        // reports.
        s.LeftAxis |= 1u << c;
        s.Shown |= 1u << c;
    }
    return s;
}

TOnlineDisplaySettings ReuseDisplaySettings(const TOnlineDisplaySettings& previous,
                                            const std::vector<TVro8ChannelDescription>& channels)
{
    TOnlineDisplaySettings s = DefaultDisplaySettings(channels);
    const std::uint32_t exist = s.Shown;
    // Axis bits are masked to the channels that exist now, so bits of channels gone since the last
    // run drop out.
    s.LeftAxis = previous.LeftAxis & exist;
    s.RightAxis = previous.RightAxis & exist;
    s.XChannel = previous.XChannel >= 0 && previous.XChannel < s.ChannelCount ? previous.XChannel : -1;
    // Plotting against an X channel uses display mode 0, whatever was used before.
    s.DisplayMode = s.XChannel >= 0 ? 0 : previous.DisplayMode;
    // Saved ranges carry over only for channel indexes present in both runs. Others keep their
    // default range.
    for (int c = 0; c < std::min(s.ChannelCount, previous.ChannelCount); ++c) {
        const auto [lo, hi] =
            DisplayRangeOf(previous.LoY[static_cast<std::size_t>(c)], previous.HiY[static_cast<std::size_t>(c)]);
        s.LoY[static_cast<std::size_t>(c)] = lo;
        s.HiY[static_cast<std::size_t>(c)] = hi;
    }
    return s;
}

std::int64_t OnlineBufferLength(int type, int rateRow, int durationIndex, int channelCount)
{
    if (type == 2)
        return 500000 / (3 * static_cast<std::int64_t>(std::max(channelCount, 1)) + 3);
    return TVro8RecordingTimes::Samples(rateRow, durationIndex);
}

std::int32_t HandReleasedTriggers(const TVro8TriggerSetup& triggers, int comVersion)
{
    std::int32_t mask = 0;
    const int events = std::min(Vro8TriggerEventCount(comVersion), TVro8TriggerSetup::kEvents);
    for (int e = 0; e < events; ++e) {
        const auto ev = triggers.Event(e);
        if (ev.ActiveState() && ev.Source() == 0)
            mask |= 1 << e;
    }
    return mask;
}

TOnlineRangeCheck CheckOnlineRanges(const std::vector<TOnlineRangeText>& fields,
                                    const std::vector<TVro8ChannelDescription>& channels,
                                    std::vector<std::pair<std::int32_t, std::int32_t>>& ranges)
{
    ranges.clear();
    for (std::size_t c = 0; c < fields.size() && c < channels.size(); ++c) {
        const auto& ch = channels[c];
        // Limits allow at least -30000..30000, and more if the channel's own range is wider.
        const std::int64_t lo = std::min<std::int64_t>(-30000, ch.LoRange);
        const std::int64_t hi = std::max<std::int64_t>(30000, ch.HiRange);
        const int d = ch.Decimals;
        if (const int r = CheckValueText(fields[c].Lo, d, lo, hi); r != cvValid)
            return {static_cast<int>(c), false, 1275 + r};
        if (const int r = CheckValueText(fields[c].Hi, d, lo, hi); r != cvValid)
            return {static_cast<int>(c), true, 1275 + r};
        const std::int32_t l = TextToRaw(fields[c].Lo, d), h = TextToRaw(fields[c].Hi, d);
        // Two valid values closer than kMinDisplaySpan are reported on the high field as too
        // small.
        if (static_cast<std::int64_t>(h) - l < kMinDisplaySpan)
            return {static_cast<int>(c), true, 1275 + cvBelowMin};
        ranges.emplace_back(l, h);
    }
    return {};
}

std::pair<std::int32_t, std::int32_t> MagnifierRange(std::int32_t a, std::int32_t b)
{
    std::int32_t lo = std::min(a, b), hi = std::max(a, b);
    // lo is kept low enough that a full minimum span still fits below 30000. For example, a=29990
    // and b=29995 give 30000-kMinDisplaySpan..30000.
    lo = std::clamp(lo, -30000, 30000 - kMinDisplaySpan);
    hi = std::clamp(hi, lo + kMinDisplaySpan, 30000);
    return {lo, hi};
}

std::int32_t OnlinePixelValue(int pixel, int pixels, std::int32_t lo, std::int32_t hi, bool fromTop)
{
    const auto [l, h] = DisplayRangeOf(lo, hi);
    if (pixels <= 1)
        return l;
    // This inverts OnlineValueRow and OnlineValueColumn: with fromTop, pixel 0 maps to h. For
    // example, l=0, h=1000 and 101 pixels map pixel 25 to 750 from the top, or 250 from the left.
    const double p = fromTop ? static_cast<double>(pixels - 1 - pixel) : static_cast<double>(pixel);
    const double v = l + p * (static_cast<double>(h) - l) / (pixels - 1);
    return static_cast<std::int32_t>(std::clamp(RoundHalfEven(v), -2147483647.0, 2147483647.0));
}

TOnlineRun::TOnlineRun(TVro8Device& device) : device_(device), online_(device.OnlineRecording()) {}

TOnlineRun::~TOnlineRun()
{
    // The stop request comes before the join, so the destructor does not wait for the run to end
    // on its own. The thread captures `this`.
    RequestStop();
    Join();
}

TOnlineChoices OnlineChoicesFromStart(const TVro8StartChoices& start)
{
    TOnlineChoices c;
    c.RecordingType = start.RecordingType;
    c.SampleRate = start.RateRow();
    c.DurationIndex = start.TimeIndex;
    c.SimpleCurvMode = start.RecordingOption;
    c.TriggerPosition = start.PreTrigger;
    c.Comment = start.Comment;
    return c;
}

void TOnlineRun::Configure(const TOnlineChoices& choices, std::int32_t displayWidth,
                           const std::optional<TOnlineDisplaySettings>& previous)
{
    // Configuration changes the shared stream object, so it is refused while a worker runs.
    if (Active())
        throw std::logic_error("an online run is still active");
    if (choices.RecordingType < 0 || choices.RecordingType > 2)
        throw std::invalid_argument("recording type " + std::to_string(choices.RecordingType) + " outside 0..2");
    if (!TVro8SampleData::Valid(choices.SampleRate))
        throw std::invalid_argument("sample-rate row " + std::to_string(choices.SampleRate) + " outside 0..27");
    const TVro8Measurement& m = device_.Measurement;
    const int count = m.ChannelCount();
    if (count < 1)
        throw std::runtime_error(text(1154)); // 1154: No measurement channel is active.
    if (count > TVro8OnlineRecording::kMaxChannels)
        throw std::runtime_error("The recorder has " + std::to_string(count) +
                                 " active channels; an online measurement takes at most 32.");
    std::int64_t length = 0;
    // A duration index below 0 on a non-event recording means the caller gives the ring length
    // directly in BufferLength.
    if (choices.RecordingType == 2 || choices.DurationIndex >= 0) {
        if (choices.RecordingType != 2 && !TVro8RecordingTimes::Valid(choices.DurationIndex))
            throw std::invalid_argument("recording-time index " + std::to_string(choices.DurationIndex) +
                                        " outside 0..15");
        length = OnlineBufferLength(choices.RecordingType, choices.SampleRate, choices.DurationIndex, count);
    } else {
        length = choices.BufferLength;
    }
    if (length < 1)
        throw std::runtime_error("the recording time is shorter than one sample interval");
    // The ring is refused if its samples times channels exceed kMaxOnlineSamples.
    if (length * count > kMaxOnlineSamples)
        throw std::runtime_error(text(1159)); // 1159: The set no.
    handTriggers_ = choices.HandTriggers;
    // A negative HandTriggers asks for the mask to be read from the recorder's trigger block.
    if (handTriggers_ < 0) {
        TVro8TriggerSetup t;
        t.Decode(device_.ComVersion(), device_.SetupBlocks.ReadBlock(EVro8Block::Trigger));
        handTriggers_ = HandReleasedTriggers(t, device_.ComVersion());
    }

    channels_.clear();
    for (int c = 0; c < count; ++c)
        channels_.push_back(m.Channel(c));
    choices_ = choices;
    online_.RecordingType = choices.RecordingType;
    online_.SampleRate = choices.SampleRate;
    online_.Duration = std::max(choices.DurationIndex, 0);
    online_.SimpleCurvMode = choices.RecordingType == 0 ? choices.SimpleCurvMode : 0;
    online_.TriggerPosition = std::clamp(choices.TriggerPosition, 0, 10);
    online_.ChannelCount = count;
    online_.BufferLength = static_cast<std::int32_t>(length);
    online_.SetDisplayWidth(displayWidth);
    Settings = previous ? ReuseDisplaySettings(*previous, channels_) : DefaultDisplaySettings(channels_);
    // Only recording type 0 may draw in sweep mode. Other types always scroll.
    if (choices.RecordingType != 0)
        Settings.DisplayMode = 0;
    StoreSettingsInRecording();
}

void TOnlineRun::Begin(bool repeat, std::function<void()> notify, std::function<void()> ended)
{
    if (Active())
        throw std::logic_error("an online run is still active");
    notify_ = std::move(notify);
    ended_ = std::move(ended);
    // The flags are reset before the thread exists, and starting a thread orders these stores
    // before anything it does, so relaxed order is enough here.
    stop_.store(false, std::memory_order_relaxed);
    live_.store(false, std::memory_order_relaxed);
    pending_.store(false, std::memory_order_relaxed);
    finished_.store(false, std::memory_order_relaxed);
    notices_.store(0, std::memory_order_relaxed);
    endReason_ = EOnlineEnd::None;
    error_.clear();
    worker_ = std::thread([this, repeat] { Work(repeat); });
}

void TOnlineRun::Join()
{
    if (worker_.joinable())
        worker_.join();
}

void TOnlineRun::Notify()
{
    // At most one notice waits for the reader.
    if (!pending_.exchange(true, std::memory_order_acq_rel)) {
        notices_.fetch_add(1, std::memory_order_relaxed);
        if (notify_)
            notify_();
    }
}

void TOnlineRun::Work(bool repeat)
{
    EOnlineEnd reason = EOnlineEnd::Ended;
    std::string error;
    try {
        online_.Start(repeat);
    } catch (const std::exception& e) {
        endReason_ = EOnlineEnd::StartFailed;
        error_ = e.what();
        // A failed start never sets live_. The release store makes endReason_ and error_ visible
        // to whoever acquires finished_.
        finished_.store(true, std::memory_order_release);
        if (ended_)
            ended_();
        return;
    }
    live_.store(true, std::memory_order_release);
    Notify();
    try {
        while (!stop_.load(std::memory_order_acquire)) {
            bool done = false;
            try {
                // The stream is polled repeatedly while at least 20 items wait, so a backlog is
                // drained before the next 2 ms sleep.
                do {
                    if (!online_.Running()) {
                        done = true;
                        break;
                    }
                    online_.Poll();
                } while (online_.Waiting() >= 20 && !stop_.load(std::memory_order_relaxed));
            } catch (const std::exception& e) {
                // A link error ends the run as LinkBroken after the connector's byte timeout is
                // put back.
                device_.Connector().RestoreByteTimeout();
                reason = EOnlineEnd::LinkBroken;
                error = e.what();
                done = true;
            }
            // Data that arrived before an error or the end is still announced before the loop
            // exits.
            if (online_.TakeNewData())
                Notify();
            if (done)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    } catch (...) {
        reason = EOnlineEnd::LinkBroken;
        error = "unexpected failure of the online stream";
    }
    try {
        // Stop runs on every path after a successful start, including a user stop and a broken
        // link.
        online_.Stop();
    } catch (...) {
        // The byte timeout is restored; a cancel the recorder did not take is left alone.
        try {
            device_.Connector().RestoreByteTimeout();
        } catch (...) {
        }
    }
    // endReason_ and error_ are written before finished_ is released, so a reader that sees
    // finished_ reads the final values.
    endReason_ = reason;
    error_ = error;
    live_.store(false, std::memory_order_release);
    finished_.store(true, std::memory_order_release);
    if (ended_)
        ended_();
}

bool TOnlineRun::CanTrigger() const
{
    // Recording type 0 has no trigger. Type 2 accepts a trigger at any time, while type 1 only
    // accepts one while TriggerState is 0.
    if (handTriggers_ == 0 || choices_.RecordingType == 0)
        return false;
    return choices_.RecordingType == 2 || online_.TriggerState() == 0;
}

void TOnlineRun::Trigger()
{
    if (!Live() || !CanTrigger())
        return;
    // Bit i of the state is event i + 1: the mask already counts that way.
    online_.ReleaseTrigger(handTriggers_);
}

void TOnlineRun::StoreSettingsInRecording()
{
    // All kMaxChannels slots are copied, including those beyond the active channel count.
    for (int c = 0; c < TVro8OnlineRecording::kMaxChannels; ++c) {
        online_.LoY[static_cast<std::size_t>(c)] = Settings.LoY[static_cast<std::size_t>(c)];
        online_.HiY[static_cast<std::size_t>(c)] = Settings.HiY[static_cast<std::size_t>(c)];
    }
    online_.LeftAxisChannels = Settings.LeftAxis;
    online_.RightAxisChannels = Settings.RightAxis;
    online_.AllChannels = Settings.Shown;
    online_.XChannel = Settings.XChannel;
}

} // namespace vro
