// The stored-settings loops against the in-process simulated recorder:
// ">" (the live setup kept, a failure at the second entry, an old backup, a
// backup that cannot be written), "<" by option with the numbers of this
// transfer counted, and the deletion with its byte timeout; the file-name
// rules and the list sorting.
#include "core/text/textformat.h"
#include "core/template/safefilename.h"
#include "core/text/texts.h"
#include "core/values/listfolder.h"
#include "device/files/vrofilenames.h"
#include "device/files/vrofilesort.h"
#include "device/files/vrofilesui.h"
#include "device/files/vrorecordtransfer.h"
#include "device/files/vrosetuptransfer.h"
#include "device/setup/vro8setup.h"
#include "support/recorderrig.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

using namespace vro;
namespace fs = std::filesystem;

namespace {

// Scripted UI for the transfer functions. Each AskText call takes the next queued answer in order,
// so a test must queue one answer per question asked. Every yes/no question is answered yes, and
// shown errors are collected so their text and count can be checked.
struct TUi : IVroFilesUi {
    std::deque<std::optional<std::string>> texts;
    std::vector<std::string> errors;
    std::optional<std::string> AskText(const std::string&, const std::string&) override
    {
        auto t = texts.front();
        texts.pop_front();
        return t;
    }
    bool AskYesNo(const std::string&) override { return true; }
    void ShowError(const std::string& t) override { errors.push_back(t); }
    void ShowInformation(const std::string&) override {}
};

// Creates a fresh temporary folder per instance and removes it with its content on destruction.
// The process id and the counter keep folders of parallel processes apart, and also two folders
// made in one test.
struct TDir {
    TDir()
    {
        // For example, with process id 4321 the second TDir in the process is "vro-files-4321-2".
        // remove_all first clears a leftover of an earlier run that had the same id.
        path = fs::temp_directory_path() / ("vro-files-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TDir() { fs::remove_all(path); }
    // Writes a single "x", so the file exists but holds no valid setup. Use it only where the test
    // depends on the file name.
    void Touch(const std::string& name) const { std::ofstream(path / name) << "x"; }
    fs::path path;
    static inline int n = 0;
};

// English texts are selected so that expected messages built with text(n) match what the code
// shows. The directory of stored setups is refreshed so that entry indices used by the tests
// exist.
struct TRig : test::TRecorderRig {
    TRig() : TRecorderRig(3)
    {
        SelectTextLanguage("en");
        Connect();
        setup = std::make_unique<TVro8Setup>(*device);
        device->Directory.RefreshSetups();
    }
    // Reads the whole setup from the recorder into a separate object, so the result reflects what
    // the recorder holds now, not what rig.setup cached.
    std::string LiveRecordingName()
    {
        TVro8Setup live(*device);
        live.ReadAll();
        return live.Data.Recording.RecordingName();
    }
    std::unique_ptr<TVro8Setup> setup;
    TUi ui;
};

// Builds the setup without the rig's device, so the returned name comes only from the file's
// content.
std::string FileRecordingName(const fs::path& file)
{
    TVro8Setup s(3);
    s.LoadFromFile(file);
    return s.Data.Recording.RecordingName();
}

} // namespace

// Stores entries 0 and 1 to the folder. The user's live setup must come back section by section,
// and the temporary backup must be gone once the run is Done.
TEST(SetupsToFolder, KeepsTheLiveSetupAndRemovesTheBackup)
{
    TRig rig;
    TDir dir;
    TVro8Setup before(*rig.device);
    before.ReadAll();
    const TVroTransferReport r =
        SetupsToFolder(*rig.setup, rig.device->Directory, {0, 1}, dir.path, TVroNaming{}, rig.ui);
    EXPECT_EQ(r.Result, TVroTransferResult::Done);
    ASSERT_EQ(r.Written.size(), 2u);
    // The default naming appends the entry number padded to five digits. Entry 0 is "Default
    // setup" with number 1, so its file is "Default setup-00001.vxsf".
    EXPECT_EQ(r.Written[0].filename(), "Default setup-00001.vxsf");
    EXPECT_EQ(FileRecordingName(r.Written[1]), "Leak test");
    EXPECT_FALSE(fs::exists(dir.path / kVroSetupBackupName));
    TVro8Setup after(*rig.device);
    after.ReadAll();
    // Each of the six setup sections is compared on its own, so a failure points at the section
    // that was not restored.
    EXPECT_TRUE(after.Data.Sensors == before.Data.Sensors);
    EXPECT_TRUE(after.Data.Triggers == before.Data.Triggers);
    EXPECT_TRUE(after.Data.Recording == before.Data.Recording);
    EXPECT_TRUE(after.Data.Base == before.Data.Base);
    EXPECT_TRUE(after.Data.Display == before.Data.Display);
    EXPECT_TRUE(after.Data.Can == before.Data.Can);
}

// The injected status fault on command R 24 makes the second entry, "Leak test", fail. One file is
// written, and one error (text 1293) names the failing entry. The backup stays with the user's
// setup in it, and the recorder is left holding the last entry loaded, "Default setup".
TEST(SetupsToFolder, FailureAtTheSecondEntryKeepsTheBackupAndTheLastEntry)
{
    TRig rig;
    TDir dir;
    rig.recorder->SetFault('R', 24, {sim::ERecorderFault::Status, 3, -1, 1});
    const TVroTransferReport r =
        SetupsToFolder(*rig.setup, rig.device->Directory, {0, 1}, dir.path, TVroNaming{}, rig.ui);
    EXPECT_EQ(r.Result, TVroTransferResult::Failed);
    EXPECT_EQ(r.Written.size(), 1u);
    ASSERT_EQ(rig.ui.errors.size(), 1u);
    EXPECT_EQ(rig.ui.errors[0], FormatMessage(text(1293), {"Leak test"}));
    EXPECT_TRUE(fs::exists(dir.path / kVroSetupBackupName));
    // "Recording" is the live recording name before any transfer, as the NotStarted test shows, so
    // the backup holds the user's setup.
    EXPECT_EQ(FileRecordingName(dir.path / kVroSetupBackupName), "Recording");
    EXPECT_EQ(rig.LiveRecordingName(), "Default setup");
}

// A stale backup and a "-1" copy already exist. The stale one must be kept under the next free
// suffix, "-2", and the backup written for this run is removed after success.
TEST(SetupsToFolder, AnOldBackupIsKeptUnderANewName)
{
    TRig rig;
    TDir dir;
    dir.Touch(kVroSetupBackupName);
    dir.Touch("CurrentConfig-1.backup");
    EXPECT_EQ(SetupsToFolder(*rig.setup, rig.device->Directory, {1}, dir.path, TVroNaming{}, rig.ui).Result,
              TVroTransferResult::Done);
    EXPECT_TRUE(fs::exists(dir.path / "CurrentConfig-2.backup"));
    EXPECT_FALSE(fs::exists(dir.path / kVroSetupBackupName));
}

// The target folder "gone" does not exist, so the backup cannot be written. The run must stop as
// NotStarted, with one error naming the backup file, and the live setup must stay untouched.
TEST(SetupsToFolder, ABackupThatCannotBeWrittenStopsBeforeTheStart)
{
    TRig rig;
    TDir dir;
    const TVroTransferReport r =
        SetupsToFolder(*rig.setup, rig.device->Directory, {0}, dir.path / "gone", TVroNaming{}, rig.ui);
    EXPECT_EQ(r.Result, TVroTransferResult::NotStarted);
    ASSERT_EQ(rig.ui.errors.size(), 1u);
    EXPECT_EQ(rig.ui.errors[0], FormatMessage(text(1293), {kVroSetupBackupName}));
    EXPECT_EQ(rig.LiveRecordingName(), "Recording");
}

// Covers the three naming options. With free numbers, 0, 1 and 3 are taken, so the file gets the
// lowest unused one, 2. A new name of "../x" is refused by AskNaming with text 541. A bare "%n"
// template gives the name only, and the second copy of the same entry gets "-1" so it does not
// overwrite the first.
TEST(SetupsToFolder, OptionsNameTheFiles)
{
    TRig rig;
    TDir dir;
    dir.Touch("Leak test-00000.vxsf");
    dir.Touch("Leak test-00001.vxsf");
    dir.Touch("Leak test-00003.vxsf");
    TVroNaming free{noFreeNumber, {}, {}};
    auto r = SetupsToFolder(*rig.setup, rig.device->Directory, {1}, dir.path, free, rig.ui);
    ASSERT_EQ(r.Written.size(), 1u);
    EXPECT_EQ(r.Written[0].filename(), "Leak test-00002.vxsf");
    TVroNaming asked{noNewName, "../x", {}};
    // AskNaming reads the new name through the UI, so the hostile answer is queued before the
    // call.
    rig.ui.texts = {std::string("../x")};
    EXPECT_FALSE(AskNaming(rig.ui, asked));
    EXPECT_EQ(rig.ui.errors.back(), text(541));
    TVroNaming tmpl{noTemplate, {}, "%n"};
    r = SetupsToFolder(*rig.setup, rig.device->Directory, {0, 0}, dir.path, tmpl, rig.ui);
    ASSERT_EQ(r.Written.size(), 2u);
    EXPECT_EQ(r.Written[0].filename(), "Default setup.vxsf");
    EXPECT_EQ(r.Written[1].filename(), "Default setup-1.vxsf");
}

// The file numbers 7 and 9 are not reused. The recorder already holds "Pump test" 3 and 5, and the
// two stored entries are expected as 6 and 7, counting on within this one transfer.
TEST(FilesToSetups, NumbersCountTheEntriesOfThisTransferAndTheLiveSetupStays)
{
    TRig rig;
    TDir dir;
    rig.recorder->AddSetup("Pump test", 3);
    rig.recorder->AddSetup("Pump test", 5);
    TVro8Setup s(*rig.device);
    s.ReadAll();
    s.SaveToFile(dir.path / "Pump test-00007.vxsf");
    s.SaveToFile(dir.path / "Pump test-00009.vxsf");
    s.SaveToFile(dir.path / "Leak-A-00003.vxsf");
    TVroNaming one{noFreeNumber, {}, {}};
    auto r = FilesToSetups(*rig.setup, rig.device->Directory,
                           {dir.path / "Pump test-00007.vxsf", dir.path / "Pump test-00009.vxsf"}, one, rig.ui);
    EXPECT_EQ(r.Result, TVroTransferResult::Done);
    ASSERT_EQ(r.Stored.size(), 2u);
    EXPECT_EQ(r.Stored[0], (std::pair<std::string, std::uint32_t>{"Pump test", 6}));
    EXPECT_EQ(r.Stored[1], (std::pair<std::string, std::uint32_t>{"Pump test", 7}));
    // Default naming splits the file name at its last hyphen, so "Leak-A-00003" is stored as
    // "Leak-A" number 3.
    r = FilesToSetups(*rig.setup, rig.device->Directory, {dir.path / "Leak-A-00003.vxsf"}, TVroNaming{}, rig.ui);
    ASSERT_EQ(r.Stored.size(), 1u);
    EXPECT_EQ(r.Stored[0], (std::pair<std::string, std::uint32_t>{"Leak-A", 3}));
    // Storing files onto the recorder leaves the live setup as it was and leaves no backup in the
    // source folder.
    EXPECT_EQ(rig.LiveRecordingName(), "Recording");
    EXPECT_FALSE(fs::exists(dir.path / kVroSetupBackupName));
    // A file that does not load stops with text 1297.
    std::ofstream(dir.path / "bad-00001.vxsf") << "no";
    r = FilesToSetups(*rig.setup, rig.device->Directory, {dir.path / "bad-00001.vxsf"}, TVroNaming{}, rig.ui);
    EXPECT_EQ(r.Result, TVroTransferResult::Failed);
    EXPECT_EQ(rig.ui.errors.back(), FormatMessage(text(1297), {"bad-00001.vxsf"}));
}

// With the added setup the recorder holds three entries. A 3000 delay on command R 33 must still
// let the delete of entry 2 succeed, leaving two entries. In both calls the expected return is 1,
// the one entry deleted before success or failure.
TEST(DeleteEntries, SlowAnswersSucceedAFailureStopsAndTheTimeoutComesBack)
{
    TRig rig;
    rig.recorder->AddSetup("Pump test", 3);
    rig.device->Directory.RefreshSetups();
    rig.recorder->SetFault('R', 33, {sim::ERecorderFault::Delay, 3000, 1, 0});
    EXPECT_EQ(DeleteEntries(rig.device->Directory, *rig.connector, {2}, 1295, rig.ui), 1);
    // The connector's byte timeout is expected back at its default after the slow delete, and
    // again after the failing one.
    EXPECT_EQ(rig.connector->GetByteTimeout(), TDvxV24Connector::kDefaultByteTimeout);
    rig.device->Directory.RefreshSetups();
    ASSERT_EQ(rig.device->Directory.Count(), 2);
    // A status fault on command R 33 lets the delete of entry 0 through and fails the next one.
    // The run stops there with a single error, text 1295, filled with "Leak test" and "2".
    rig.recorder->SetFault('R', 33, {sim::ERecorderFault::Status, 5, 1, 1});
    EXPECT_EQ(DeleteEntries(rig.device->Directory, *rig.connector, {0, 1}, 1295, rig.ui), 1);
    ASSERT_EQ(rig.ui.errors.size(), 1u);
    EXPECT_EQ(rig.ui.errors[0], FormatMessage(text(1295), {"Leak test", "2"}));
    EXPECT_EQ(rig.connector->GetByteTimeout(), TDvxV24Connector::kDefaultByteTimeout);
}

// The split is at the last hyphen. A suffix that is not all digits, or one too large for the
// number type, gives number 0. A name without a hyphen comes back whole.
TEST(FileNames, NameAndNumberBackFromAFileName)
{
    EXPECT_EQ(NameAndNumberFromFile("Pump test-00007").Name, "Pump test");
    EXPECT_EQ(NameAndNumberFromFile("Pump test-00007").Number, 7u);
    EXPECT_EQ(NameAndNumberFromFile("Leak-A-00003").Name, "Leak-A");
    EXPECT_EQ(NameAndNumberFromFile("Leak-A-00003").Number, 3u);
    EXPECT_EQ(NameAndNumberFromFile("Pump-x").Name, "Pump");
    EXPECT_EQ(NameAndNumberFromFile("Pump-x").Number, 0u);
    EXPECT_EQ(NameAndNumberFromFile("Pump-x-y").Number, 0u);
    EXPECT_EQ(NameAndNumberFromFile("Plain").Name, "Plain");
    EXPECT_EQ(NameAndNumberFromFile("Big-99999999999").Number, 0u);
}

// Numbers are padded to five digits, and wider numbers keep all their digits. Path separators and
// the drive colon become "_", so "C:\x" turns into "C__x".
TEST(FileNames, SafeNamesSixDigitNumbersAndGaps)
{
    TDir dir;
    EXPECT_EQ(NumberedFileName("Pump test", 3, "vxsf"), "Pump test-00003.vxsf");
    EXPECT_EQ(NumberedFileName("Pump", 123456, "vxrf"), "Pump-123456.vxrf");
    EXPECT_EQ(NumberedFileName("a/b", 1, "vxrf"), "a_b-00001.vxrf");
    // The number is part of the component: an entry named ".." gets a file.
    EXPECT_EQ(NumberedFileName("..", 1, "vxrf"), "..-00001.vxrf");
    EXPECT_EQ(NumberedFileName("C:\\x", 1, "vxrf"), "C__x-00001.vxrf");
    dir.Touch("a_b-00000.vxrf");
    dir.Touch("a_b-00002.vxrf");
    // The free-number search uses the same safe name: "a/b" looks at the "a_b" files, where 0 and
    // 2 are taken, so 1 is returned.
    EXPECT_EQ(LowestFreeNumber(dir.path, "a/b", "vxrf"), 1u);
    // New names that are blank, hold a backslash or are ".." are refused. Spaces around a real
    // name are allowed.
    EXPECT_FALSE(IsValidNewName("  "));
    EXPECT_FALSE(IsValidNewName("a\\b"));
    EXPECT_FALSE(IsValidNewName(".."));
    EXPECT_TRUE(IsValidNewName(" Leak "));
    const fs::path p = EntryFilePath(dir.path, TVroNaming{}, "../evil", 4, 0, "vxsf");
    EXPECT_EQ(p.parent_path(), dir.path);
    // Every option keeps a hostile name in the folder; a template that
    // leaves nothing of a name is refused.
    for (const char* name : {"../x", "a/b", "..", ".", "C:\\x", "\x01\x02"}) {
        for (int option : {noKeepName, noFreeNumber, noTemplate}) {
            const fs::path q = EntryFilePath(dir.path, TVroNaming{option, "", "%n-%#"}, name, 4, 0, "vxrf");
            EXPECT_EQ(q.parent_path(), dir.path) << name << " " << option;
        }
        // With a bare "%n" template, "." and ".." leave nothing usable, so EntryFilePath throws
        // instead of returning a path.
        if (std::string_view(name) == "." || std::string_view(name) == "..") {
            EXPECT_THROW(EntryFilePath(dir.path, TVroNaming{noTemplate, "", "%n"}, name, 4, 0, "vxrf"),
                         EUnsafeFileName);
        }
        // The noNewName option takes the hostile text as the new name and must still keep the file
        // in the folder.
        const fs::path q = EntryFilePath(dir.path, TVroNaming{noNewName, name, ""}, "x", 4, 0, "vxrf");
        EXPECT_EQ(q.parent_path(), dir.path) << name;
    }
    // Separators inside the template are replaced too, so a template of "/" becomes "_". An empty
    // entry name under "%n" throws.
    EXPECT_EQ(EntryFilePath(dir.path, TVroNaming{noTemplate, "", "/"}, "x", 4, 0, "vxrf").filename(), "_.vxrf");
    EXPECT_THROW(EntryFilePath(dir.path, TVroNaming{noTemplate, "", "%n"}, "", 4, 0, "vxrf"), EUnsafeFileName);
}

// Extensions are matched without regard to case. Hidden files and the folder "sub.vxrf" are
// skipped and nothing below it is read, so two files match "vxrf".
TEST(ListFolder, ExtensionsHiddenFilesAndFolders)
{
    TDir dir;
    dir.Touch("a.vxrf");
    dir.Touch("B.VXRF");
    dir.Touch("c.vxsf");
    dir.Touch(".hidden.vxrf");
    fs::create_directories(dir.path / "sub.vxrf");
    std::ofstream(dir.path / "sub.vxrf" / "deep.vxrf") << "x";
    std::vector<TFolderFile> files;
    EXPECT_TRUE(ListFolder(dir.path, "vxrf", files));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].Name, "B.VXRF");
    EXPECT_GT(files[0].DateTime, 36526.0);
    // A filter may carry a leading dot or list several extensions separated by ';'. An empty
    // filter keeps all three visible files. False is returned when nothing matches, when the path
    // is empty, or when the folder is missing.
    EXPECT_TRUE(ListFolder(dir.path, ".vxsf", files));
    EXPECT_EQ(files.size(), 1u);
    EXPECT_TRUE(ListFolder(dir.path, "vxsf;.vxrf", files));
    EXPECT_EQ(files.size(), 3u);
    EXPECT_TRUE(ListFolder(dir.path, "", files));
    EXPECT_EQ(files.size(), 3u);
    EXPECT_FALSE(ListFolder(dir.path, "txt", files));
    EXPECT_FALSE(ListFolder("", "", files));
    EXPECT_FALSE(ListFolder(dir.path / "none", "", files));
}

