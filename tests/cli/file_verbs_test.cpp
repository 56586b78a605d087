// The file-page verbs end to end against `vro simulate` with its entry
// options: copy of setups and recordings by option, store with the numbers
// of this transfer, delete with a failure at the second entry, the setup
// summaries and Save to VRO, and the folder listing; each message printed.
#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "support/vroprocess.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace vro;
using namespace vro::test;
namespace fs = std::filesystem;

namespace {

// Each name gets its own folder under the temp directory, tagged with the process id. Removing it
// first means a file left by an earlier run can never satisfy the existence checks below.
fs::path Folder(const std::string& name)
{
    const fs::path p = fs::temp_directory_path() / ("vro-fileverbs-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Single quotes keep a path as one word when the command line is split. This matters for names
// with spaces such as "Pump test-00001.vxsf".
std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// `vro ARGS`, interrupted with Ctrl-C (SIGINT) once `whenThere` exists (or
// after 30 s, when the test then fails on what it finds).
struct TInterrupted {
    // Filled from the finished process: its exit status and what it wrote to standard output and
    // standard error.
    int Status = -1;
    std::string Out, Err;
};
TInterrupted RunAndInterrupt(const std::string& args, const fs::path& whenThere)
{
    TVroProcess vro(SplitWords(args));
    // The result of the wait is ignored. After 30 s the signal is sent anyway, and the caller's
    // checks on the output and files then report what is missing.
    WaitUntil([&] { return fs::exists(whenThere); }, std::chrono::seconds(30));
    vro.Signal(SIGINT);
    const TRunResult r = vro.Finish();
    return {r.Status, r.Out, r.Err};
}

} // namespace

TEST(FileVerbs, CopyStoreAndListSetups)
{
    SelectTextLanguage("en");
    TSimulateProcess sim({"--setup-entries", "Pump test:3,Pump test:5,Leak:12"});
    ASSERT_FALSE(sim.port.empty());
    const fs::path dir = Folder("setups");
    // --entries 2 counts from zero, so of the three entries only Leak with number 12 is copied.
    // Its file is named by name and five-digit number.
    auto [out, rc] = RunVroLine("device copy --port " + sim.port + " --setups --entries 2 --json --to " + Q(dir));
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("Leak-00012.vxsf"), std::string::npos) << out;
    for (const char* key : {"\"Index\": 2", "\"Name\": \"Leak\"", "\"Number\": 12", "\"Date\": ", "\"FileName\": "})
        EXPECT_NE(out.find(key), std::string::npos) << key << " in " << out;
    // A successful setup copy leaves no CurrentConfig.backup behind, unlike the failing setup copy
    // further down.
    EXPECT_FALSE(fs::exists(dir / "CurrentConfig.backup"));
    // Two copies of the copied setup under new names give the store two files. The numbers 1 and 2
    // in their names are not what comes back; the stored entries are expected as 6 and 7.
    fs::copy_file(dir / "Leak-00012.vxsf", dir / "Pump test-00001.vxsf");
    fs::copy_file(dir / "Leak-00012.vxsf", dir / "Pump test-00002.vxsf");
    std::tie(out, rc) = RunVroLine("device store --port " + sim.port + " --option 1 --json " +
                                   Q(dir / "Pump test-00001.vxsf") + " " + Q(dir / "Pump test-00002.vxsf"));
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("\"Number\": 6"), std::string::npos) << out;
    EXPECT_NE(out.find("\"Number\": 7"), std::string::npos) << out;
    std::tie(out, rc) = RunVroLine("device list --port " + sim.port + " --setups --sort name");
    EXPECT_EQ(rc, 0);
    EXPECT_LT(out.find("Leak"), out.find("Pump test"));
    // A name that reaches outside the target folder is refused with exit status 1 and the
    // invalid-name message.
    std::tie(out, rc) =
        RunVroLine("device copy --port " + sim.port + " --setups --option 2 --name ../x --to " + Q(dir), true);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("The file name that was entered is invalid."), std::string::npos) << out;
}

TEST(FileVerbs, RecordingsCopyAndDeleteStopsAtTheFailure)
{
    SelectTextLanguage("en");
    TSimulateProcess sim({"--recording-entries", "Test:9,Test:10,Other:1", "--faults", "R33:status:5@1*1"});
    ASSERT_FALSE(sim.port.empty());
    const fs::path dir = Folder("recordings");
    // With the template %Name both Test entries map to Test.vxrf, so the second one must get a
    // suffix instead of replacing the first.
    auto [out, rc] = RunVroLine("device copy --port " + sim.port + " --to " + Q(dir) + " --option 3 --template %Name");
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(fs::exists(dir / "Test.vxrf"));
    EXPECT_TRUE(fs::exists(dir / "Test-1.vxrf")) << "equal template names do not overwrite";
    EXPECT_TRUE(fs::exists(dir / "Other.vxrf"));
    std::tie(out, rc) = RunVroLine("device list --port " + sim.port + " --sort name --json");
    // Within equal names the order follows the number as a value: 9 comes before 10, although the
    // text "10" would sort before "9".
    EXPECT_LT(out.find("\"Number\": 9"), out.find("\"Number\": 10")) << out;
    // Entries 0 and 1 are Test 9 and Test 10. The fault option makes the second one fail, so the
    // run ends with status 1 and message 556 filled with "Test" and "10".
    std::tie(out, rc) = RunVroLine("device delete --port " + sim.port + " --entries 0,1", true);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find(FormatMessage(text(556), {"Test", "10"})), std::string::npos) << out;
    // The local folder listing shows the files the copy above wrote, including the suffixed
    // Test-1.vxrf.
    std::tie(out, rc) = RunVroLine("folder list " + Q(dir) + " --ext .vxrf --json");
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("\"Result\": true"), std::string::npos);
    EXPECT_NE(out.find("Test-1.vxrf"), std::string::npos);
}

