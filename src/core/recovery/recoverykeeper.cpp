/*
 * Keeps a list of open recordings that exist in no file and mirrors each one into the recovery
 * store. Track adds a recording and writes it at once, Idle drops saved recordings together with
 * their entries and rewrites the others when the interval has passed and their fingerprint has
 * changed, and Forget and ForgetAll remove entries on request. Each tracked item holds a pointer
 * to the recording, the store's entry id, the fingerprint last written, the time of the last
 * attempt and whether a failure was already reported.
 */
#include "core/recovery/recoverykeeper.h"

#include "core/recording/recording.h"
#include "core/recovery/recoverystore.h"
#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "core/util/md5.h"
#include "core/xml/xmlstream.h"

#include <algorithm>
#include <filesystem>

namespace vro {

namespace {

// The recorder's own name for the recording comes first; otherwise the last part of its file name
// is used.
std::string EntryName(const TRecording& r)
{
    if (!r.DeviceRecordingName.empty())
        return r.DeviceRecordingName;
    return std::filesystem::path(r.FileName).filename().string();
}

} // namespace

std::string TRecoveryKeeper::Fingerprint(const TRecording& r)
{
    std::string xml;
    TXmlWriter writer;
    writer.AttachStream(xml);
    writer.BeginElement("R");
    r.WriteParameters(writer);
    writer.EndElement("R");
    // The hash covers the parameters written as XML plus the channel and record counts, so sample
    // values that change while the counts and parameters stay the same leave it unchanged.
    return Md5Hex(xml + "|" + std::to_string(r.ChannelCount) + "|" + std::to_string(r.RecordCount));
}

void TRecoveryKeeper::Write(TTracked& t, TClock::time_point now)
{
    TRecording& r = *t.Recording;
    // Set before the attempt, so a failing write is retried only after another interval, not on
    // every idle call.
    t.Last = now;
    const std::string fingerprint = Fingerprint(r);
    try {
        const TRecoveryOrigin kind = r.RecordingSource == 1 ? TRecoveryOrigin::Online : TRecoveryOrigin::Download;
        // The old id lets the store reuse the entry; the id it returns replaces it, since the
        // store may have had to start a new one.
        t.Id = store_.WriteSnapshot(r, kind, EntryName(r), t.Id);
        // Recorded only after a successful write; after a failure the old fingerprint remains, so
        // the next due Idle tries again.
        t.Fingerprint = fingerprint;
    } catch (const std::exception& e) {
        if (!t.Reported && OnWriteFailed) {
            t.Reported = true;
            OnWriteFailed(FormatMessage(text(1404), {EntryName(r), e.what()}));
        }
        // Set even without a callback, so any later failure stays silent for this recording.
        t.Reported = true;
    }
}

void TRecoveryKeeper::Track(TRecording& r, TRecordingOrigin origin, TClock::time_point now)
{
    if (origin == TRecordingOrigin::File)
        return;
    // Only a raw pointer is kept: the recording must be forgotten before it is destroyed, because
    // Idle dereferences it.
    tracked_.push_back({&r, {}, {}, now, false});
    Write(tracked_.back(), now);
}

void TRecoveryKeeper::Idle(TClock::time_point now)
{
    // The index advances only when nothing was erased, because erasing shifts the next item into
    // slot i.
    for (std::size_t i = 0; i < tracked_.size();) {
        TTracked& t = tracked_[i];
        if (t.Recording->Saved) {
            if (!t.Id.empty())
                store_.Remove(t.Id);
            tracked_.erase(tracked_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (now - t.Last >= kInterval && Fingerprint(*t.Recording) != t.Fingerprint)
            Write(t, now);
        ++i;
    }
}

void TRecoveryKeeper::Forget(const TRecording& r)
{
    auto it = std::find_if(tracked_.begin(), tracked_.end(), [&](const TTracked& t) { return t.Recording == &r; });
    if (it == tracked_.end())
        return;
    if (!it->Id.empty())
        store_.Remove(it->Id);
    tracked_.erase(it);
}

void TRecoveryKeeper::ForgetAll()
{
    for (const auto& t : tracked_)
        if (!t.Id.empty())
            store_.Remove(t.Id);
    tracked_.clear();
}

std::optional<std::string> TRecoveryKeeper::EntryOf(const TRecording& r) const
{
    for (const auto& t : tracked_)
        if (t.Recording == &r && !t.Id.empty())
            return t.Id;
    return std::nullopt;
}

} // namespace vro
