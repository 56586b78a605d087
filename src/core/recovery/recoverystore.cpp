/*
 * Keeps recovery copies in one folder, each entry being a JSON description named by its id plus
 * one data file, either a whole-recording snapshot or an online journal. Every store instance
 * picks a random owner name and holds an exclusive flock on that owner's lock file. An entry whose
 * owner's lock is not held by anyone is an orphan that another instance may adopt, restore or
 * discard. The writing methods call EnsureOwner first, so the folder and the lock appear only on
 * the first write. Descriptions are read back with checks on size, id, origin and data name, and
 * anything that fails those checks is treated as no entry.
 */
#include "core/recovery/recoverystore.h"

#include "core/recording/recording.h"
#include "core/recovery/recoveryjournal.h"
#include "core/template/safefilename.h"
#include "core/text/texts.h"
#include "core/util/atomicfile.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <random>

namespace vro {

namespace fs = std::filesystem;

namespace {

using json = nlohmann::json;

constexpr char kMetaExt[] = ".json";
constexpr char kSnapshotExt[] = ".vxrf";
constexpr char kJournalExt[] = ".vxoj";
// ReadMeta rejects a larger description before it reads or parses anything.
constexpr std::size_t kMaxMetaBytes = 64 * 1024;

// Fresh from the system each time: a generator kept in memory would give a
// forked child the same owner name as its parent.
std::string RandomHex(int digits)
{
    std::random_device gen;
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < digits; ++i)
        s += hex[gen() & 15];
    return s;
}

std::string UtcText(const char* format)
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[40];
    // The formats used here produce at most 20 characters, which leaves room in the buffer.
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

// Ids and owners are ours: letters, digits and '-', so that anything else
// given from outside is refused before it comes near a file name.
bool PlainName(const std::string& s)
{
    // Anything empty or longer than 64 characters is refused, which bounds the file names built
    // from it.
    if (s.empty() || s.size() > 64)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
            return false;
    return true;
}

fs::path LockPath(const fs::path& folder, const std::string& owner)
{
    return FileInFolder(folder, SafeFileName("owner-" + owner + ".lock"));
}

void MakeFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Raises when creation failed or when the path exists but is not a directory; the folder is
    // then limited to the user.
    if (ec || !fs::is_directory(folder))
        throw EFileWrite("Cannot create \"" + folder.string() + "\": " + (ec ? ec.message() : "not a folder"));
    ::chmod(folder.c_str(), 0700);
}

} // namespace

std::string RecoveryOriginWord(TRecoveryOrigin origin)
{
    // Only Online maps to "online", and ReadMeta accepts exactly these two words.
    return origin == TRecoveryOrigin::Online ? "online" : "download";
}

fs::path TRecoveryStore::DefaultFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    fs::path base;
    // XDG_STATE_HOME is used only when it is set, non-empty and absolute; otherwise
    // HOME/.local/state is used, with "/" when HOME is missing. For example, HOME=/home/u gives
    // /home/u/.local/state/vrowin/recovery.
    if (state && *state && fs::path(state).is_absolute()) {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = fs::path(home && *home ? home : "/") / ".local" / "state";
    }
    return base / "vrowin" / "recovery";
}

TRecoveryStore::TRecoveryStore(std::string program, fs::path folder)
    : program_(std::move(program)), folder_(std::move(folder)), owner_(RandomHex(16))
{}

TRecoveryStore::~TRecoveryStore()
{
    if (lockFd_ >= 0) {
        // Our entries stay behind as orphans only when some remain; the lock
        // file itself goes either way (an orphan's owner needs no file).
        ::unlink(LockPath(folder_, owner_).c_str());
        ::close(lockFd_);
    }
}

void TRecoveryStore::EnsureOwner()
{
    // Idempotent: once the lock is held, later writes skip the folder and lock setup.
    if (lockFd_ >= 0)
        return;
    MakeFolder(folder_);
    const fs::path lock = LockPath(folder_, owner_);
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EFileWrite("Cannot create \"" + lock.string() + "\": " + std::strerror(errno));
    // Non-blocking, so a lock already held elsewhere makes this fail at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        throw EFileWrite("Cannot lock \"" + lock.string() + "\": " + why);
    }
    lockFd_ = fd;
}

