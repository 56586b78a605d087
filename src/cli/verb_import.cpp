// vro import: a legacy recording file or a delimited / column-aligned text
// file becomes a recording file. Without options the analysis of the text
// import decides delimiter, header line and time column (what the import
// dialog of the desktop program would start with); the options take the
// dialog's place. --show-guess prints what the analysis found.
#include "cli/verb.h"

#include "core/util/text.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "core/construct/construct.h"
#include "core/construct/loadrecordingfile.h"
#include "core/recording/recording.h"
#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "core/textimport/textfilehandler.h"
#include "core/util/atomicfile.h"

namespace vro::cli {

namespace {

using TJson = nlohmann::ordered_json;
using namespace vro::textimport;

// 0 is the analysis' value for no delimiter found, which Run also takes as the cue for fixed-width
// columns; a tab is spelled out so it stays visible.
std::string DelimiterName(char c)
{
    switch (c) {
    case 0: return "none";
    case '\t': return "tab";
    default: return std::string(1, c);
    }
}

// "--delimiter tab|comma|semicolon|fixed|C".
void ApplyDelimiter(const std::string& d, TTextFileSettings& s)
{
    // Accepts a real tab as well as backslash-t as typed, since a shell passes \t unexpanded.
    if (d == "tab" || d == "\\t" || d == "\t") {
        s.Separation = TColumnSeparation::Tab;
    } else if (d == "," || d == "comma") {
        s.Separation = TColumnSeparation::Comma;
    } else if (d == ";" || d == "semicolon") {
        s.Separation = TColumnSeparation::Semicolon;
    } else if (d == "fixed") {
        s.Separation = TColumnSeparation::FixedWidth;
    } else if (d.size() == 1) {
        s.Separation = TColumnSeparation::Other;
        s.OtherDelimiter = d;
    } else {
        throw EUsage("--delimiter: \"" + d + "\" is neither one character nor tab, comma, semicolon or fixed");
    }
}

// What the analysis found and what the import made of it.
void ShowGuess(const TTextFileHandler& h, const TTextFileSettings& choice, bool json)
{
    // g is what the analysis detected and choice what Import used: the delimiter is reported from
    // the analysis but fixed width from the choice, so --delimiter fixed shows even when a
    // delimiter was detected.
    const auto& g = h.Settings();
    const bool fixed = choice.Separation == TColumnSeparation::FixedWidth;
    // Three readings: no time column, stamps in it (date-time or whole seconds), or a time column
    // without stamps, reported as a sample interval.
    const std::string time = h.TimeColumn() < 0  ? "none"
                             : h.HasTimeStamps() ? (h.TimeIsDateTime() ? "date-time stamps" : "integer second stamps")
                                                 : "sample interval";
    if (json) {
        TJson j;
        j["Delimiter"] = DelimiterName(g.Delimiter);
        j["FixedWidth"] = fixed;
        // FirstDataLine 1 means one line precedes the data, and that line is taken as the header.
        j["HeaderLine"] = h.FirstDataLine() == 1;
        // Reported 1-based with 0 for none: internal column 2 prints as 3.
        j["TimeColumn"] = h.TimeColumn() < 0 ? 0 : h.TimeColumn() + 1;
        j["HasTimeStamps"] = h.HasTimeStamps();
        j["SampleRate"] = h.SampleRate();
        j["ChannelCount"] = h.ChannelCount();
        j["RecordCount"] = h.RecordCount();
        TJson names = TJson::array();
        for (const auto& c : h.Sensors())
            names.push_back({{"Name", c.Name}, {"Decimals", c.Decimals}});
        j["Channels"] = names;
        std::cout << j.dump(2) << "\n";
        return;
    }
    std::cout << "delimiter: " << DelimiterName(g.Delimiter) << (fixed ? " (columns cut by position)" : "") << "\n"
              << "header line: " << (h.FirstDataLine() == 1 ? "yes" : "no") << "\n"
              << "time column: " << (h.TimeColumn() < 0 ? std::string("none") : std::to_string(h.TimeColumn() + 1))
              << (h.TimeColumn() < 0 ? "" : " (" + time + ")") << "\n";
    if (h.SampleRate() > 0)
        std::cout << "sample interval: " << h.SampleRate() / 10000.0 << " s\n";
    std::cout << "channels: " << h.ChannelCount() << "\n";
    for (const auto& c : h.Sensors())
        std::cout << "  " << c.Name << " (" << c.Decimals << " decimals)\n";
    std::cout << "samples: " << h.RecordCount() << "\n";
}

void RepairIfNeeded(TRecording& r)
{
    // CheckTimeStamps gives 0 for sound stamps, 1 for faulty data, where the repair cuts the
    // recording at TimeStampFaultIndex, and other values for faulty stamps, which the repair
    // renumbers; the note is printed before the repair changes the recording.
    const int fault = CheckTimeStamps(r);
    if (fault == 0)
        return;
    std::cerr << "time stamps: " << (fault == 1 ? "faulty data" : "faulty time stamps") << " from sample "
              << r.TimeStampFaultIndex << (fault == 1 ? ", recording cut there" : ", stamps renumbered") << "\n";
    RepairTimeStamps(r);
}

int Run(TArgs& args)
{
    const auto delimiter = args.Option("--delimiter");
    TTextImportOverrides overrides;
    overrides.HeaderLine = static_cast<int>(args.IntOption("--header-line", -1, 0, 1000000));
    overrides.TimeColumn = static_cast<int>(args.IntOption("--time-column", -1, 0, 1000));
    const auto interval = args.Option("--interval");
    const bool showGuess = args.Flag("--show-guess");
    const bool json = args.Flag("--json");
    args.CheckAllUsed(2);
    const std::string in = args.Positional(0, "IN");
    const auto positionals = args.Positionals();
    // OUT may be omitted only with --show-guess; the run then ends after the report, before any
    // repair or save.
    if (positionals.size() < 2 && !showGuess)
        throw EUsage("missing OUT.vxrf");
    const std::string out = positionals.size() >= 2 ? positionals[1] : "";
    if (!out.empty() && !HasExtension(out, ".vxrf"))
        throw EUsage("unsupported output format \"" + out + "\" (only .vxrf)");

    std::string content;
    try {
        content = ReadWholeFile(in);
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
    // For input that was read but not understood: text 7 with the input name, then the loader's
    // reason on the next line.
    const auto cannotOpen = [&](const std::string& why) {
        return std::runtime_error(FormatMessage(text(7), {in}) + "\n" + why); // 7: File %s can't be opened.
    };

    TRecording r;
    // A view into content without a copy; it serves only detection and the recording branch,
    // before the text branch moves content into the handler.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    const auto kind = DetectRecordingFileKind(bytes);
    if (kind != TRecordingFileKind::Unknown) {
        try {
            LoadRecordingBytes(bytes, in, r);
        } catch (const std::exception& e) {
            throw cannotOpen(e.what());
        }
        if (showGuess) {
            if (kind == TRecordingFileKind::Recording)
                std::cout << "recording file\n";
            else
                std::cout << "legacy recording file, variant "
                          << (kind == TRecordingFileKind::Legacy1   ? 1
                              : kind == TRecordingFileKind::Legacy2 ? 2
                                                                    : 3)
                          << "\n";
        }
        if (out.empty())
            return 0;
        for (const auto& w : r.LoadWarnings)
            std::cerr << w << "\n";
    } else {
        TTextFileHandler h;
        TTextFileSettings choice;
        try {
            h.Load(in, std::move(content), overrides);
            // The choice starts from the analysis; --delimiter overrides it, and with no delimiter
            // found and none given the columns are cut by position.
            choice = TTextFileSettings::FromAnalysis(h.Settings());
            if (delimiter)
                ApplyDelimiter(*delimiter, choice);
            else if (h.Settings().Delimiter == 0)
                choice.Separation = TColumnSeparation::FixedWidth; // no delimiter: columns by position
            // --interval switches the time handling to AddTime with that interval text; Validate
            // returns a text number, 0 when valid, and that text becomes the usage error.
            if (interval) {
                choice.Time = TTimeInterpretation::AddTime;
                choice.IntervalText = *interval;
                if (choice.Validate() != 0)
                    throw EUsage(text(choice.Validate()));
            }
            // Import runs before ShowGuess, so the counts and channels shown are what the file
            // yields with this choice.
            h.Import(choice);
            if (showGuess)
                ShowGuess(h, choice, json);
            if (out.empty())
                return 0;
        } catch (const ETextImport& e) {
            // Only text-import errors get this wrapping; usage errors from the options pass
            // through unchanged.
            throw cannotOpen(e.what());
        }
        FillFromTextFile(r, h);
    }
    // Both branches pass the time-stamp check, legacy and text input alike.
    RepairIfNeeded(r);
    r.FileName = out;
    r.NameConfirmed = true;
    r.SaveToFile();
    if (!showGuess || !json)
        std::cerr << out << ": " << r.ChannelCount << " channels, " << r.RecordCount << " samples\n";
    return 0;
}

} // namespace

int VerbImport(TArgs& args) { return Run(args); }

} // namespace vro::cli
