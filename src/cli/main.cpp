// vro: the command-line companion of the desktop program. Readable text by
// default, one JSON document with --json; errors go to standard error with
// the system's own message and a non-zero exit status.
#include "cli/devicesession.h"
#include "cli/helpdoc.h"
#include "cli/verb.h"
#include "core/text/texts.h"
#include "core/values/localeformat.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <iostream>

namespace vro::cli {

// verb_graph.cpp
int VerbGraphSettings(TArgs& args);
int VerbOverlay(TArgs& args);

namespace {
// This is the same test as in helpdoc.cpp: two hyphens and at least one more character. TArgs uses
// it to tell options from positionals, so "-h" and "-" count as positionals.
bool IsOptionWord(const std::string& w) { return w.size() > 2 && w.compare(0, 2, "--") == 0; }

// Option words several usage lines share.
constexpr const char* kPortJson = " --port PATH [--baud B] [--json]";
// These strings are appended to several usage lines. Editing one changes the usage, the
// completion, the `help --check` result and the `help --json` listing of every verb that appends
// it.
constexpr const char* kRecordChoices =
    " [--save pc|vro] [--type 0..3] [--rate R] [--time T] [--mode end|continuous]"
    " [--trigger-position 0..10] [--automatic] [--name TEXT] [--comment TEXT] [--language de|en|fr]";
// The editor's options of vro remarks add and edit.
constexpr const char* kRemarkEdits =
    " [--extent W,H] [--text T] [--anchor K | --no-anchor] [--size S] [--color V] [--bold] [--italic]"
    " [--underline] [--hidden] [--json]";
} // namespace

// Every verb of the vro command: name, usage line, summary, entry function.
const std::vector<TVerb>& Verbs()
{
    // The table is built on the first call and then returned by reference; C++ runs the static's
    // initialisation only once. Each name is single-space separated and each usage line starts
    // with its name, which MatchVerb, the completion and RoffUsage rely on. The usage line is the
    // only list of a verb's options: an option the verb reads but its usage leaves out is refused
    // by `help --check` and never completed. The print entry is present only when VRO_HAS_PRINT is
    // defined.
    static const std::vector<TVerb> verbs = {
        {"calc", "calc IN.vxrf OUT.vxrf --formula \"...\" [--name N] [--unit U] [--decimals D]",
         "add a channel calculated from a formula over s1..sN, pi and e (decimals chosen automatically unless given)",
         VerbCalc},
        {"filter", "filter IN OUT.vxrf --channel K --width W",
         "add the moving average of channel K (0 = first) over W samples", VerbFilter},
        {"convert", "convert IN OUT.vxrf", "load a recording and save it as a recording file", VerbConvert},
        {"device identify", std::string("device identify") + kPortJson,
         "identify the recorder: identification text, ComVersion, HardwareVariant", VerbDeviceIdentify},
        {"device channels", std::string("device channels") + kPortJson, "the recorder's channel descriptions",
         VerbDeviceChannels},
        {"device values", std::string("device values [--count N | --table [--reset] [--language L]]") + kPortJson,
         "current values, N readings at the recorder's pace; --table: the current-values page's table "
         "(ColumnCount, ShowMin, ShowMax, ResetVisible, Rows), --reset resets the min/max values first",
         VerbDeviceValues},
        {"device list", std::string("device list [--setups] [--sort name|date] [--descending]") + kPortJson,
         "the recordings (or stored setups) in the recorder; the index counts from 0", VerbDeviceList},
        {"device read-header", std::string("device read-header --index N") + kPortJson,
         "the decoded header of recording N of the list", VerbDeviceReadHeader},
        {"device online",
         "device online --port PATH (--seconds S | --duration IDX) [--type 0|1|2] [--rate ROW] "
         "[--mode end|continuous] [--trigger-position 0..10] [--trigger-at S] [--repeat] [--comment TEXT] "
         "[--width W] [--y-range CH:LO:HI ...] [--x-channel K] [--language de|en|fr] [--json [--columns]] "
         "[--baud B] OUT.vxrf",
         "a real-time measurement on the PC (type 0 simple curve, 1 with trigger, 2 event log; sample-interval "
         "row ROW, default 9 = 100 ms; recording-time index IDX or the last S seconds); --seconds ends it like "
         "End, Ctrl-C too; --trigger-at releases the hand trigger; --json prints the run's fields and "
         "HandOverCount, --columns the columns as the real-time frame draws them; saved as OUT.vxrf when "
         "samples came",
         VerbDeviceOnline},
        {"device download", "device download --port PATH [--baud B] (--index N OUT.vxrf | --all DIR [--template T])",
         "read recordings out of the recorder and save them as recording files", VerbDeviceDownload},
        {"device edit",
         "device edit base|display|recording|sensor|trigger|can --port PATH [--baud B] [--json] "
         "[--channel A..L [--sub J] | --event N | --message N] [--active 0|1] [--combination N] "
         "[--set NAME=TEXT ...] [--language de|en|fr]",
         "a setup block's editor: its view, or a box, the combination or fields set and OK'd", VerbDeviceEdit},
        {"export", "export IN.vxrf OUT [--set KEY=VALUE ...] [--json]",
         "write a recording as a text file, or as TDM files with --set FormatSelection=3 (keys: FormatSelection, "
         "MeasurementUnit, QuotationMark, Delimiter, ColWidthSelection, ColWidth, OnlySelectedRows, "
         "OnlySelectedCols, AlwaysWithDate)",
         VerbExport},
        {"folder list", "folder list DIR [--ext LIST] [--sort name|date] [--descending] [--json]",
         "the files of a folder as the file pages list them", VerbFolderList},
        {"device copy",
         "device copy --port P --to DIR [--setups] [--entries I,J,...] [--option 0|1|2|3] [--name NAME] "
         "[--template T] [--json]",
         "copy recordings (or stored settings) out of the recorder into a folder", VerbDeviceCopy},
        {"device store", "device store --port P [--option 0|1|2|3] [--name NAME] [--json] FILE.vxsf...",
         "store setup files in the recorder's settings directory", VerbDeviceStore},
        {"device delete", "device delete --port P [--setups] --entries I,J,...",
         "delete recordings (or stored settings) in the recorder", VerbDeviceDelete},
        {"firmware make",
         "firmware make OUT.vxupd --code CC (--area0 A0.hex --area1 A1.hex | --sample [--version0 T] [--version1 T])",
         "write a firmware update file from two Intel HEX files or from sample images", VerbFirmwareMake},
        {"firmware info", "firmware info FILE.vxupd [--json] [--image0 OUT.bin] [--image1 OUT.bin]",
         "decode and check a firmware update file without a recorder; exit 1 with the reason when refused",
         VerbFirmwareInfo},
        {"device firmware versions", std::string("device firmware versions") + kPortJson,
         "the version texts of the recorder's two firmware areas (R 112, R 115)", VerbDeviceFirmwareVersions},
        {"device firmware read", "device firmware read --area N OUT.bin --port PATH [--baud B]",
         "read one firmware area; an incomplete read writes no file", VerbDeviceFirmwareRead},
        {"device firmware update", std::string("device firmware update FILE.vxupd [--load-wait MS]") + kPortJson,
         "the update wizard: load, transfer and check; exit 3 failed transfer, 4 failed check, 130 cancelled",
         VerbDeviceFirmwareUpdate},
        {"device firmware verify", std::string("device firmware verify FILE.vxupd [--load-wait MS]") + kPortJson,
         "load a firmware file and compare it with the recorder's areas, without writing; exit 4 when unequal",
         VerbDeviceFirmwareVerify},
        {"generate",
         "generate OUT.vxrf [--channels N] [--samples M] [--minmax] [--32bit] [--timestamps] [--type 0..3] "
         "[--start YYYY-MM-DDTHH:MM:SS] [--step S] [--trigger-state N] [--trigger-time YYYY-MM-DDTHH:MM:SS] "
         "[--info LINE ...] [--sensor-id ID] [--visible all|N] [--description T] [--comment T] [--snapshots N] "
         "[--remark T]",
         "write a synthetic recording (smooth curves with noise); type 2 has stamps, min/max and states, type 1 "
         "a pretrigger of half the samples; --step: seconds between time stamps",
         VerbGenerate},
#ifdef VRO_HAS_PRINT
        {"print",
         "print IN.vxrf [OUT.pdf] [--printer [NAME]] [--sections LIST] [--monochrome] [--language de|en|fr] "
         "[--paper A4|Letter] [--yes] [--png DIR [--dpi N]] [--json]",
         "the printout of a recording as a PDF file (outline and contents links), page images or on a printer; "
         "LIST: content,description,data,graph,table,views or the bit mask (default graph)",
         VerbPrint},
#endif
        {"help", "help [VERB...] [--json | --man | --completion | --guide | --check WORDS...]",
         "the verbs and their usage (or one verb's usage and options); --json: the table of verbs with each one's "
         "options, --man: the manual page vro.1, "
         "--completion: the bash completion script, --guide: where the technician's guide is, --check: whether "
         "a vro command line names a verb and only its options (exit 1 with what is wrong; nothing is run)",
         VerbHelp},
        {"import",
         "import IN OUT.vxrf [--delimiter C|tab|fixed] [--header-line N] [--time-column N] [--interval S] "
         "[--show-guess [--json]]",
         "make a recording file of a legacy recording or a text file (N = 0: none; --show-guess: what the "
         "analysis found)",
         VerbImport},
        {"merge", "merge (IN.vxrf... | --folder DIR) OUT.vxrf [--partial] [--language de|en|fr] [--json]",
         "merge recording files into one ordered by time (a folder: its *.vxrf then *.vrf by name); OUT is written "
         "for code 0, with --partial also for codes 1..5; exit 1 when not all merged, 130 on Ctrl-C",
         VerbMerge},
        {"info", "info FILE [--json] [--values]", "describe a recording file (--json: its fields as JSON)", VerbInfo},
        {"options",
         "options [--config FILE] [--language NAME] [--working-folder DIR] [--create yes|no|cancel] [--json]",
         "the options dialog's OK on an existing configuration (language English, Deutsch or Francaise; the "
         "working folder checked, --create answering whether to create it); without settings the two rows",
         VerbOptions},
        {"properties", "properties FILE [--language de|en|fr] [--json]",
         "the properties sheet of a recording (headings and label-value rows; --json with each entry's top y)",
         VerbProperties},
        {"device record check", std::string("device record check --port PATH [--baud B] [--json]") + kRecordChoices,
         "the start-recording checks on what the recorder holds (writes nothing)", VerbDeviceRecordCheck},
        {"device record start",
         std::string("device record start --port PATH [--baud B] [--json]") + kRecordChoices +
             " [--wait OUT.vxrf] [--series BASE.vxrf --runs N]",
         "start a recording in the recorder (--save vro) or on the PC; --wait reads it out, --series makes N runs",
         VerbDeviceRecordStart},
        {"device record state", "device record state --port PATH [--baud B] [--json]",
         "the remote recording's state: 0 running, 1 finished, 2 no answer, 3 idle", VerbDeviceRecordState},
        {"device record stop", "device record stop --port PATH [--baud B]", "stop a remote recording (R 210)",
         VerbDeviceRecordStop},
        {"device record download", "device record download --port PATH [--baud B] OUT.vxrf",
         "read out the recording the recorder has just made", VerbDeviceRecordDownload},
        {"recover list", "recover list [--json]",
         "the recovery copies of unsaved read-outs and online runs: Id, Origin, Program, Name, Created, "
         "Channels, Samples, Live (its program still runs)",
         VerbRecoverList},
        {"recover restore", "recover restore ID OUT.vxrf",
         "write recovery copy ID as a recording file, then remove the copy", VerbRecoverRestore},
        {"recover discard", "recover discard ID", "remove recovery copy ID for good", VerbRecoverDiscard},
        {"remarks list", "remarks list FILE [--extent W,H] [--json]",
         "the remark list's rows; with --extent (the plot's W,H) also where each remark is drawn and its text",
         VerbRemarksList},
        {"remarks add", std::string("remarks add FILE [OUT] [--at X,Y]") + kRemarkEdits,
         "a new remark through the remark editor at the position point X,Y (default the plot centre)", VerbRemarksAdd},
        {"remarks edit",
         std::string("remarks edit FILE INDEX [OUT] [--at X,Y]") + kRemarkEdits +
             " [--no-bold] [--no-italic] [--no-underline] [--shown]",
         "remark INDEX through the remark editor (position kept, or --at as from the grip)", VerbRemarksEdit},
        {"remarks delete", "remarks delete FILE INDEX [OUT]", "delete remark INDEX", VerbRemarksDelete},
        {"remarks move", "remarks move FILE INDEX --to X,Y [--extent W,H] [OUT]",
         "a released move of remark INDEX: its new position point", VerbRemarksMove},
        {"remarks reanchor", "remarks reanchor FILE INDEX --to-x X [--extent W,H] [OUT]",
         "a released anchor drag of remark INDEX to the sample under plot x X", VerbRemarksReanchor},
        {"graph settings", "graph settings IN [OUT] --set [K.]FIELD=TEXT ... [--json]",
         "the graph settings dialog: channel K's or the General page's fields, the page checks, OK and the write-back",
         VerbGraphSettings},
        {"overlay", "overlay ACTIVE SECOND OUT [--position P] [--extent W,H] [--json]",
         "the curve overlay wizard: ACTIVE's visible window with SECOND's visible channels at slider position P",
         VerbOverlay},
        {"setup show", "setup show FILE.vxsf [--json]", "the descriptive texts of a setup file", VerbSetupShow},
        {"device setup get", "device setup get --port PATH [--baud B] OUT.vxsf",
         "read the recorder's setup into a setup file", VerbDeviceSetupGet},
        {"device setup put", "device setup put --port PATH [--baud B] IN.vxsf", "write a setup file into the recorder",
         VerbDeviceSetupPut},
        {"device setups", "device setups --port PATH [--baud B] [--json]",
         "the setups stored in the recorder's settings directory", VerbDeviceSetups},
        {"setup summary", "setup summary FILE.vxsf [--json] [--language L]",
         "the setup editor's block summaries of a setup file", VerbSetupSummary},
        {"device setup summary", "device setup summary --port PATH [--baud B] [--json] [--language L]",
         "the setup editor's block summaries of the recorder's current setup", VerbDeviceSetupSummary},
        {"device setup save", "device setup save --port PATH --name NAME [--number N] [--overwrite]",
         "store the recorder's current setup in its settings directory (Save to VRO)", VerbDeviceSetupSave},
        {"device setup load", "device setup load --port PATH --entry I",
         "make entry I of the settings directory the current setup (Load from VRO)", VerbDeviceSetupLoad},
        {"sevenseg",
         "sevenseg TEXT... [--field W,H] [--json] | sevenseg --layout --panel W --scroll-height H --channels N "
         "--columns C [--minmax] [--json]",
         "the large display's seven-segment masks and geometry of texts, or its cell layout", VerbSevenseg},
        {"simulate", SimulateUsage(),
         "run a simulated recorder on a pseudo-terminal; prints the device path to open. Its trigger block has "
         "event 1 active with Source 0 (released by hand), so online runs of types 1 and 2 offer the Trigger",
         VerbSimulate},
        {"spectrum",
         "spectrum FILE --channel K [--from T] [--to T] [--window rect|hann|hamming|blackman|flattop] "
         "[--segment L|auto] [--overlap P] [--detrend none|mean|linear] [--scale peak|rms|psd] [--db] [--peaks N] "
         "[--json|--csv]",
         "averaged spectrum (Welch) of channel K (0 = first) from T to T: segments of L samples (a power of two "
         "64..1048576; auto: the largest up to 65536) overlapping by P % (0..75, 50), window hann, mean removed, "
         "peak amplitudes; prints the largest N peaks (5), or every bin with --csv or --json",
         VerbSpectrum},
        {"stats", "stats FILE [--from T] [--to T] [--channel K ...] [--json]",
         "statistics of the samples from T to T (times as the table shows them; default all) of channels K "
         "(0 = first; default all): count, missing, min, max, peak-to-peak, mean, RMS, standard deviation, "
         "integral, slope, first positions of min and max",
         VerbStats},
        {"template", "template TEMPLATE [--name NAME] [--number N] [--date YYYY-MM-DDTHH:MM:SS] [--json]",
         "prints the file name a file-name template gives (placeholders %Name, %Nr:D, %Date, %Time)", VerbTemplate},
        {"texts", "texts [--language de|en|fr] [--json] [N...]",
         "print the numbered texts of a language (all, or the numbers given)", VerbTexts},
    };
    return verbs;
}

// Every unused occurrence is consumed, so a flag given twice is taken once. Words already used,
// such as a value Options took, never match. That makes the order of calls matter: after
// Option("--name") has read "--name --json", Flag("--json") finds nothing.
bool TArgs::Flag(const std::string& name)
{
    bool found = false;
    for (std::size_t i = 0; i < words_.size(); ++i)
        if (!used_[i] && words_[i] == name)
            used_[i] = found = true;
    return found;
}

std::vector<std::string> TArgs::Options(const std::string& name)
{
    std::vector<std::string> values;
    for (std::size_t i = 0; i < words_.size(); ++i) {
        if (used_[i])
            continue;
        const std::string& w = words_[i];
        // Both forms are read in command-line order: "--port /dev/x" consumes two words and
        // "--port=/dev/x" one.
        if (w == name) {
            // The following word is taken as the value whatever it looks like, so "--name --json"
            // gives the name "--json".
            if (i + 1 >= words_.size())
                throw EUsage("option " + name + " needs a value");
            // Marking both words used keeps the value out of Positionals and out of CheckAllUsed's
            // unknown-option test.
            used_[i] = used_[i + 1] = true;
            values.push_back(words_[i + 1]);
            ++i;
        } else if (w.size() > name.size() && w.compare(0, name.size(), name) == 0 && w[name.size()] == '=') {
            used_[i] = true;
            values.push_back(w.substr(name.size() + 1));
        }
    }
    return values;
}

std::optional<std::string> TArgs::Option(const std::string& name)
{
    auto values = Options(name);
    if (values.empty())
        return std::nullopt;
    // Two occurrences are an error even when equal, in either form; both have already been marked
    // used by Options.
    if (values.size() > 1)
        throw EUsage("option " + name + " given more than once");
    return values.front();
}

long long TArgs::IntOption(const std::string& name, long long def, long long lo, long long hi)
{
    // An absent option returns def unchecked, so def need not lie within lo..hi.
    auto text = Option(name);
    if (!text)
        return def;
    long long v = 0;
    // from_chars reads base 10 with an optional leading '-' only. "+5", " 5" and "5x" fail, and a
    // number beyond long long fails with result_out_of_range.
    auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    if (ec != std::errc() || p != text->data() + text->size())
        throw EUsage("option " + name + ": \"" + *text + "\" is not a whole number");
    // The bounds are inclusive. With lo 0 and hi 3, "3" passes and "4" gives "option --x: 4 is
    // outside 0..3".
    if (v < lo || v > hi)
        throw EUsage("option " + name + ": " + *text + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

std::optional<std::vector<std::string>> TArgs::After(const std::string& marker)
{
    for (std::size_t i = 0; i < words_.size(); ++i) {
        // Only the first unused marker counts; a second "--check" further on stays among the
        // returned words.
        if (used_[i] || words_[i] != marker)
            continue;
        std::vector<std::string> rest(words_.begin() + static_cast<long>(i) + 1, words_.end());
        // The marker and everything after it are marked used, so later Flag, Options, Positionals
        // and CheckAllUsed see only the words before it.
        std::fill(used_.begin() + static_cast<long>(i), used_.end(), true);
        return rest;
    }
    return std::nullopt;
}

// The list is rebuilt from the current marks on every call, so an option's value counts as a
// positional until that option has been read. A verb must therefore read its options before
// counting or fetching positionals.
std::vector<std::string> TArgs::Positionals() const
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < words_.size(); ++i)
        if (!used_[i] && !IsOptionWord(words_[i]))
            out.push_back(words_[i]);
    return out;
}

// i counts positionals only. In "IN --channel 2 OUT", once --channel is read, Positional(1) is
// "OUT"; read before --channel, it would be "2".
std::string TArgs::Positional(std::size_t i, const std::string& what) const
{
    auto p = Positionals();
    if (i >= p.size())
        throw EUsage("missing " + what);
    return p[i];
}

std::string LanguageCodeOption(TArgs& args)
{
    // The default is "en". Any other code besides de and fr is a usage error (exit 2), and a valid
    // one also switches the language of the numbered texts before it is returned.
    const std::string code = args.Option("--language").value_or("en");
    if (code != "de" && code != "en" && code != "fr")
        throw EUsage("--language must be de, en or fr, not \"" + code + "\"");
    SelectTextLanguage(code);
    return code;
}

// Meant as the last step of reading arguments. The first option word that no call consumed is
// reported as unknown, and then the positionals left over are counted. Positional does not mark
// words used, so maxPositionals must include the ones a verb has already fetched.
void TArgs::CheckAllUsed(std::size_t maxPositionals) const
{
    for (std::size_t i = 0; i < words_.size(); ++i)
        if (!used_[i] && IsOptionWord(words_[i]))
            throw EUsage("unknown option " + words_[i]);
    if (Positionals().size() > maxPositionals)
        throw EUsage("too many arguments");
}

} // namespace vro::cli