bool TRecoveryStore::OwnerAlive(const std::string& owner) const
{
    // For the store's own name, being alive means holding the lock right now.
    if (owner == owner_)
        return lockFd_ >= 0;
    if (!PlainName(owner))
        return false;
    const int fd = ::open(LockPath(folder_, owner).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false; // no lock file: its owner ended
    // A failing shared lock with EWOULDBLOCK means some process holds the exclusive lock. A
    // successful one means nobody does, and closing the descriptor releases it again. Any other
    // error counts as not alive.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

std::string TRecoveryStore::NewId() const
{
    std::string id;
    std::error_code ec;
    // The id is the UTC time to the second plus six random hex digits, redrawn while a description
    // with that id already exists.
    do
        id = UtcText("%Y%m%d-%H%M%S-") + RandomHex(6);
    while (fs::exists(MetaPath(id), ec));
    return id;
}

fs::path TRecoveryStore::MetaPath(const std::string& id) const
{
    // Raises for a name that is not plain; Find and Remove check first so that they can return
    // quietly instead.
    if (!PlainName(id))
        throw ERecovery("no measurement \"" + id + "\" to recover");
    return FileInFolder(folder_, SafeFileName(id + kMetaExt));
}

void TRecoveryStore::WriteMeta(const TRecoveryEntry& e)
{
    // Data is stored as a bare file name, and ReadMeta rebuilds the path inside the folder.
    const json j = {{"Id", e.Id},
                    {"Origin", RecoveryOriginWord(e.Origin)},
                    {"Program", e.Program},
                    {"Name", e.Name},
                    {"Created", e.Created},
                    {"Owner", e.Owner},
                    {"Channels", e.Channels},
                    {"Samples", e.Samples},
                    {"Data", e.Data.filename().string()}};
    const fs::path meta = MetaPath(e.Id);
    WriteFileAtomically(meta, j.dump(2) + "\n");
    ::chmod(meta.c_str(), 0600);
}

std::optional<TRecoveryEntry> TRecoveryStore::ReadMeta(const fs::path& meta) const
{
    std::error_code ec;
    // The size is checked before anything is read, so an oversized or unreadable file costs no
    // parse.
    const auto size = fs::file_size(meta, ec);
    if (ec || size > kMaxMetaBytes)
        return std::nullopt;
    try {
        const json j = json::parse(ReadWholeFile(meta));
        TRecoveryEntry e;
        e.Id = j.at("Id").get<std::string>();
        // The id must match the description's own file name, so a description copied under another
        // name is rejected.
        if (!PlainName(e.Id) || meta.filename() != e.Id + kMetaExt)
            return std::nullopt;
        const std::string origin = j.at("Origin").get<std::string>();
        if (origin != "download" && origin != "online")
            return std::nullopt;
        e.Origin = origin == "online" ? TRecoveryOrigin::Online : TRecoveryOrigin::Download;
        e.Program = j.at("Program").get<std::string>();
        e.Name = j.at("Name").get<std::string>();
        e.Created = j.at("Created").get<std::string>();
        e.Owner = j.at("Owner").get<std::string>();
        e.Channels = j.at("Channels").get<std::int32_t>();
        e.Samples = j.at("Samples").get<std::int64_t>();
        const std::string data = j.at("Data").get<std::string>();
        // The data name must be the id plus one of the two extensions, and the extension decides
        // whether the entry is a journal.
        if (data != e.Id + kSnapshotExt && data != e.Id + kJournalExt)
            return std::nullopt;
        e.Journal = data == e.Id + kJournalExt;
        e.Data = FileInFolder(folder_, SafeFileName(data));
        if (!fs::exists(e.Data, ec))
            return std::nullopt;
        // Liveness is taken from the owner's lock at the moment of reading.
        e.Live = OwnerAlive(e.Owner);
        return e;
    } catch (const std::exception&) {
        return std::nullopt; // a description cut short or not ours: not an entry
    }
}

std::string TRecoveryStore::WriteSnapshot(TRecording& recording, TRecoveryOrigin origin, const std::string& name,
                                          const std::string& idIn)
{
    EnsureOwner();
    TRecoveryEntry e;
    std::optional<TRecoveryEntry> before;
    // An earlier entry is reused only if it belongs to this store; a missing, unreadable or
    // foreign one leads to a fresh id, so another owner's entry is never overwritten.
    if (!idIn.empty() && PlainName(idIn))
        before = ReadMeta(MetaPath(idIn));
    if (before && before->Owner == owner_) {
        e = *before;
        e.Journal = false;
    } else {
        e.Id = NewId();
        e.Program = program_;
        e.Created = UtcText("%Y-%m-%dT%H:%M:%SZ");
        e.Owner = owner_;
    }
    e.Origin = origin;
    e.Name = name;
    e.Channels = recording.ChannelCount;
    e.Samples = recording.RecordCount;
    // The previous data file, which is empty for a fresh entry and may be a journal.
    const fs::path old = e.Data;
    e.Data = FileInFolder(folder_, SafeFileName(e.Id + kSnapshotExt));
    // The whole file at once: FileName, Saved and the host stay as they are.
    WriteFileAtomically(e.Data, recording.SaveToString());
    ::chmod(e.Data.c_str(), 0600);
    // The data file is written before the description, so a written description names a data file
    // that is already on disk.
    WriteMeta(e);
    std::error_code ec;
    // A snapshot replacing a snapshot has the same path and removes nothing; only a replaced
    // journal goes.
    if (!old.empty() && old != e.Data)
        fs::remove(old, ec); // the journal the snapshot replaces
    return e.Id;
}

std::pair<std::string, std::unique_ptr<TRecoveryJournal>>
TRecoveryStore::CreateJournal(const TOnlineRecordingData& header, const std::string& comment, const std::string& name)
{
    EnsureOwner();
    TRecoveryEntry e;
    e.Id = NewId();
    e.Origin = TRecoveryOrigin::Online;
    e.Program = program_;
    e.Name = name;
    e.Created = UtcText("%Y-%m-%dT%H:%M:%SZ");
    e.Owner = owner_;
    // Samples stays zero here; List counts a journal's samples from its file.
    e.Channels = static_cast<std::int32_t>(header.Channels.size());
    e.Journal = true;
    e.Data = FileInFolder(folder_, SafeFileName(e.Id + kJournalExt));
    // If the journal cannot be created, the constructor raises before any description is written.
    auto journal = std::make_unique<TRecoveryJournal>(e.Data, header, comment);
    WriteMeta(e);
    return {e.Id, std::move(journal)};
}

std::vector<TRecoveryEntry> TRecoveryStore::List() const
{
    std::vector<TRecoveryEntry> list;
    std::error_code ec;
    // Any directory error ends the walk, so a missing folder yields an empty list.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (p.extension() != kMetaExt || !it->is_regular_file(ec))
            continue;
        if (auto e = ReadMeta(p)) {
            if (e->Journal) {
                // A journal counts what its sound chunks hold.
                try {
                    const TJournalContents c = TRecoveryJournal::Read(e->Data);
                    e->Samples = TRecoveryJournal::HandOverCount(c);
                } catch (const std::exception&) {
                    e->Samples = 0;
                }
            }
            list.push_back(std::move(*e));
        }
    }
    // The fixed-width UTC text sorts in the same order as the times, and the id breaks ties.
    std::sort(list.begin(), list.end(), [](const TRecoveryEntry& a, const TRecoveryEntry& b) {
        return a.Created != b.Created ? a.Created < b.Created : a.Id < b.Id;
    });
    return list;
}

std::vector<TRecoveryEntry> TRecoveryStore::Orphaned() const
{
    std::vector<TRecoveryEntry> list;
    for (auto& e : List())
        if (!e.Live)
            list.push_back(std::move(e));
    return list;
}

std::optional<TRecoveryEntry> TRecoveryStore::Find(const std::string& id) const
{
    if (!PlainName(id))
        return std::nullopt;
    return ReadMeta(MetaPath(id));
}

TRecoveryEntry TRecoveryStore::Require(const std::string& id) const
{
    auto e = Find(id);
    if (!e)
        throw ERecovery("no measurement \"" + id + "\" to recover");
    return *e;
}

TRecoveryEntry TRecoveryStore::Adopt(const std::string& id)
{
    TRecoveryEntry e = Require(id);
    if (e.Owner == owner_)
        return e;
    // Entries whose owner is still running are refused.
    if (e.Live)
        throw ERecovery(text(1405));
    EnsureOwner();
    const std::string oldOwner = e.Owner;
    // Holding the old owner's lock while the description changes keeps a
    // second program from adopting the same entry at the same moment.
    int fd = -1;
    if (PlainName(e.Owner)) {
        // Opening with O_CREAT lets the lock be held even when the old owner's file is gone. If
        // another process already holds it, adoption is refused; if the open fails, adoption goes
        // ahead without the lock.
        fd = ::open(LockPath(folder_, e.Owner).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            throw ERecovery(text(1405));
        }
    }
    try {
        // Read again under the lock, so an entry that another adopter took in the meantime is
        // refused.
        auto again = ReadMeta(MetaPath(id));
        if (!again || again->Owner != e.Owner)
            throw ERecovery(text(1405));
        e.Owner = owner_;
        WriteMeta(e);
    } catch (...) {
        if (fd >= 0)
            ::close(fd);
        throw;
    }
    if (fd >= 0) {
        // Its other entries (if any) stay orphaned: no lock file, no owner.
        ::unlink(LockPath(folder_, oldOwner).c_str());
        ::close(fd);
    }
    e.Live = true;
    return e;
}

std::unique_ptr<TRecording> TRecoveryStore::Restore(const std::string& id) const
{
    const TRecoveryEntry e = Require(id);
    // Orphans and the store's own entries can be restored, but only Adopt changes the owner.
    if (e.Live && e.Owner != owner_)
        throw ERecovery(text(1405));
    try {
        if (e.Journal)
            return TRecoveryJournal::Restore(e.Data);
        auto r = std::make_unique<TRecording>();
        r->LoadFromFile(e.Data);
        // The restored snapshot becomes an unsaved document with no file name.
        r->FileName.clear();
        r->NameConfirmed = false;
        r->Saved = false;
        return r;
    } catch (const ERecovery&) {
        throw;
    } catch (const std::exception& ex) {
        throw ERecovery("the recovery copy of \"" + e.Name + "\" cannot be read: " + ex.what());
    }
}

void TRecoveryStore::RemoveFiles(const std::string& id)
{
    std::error_code ec;
    // The description first: without it the data is no entry any more.
    fs::remove(MetaPath(id), ec);
    // Both data names are removed whatever kind the entry was, and errors are ignored.
    fs::remove(FileInFolder(folder_, SafeFileName(id + kSnapshotExt)), ec);
    fs::remove(FileInFolder(folder_, SafeFileName(id + kJournalExt)), ec);
}

void TRecoveryStore::Discard(const std::string& id)
{
    const TRecoveryEntry e = Require(id);
    // Discard raises for a live foreign entry, while Remove silently skips foreign, unreadable and
    // non-plain ids.
    if (e.Live && e.Owner != owner_)
        throw ERecovery(text(1405));
    RemoveFiles(id);
}

void TRecoveryStore::Remove(const std::string& id)
{
    if (!PlainName(id))
        return;
    auto e = ReadMeta(MetaPath(id));
    if (e && e->Owner == owner_)
        RemoveFiles(id);
}

} // namespace vro
