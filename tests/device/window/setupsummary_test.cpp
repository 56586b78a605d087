// Setup summaries from the in-process simulated recorder on layouts 3, 4
// and 5 and from a setup file; the Save to VRO decisions against the
// simulator's settings directory; message filling and entry numbers.
#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "device/files/vrofilesui.h"
#include "device/setup/vro8setup.h"
#include "device/window/vro8setupstore.h"
#include "device/window/vro8setupsummary.h"
#include "support/recorderrig.h"
#include "support/testpaths.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

using namespace vro;

namespace {

// Connect must come first because the setup is built on the rig's device. ReadAll is called once
// here, so each test starts from what it loaded.
struct TRig : test::TRecorderRig {
    explicit TRig(int layout) : TRecorderRig(layout)
    {
        Connect();
        setup = std::make_unique<TVro8Setup>(*device);
        setup->ReadAll();
    }
    std::unique_ptr<TVro8Setup> setup;
};

// Scripted answers: texts in order (nullopt = Cancel), yes/no in order.
struct TScriptUi : IVroFilesUi {
    // AskText pops the front without checking for an empty queue. Each test must therefore script
    // at least as many texts, and answers below, as the save asks for, because front() on an empty
    // deque is undefined.
    std::deque<std::optional<std::string>> texts;
    std::deque<bool> answers;
    // Every prompt and question is recorded in the order asked, so tests can count how often the
    // UI was consulted.
    std::vector<std::string> asked, errors, infos;
    // The second argument is ignored; the next scripted text, or nullopt for Cancel, is returned.
    std::optional<std::string> AskText(const std::string& prompt, const std::string&) override
    {
        asked.push_back(prompt);
        auto t = texts.front();
        texts.pop_front();
        return t;
    }
    bool AskYesNo(const std::string& q) override
    {
        asked.push_back(q);
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowError(const std::string& t) override { errors.push_back(t); }
    void ShowInformation(const std::string& t) override { infos.push_back(t); }
};

// rfind(prefix, 0) matches only at position 0, so only lines that start with the prefix count.
// With "Channel " the lines {"Channel A: x", "- Sub 1", "Channel B: y"} give 2. An empty prefix
// matches every line.
int CountWithPrefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    int n = 0;
    for (const std::string& l : lines)
        n += l.rfind(prefix, 0) == 0;
    return n;
}

} // namespace

// For each of layouts 3, 4 and 5 the summary is built from a freshly read rig, so the expected
// counts come from that layout's blocks: five channel lines on layout 5 and twelve on the others,
// two trigger events on layout 5 and four otherwise, and CAN lines only on layout 4.
TEST(SetupSummary, LayoutsShapeTheSensorTriggerAndCanLines)
{
    SelectTextLanguage("en");
    for (int layout : {3, 4, 5}) {
        SCOPED_TRACE(layout);
        TRig rig(layout);
        // Passing this lookup makes SetupSummary add sub-channel lines for smart inputs; the
        // one-argument call at the end of the loop leaves them out, which is what the last check
        // compares.
        const auto sub = [&](int input, int j) { return rig.device->SetupBlocks.SubChannelText(input, j); };
        const TVro8SetupSummary s = SetupSummary(*rig.setup, sub);
        EXPECT_EQ(CountWithPrefix(s.SensorSetup, "Channel "), layout == 5 ? 5 : 12);
        EXPECT_EQ(s.SensorSetup.front().rfind("Channel A: ", 0), 0u);
        EXPECT_EQ(s.SensorSetup.back(), "");
        EXPECT_EQ(CountWithPrefix(s.TriggerSetup, "Event "), layout == 5 ? 2 : 4);
        // The combined-events line is second to last because every block ends with an empty line,
        // as the SensorSetup check above also requires.
        EXPECT_EQ(s.TriggerSetup[s.TriggerSetup.size() - 2].rfind("Combined events: ", 0), 0u);
        EXPECT_EQ(s.HasCan, layout == 4);
        // Layout 4 gives 33 CAN lines and index 31 starts with "Message 32: "; the other layouts
        // give an empty CanSetup together with HasCan false.
        EXPECT_EQ(s.CanSetup.size(), layout == 4 ? 33u : 0u);
        if (layout == 4) {
            EXPECT_EQ(s.CanSetup[31].rfind("Message 32: ", 0), 0u);
        }
        // The remaining three blocks must each be non-empty, end with a blank separator line and
        // hold no CR or LF inside a line, so each entry is one display line.
        for (const auto* block : {&s.RecordingSetup, &s.BaseSetup, &s.DisplaySetup}) {
            ASSERT_FALSE(block->empty());
            EXPECT_EQ(block->back(), "");
            for (const std::string& l : *block)
                EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos);
        }
        // A smart input's sub-channel lines follow its channel line.
        int subs = 0;
        // Only inputs 0 to 3 are checked with SmartFlag, and the test expects exactly one "- Sub "
        // line for each flag that is set.
        for (int i = 0; i < 4; ++i)
            subs += rig.setup->Data.Sensors.SmartFlag(i);
        EXPECT_EQ(CountWithPrefix(s.SensorSetup, "- Sub "), subs);
        // Without a recorder's texts there are none.
        EXPECT_EQ(CountWithPrefix(SetupSummary(*rig.setup).SensorSetup, "- Sub "), 0);
    }
}

