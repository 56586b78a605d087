// vro setup summary FILE.vxsf [--json]: the setup editor's six block summaries of a file.
// vro device setup summary --port PATH [--json]: the same for the recorder's current setup.
// vro device setup save --port PATH --name NAME [--number N] [--overwrite]: Save to VRO.
// vro device setup load --port PATH --entry I: Load from VRO (entry I of the settings list).
//
// Messages are the numbered texts in the language of --language (en, de,
// fr); a failure prints its message on standard error and exits 1.
#include "cli/devicesession.h"
#include "cli/verb.h"

#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "device/files/vrofilesui.h"
#include "device/setup/vro8setup.h"
#include "device/vro8device.h"
#include "device/window/vro8setupstore.h"
#include "device/window/vro8setupsummary.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <iostream>

namespace vro::cli {

namespace {

using json = nlohmann::ordered_json;

// Unlike the device record verbs, only the program's texts change language here.
void TakeLanguage(TArgs& a)
{
    const std::string code = a.Option("--language").value_or("en");
    if (code != "en" && code != "de" && code != "fr")
        throw EUsage("--language takes en, de or fr");
    SelectTextLanguage(code);
}

void Print(const TVro8SetupSummary& s, bool asJson)
{
    // The table fixes the order of the blocks in both outputs. The CAN block is left out whenever
    // the setup has no CAN.
    const std::pair<const char*, const std::vector<std::string>*> blocks[] = {
        {"SensorSetup", &s.SensorSetup}, {"TriggerSetup", &s.TriggerSetup}, {"RecordingSetup", &s.RecordingSetup},
        {"BaseSetup", &s.BaseSetup},     {"DisplaySetup", &s.DisplaySetup}, {"CanSetup", &s.CanSetup},
    };
    if (asJson) {
        json doc;
        for (const auto& [key, lines] : blocks)
            if (std::string_view(key) != "CanSetup" || s.HasCan)
                doc[key] = *lines;
        std::cout << doc.dump(2) << "\n";
        return;
    }
    for (const auto& [key, lines] : blocks) {
        if (std::string_view(key) == "CanSetup" && !s.HasCan)
            continue;
        std::cout << key << ":\n";
        for (const std::string& l : *lines)
            std::cout << (l.empty() ? "" : "  ") << l << "\n";
    }
}

int FileSummary(TArgs& a)
{
    TakeLanguage(a);
    const bool asJson = a.Flag("--json");
    a.CheckAllUsed(1);
    const std::string path = a.Positional(0, "FILE.vxsf");
    const std::optional<int> named = TVro8Setup::FileComVersion(path);
    // A version from FileComVersion is used only if it lies between 1 and 5; any other result, or
    // none, loads the file as version 4.
    TVro8Setup setup(named && *named >= 1 && *named <= 5 ? *named : 4);
    try {
        setup.LoadFromFile(path);
    } catch (const std::exception&) {
        // Whatever the loader throws is replaced by text 7 with the path, so the user sees a
        // numbered message instead of the loader's text.
        throw std::runtime_error(FormatMessage(text(7), {path})); // 7: File %s can't be opened.
    }
    Print(SetupSummary(setup), asJson);
    return 0;
}

int DeviceSummary(TArgs& a)
{
    TakeLanguage(a);
    TDeviceSession session(a);
    const bool asJson = a.Flag("--json");
    a.CheckAllUsed(0);
    session.Connect();
    TVro8Setup setup(session.Device());
    setup.ReadAll();
    TVro8Device& d = session.Device();
    // Sub-channel texts come from the connected recorder's setup blocks, which a file summary does
    // not have.
    Print(SetupSummary(setup, [&d](int input, int j) { return d.SetupBlocks.SubChannelText(input, j); }), asJson);
    return 0;
}

// The prompts answered from the command line.
struct TCommandLineUi : IVroFilesUi {
    // The answers to the text prompts, taken in order: the name first, then the number. Once the
    // queue is used up, every further prompt gets an empty string.
    std::deque<std::string> texts;
    bool overwrite = false;
    std::optional<std::string> AskText(const std::string&, const std::string&) override
    {
        if (texts.empty())
            return std::string();
        std::string t = texts.front();
        texts.pop_front();
        return t;
    }
    bool AskYesNo(const std::string& question) override
    {
        // Without --overwrite the question is printed and declined, so an existing entry is kept.
        if (!overwrite)
            std::cout << question << "\n";
        return overwrite;
    }
    // Throwing ends the save, and the error text reaches the user as the verb's failure message.
    void ShowError(const std::string& t) override { throw std::runtime_error(t); }
    void ShowInformation(const std::string& t) override { std::cout << t << "\n"; }
};

int Save(TArgs& a)
{
    TakeLanguage(a);
    TDeviceSession session(a);
    TCommandLineUi ui;
    const std::optional<std::string> name = a.Option("--name");
    if (!name)
        throw EUsage("--name is required");
    const std::string numberText = a.Option("--number").value_or("0");
    ui.texts = {*name, numberText};
    ui.overwrite = a.Flag("--overwrite");
    a.CheckAllUsed(0);
    session.Connect();
    TVro8Setup setup(session.Device());
    setup.ReadAll();
    // The confirmation appears only when the setup was stored. The number shown is the parsed
    // --number for recorders above com version 1, and 0 otherwise.
    if (SaveSetupToDirectory(setup, session.Device().Directory, ui) == TVroSaveResult::Stored)
        std::cout << "stored as " << StoredSetupName(*name) << ", Nr."
                  << (session.Device().ComVersion() > 1 ? ParseEntryNumber(numberText) : 0) << "\n";
    return 0;
}

int Load(TArgs& a)
{
    TakeLanguage(a);
    TDeviceSession session(a);
    // The default -1 lies below the accepted range of 0 to 2^20 and marks a missing --entry.
    const long long entry = a.IntOption("--entry", -1, 0, 1 << 20);
    if (entry < 0)
        throw EUsage("--entry is required");
    a.CheckAllUsed(0);
    session.Connect();
    TVro8Directory& dir = session.Device().Directory;
    // The list is refreshed before the bounds check, so the count is the recorder's current one.
    dir.RefreshSetups();
    if (entry >= dir.Count())
        throw std::runtime_error("no entry " + std::to_string(entry) + " (" + std::to_string(dir.Count()) + " stored)");
    TVro8Setup setup(session.Device());
    setup.LoadFromDirectory(static_cast<int>(entry));
    const TVro8Entry& e = dir.Entry(static_cast<int>(entry));
    std::cout << "loaded " << e.Name << ", Nr." << e.Number << "\n";
    return 0;
}

} // namespace

int VerbSetupSummary(TArgs& args) { return FileSummary(args); }
int VerbDeviceSetupSummary(TArgs& args) { return DeviceSummary(args); }
int VerbDeviceSetupSave(TArgs& args) { return Save(args); }
int VerbDeviceSetupLoad(TArgs& args) { return Load(args); }

} // namespace vro::cli
