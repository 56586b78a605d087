// TRecoveryKeeper: the recovery copies of the open documents that exist
// nowhere else. The recording manager tells it when a document joins the list
// (with its origin), and the program's idle loop calls Idle.
//
// - A recording read out of the recorder, measured online or restored from
//   an earlier copy is written to the store when it joins (before
//   AddRecording returns); one opened or imported from a file is not kept.
// - While it is unsaved, Idle writes it again at most every 10 s when it has
//   changed (the change shows in its parameters and counts).
// - Its entry goes when it is saved (Idle sees Saved, and the manager's save
//   paths say so at once), when it is closed without saving and when the
//   program quits with the user's consent (ForgetAll). A crash, a kill or a
//   cancelled quit keep it.
// - A failed write is reported once per recording (text 1404); the program
//   goes on with the copy it had.
//
// Threads: user-interface thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vro {

class TRecording;
class TRecoveryStore;

enum class TRecordingOrigin { File, Device, Online, Recovered };

class TRecoveryKeeper {
public:
    using TClock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kInterval{10};

    explicit TRecoveryKeeper(TRecoveryStore& store) : store_(store) {}
    TRecoveryKeeper(const TRecoveryKeeper&) = delete;
    TRecoveryKeeper& operator=(const TRecoveryKeeper&) = delete;

    // Text 1404 with the recording's name and the reason.
    std::function<void(const std::string& message)> OnWriteFailed;

    // Writes the first copy (origins other than File).
    void Track(TRecording& recording, TRecordingOrigin origin, TClock::time_point now = TClock::now());
    void Idle(TClock::time_point now = TClock::now());
    // The recording was saved or closed: its entry goes.
    void Forget(const TRecording& recording);
    void ForgetAll();
    // The entry that holds the recording's copy, if any.
    std::optional<std::string> EntryOf(const TRecording& recording) const;
    TRecoveryStore& Store() { return store_; }

    // What a change of the recording shows in (parameters, counts).
    static std::string Fingerprint(const TRecording& recording);

private:
    struct TTracked {
        TRecording* Recording = nullptr;
        std::string Id;
        std::string Fingerprint;
        TClock::time_point Last{};
        bool Reported = false;
    };
    void Write(TTracked& t, TClock::time_point now);

    TRecoveryStore& store_;
    std::vector<TTracked> tracked_;
};

} // namespace vro