// Combination values 0 to 4 index the names array directly, so 4 must read "(1 & 2) or (3 & 4)".
// The setup is built from a layout number alone, with no recorder.
TEST(SetupSummary, EveryCombinationHasItsName)
{
    SelectTextLanguage("en");
    TVro8Setup setup(3);
    const char* names[] = {"none", "1 and 2", "1 and 2 and 3", "1 and 2 and 3 and 4", "(1 & 2) or (3 & 4)"};
    for (std::uint32_t c = 0; c <= 4; ++c) {
        setup.Data.Triggers.SetCombination(c);
        const auto lines = SetupSummary(setup).TriggerSetup;
        EXPECT_EQ(lines[lines.size() - 2], std::string("Combined events: ") + names[c]);
    }
}

TEST(SetupSummary, FromAFileWithoutRecorder)
{
    SelectTextLanguage("en");
    const std::filesystem::path file =
        std::filesystem::path(vro::test::TestDataDir()).parent_path() / "device/setup/reference_v4.vxsf";
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    // FileComVersion gives no value when it cannot read the file's version, and 4 is then used.
    // That layout also has CAN, which the HasCan check relies on.
    TVro8Setup setup(TVro8Setup::FileComVersion(file).value_or(4));
    setup.LoadFromFile(file);
    const TVro8SetupSummary s = SetupSummary(setup);
    EXPECT_EQ(CountWithPrefix(s.SensorSetup, "Channel "), 12);
    EXPECT_TRUE(s.HasCan);
}

// Cancel at the name prompt or at the number prompt both return Cancelled without an error. A name
// of only spaces counts as blank and shows exactly one error.
TEST(SaveToVro, BlankNameCancelAndNumbers)
{
    SelectTextLanguage("en");
    TRig rig(3);
    TScriptUi ui;
    ui.texts = {std::nullopt};
    EXPECT_EQ(SaveSetupToDirectory(*rig.setup, rig.device->Directory, ui), TVroSaveResult::Cancelled);
    ui.texts = {"Pump", std::nullopt};
    EXPECT_EQ(SaveSetupToDirectory(*rig.setup, rig.device->Directory, ui), TVroSaveResult::Cancelled);
    ui.texts = {"   ", "4"};
    EXPECT_EQ(SaveSetupToDirectory(*rig.setup, rig.device->Directory, ui), TVroSaveResult::BlankName);
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], text(746));
}

