// TRecoveryJournal: the samples of an online run on disk while the run goes
// on, so that a crash, a kill or a power loss costs at most the samples of
// the last interval.
//
// The file is a sequence of chunks, each
//     tag (4 bytes) | payload length (u32 LE) | payload | MD5 of the three before (32 hex digits)
// The first chunk ("VJH1") holds the run's description as JSON: what
// FillFromOnline needs besides the samples (type, rate, channels, display
// ranges, axes, ring length, comment). Every further chunk ("VJS1") holds
// samples: the index of the first one counted from the start of the run, the
// count, the run's state at that moment (start and stop time, pre-trigger
// count, trigger), then the values channel by channel (event logs also the
// minimum and maximum values, time stamps and states).
//
// Writing: the header goes through TAtomicFile (the file appears whole);
// every later chunk is appended and followed by fdatasync. A failed append is
// cut off again, so later chunks still follow a complete one. When the file
// holds twice the ring length it is rewritten (through TAtomicFile) with the
// header and the last ring length of samples in one chunk.
//
// Reading stops at the first chunk that is short or whose MD5 does not
// match; what came before is the run as far as it was journaled. Samples
// must follow on: a chunk that does not continue the one before starts the
// samples anew. A restore builds the recording exactly as the end of the run
// would have built it from those samples (FillFromOnline, then the time-stamp
// repair the run's own end does).
//
// Threads: one writer; readers open the file on their own.
#pragma once

#include "core/construct/construct.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vro {

class TRecording;

// The run's state at the moment a chunk was taken.
struct TJournalRunState {
    double StartTime = 0;
    double StopTime = 0;
    std::int32_t PreTriggerCount = 0;
    std::int32_t PostTriggerCount = 0;
    std::int32_t TriggerState = 0;
    double TriggerTime = 0;
};

// Samples in record order, channel after channel: Values[c * Count + k].
struct TJournalSamples {
    std::int64_t First = 0;
    std::int32_t Count = 0;
    TJournalRunState State;
    std::vector<std::int32_t> Values;
    std::vector<std::int32_t> MinValues; // event logs only
    std::vector<std::int32_t> MaxValues;
    std::vector<std::uint32_t> TimeStamps;
    std::vector<std::uint16_t> States;
};

// What a journal holds: the description (rings empty) and the samples of the
// last contiguous stretch, at most the ring length, ending at End.
struct TJournalContents {
    TOnlineRecordingData Header;
    std::string Comment;
    TJournalSamples Samples; // First..First+Count-1
    std::int64_t Chunks = 0; // sample chunks read
};

class TRecoveryJournal {
public:
    // Creates the journal with its header (mode 0600); raises EFileWrite.
    // `header`'s rings are not used.
    TRecoveryJournal(std::filesystem::path path, const TOnlineRecordingData& header, std::string comment);
    ~TRecoveryJournal();
    TRecoveryJournal(const TRecoveryJournal&) = delete;
    TRecoveryJournal& operator=(const TRecoveryJournal&) = delete;

    // Appends one chunk and syncs it; raises EFileWrite (the file then ends
    // with the last complete chunk again, so a later Append may succeed).
    void Append(const TJournalSamples& samples);
    const std::filesystem::path& Path() const { return path_; }
    // The index after the last sample journaled (what the next chunk starts with).
    std::int64_t End() const { return end_; }

    // Raises std::runtime_error when the file has no sound header.
    static TJournalContents Read(const std::filesystem::path& path);
    // The recording the run's end would have built; raises on a journal
    // without a sound header or without samples.
    static std::unique_ptr<TRecording> Restore(const std::filesystem::path& path);
    static std::unique_ptr<TRecording> Restore(const TJournalContents& contents);
    // The count the end of the run hands over for these contents.
    static std::int32_t HandOverCount(const TJournalContents& contents);

private:
    void Rotate();

    std::filesystem::path path_;
    TOnlineRecordingData header_;
    std::string comment_;
    std::string headerChunk_;
    int fd_ = -1;
    std::int64_t end_ = 0;
    std::int64_t inFile_ = 0; // samples in the file since it was last written anew
    std::int64_t goodSize_ = 0;
};

} // namespace vro
