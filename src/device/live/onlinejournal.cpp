/*
 * Copies an online run into a recovery journal in chunks while the run goes on. The constructor
 * creates the journal entry in the store and remembers any failure. Tick appends at most once per
 * kInterval, Finish appends the rest, and Remove deletes the entry. Append decides which sample
 * range is still readable and not yet journaled, and Take copies that range out of the stream's
 * rings into a TJournalSamples block. Every write failure passes through Failed, which reports
 * only the first.
 */
#include "device/live/onlinejournal.h"

#include "core/recovery/recoveryjournal.h"
#include "core/recovery/recoverystore.h"
#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "device/manager/vro8manager.h"
#include "device/vro8online.h"

#include <algorithm>

namespace vro {

TOnlineJournal::TOnlineJournal(TRecoveryStore& store, const TVro8OnlineRecording& online,
                               const TVro8Measurement& sensors, const std::string& comment, const std::string& name,
                               std::function<void(const std::string&)> onFailed)
    : store_(store), online_(online), name_(name), onFailed_(std::move(onFailed)), last_(TClock::now())
{
    // If creating the journal fails, journal_ stays empty. Append then does nothing, and the run
    // continues unjournaled.
    try {
        auto [id, journal] = store_.CreateJournal(OnlineRecordingHeader(online, sensors), comment, name);
        id_ = std::move(id);
        journal_ = std::move(journal);
    } catch (const std::exception& e) {
        Failed(e);
    }
}

TOnlineJournal::~TOnlineJournal() = default;

std::int64_t TOnlineJournal::End() const { return journal_ ? journal_->End() : 0; }

void TOnlineJournal::Failed(const std::exception& e)
{
    // The flag is set even with no callback, so later failures stay silent either way.
    if (!reported_ && onFailed_)
        onFailed_(FormatMessage(text(1404), {name_, e.what()}));
    reported_ = true;
}

TJournalSamples TOnlineJournal::Take(const TVro8OnlineRecording& o, std::int64_t from, std::int64_t to)
{
    TJournalSamples s;
    const bool events = o.RecordingType == 2;
    const std::int32_t L = o.BufferLength;
    const int channels = o.ChannelCount;
    s.First = from;
    s.Count = static_cast<std::int32_t>(std::max<std::int64_t>(0, to - from));
    s.State.StartTime = o.StartTime();
    // A run still going has no stop time. The Now callback is used if it is set, and the start
    // time otherwise.
    s.State.StopTime = o.StopTime() != 0 ? o.StopTime() : (o.Now ? o.Now() : o.StartTime());
    s.State.PreTriggerCount = o.PreCount();
    s.State.PostTriggerCount = o.PostCount();
    s.State.TriggerState = o.TriggerState();
    s.State.TriggerTime = o.TriggerTime();
    const auto n = static_cast<std::size_t>(s.Count);
    s.Values.resize(n * static_cast<std::size_t>(channels));
    if (events) {
        s.MinValues.resize(s.Values.size());
        s.MaxValues.resize(s.Values.size());
        s.TimeStamps.resize(n);
        s.States.resize(n);
    }
    for (std::size_t k = 0; k < n; ++k) {
        const std::int64_t g = from + static_cast<std::int64_t>(k);
        // Event recordings are indexed by event number directly. Other types wrap the global
        // sample index into the ring, so g=2500 with L=1000 reads slot 500.
        const auto p = static_cast<std::int32_t>(events ? g : g % L);
        for (int c = 0; c < channels; ++c) {
            // Values are stored channel by channel: all n samples of channel 0, then all of
            // channel 1, and so on.
            const std::size_t at = static_cast<std::size_t>(c) * n + k;
            s.Values[at] = o.Value(c, p);
            if (events) {
                s.MinValues[at] = o.MinValue(c, p);
                s.MaxValues[at] = o.MaxValue(c, p);
            }
        }
        if (events) {
            s.TimeStamps[k] = static_cast<std::uint32_t>(o.TimeStamp(p));
            s.States[k] = o.State(p);
        }
    }
    return s;
}

void TOnlineJournal::Append(bool finished)
{
    if (!journal_)
        return;
    const bool events = online_.RecordingType == 2;
    // The count first: a reader that sees it also sees the samples below it.
    const std::int64_t total = events ? online_.WriteIndex() : online_.RecordCount();
    const std::int64_t L = online_.BufferLength;
    // Samples older than a ring are gone; the entry the stream writes next
    // is left alone while it runs.
    const std::int64_t oldest = std::max<std::int64_t>(0, total - (finished || events ? L : L - 1));
    const std::int64_t from = std::max(journal_->End(), oldest);
    // When finished, Append runs even with no new samples, so the final trigger and stop state is
    // still written.
    if (from >= total && !finished)
        return;
    try {
        // `to` is never below `from`, so Take never gets a negative count.
        journal_->Append(Take(online_, from, std::max(from, total)));
    } catch (const std::exception& e) {
        Failed(e);
    }
}

void TOnlineJournal::Tick(TClock::time_point now)
{
    if (now - last_ < kInterval)
        return;
    last_ = now;
    Append(false);
}

void TOnlineJournal::Finish() { Append(true); }

void TOnlineJournal::Remove()
{
    // Once the id and journal are cleared, End returns 0 and further Tick or Finish calls write
    // nothing.
    if (!id_.empty())
        store_.Remove(id_);
    journal_.reset();
    id_.clear();
}

} // namespace vro