// A 40-character name is stored under 7. Saving it again with " 7 " matches the stored
// 32-character name and number despite the spaces. That brings a third prompt: the yes/no
// question, formatted with the 32 stored characters. A false answer declines and a true one
// stores.
TEST(SaveToVro, AsksOnceForAMatchAsStoredAndStoresOnce)
{
    SelectTextLanguage("en");
    TRig rig(3);
    TScriptUi ui;
    // This is longer than the 32 characters that are kept, so the later match has to compare
    // against the cut name.
    const std::string longName(40, 'L');
    ui.texts = {longName, "7"};
    EXPECT_EQ(SaveSetupToDirectory(*rig.setup, rig.device->Directory, ui), TVroSaveResult::Stored);
    // RefreshSetups runs before Count so that the count reflects the directory after the store.
    rig.device->Directory.RefreshSetups();
    const int before = rig.device->Directory.Count();
    // The same long name again: it matches the stored 32 characters.
    ui.asked.clear();
    ui.texts = {longName, " 7 "};
    ui.answers = {false};
    EXPECT_EQ(SaveSetupToDirectory(*rig.setup, rig.device->Directory, ui), TVroSaveResult::Declined);
    // The prompts come in order: name, then number, then the overwrite question at index 2.
    ASSERT_EQ(ui.asked.size(), 3u);
    EXPECT_EQ(ui.asked[2], FormatMessage(text(751), {std::string(32, 'L')}));
    ui.texts = {longName, "7"};
    ui.answers = {true};
    EXPECT_EQ(SaveSetupToDirectory(*rig.setup, rig.device->Directory, ui), TVroSaveResult::Stored);
    rig.device->Directory.RefreshSetups();
    // One store, and the recorder replaces an entry of that name and number.
    EXPECT_EQ(rig.device->Directory.Count(), before);
    // Another number stores without asking.
    ui.asked.clear();
    ui.texts = {longName, "x8"};
    EXPECT_EQ(SaveSetupToDirectory(*rig.setup, rig.device->Directory, ui), TVroSaveResult::Stored);
    // Only the name and number prompts appear, with no overwrite question, because "x8" does not
    // give entry 7.
    EXPECT_EQ(ui.asked.size(), 2u);
}

// ParseEntryNumber ignores surrounding spaces and leading zeros, and it accepts up to 4294967295.
// One more, a sign, a letter or an empty text gives 0, so 0 doubles as the rejection value.
TEST(EntryNumbers, DigitsOnlyWithinRange)
{
    EXPECT_EQ(ParseEntryNumber("7"), 7u);
    EXPECT_EQ(ParseEntryNumber(" 00012 "), 12u);
    EXPECT_EQ(ParseEntryNumber("4294967295"), 4294967295u);
    EXPECT_EQ(ParseEntryNumber("4294967296"), 0u);
    EXPECT_EQ(ParseEntryNumber("-1"), 0u);
    EXPECT_EQ(ParseEntryNumber("x"), 0u);
    EXPECT_EQ(ParseEntryNumber(""), 0u);
    EXPECT_EQ(StoredSetupName("  Pump test  "), "Pump test");
    // The expected 31 follows if the name is cut to 32 characters before trimming. 31 'a' plus "
    // bc" is 34 characters; cutting to 32 leaves 31 'a' and a space, and trimming drops the space.
    EXPECT_EQ(StoredSetupName(std::string(31, 'a') + " bc").size(), 31u);
}

// Each %s or %d takes the next argument text in order, %5.5d pads "3" to "00003" and %% gives one
// percent sign. A conversion with no argument left prints nothing, so "100% " ends in a space, and
// surplus arguments are ignored.
TEST(FormatMessage, ConversionsTakeTheArgumentsInOrder)
{
    EXPECT_EQ(FormatMessage("Recording %s %d couldn't be deleted.", {"Leak", "12"}),
              "Recording Leak 12 couldn't be deleted.");
    EXPECT_EQ(FormatMessage("%s-%5.5d", {"Pump", "3"}), "Pump-00003");
    EXPECT_EQ(FormatMessage("100%% %s", {}), "100% ");
    EXPECT_EQ(FormatMessage("Transferring %d. of %d recordings.", {"2", "3", "extra"}),
              "Transferring 2. of 3 recordings.");
}
