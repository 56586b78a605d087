// TRecoveryStore: the recovery copies of measurements that exist nowhere else
// yet (a read-out not saved, an online run), in
// $XDG_STATE_HOME/vrowin/recovery (~/.local/state/vrowin/recovery when the
// variable is unset or not absolute); the folder has mode 0700, its files 0600.
//
// An entry is a data file (a recording file "ID.vxrf", or an online run's
// journal "ID.vxoj", see recoveryjournal.h) and its description "ID.json"
// (Id, Origin "download" or "online", Program, Name, Created, Owner,
// Channels, Samples, Data). The data is written first, the description last,
// both through TAtomicFile: an entry without a description is not listed.
//
// Owners: each program that writes entries holds an flock on its own lock
// file "owner-OWNER.lock" for as long as it runs. An entry is live while its
// owner's lock is held (by this program or another running one) and orphaned
// once the owner is gone (ended without tidying up, killed, crashed, power
// lost). Only orphaned entries may be adopted, restored or discarded by
// another program; adopting one moves it under this program's lock.
//
// Names from outside (an ID typed on the command line) pass SafeFileName and
// FileInFolder before they name a file.
//
// Threads: one object per thread; several programs share the folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vro {

class TRecording;
class TRecoveryJournal;
struct TOnlineRecordingData;

enum class TRecoveryOrigin { Download, Online };

struct TRecoveryEntry {
    std::string Id;
    TRecoveryOrigin Origin = TRecoveryOrigin::Download;
    std::string Program;
    std::string Name;
    std::string Created; // ISO 8601, UTC ("2026-12-13T15:40:00Z")
    std::string Owner;
    std::int32_t Channels = 0;
    std::int64_t Samples = 0;
    bool Live = false;
    bool Journal = false; // the data is an online run's journal
    std::filesystem::path Data;
};

std::string RecoveryOriginWord(TRecoveryOrigin origin);

// Raised for an entry that does not exist, is live, or cannot be read.
class ERecovery : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TRecoveryStore {
public:
    // The folder from the environment (XDG_STATE_HOME or HOME).
    static std::filesystem::path DefaultFolder();

    // Nothing is created until the first entry is written.
    explicit TRecoveryStore(std::string program, std::filesystem::path folder = DefaultFolder());
    // Releases the owner lock; the entries stay (their owner is then gone).
    ~TRecoveryStore();
    TRecoveryStore(const TRecoveryStore&) = delete;
    TRecoveryStore& operator=(const TRecoveryStore&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    const std::string& Owner() const { return owner_; }

    // Writes a recording as a new entry (or over the entry `id`, which must
    // be this program's); returns its id. Raises EFileWrite; an entry that
    // existed keeps its last complete copy.
    std::string WriteSnapshot(TRecording& recording, TRecoveryOrigin origin, const std::string& name,
                              const std::string& id = {});
    // A new entry holding an online run's journal.
    std::pair<std::string, std::unique_ptr<TRecoveryJournal>> CreateJournal(const TOnlineRecordingData& header,
                                                                            const std::string& comment,
                                                                            const std::string& name);

    std::vector<TRecoveryEntry> List() const;
    std::vector<TRecoveryEntry> Orphaned() const;
    std::optional<TRecoveryEntry> Find(const std::string& id) const;

    // Moves an orphaned entry under this program's lock; raises ERecovery
    // (text 1405) when it is live.
    TRecoveryEntry Adopt(const std::string& id);
    // The entry's recording (not named: a document without a file yet).
    // The entry must be this program's or orphaned.
    std::unique_ptr<TRecording> Restore(const std::string& id) const;
    // Removes an orphaned entry or one of this program's; raises ERecovery
    // when another running program holds it.
    void Discard(const std::string& id);
    // Removes one of this program's entries (nothing when it is gone).
    void Remove(const std::string& id);

private:
    void EnsureOwner();
    std::filesystem::path MetaPath(const std::string& id) const;
    std::optional<TRecoveryEntry> ReadMeta(const std::filesystem::path& meta) const;
    void WriteMeta(const TRecoveryEntry& e);
    bool OwnerAlive(const std::string& owner) const;
    std::string NewId() const;
    void RemoveFiles(const std::string& id);
    TRecoveryEntry Require(const std::string& id) const;

    std::string program_;
    std::filesystem::path folder_;
    std::string owner_;
    int lockFd_ = -1;
};

} // namespace vro