TEST(FileVerbs, SetupSummaryAndSaveToVro)
{
    SelectTextLanguage("en");
    // --com-version 4 gives the simulator the layout under which the summary carries CanSetup. A
    // later test expects CanSetup to be missing without this option.
    TSimulateProcess sim({"--com-version", "4"});
    ASSERT_FALSE(sim.port.empty());
    auto [out, rc] = RunVroLine("device setup summary --port " + sim.port + " --json");
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("\"CanSetup\""), std::string::npos);
    EXPECT_NE(out.find("Message 32: "), std::string::npos);
    // The quoted name with a space arrives as one argument and appears in message 751.
    std::tie(out, rc) = RunVroLine("device setup save --port " + sim.port + " --name 'Leak test' --number 2");
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find(FormatMessage(text(751), {"Leak test"})), std::string::npos) << out;
    // A blank name is refused. --language de makes the refusal come out as German text 746, even
    // though English was selected above.
    std::tie(out, rc) = RunVroLine("device setup save --port " + sim.port + " --name ' ' --language de", true);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find(text(TTextLanguage::German, 746)), std::string::npos) << out;
}

// A failing transfer names the files it wrote before the failure, then the
// failure; Ctrl-C ends with status 130 and the files written so far, also
// when it comes inside an exchange.
TEST(FileVerbs, FailureAndCtrlCListTheFilesWrittenBefore)
{
    SelectTextLanguage("en");
    {
        // The fault option makes the second recording's transfer fail while the first is already
        // on disk.
        TSimulateProcess sim({"--recording-entries", "First:1,Second:2,Third:3", "--faults", "R20:status:3@1"});
        ASSERT_FALSE(sim.port.empty());
        const fs::path dir = Folder("fail-rec");
        auto [out, rc] = RunVroLine("device copy --port " + sim.port + " --to " + Q(dir), true);
        EXPECT_EQ(rc, 1);
        EXPECT_NE(out.find("First-00001.vxrf"), std::string::npos) << out;
        ASSERT_NE(out.find(FormatMessage(text(553), {"Second"})), std::string::npos) << out;
        // The written file must be printed before the failure message, and nothing is written for
        // the failed entry.
        EXPECT_LT(out.find("First-00001.vxrf"), out.find(FormatMessage(text(553), {"Second"}))) << out;
        EXPECT_FALSE(fs::exists(dir / "Second-00002.vxrf"));
    }
    {
        TSimulateProcess sim({"--setup-entries", "Pump:1,Leak:2", "--faults", "R24:status:3@1"});
        ASSERT_FALSE(sim.port.empty());
        const fs::path dir = Folder("fail-setups");
        // The same failure on the setups path, checked through the JSON FileName of the entry
        // written before it.
        auto [out, rc] = RunVroLine("device copy --port " + sim.port + " --setups --json --to " + Q(dir), true);
        EXPECT_EQ(rc, 1);
        EXPECT_NE(out.find("\"FileName\": \"" + (dir / "Pump-00001.vxsf").string()), std::string::npos) << out;
        EXPECT_NE(out.find(FormatMessage(text(1293), {"Leak"})), std::string::npos) << out;
        EXPECT_TRUE(fs::exists(dir / "CurrentConfig.backup")) << "a failed transfer keeps the backup";
    }
    {
        // The second recording's header request is slow: Ctrl-C lands in it
        // (or just before it, between the entries).
        TSimulateProcess sim({"--recording-entries", "First:1,Second:2", "--faults", "R20:delay:1500@1"});
        ASSERT_FALSE(sim.port.empty());
        const fs::path dir = Folder("ctrlc-rec");
        const TInterrupted r =
            RunAndInterrupt("device copy --port " + sim.port + " --to " + Q(dir), dir / "First-00001.vxrf");
        EXPECT_EQ(r.Status, 130) << r.Err;
        EXPECT_NE(r.Out.find("First-00001.vxrf"), std::string::npos) << r.Out;
        EXPECT_NE(r.Err.find("cancelled"), std::string::npos) << r.Err;
        // A cancel is not reported as a transfer failure, so message 553 for the second entry must
        // not appear.
        EXPECT_EQ(r.Err.find(FormatMessage(text(553), {"Second"})), std::string::npos) << r.Err;
        EXPECT_EQ(RunVroLine("device list --port " + sim.port).second, 0) << "the recorder stays usable";
    }
    {
        // A setup transfer finishes the entry under way and puts the user's
        // setup back.
        TSimulateProcess sim({"--setup-entries", "Pump:1,Leak:2", "--faults", "R24:delay:1500@1"});
        ASSERT_FALSE(sim.port.empty());
        const fs::path dir = Folder("ctrlc-setups");
        const TInterrupted r =
            RunAndInterrupt("device copy --setups --port " + sim.port + " --to " + Q(dir), dir / "Pump-00001.vxsf");
        EXPECT_EQ(r.Status, 130) << r.Err;
        EXPECT_NE(r.Out.find("Pump-00001.vxsf"), std::string::npos) << r.Out;
        EXPECT_FALSE(fs::exists(dir / "CurrentConfig.backup")) << "the backup went back into the recorder";
    }
}