// The comparator passed in returns an ordering int. Equal names are ordered by number as numbers,
// so "Test" 9 sorts before 10 even though "10" sorts first as text.
TEST(SortLines, NamesThenNumbersAndDates)
{
    std::vector<TVroListLine> lines = {
        {"Test", 10, true, 2, 0, {}}, {"Test", 9, true, 0, 1, {}}, {"Alpha", 1, true, 1, 2, {}}};
    SortVroLines(lines, TVroSortColumn::Name, false,
                 [](const std::string& a, const std::string& b) { return a.compare(b); });
    EXPECT_EQ(lines[0].Index, 2);
    EXPECT_EQ(lines[1].Number, 9u);
    EXPECT_EQ(lines[2].Number, 10u);
    // With the true flag, the date sort puts the largest date first, and a line with no date sorts
    // as 0, so it comes last.
    SortVroLines(lines, TVroSortColumn::Date, true);
    EXPECT_EQ(lines[0].DateTime, 2);
    EXPECT_EQ(lines[2].DateTime, 0) << "no date counts as 0";
}

// Free numbering skips the existing "-00000" file and writes "-00001". A status fault on command R
// 20 then fails the second of two entries, and its error, text 553, names entry 2.
TEST(RecordingsToFolder, OptionsFailureAtTheSecondAndAbort)
{
    TRig rig;
    TDir dir;
    rig.device->Directory.RefreshRecordings();
    dir.Touch(rig.device->Directory.Entry(0).Name + "-00000.vxrf");
    TVroNaming free{noFreeNumber, {}, {}};
    TVroTransferReport r = RecordingsToFolder(*rig.device, {0}, dir.path, free, rig.ui);
    EXPECT_EQ(r.Result, TVroTransferResult::Done);
    ASSERT_EQ(r.Written.size(), 1u);
    EXPECT_EQ(r.Written[0].filename(), rig.device->Directory.Entry(0).Name + "-00001.vxrf");
    EXPECT_TRUE(fs::exists(r.Written[0]));

    rig.recorder->SetFault('R', 20, {sim::ERecorderFault::Status, 3, -1, 1});
    r = RecordingsToFolder(*rig.device, {1, 2}, dir.path, TVroNaming{}, rig.ui);
    EXPECT_EQ(r.Result, TVroTransferResult::Failed);
    EXPECT_EQ(r.Written.size(), 1u);
    ASSERT_EQ(rig.ui.errors.size(), 1u);
    EXPECT_EQ(rig.ui.errors[0], FormatMessage(text(553), {rig.device->Directory.Entry(2).Name}));
    rig.recorder->ClearFaults();

    // onItem records the current position, and aborted turns true once position reaches 2. The 50
    // delay on command R 23 keeps reads slow enough for the abort to land mid-run. The result is
    // Aborted with one file written, and no error is added.
    TVroRecordingHooks hooks;
    int position = 0;
    hooks.onItem = [&](int p, int, const std::string&) { position = p; };
    hooks.aborted = [&] { return position == 2; };
    rig.recorder->SetFault('R', 23, {sim::ERecorderFault::Delay, 50, -1, 0});
    TDir other;
    r = RecordingsToFolder(*rig.device, {0, 1, 2}, other.path, TVroNaming{}, rig.ui, hooks);
    EXPECT_EQ(r.Result, TVroTransferResult::Aborted);
    EXPECT_EQ(r.Written.size(), 1u);
    EXPECT_EQ(rig.ui.errors.size(), 1u) << "no message for an abort";
    rig.recorder->ClearFaults();
    // The recorder answers again.
    rig.device->Directory.RefreshRecordings();
    EXPECT_GE(rig.device->Directory.Count(), 3);
}

