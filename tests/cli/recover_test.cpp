// vro recover with vro device online as a user meets it: a run killed in the
// middle comes back with `vro recover restore`; while its program runs the
// entry is refused (text 1405); a run that ends normally leaves nothing.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/text/texts.h"
#include "support/vroprocess.h"
#include "support/waituntil.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

using vro::test::kVro;
using vro::test::RunVro;
using vro::test::TSimulateProcess;
using vro::test::TVroProcess;

namespace {

namespace fs = std::filesystem;

// Fixture giving each test its own folder and pointing XDG_STATE_HOME into it, so the vro
// processes it starts inherit a private state folder.
struct TRecoverVerb : ::testing::Test {
    fs::path dir;
    std::string oldState;
    void SetUp() override
    {
        // Without the built program every test in the fixture is skipped.
        if (!fs::exists(kVro))
            GTEST_SKIP() << "the vro program is not built: " << kVro;
        dir = fs::temp_directory_path() /
              ("vro-recover-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears anything left from an earlier run of the same test.
        fs::remove_all(dir);
        fs::create_directories(dir);
        oldState = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    }
    void TearDown() override
    {
        // When the variable was unset or empty before, it keeps the test's value after teardown.
        if (!oldState.empty())
            ::setenv("XDG_STATE_HOME", oldState.c_str(), 1);
        if (!dir.empty())
            fs::remove_all(dir);
    }
    // Runs `recover list --json`; on failure it records a test failure and returns an empty array,
    // so callers see no entries.
    nlohmann::json List()
    {
        const auto r = RunVro({"recover", "list", "--json"});
        EXPECT_EQ(r.Status, 0) << r.Err;
        return r.Status == 0 ? nlohmann::json::parse(r.Out) : nlohmann::json::array();
    }
};

} // namespace

TEST_F(TRecoverVerb, KilledOnlineRunComesBack)
{
    TSimulateProcess sim({"--online-interval-us", "1000"});
    ASSERT_FALSE(sim.port.empty());
    const std::string out = (dir / "run.vxrf").string();
    // A 100-second run is far longer than the test needs, so it is still running when killed.
    TVroProcess run({"device", "online", "--type", "0", "--rate", "3", "--seconds", "100", "--port", sim.port, out});

    // Journaled: the entry is listed with samples, live while vro runs.
    nlohmann::json entry;
    // Polls until exactly one entry with samples is listed and keeps that snapshot of it.
    ASSERT_TRUE(vro::test::WaitUntil(
        [&] {
            const auto list = List();
            if (list.size() == 1 && list[0]["Samples"].get<std::int64_t>() > 0)
                entry = list[0];
            return !entry.is_null();
        },
        std::chrono::seconds(120)));
    EXPECT_EQ(entry["Origin"], "online");
    EXPECT_EQ(entry["Program"], "vro");
    EXPECT_EQ(entry["Name"], "run.vxrf");
    EXPECT_TRUE(entry["Live"].get<bool>());
    const std::string id = entry["Id"];
    // While the recording program is live, restore exits 1 with text 1405 and discard exits 1 too.
    const auto refused = RunVro({"recover", "restore", id, (dir / "early.vxrf").string()});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find(vro::text(1405)), std::string::npos) << refused.Err;
    EXPECT_EQ(RunVro({"recover", "discard", id}).Status, 1);

    // SIGKILL gives the program no chance to finish, so no output file is written and the entry
    // stays behind, no longer live.
    run.Signal(SIGKILL);
    run.Finish();
    EXPECT_FALSE(fs::exists(out));
    const auto orphan = List();
    ASSERT_EQ(orphan.size(), 1u);
    EXPECT_FALSE(orphan[0]["Live"].get<bool>());
    const std::int64_t samples = orphan[0]["Samples"];
    // The journal kept growing after the snapshot, so the orphan holds at least as many samples.
    EXPECT_GE(samples, entry["Samples"].get<std::int64_t>());

    const std::string back = (dir / "back.vxrf").string();
    const auto restored = RunVro({"recover", "restore", id, back});
    ASSERT_EQ(restored.Status, 0) << restored.Err;
    const auto info = RunVro({"info", "--json", back});
    ASSERT_EQ(info.Status, 0) << info.Err;
    const auto j = nlohmann::json::parse(info.Out);
    // The restored file holds exactly the journaled samples and channels, and restoring removes
    // the entry.
    EXPECT_EQ(j["RecordCount"].get<std::int64_t>(), samples);
    EXPECT_EQ(j["ChannelCount"], orphan[0]["Channels"]);
    EXPECT_TRUE(List().empty());

    // Ids that are no entry, and bad usage.
    const auto missing = RunVro({"recover", "restore", id, back});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(RunVro({"recover", "discard", "../x"}).Status, 1);
    EXPECT_EQ(RunVro({"recover", "restore", id}).Status, 2);
}

TEST_F(TRecoverVerb, FinishedRunLeavesNoJournal)
{
    TSimulateProcess sim({"--online-interval-us", "1000"});
    ASSERT_FALSE(sim.port.empty());
    const std::string out = (dir / "short.vxrf").string();
    // A 3-second run that ends by itself writes its file and leaves the recover list empty.
    const auto r = RunVro({"device", "online", "--type", "0", "--rate", "3", "--seconds", "3", "--port", sim.port, out});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(fs::exists(out));
    EXPECT_TRUE(List().empty());
}
