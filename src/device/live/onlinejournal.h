// TOnlineJournal: an online run journaled while it goes on (see
// core/recovery/recoveryjournal.h), for the real-time frame and
// `vro device online`.
//
// The caller creates it when the run has begun, calls Tick from its own loop
// or timer (every call appends what came in since the last chunk once the
// interval has passed), Finish after the run ended (the last samples), and
// Remove once the run's recording is saved or has a recovery copy of its
// own. Dropping the object without Remove leaves the journal for recovery.
//
// The samples are read from the stream's rings as the display reads them:
// the count (acquire) first, then the samples below it. While the run goes on
// the ring entry the stream writes next is never read, so at most the ring
// length less one sample is taken per chunk; after the end everything is.
//
// A write that fails is reported once (text 1404 through OnFailed); the
// journal then goes on trying with the following chunks.
//
// Threads: the caller's thread (not the stream's).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vro {

class TRecoveryJournal;
class TRecoveryStore;
class TVro8Measurement;
class TVro8OnlineRecording;
struct TJournalSamples;

class TOnlineJournal {
public:
    using TClock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kInterval{2};

    // Creates the entry; a failure is reported and the run goes on unjournaled.
    TOnlineJournal(TRecoveryStore& store, const TVro8OnlineRecording& online, const TVro8Measurement& sensors,
                   const std::string& comment, const std::string& name,
                   std::function<void(const std::string& message)> onFailed);
    ~TOnlineJournal();
    TOnlineJournal(const TOnlineJournal&) = delete;
    TOnlineJournal& operator=(const TOnlineJournal&) = delete;

    void Tick(TClock::time_point now = TClock::now());
    // The samples up to the run's end (call after the stream has stopped).
    void Finish();
    void Remove();
    const std::string& Id() const { return id_; }
    bool Journaling() const { return journal_ != nullptr; }
    // Samples journaled so far (counted from the start of the run).
    std::int64_t End() const;

    // The samples in [from, to) of the stream's rings.
    static TJournalSamples Take(const TVro8OnlineRecording& online, std::int64_t from, std::int64_t to);

private:
    void Append(bool finished);
    void Failed(const std::exception& e);

    TRecoveryStore& store_;
    const TVro8OnlineRecording& online_;
    std::string name_;
    std::function<void(const std::string&)> onFailed_;
    std::unique_ptr<TRecoveryJournal> journal_;
    std::string id_;
    TClock::time_point last_;
    bool reported_ = false;
};

} // namespace vro