int main(int argc, char** argv)
{
    // Numbers and dates in the user's regional forms; the texts keep --language.
    vro::SetDvxFormatSettings(vro::FormatSettingsFromLocale(vro::CLibraryLocaleFacts()));
    // argv[0], the program's own name, is dropped.
    std::vector<std::string> words(argv + 1, argv + argc);
    // With no words at all, the help goes to standard error with exit status 2, as for any wrong
    // command line.
    if (words.empty()) {
        vro::cli::WriteHelp(std::cerr);
        return 2;
    }
    // Only the first word is replaced: "vro --help" and "vro -h" become "vro help", while a later
    // "--help" is left to the verb.
    if (words[0] == "--help" || words[0] == "-h")
        words[0] = "help";
    std::size_t bestWords = 0;
    // The longest verb name the words start with wins; bestWords is how many words that name
    // takes.
    const vro::cli::TVerb* best = vro::cli::MatchVerb(words, bestWords);
    // An unknown first word is a wrong command line: message, help text and exit status 2.
    if (!best) {
        std::cerr << "vro: unknown verb \"" << words[0] << "\"\n";
        vro::cli::WriteHelp(std::cerr);
        return 2;
    }
    // The verb's own name words are cut off, so its TArgs holds only its options and positionals.
    vro::cli::TArgs args(std::vector<std::string>(words.begin() + static_cast<long>(bestWords), words.end()));
    // help reads its own --help: the words after --check are another command line.
    if (best->name != "help" && args.Flag("--help")) {
        // The verb is not run; its usage goes to standard output with exit status 0.
        std::cout << "usage: vro " << best->usage << "\n" << best->summary << "\n";
        return 0;
    }
    try {
        // The verb's return value becomes the exit status, which lets verbs report codes of their
        // own such as 3, 4 or 130.
        return best->run(args);
    } catch (const vro::cli::EUsage& e) {
        // Usage errors print the message and then the verb's usage line, with exit status 2.
        std::cerr << "vro " << best->name << ": " << e.what() << "\nusage: vro " << best->usage << "\n";
        return 2;
    } catch (const std::exception& e) {
        // Ctrl-C cancels the exchange under way, which then fails: that is
        // the user's cancel, not a failure.
        if (vro::cli::TDeviceSession::Interrupted()) {
            // The interrupt is checked only after an exception, so a verb that finishes normally
            // after Ctrl-C keeps its own status.
            std::cerr << "vro " << best->name << ": cancelled\n";
            return 130;
        }
        // Any other failure prints just its message, with exit status 1.
        std::cerr << e.what() << "\n";
        return 1;
    }
}
