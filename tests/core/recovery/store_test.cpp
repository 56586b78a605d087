// The recovery store: where it lives and with which modes, live and orphaned
// entries with a real second process holding its lock, adopt/restore/discard,
// a failed write that keeps the previous copy, and the documents' copies
// through the recording manager (kept, rewritten, removed).
#include "core/construct/construct.h"
#include "core/manager/manager_support.h"
#include "core/recording/recording.h"
#include "core/recovery/recoverykeeper.h"
#include "core/recovery/recoverystore.h"
#include "core/text/texts.h"
#include "core/util/atomicfile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vro {
namespace {

// A recording as an online run of `records` samples builds it.
std::unique_ptr<TRecording> Measurement(std::int32_t records, int channels = 2)
{
    // A type-0 run whose ring holds exactly `records` samples, all handed over. The values
    // (k*31+c*7)%9000-4500 stay within -4500..4499, inside the ±5000 range.
    TOnlineRecordingData d;
    d.RecordingType = 0;
    d.SampleRate = 9;
    d.BufferLength = records;
    d.WriteIndex = 0;
    d.StartTime = 46000;
    d.StopTime = 46000.01;
    for (int c = 0; c < channels; ++c) {
        TDeviceChannelInfo i;
        i.Input = c;
        i.Name = "S" + std::to_string(c);
        i.Unit = "bar";
        i.LoRange = -5000;
        i.HiRange = 5000;
        d.Channels.push_back(i);
        std::vector<std::int32_t> v(static_cast<std::size_t>(records));
        for (std::int32_t k = 0; k < records; ++k)
            v[static_cast<std::size_t>(k)] = (k * 31 + c * 7) % 9000 - 4500;
        d.Values.push_back(std::move(v));
    }
    auto r = std::make_unique<TRecording>();
    FillFromOnline(*r, d, records);
    return r;
}

class StoreTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        // The folder is only cleared, not created, so the tests can check that the store creates
        // it only when it first writes.
        dir = fs::temp_directory_path() / ("vro-recovery-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(StoreTest, FolderFromTheEnvironmentAndItsModes)
{
    // Keeps the caller's environment so it can be restored below; an unset XDG_STATE_HOME stays
    // unset afterwards.
    const char* oldState = std::getenv("XDG_STATE_HOME");
    const std::string keepState = oldState ? oldState : "";
    const std::string keepHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
    // An absolute XDG_STATE_HOME is used as the base for program name/recovery.
    EXPECT_EQ(TRecoveryStore::DefaultFolder(), dir / "vrowin" / "recovery");
    ::setenv("HOME", "/home/tester", 1);
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    // A relative XDG_STATE_HOME is ignored, and the folder falls back to HOME/.local/state, the
    // same as when the variable is unset.
    EXPECT_EQ(TRecoveryStore::DefaultFolder(), fs::path("/home/tester/.local/state/vrowin/recovery"));
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(TRecoveryStore::DefaultFolder(), fs::path("/home/tester/.local/state/vrowin/recovery"));
    ::setenv("HOME", keepHome.c_str(), 1);
    if (oldState)
        ::setenv("XDG_STATE_HOME", keepState.c_str(), 1);

    TRecoveryStore store("vrowin", dir / "recovery");
    EXPECT_TRUE(store.List().empty()); // nothing there, nothing created
    EXPECT_FALSE(fs::exists(dir / "recovery"));
    auto r = Measurement(100);
    // The first write creates the folder with mode 0700 and each file with mode 0600.
    const std::string id = store.WriteSnapshot(*r, TRecoveryOrigin::Download, "Pump");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "recovery").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    int files = 0;
    for (const auto& f : fs::directory_iterator(dir / "recovery")) {
        ASSERT_EQ(::stat(f.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << f.path();
        ++files;
    }
    EXPECT_EQ(files, 3); // data, description, owner lock
    const auto list = store.List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Id, id);
    EXPECT_EQ(list[0].Name, "Pump");
    EXPECT_EQ(list[0].Program, "vrowin");
    EXPECT_EQ(list[0].Channels, 2);
    EXPECT_EQ(list[0].Samples, 100);
    // Live because this store holds the entry's owner lock.
    EXPECT_TRUE(list[0].Live);
    // Ids from outside never name another file.
    EXPECT_FALSE(store.Find("../recovery").has_value());
    EXPECT_THROW(store.Discard("a/b"), ERecovery);
}

TEST_F(StoreTest, AnotherProgramsEntryIsLiveUntilItIsKilled)
{
    auto r = Measurement(500, 3);
    const std::string bytes = r->SaveToString();
    // The child reports its entry id over toParent. Nothing is ever written to toChild, so the
    // child blocks in read and holds its lock until it is killed.
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    // Forking gives a real second process, so the lock is held outside this process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other program: writes its copy, says so, and waits to be killed.
        TRecoveryStore other("vrowin", dir);
        const std::string id = other.WriteSnapshot(*r, TRecoveryOrigin::Online, "Run");
        (void)!::write(toParent[1], id.data(), id.size());
        char c;
        (void)!::read(toChild[0], &c, 1);
        ::_exit(0);
    }
    char buf[64] = {};
    const ssize_t n = ::read(toParent[0], buf, sizeof buf);
    ASSERT_GT(n, 0);
    const std::string id(buf, static_cast<std::size_t>(n));

    // A store of another program name still lists the same folder's entries.
    TRecoveryStore store("vro", dir);
    ASSERT_EQ(store.List().size(), 1u);
    // While the owner lives, the entry is live and not orphaned, and adopt, restore and discard
    // all refuse with ERecovery.
    EXPECT_TRUE(store.List()[0].Live);
    EXPECT_TRUE(store.Orphaned().empty());
    EXPECT_THROW(store.Adopt(id), ERecovery);
    EXPECT_THROW(store.Restore(id), ERecovery);
    EXPECT_THROW(store.Discard(id), ERecovery);

    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(toParent[0]);
    ::close(toParent[1]);
    ::close(toChild[0]);
    ::close(toChild[1]);

    // Once the child is killed and reaped, its entry shows as orphaned and keeps the origin it was
    // written with.
    const auto orphans = store.Orphaned();
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].Origin, TRecoveryOrigin::Online);
    EXPECT_EQ(store.Restore(id)->SaveToString(), bytes);
    // Adopted, it is this program's: live to others, still ours to restore.
    const TRecoveryEntry adopted = store.Adopt(id);
    // Adopting moves ownership to this store, so other stores now see the entry as live again.
    EXPECT_EQ(adopted.Owner, store.Owner());
    {
        TRecoveryStore third("vro", dir);
        EXPECT_TRUE(third.List().at(0).Live);
        EXPECT_THROW(third.Discard(id), ERecovery);
    }
    EXPECT_EQ(store.Restore(id)->SaveToString(), bytes);
    // Only the owner may discard. Afterwards the entry is gone from the list and a restore throws.
    store.Discard(id);
    EXPECT_TRUE(store.List().empty());
    EXPECT_THROW(store.Restore(id), ERecovery);
}

