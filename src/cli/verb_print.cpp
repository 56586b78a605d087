// vro print: the printout of a recording without a screen, through the same
// composer and drawing as File > Print... of the program: a PDF file with
// its outline and contents links, page images (--png), or a printer.
// Refusals (texts 601, 331, 332, 603 with the file name, 604) go to standard
// error with a non-zero status, and no file is written; Ctrl-C stops at the
// next page with status 130, leaving no file.
#include "cli/verb.h"

#include "app/print/qtdocengine.h"
#include "core/construct/loadrecordingfile.h"
#include "core/print/printinglogic.h"
#include "core/print/recordingprinter.h"
#include "core/recording/recording.h"
#include "core/text/texts.h"
#include "core/values/dvxdatetime.h"

#include <QGuiApplication>
#include <QPrinterInfo>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

namespace vro::cli {

namespace {

// Set by the SIGINT handler and read by canvas.OnPage before each page, so Ctrl-C takes effect
// only at a page boundary and never in the middle of one.
std::atomic<bool> gInterrupted{false};
void OnInterrupt(int) { gInterrupted.store(true); }

// Answers the composer's questions without a screen. A message or a declined yes/no question is
// kept in Refusal, and Run prints it when the composer reports a refusal. --yes answers every
// yes/no question with yes and leaves Refusal untouched.
struct TCliQuestions : print::IPrintQuestions {
    bool Yes = false;
    std::string Refusal;
    // Only the last message is kept, because each call overwrites the one before.
    void ShowMessage(const std::string& m) override { Refusal = m; }
    bool AskYesNo(const std::string& q) override
    {
        if (!Yes)
            Refusal = q;
        return Yes;
    }
};

// Every refusal and failure leaves through here, with the verb's prefix on standard error and
// status 1; the process status is this return value.
int Fail(const std::string& message)
{
    std::cerr << "vro print: " << message << "\n";
    return 1;
}

int Run(TArgs& args)
{
    const bool json = args.Flag("--json");
    const bool printer = args.Flag("--printer");
    const bool monochrome = args.Flag("--monochrome");
    const bool yes = args.Flag("--yes");
    const auto sectionsOption = args.Option("--sections");
    const auto paperOption = args.Option("--paper");
    const auto pngFolder = args.Option("--png");
    // The default is 254 dpi, and 10 and 1200 are the bounds handed to IntOption. The value
    // matters only for --png.
    const int dpi = static_cast<int>(args.IntOption("--dpi", 254, 10, 1200));
    LanguageCodeOption(args);
    // Called after every flag and option has been read, so that any argument left unread is
    // reported as a usage fault.
    args.CheckAllUsed(2);
    const std::string in = args.Positional(0, "IN.vxrf");
    const auto positionals = args.Positionals();
    // The second positional means OUT.pdf, except with --printer, where it names the printer and
    // no PDF path exists. For example, "IN.vxrf --printer" with no second positional uses the
    // default printer.
    std::string out = !printer && positionals.size() > 1 ? positionals[1] : std::string();
    const std::string printerName = printer && positionals.size() > 1 ? positionals[1] : std::string();
    // --png DIR on its own is enough, and then no PDF file is written.
    if (!printer && out.empty() && !pngFolder)
        throw EUsage("OUT.pdf, --png DIR or --printer is needed");
    // Without --sections, only the graph section is printed.
    int sections = print::secGraph;
    if (sectionsOption) {
        const auto parsed = print::ParseSectionList(*sectionsOption);
        if (!parsed)
            throw EUsage("--sections takes content,description,data,graph,table,views or a mask 1..63");
        sections = *parsed;
    }
    QPageSize::PageSizeId paper = QPageSize::A4;
    // The comparison is case-sensitive, so "a4" is refused.
    if (paperOption) {
        if (*paperOption == "Letter")
            paper = QPageSize::Letter;
        else if (*paperOption != "A4")
            throw EUsage("--paper takes A4 or Letter");
    }
    // Set before the recording is loaded and before the footer date is formatted, so those values
    // follow the ISO settings.
    SetDvxFormatSettings(TDvxFormatSettings::Iso());

    TRecording r;
    LoadRecordingFile(in, r);
    // A recording without snapshot camera images drops the views section quietly instead of having
    // it refused below.
    if (r.SnapshotCamera.Count() == 0)
        sections &= ~print::secViews;
    // The second argument is true when the output is a file rather than a printer. The check runs
    // before any Qt object exists.
    if (auto refusal = print::CheckSections(sections, !printer))
        return Fail(*refusal);

    // The offscreen platform lets QGuiApplication start without a display. A platform the caller
    // has already chosen is left alone.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because Qt requires argc and argv to stay valid for as long as the
    // application object lives.
    static int argc = 1;
    static char name[] = "vro";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    std::string usedPrinter;
    if (printer) {
        const QStringList names = QPrinterInfo::availablePrinterNames();
        // With no printer name, any installed printer is enough; otherwise the name must match one
        // of the available names exactly.
        const bool found = printerName.empty() ? !names.isEmpty() : names.contains(QString::fromStdString(printerName));
        if (!found)
            return Fail(text(604)); // 604: Printer error The current printer is not ready or no...
        usedPrinter = printerName.empty() ? QPrinterInfo::defaultPrinterName().toStdString() : printerName;
    }

    auto engine = std::make_unique<print::TQtDocEngine>();
    // The raw pointer stays valid after the move because the canvas owns the engine until Run
    // returns. It is used to switch the output between runs.
    print::TQtDocEngine* e = engine.get();
    e->SetPaper(paper);
    print::TVxCanvas canvas(std::move(engine));
    canvas.Logo = print::PrintLogo(monochrome);
    canvas.Date = print::PrintFooterDate(r, DvxNow());
    canvas.FooterText = print::PrintFooterText(r);
    // OnPage is called with the page number. Returning false after Ctrl-C makes the print end with
    // EPrintCancelled, which is caught below as status 130.
    canvas.OnPage = [](int) { return !gInterrupted.load(); };

    TCliQuestions questions;
    questions.Yes = yes;
    // The handler is installed only around composing. TRestore puts SIG_DFL back on every return
    // from this point, including the Fail returns and the catch paths.
    std::signal(SIGINT, OnInterrupt);
    struct TRestore {
        ~TRestore() { std::signal(SIGINT, SIG_DFL); }
    } restore;

    // One run of the composer on the engine as set up; false when refused.
    std::vector<print::TPageInfo> pages;
    std::vector<print::TRecordingPrinter::TContentsLine> contents;
    // Each call builds a fresh composer on the shared canvas and overwrites pages and contents, so
    // the report after the try block describes the last run only.
    auto compose = [&](bool pdf) {
        print::TRecordingPrinter composer(canvas, r);
        composer.Questions = &questions;
        composer.Pdf = pdf;
        composer.Monochrome = monochrome;
        const bool printed = composer.Print(sections);
        pages = composer.Pages();
        contents = composer.ContentsLines();
        return printed;
    };
    try {
        bool printed = true;
        // The printer, the PDF and the PNG images are produced in that order on one engine. Each
        // later output runs only if the earlier one was not refused.
        if (printer) {
            e->SetOutput(print::TQtDocEngine::TOutput::Printer);
            e->SetPrinterName(usedPrinter);
            printed = compose(false);
        }
        if (printed && !out.empty()) {
            // The path is made absolute so that a bare "a.pdf" has the current directory as its
            // parent, not an empty path, which is_directory would reject.
            out = std::filesystem::absolute(out).string();
            if (!std::filesystem::is_directory(std::filesystem::path(out).parent_path()))
                return Fail(out + "\n" + text(603)); // 603: Can't create PDF document The file may already exist...
            e->SetOutput(print::TQtDocEngine::TOutput::Pdf);
            e->SetPdfFile(out);
            printed = compose(true);
        }
        if (printed && pngFolder) {
            std::filesystem::create_directories(*pngFolder);
            e->SetOutput(print::TQtDocEngine::TOutput::Images);
            e->SetImageOutput(dpi, *pngFolder);
            // The image run is composed as PDF only when no PDF file was requested. For example,
            // "--png DIR" alone composes with Pdf true, while "OUT.pdf --png DIR" composes it with
            // false.
            printed = compose(out.empty());
        }
        // A refusal without a stored question or message falls back to text 602 when no PDF path
        // is set, and to 601 otherwise.
        if (!printed)
            return Fail(questions.Refusal.empty() ? text(out.empty() ? 602 : 601) : questions.Refusal);
    } catch (const print::EPrintCancelled&) {
        std::cerr << "vro print: cancelled\n";
        return 130;
    } catch (const print::EPrint& x) {
        // Only a printer-only run reports the printer text; any run that has a PDF path reports
        // text 603 after that path.
        if (printer && out.empty())
            return Fail(text(604) + " (" + x.what() + ")"); // 604: Printer error The current printer is not ready...
        return Fail(out + "\n" + text(603) + " (" + x.what() + ")"); // 603: Can't create PDF document The file may...
    } catch (const std::exception& x) {
        return Fail(out + "\n" + text(603) + " (" + x.what() + ")"); // 603: Can't create PDF document The file may...
    }

    // The outline marks are read from the canvas after the last composer run.
    const auto& marks = canvas.Marks();
    const bool landscape = e->Landscape();
    if (json) {
        nlohmann::ordered_json j;
        // "File" is an empty string when no PDF was written.
        j["File"] = out;
        j["SectionSet"] = sections;
        j["Orientation"] = landscape ? "Landscape" : "Portrait";
        j["PageCount"] = pages.size();
        j["Outline"] = nlohmann::ordered_json::array();
        for (const auto& o : marks.Outline)
            j["Outline"].push_back({{"Level", o.Level}, {"Text", o.Text}, {"Page", o.Page}});
        j["Contents"] = nlohmann::ordered_json::array();
        for (const auto& c : contents)
            j["Contents"].push_back({{"Text", c.Text}, {"Page", c.Page}});
        j["Pages"] = nlohmann::ordered_json::array();
        for (const auto& p : pages) {
            nlohmann::ordered_json page{{"Page", p.Page}, {"Section", p.Section}};
            if (p.Graph)
                page["PlotRect"] = {{"Left", p.PlotRect.Left},
                                    {"Top", p.PlotRect.Top},
                                    {"Right", p.PlotRect.Right},
                                    {"Bottom", p.PlotRect.Bottom}};
            j["Pages"].push_back(page);
        }
        if (printer)
            j["Printer"] = usedPrinter;
        std::cout << j.dump(2) << "\n";
    } else {
        if (!out.empty())
            std::cout << out << ": ";
        std::cout << pages.size() << " pages, " << (landscape ? "landscape" : "portrait") << "\n";
        for (const auto& o : marks.Outline)
            std::cout << std::string(static_cast<std::size_t>(2 * o.Level), ' ') << o.Text << " (page " << o.Page
                      << ")\n";
        if (pngFolder)
            std::cout << "page images in " << *pngFolder << "\n";
        if (printer)
            std::cout << "printed on " << usedPrinter << "\n";
    }
    return 0;
}

} // namespace

int VerbPrint(TArgs& args) { return Run(args); }

} // namespace vro::cli
