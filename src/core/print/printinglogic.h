// The print dialog's logic without widgets: its stored settings, which
// controls are enabled, the sections preselected by the page on view, the
// check of the chosen sections, the PDF file name, the footer and the logo.
// TPrintingForm (app) and `vro print` both use it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/config/inilist.h"
#include "core/print/docengine.h"
#include "core/recording/recording.h"

namespace vro::print {

struct TPrintingSettings {
    bool Printer = true;
    int PrinterIndex = 0;
    std::string PrinterName;
    std::string PdfPath;
    int KeepNameIndex = -1;
    bool PdfWantShow = false;
    bool operator==(const TPrintingSettings&) const = default;
};
TPrintingSettings LoadPrintingSettings(const TIniList& list);
void SavePrintingSettings(TIniList& list, const TPrintingSettings& s);

// The printer to select: the stored name when that printer is listed, else
// the stored index when it lies in the list, else the system's default
// (the first when there is none); -1 for an empty list.
int ResolvePrinterIndex(const std::vector<std::string>& printers, int defaultIndex, int storedIndex,
                        const std::string& storedName);
// The file-name choice shown: 1 stays 1, anything else is 0.
int NameChoice(int keepNameIndex);
// Sections preselected by the page kind on view: 0 graph, 1 table,
// 2 recorded data, 3 description; another kind: graph.
int PreselectedSections(int pageKind);

struct TPrintingEnabling {
    bool PrinterControls = false; // printer label, "Settings"
    bool PdfControls = false;     // "Show PDF document", path, browser, name choice
    bool Views = false;           // the views box
    bool Sections = true;         // section boxes and labels (not while printing)
};
TPrintingEnabling PrintingEnabling(bool printer, bool hasSnapshots, bool printing);

// Text 601 (PDF) or 602 (printer) when no section but the contents is
// chosen; none otherwise.
std::optional<std::string> CheckSections(int sections, bool pdf);
// The current printer label: 586 + blank + name, or 587 without printers.
std::string PrinterLabel(const std::vector<std::string>& printers, int index);
// With choice 0: the trimmed path (the current folder when empty), the
// recording's name (made safe) and ".pdf". Raises EUnsafeFileName.
std::string PdfTargetName(const std::string& path, const std::string& recordingName);
// The footer: the display file name once the name is confirmed, else empty.
std::string PrintFooterText(const TRecording& r);
// The footer date: the start time when it is a real date (365 days or
// more), else `now`.
double PrintFooterDate(const TRecording& r, double now);
TPicture PrintLogo(bool monochrome);

} // namespace vro::print