TEST_F(StoreTest, FailedWriteKeepsThePreviousCopyAndIsReportedOnce)
{
    TRecoveryStore store("vrowin", dir);
    TRecoveryKeeper keeper(store);
    std::vector<std::string> reports;
    // Collects every failure message so the test can count reports.
    keeper.OnWriteFailed = [&](const std::string& m) { reports.push_back(m); };
    auto r = Measurement(200);
    r->FileName = "Untitled1";
    const auto t0 = TRecoveryKeeper::TClock::now();
    keeper.Track(*r, TRecordingOrigin::Device, t0);
    // Track has already written a copy, so EntryOf is set and can be dereferenced.
    const std::string id = *keeper.EntryOf(*r);
    const std::string before = store.Restore(id)->SaveToString();

    // A file-size limit fails the next, larger write as a full disk would.
    r = Measurement(200000);
    r->FileName = "Untitled1";
    TRecoveryKeeper again(store);
    again.OnWriteFailed = [&](const std::string& m) { reports.push_back(m); };
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Ignoring SIGXFSZ makes an oversized write fail with an error instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Overwriting the existing id fails with EFileWrite, and the earlier copy must survive.
    EXPECT_THROW(store.WriteSnapshot(*r, TRecoveryOrigin::Download, "Untitled1", id), EFileWrite);
    again.Track(*r, TRecordingOrigin::Device, t0);
    r->Comment = "changed";
    // Track and this Idle both run under the limit, yet only one report reaches the callbacks.
    again.Idle(t0 + std::chrono::seconds(11));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(store.Restore(id)->SaveToString(), before);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Untitled1"), std::string::npos);
    // The message starts with the first ten characters of text 1404 and names the document.
    EXPECT_EQ(reports[0].rfind(text(1404).substr(0, 10), 0), 0u);
    // Room again: the next change is written.
    r->Comment = "changed again";
    // 11 s after the failed attempt at 11 s, the next change is written and an entry exists again.
    again.Idle(t0 + std::chrono::seconds(22));
    ASSERT_TRUE(again.EntryOf(*r));
    EXPECT_EQ(store.Restore(*again.EntryOf(*r))->SaveToString(), r->SaveToString());
}