// Load from VRO makes an entry the live setup (its recording name is the
// entry's); Save to VRO with --overwrite replaces the entry of that name and
// number instead of adding one; "<" refuses a file that does not load and a
// file name without a name; a setups delete failing at its entry names it.
TEST(FileVerbs, SetupLoadOverwriteStoreAndDeleteMessages)
{
    SelectTextLanguage("en");
    TSimulateProcess sim({"--setup-entries", "Pump test:3,Leak:12", "--faults", "R33:status:5*1"});
    ASSERT_FALSE(sim.port.empty());
    const fs::path dir = Folder("setup-load");
    // --entry 1 is the second entry, Leak with number 12, which the load prints back as "Leak,
    // Nr.12".
    auto [out, rc] = RunVroLine("device setup load --port " + sim.port + " --entry 1");
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("Leak, Nr.12"), std::string::npos) << out;
    std::tie(out, rc) = RunVroLine("device edit recording --port " + sim.port + " --json");
    EXPECT_NE(out.find("\"RecordingName\": \"Leak\""), std::string::npos) << out;

    std::tie(out, rc) = RunVroLine("device setup save --port " + sim.port + " --name Leak --number 12 --overwrite");
    EXPECT_EQ(rc, 0);
    std::tie(out, rc) = RunVroLine("device list --port " + sim.port + " --setups --json");
    // find equal to rfind means "Leak" occurs at most once in the listing. Together with the exit
    // status, this shows the save replaced Leak 12 instead of adding a second entry.
    EXPECT_EQ(out.find("\"Leak\""), out.rfind("\"Leak\"")) << "one entry Leak 12: " << out;
    EXPECT_NE(out.find("\"Pump test\""), std::string::npos) << out;

    // The live setup is read into a file whose name part is empty and whose number is 4. This is
    // the input the store below must refuse.
    std::tie(out, rc) = RunVroLine("device setup get --port " + sim.port + " " + Q(dir / "-00004.vxsf"));
    ASSERT_EQ(rc, 0);
    std::tie(out, rc) = RunVroLine("setup summary " + Q(dir / "-00004.vxsf") + " --json");
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("\"RecordingSetup\""), std::string::npos) << out;
    EXPECT_EQ(out.find("\"CanSetup\""), std::string::npos) << "CAN on layout 4 only";
    // Storing that file fails with message 1298, the refusal for a file name without a name.
    std::tie(out, rc) = RunVroLine("device store --port " + sim.port + " " + Q(dir / "-00004.vxsf"), true);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find(text(1298)), std::string::npos) << out;
    // A file whose content is not a setup is refused with message 1297 naming the file. The
    // listing afterwards shows nothing was stored.
    std::ofstream(dir / "bad-00001.vxsf") << "no setup";
    std::tie(out, rc) = RunVroLine("device store --port " + sim.port + " " + Q(dir / "bad-00001.vxsf"), true);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find(FormatMessage(text(1297), {"bad-00001.vxsf"})), std::string::npos) << out;
    std::tie(out, rc) = RunVroLine("device list --port " + sim.port + " --setups");
    EXPECT_EQ(out.find("bad"), std::string::npos) << "nothing stored: " << out;

    // The fault answers the first setup delete with a failure, so message 1295 names Pump test 3.
    // The repeat succeeds, and the entry is gone.
    std::tie(out, rc) = RunVroLine("device delete --port " + sim.port + " --setups --entries 0", true);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find(FormatMessage(text(1295), {"Pump test", "3"})), std::string::npos) << out;
    std::tie(out, rc) = RunVroLine("device delete --port " + sim.port + " --setups --entries 0");
    EXPECT_EQ(rc, 0) << "the fault answered once";
    std::tie(out, rc) = RunVroLine("device list --port " + sim.port + " --setups");
    EXPECT_EQ(out.find("Pump test"), std::string::npos) << out;
}
