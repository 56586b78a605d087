/*
 * Holds the print dialog's decisions as plain functions: reading and writing its settings through
 * the configuration keys, choosing the printer to select, enabling controls, preselecting and
 * checking sections, and building the PDF path, footer and logo. Nothing is kept between calls;
 * each result depends only on the arguments, the configuration list, the text table or the current
 * folder.
 */
#include "core/print/printinglogic.h"

#include <algorithm>
#include <filesystem>

#include "core/config/configkeys.h"
#include "core/print/recordingprinter.h"
#include "core/template/safefilename.h"
#include "core/text/texts.h"
#include "core/util/text.h"

namespace vro::print {

// Reads the same six keys SavePrintingSettings writes, so the two pair up field by field.
TPrintingSettings LoadPrintingSettings(const TIniList& list)
{
    TPrintingSettings s;
    s.Printer = cfg::Read(list, cfg::kPrinter);
    s.PrinterIndex = cfg::Read(list, cfg::kPrinterIndex);
    s.PrinterName = cfg::Read(list, cfg::kPrinterName);
    s.PdfPath = cfg::Read(list, cfg::kPdfPath);
    s.KeepNameIndex = cfg::Read(list, cfg::kKeepNameIndex);
    s.PdfWantShow = cfg::Read(list, cfg::kPdfWantShow);
    return s;
}

void SavePrintingSettings(TIniList& list, const TPrintingSettings& s)
{
    cfg::Write(list, cfg::kPrinter, s.Printer);
    cfg::Write(list, cfg::kPrinterIndex, s.PrinterIndex);
    cfg::Write(list, cfg::kPrinterName, s.PrinterName);
    cfg::Write(list, cfg::kPdfPath, s.PdfPath);
    cfg::Write(list, cfg::kKeepNameIndex, s.KeepNameIndex);
    cfg::Write(list, cfg::kPdfWantShow, s.PdfWantShow);
}

int ResolvePrinterIndex(const std::vector<std::string>& printers, int defaultIndex, int storedIndex,
                        const std::string& storedName)
{
    const int n = static_cast<int>(printers.size());
    if (n == 0)
        return -1;
    // The name is tried before the index because the index may point at another printer once the
    // list changes; e.g. list A, B, C with stored name C and stored index 0 gives 2.
    if (!storedName.empty()) {
        auto it = std::find(printers.begin(), printers.end(), storedName);
        if (it != printers.end())
            return static_cast<int>(it - printers.begin());
    }
    if (storedIndex >= 0 && storedIndex < n)
        return storedIndex;
    // E.g. three printers, stored index 5 and default -1 give 0.
    return defaultIndex >= 0 && defaultIndex < n ? defaultIndex : 0;
}

int NameChoice(int keepNameIndex) { return keepNameIndex == 1 ? 1 : 0; }

int PreselectedSections(int pageKind)
{
    switch (pageKind) {
    case 1: return secTable;
    case 2: return secData;
    case 3: return secDescription;
    default: return secGraph;
    }
}

TPrintingEnabling PrintingEnabling(bool printer, bool hasSnapshots, bool printing)
{
    TPrintingEnabling e;
    // Printer and PDF controls are exclusive by the printer flag, and while printing every group
    // is off.
    e.PrinterControls = printer && !printing;
    e.PdfControls = !printer && !printing;
    e.Views = hasSnapshots && !printing;
    e.Sections = !printing;
    return e;
}

std::optional<std::string> CheckSections(int sections, bool pdf)
{
    // The contents bit is masked out, so choosing contents alone counts as nothing chosen; bits
    // outside kAllSections are ignored too.
    if ((sections & kAllSections & ~secContent) == 0)
        return text(pdf ? 601 : 602);
    return std::nullopt;
}

std::string PrinterLabel(const std::vector<std::string>& printers, int index)
{
    if (index < 0 || index >= static_cast<int>(printers.size()))
        return text(587); // 587: Current printer:
    return text(586) + " " + printers[static_cast<std::size_t>(index)]; // 586: Current printer:
}

std::string PdfTargetName(const std::string& path, const std::string& recordingName)
{
    std::string folder(Trim(path));
    if (folder.empty())
        folder = std::filesystem::current_path().string();
    return FileInFolder(folder, SafeFileName(recordingName + ".pdf")).string();
}

std::string PrintFooterText(const TRecording& r) { return r.NameConfirmed ? r.GetDisplayFileName() : std::string(); }

double PrintFooterDate(const TRecording& r, double now) { return r.StartTime >= 365.0 ? r.StartTime : now; }

TPicture PrintLogo(bool monochrome) { return monochrome ? TPicture::LogoGrey : TPicture::Logo; }

} // namespace vro::print