class KeeperTest : public StoreTest {
protected:
    TIniList config;
    TScriptedUi ui;
};

TEST_F(KeeperTest, DocumentsFromTheRecorderKeepACopyUntilSavedOrClosed)
{
    TRecoveryStore store("vrowin", dir / "rec");
    TRecoveryKeeper keeper(store);
    // The manager tells the keeper about each document it adds, saves and closes.
    TRecordingManager docs(config, ui);
    docs.Recovery = &keeper;

    // A file opened is not kept; a read-out and an online run are, at once.
    docs.AddRecording(Measurement(10));
    TRecording& readOut = docs.AddRecording(Measurement(20), true, TRecordingOrigin::Device);
    TRecording& online = docs.AddRecording(Measurement(30), true, TRecordingOrigin::Online);
    ASSERT_EQ(store.List().size(), 2u);
    const std::string onlineId = *keeper.EntryOf(online);
    EXPECT_EQ(store.Restore(*keeper.EntryOf(readOut))->SaveToString(), readOut.SaveToString());

    // A change is written on idle, not sooner than 10 s after the last copy.
    const auto t0 = TRecoveryKeeper::TClock::now();
    online.Comment = "after the run";
    // One second is too soon, so the stored copy still has the old, empty comment; at 11 s the
    // change is written.
    keeper.Idle(t0 + std::chrono::seconds(1));
    EXPECT_EQ(store.Restore(onlineId)->Comment, "");
    keeper.Idle(t0 + std::chrono::seconds(11));
    EXPECT_EQ(store.Restore(onlineId)->Comment, "after the run");

    // A cancelled close (and a cancelled quit) keeps the copy.
    ui.answers = {TMsgAnswer::Cancel};
    EXPECT_FALSE(docs.Close(&online));
    ui.checkAnswers = {TCheckSaveAnswer::Cancel};
    EXPECT_FALSE(docs.CheckUnsaved());
    EXPECT_EQ(store.List().size(), 2u);

    // Saved: the copy goes.
    online.FileName = (dir / "run.vxrf").string();
    online.NameConfirmed = true;
    EXPECT_TRUE(docs.Save(&online));
    EXPECT_FALSE(store.Find(onlineId).has_value());
    // Closed without saving: the copy goes.
    ui.answers = {TMsgAnswer::No};
    EXPECT_TRUE(docs.Close(&readOut));
    EXPECT_TRUE(store.List().empty());

    // Switched off: no new copies.
    cfg::Write(config, cfg::kRecoveryEnabled, false);
    docs.AddRecording(Measurement(5), true, TRecordingOrigin::Device);
    EXPECT_TRUE(store.List().empty());
}

TEST_F(KeeperTest, QuitWithConsentRemovesEveryCopy)
{
    TRecoveryStore store("vrowin", dir);
    TRecoveryKeeper keeper(store);
    TRecordingManager docs(config, ui);
    docs.Recovery = &keeper;
    docs.AddRecording(Measurement(10), true, TRecordingOrigin::Device);
    // Recovered documents get a copy too, so two entries exist.
    docs.AddRecording(Measurement(10), true, TRecordingOrigin::Recovered);
    EXPECT_EQ(store.List().size(), 2u);
    ui.checkAnswers = {TCheckSaveAnswer::CloseWithoutSaving};
    ASSERT_TRUE(docs.CheckUnsaved());
    // After the user consents to closing without saving, ForgetAll removes every copy the keeper
    // made.
    keeper.ForgetAll();
    EXPECT_TRUE(store.List().empty());
}

} // namespace
} // namespace vro