// In "R33:status:5@1*1", the number after "status" is Value, "@" gives SkipFirst and "*" gives
// Times. A non-number after "@" throws std::invalid_argument.
TEST(SimFaults, SuffixesSkipAndCount)
{
    const auto f = sim::ParseRecorderFaults("R33:status:5@1*1,R40:silence*2");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].Fault.SkipFirst, 1);
    EXPECT_EQ(f[0].Fault.Times, 1);
    EXPECT_EQ(f[0].Fault.Value, 5);
    EXPECT_EQ(f[1].Fault.Times, 2);
    EXPECT_THROW(sim::ParseRecorderFaults("R33:status:5@x"), std::invalid_argument);
}

// The user's setup cannot be written back after the transfer: the result
// says so (the pages show 684/696 and set the latch) and the backup file,
// the only copy left, stays in the folder.
TEST(SetupsToFolder, ABackupThatCannotBeWrittenBackStays)
{
    // A status fault on command S 100 makes writing the user's setup back fail. The run must
    // report RestoreFailed after one file, and the backup stays, holding "Recording".
    TRig rig;
    TDir dir;
    rig.recorder->SetFault('S', 100, {sim::ERecorderFault::Status, 3, -1, 0});
    const TVroTransferReport r = SetupsToFolder(*rig.setup, rig.device->Directory, {1}, dir.path, TVroNaming{}, rig.ui);
    EXPECT_EQ(r.Result, TVroTransferResult::RestoreFailed);
    EXPECT_EQ(r.Written.size(), 1u);
    ASSERT_TRUE(fs::exists(dir.path / kVroSetupBackupName));
    EXPECT_EQ(FileRecordingName(dir.path / kVroSetupBackupName), "Recording");
}
