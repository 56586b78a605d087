/*
 * Tests the helpers behind the printing settings, each of which maps its inputs straight to a
 * value. They cover loading and saving TPrintingSettings in an ini list, resolving stored printer
 * indices, and enabling controls. They also cover preselecting and parsing section sets, and the
 * PDF file name, footer, date, title and logo chosen for a recording.
 */
#include <gtest/gtest.h>

#include "core/config/configkeys.h"
#include "core/print/printinglogic.h"
#include "core/print/recordingprinter.h"
#include "core/template/safefilename.h"
#include "core/text/texts.h"
#include "print_support.h"

using namespace vro;
using namespace vro::print;

TEST(PrintingLogic, SettingsRoundTripAndDefaults)
{
    TIniList list;
    // An empty list gives the defaults.
    const TPrintingSettings d = LoadPrintingSettings(list);
    EXPECT_TRUE(d.Printer);
    EXPECT_EQ(d.PrinterIndex, 0);
    EXPECT_EQ(d.KeepNameIndex, -1);
    EXPECT_FALSE(d.PdfWantShow);
    TPrintingSettings s{false, 3, "Office", "/tmp/out", 1, true};
    SavePrintingSettings(list, s);
    // Saving and then loading gives back equal settings.
    EXPECT_EQ(LoadPrintingSettings(list), s);
    EXPECT_EQ(list.ReadString("PrintingForm", "PrinterName", ""), "Office");
}

TEST(PrintingLogic, StoredIndicesOutsideTheirRange)
{
    const std::vector<std::string> printers{"A", "B", "C"};
    // Stored index 2 is in range and is kept.
    EXPECT_EQ(ResolvePrinterIndex(printers, 1, 2, ""), 2);
    EXPECT_EQ(ResolvePrinterIndex(printers, 1, 7, ""), 1);   // the default
    EXPECT_EQ(ResolvePrinterIndex(printers, -1, -4, ""), 0); // no default: the first
    // A matching name takes its own index, 2 for "C", over the stored 0.
    EXPECT_EQ(ResolvePrinterIndex(printers, 1, 0, "C"), 2);  // the name wins
    // A name not in the list falls back to the stored index.
    EXPECT_EQ(ResolvePrinterIndex(printers, 1, 0, "Gone"), 0);
    // With no printers the result is -1, whatever is stored.
    EXPECT_EQ(ResolvePrinterIndex({}, 0, 0, "A"), -1);
    EXPECT_EQ(NameChoice(-1), 0);
    EXPECT_EQ(NameChoice(1), 1);
    // Both -1 and 5 give 0; only 1 is kept as it is.
    EXPECT_EQ(NameChoice(5), 0);
    SelectTextLanguage("en");
    EXPECT_EQ(PrinterLabel(printers, 1), "Current printer: B");
    // An index outside the list reads as no printer installed.
    EXPECT_EQ(PrinterLabel(printers, 3), "Current printer: No printer installed.");
    EXPECT_EQ(PrinterLabel({}, -1), "Current printer: No printer installed.");
}

TEST(PrintingLogic, EnablingPreselectionAndChecks)
{
    const auto printer = PrintingEnabling(true, false, false);
    EXPECT_TRUE(printer.PrinterControls);
    EXPECT_FALSE(printer.PdfControls);
    EXPECT_FALSE(printer.Views);
    const auto pdf = PrintingEnabling(false, true, false);
    EXPECT_FALSE(pdf.PrinterControls);
    EXPECT_TRUE(pdf.PdfControls);
    EXPECT_TRUE(pdf.Views);
    const auto busy = PrintingEnabling(false, true, true);
    // While busy, the sections, PDF controls and views are all disabled.
    EXPECT_FALSE(busy.Sections || busy.PdfControls || busy.Views);

    EXPECT_EQ(PreselectedSections(0), secGraph);
    EXPECT_EQ(PreselectedSections(1), secTable);
    EXPECT_EQ(PreselectedSections(2), secData);
    EXPECT_EQ(PreselectedSections(3), secDescription);
    // An unknown choice preselects the graph.
    EXPECT_EQ(PreselectedSections(9), secGraph);

    SelectTextLanguage("en");
    // Contents alone is refused with text 601 and an empty set with text 602; a usable set returns
    // nothing.
    EXPECT_EQ(CheckSections(secContent, true), text(601));
    EXPECT_EQ(CheckSections(0, false), text(602));
    EXPECT_FALSE(CheckSections(secContent | secTable, true));
    EXPECT_EQ(ParseSectionList("content,graph,views"), secContent | secGraph | secViews);
    // A number is read as a bit mask: 24 equals secGraph | secTable.
    EXPECT_EQ(ParseSectionList("24"), secGraph | secTable);
    // One unknown name rejects the whole list.
    EXPECT_FALSE(ParseSectionList("graph,pictures"));
    EXPECT_FALSE(ParseSectionList("64"));
    // 64 and 0 are both rejected as masks.
    EXPECT_FALSE(ParseSectionList("0"));
}

TEST(PrintingLogic, FileNameFooterTitleAndLogo)
{
    auto r = printtest::MakeRecording(1, 5);
    r->FileName = "/data/Pump test.vxrf";
    // The directory is trimmed of spaces and ".pdf" is appended.
    EXPECT_EQ(PdfTargetName(" /out ", r->GetName()), "/out/" + r->GetName() + ".pdf");
    // A slash in the name becomes "_", so the file stays in the target directory.
    EXPECT_EQ(PdfTargetName("/out", "a/b"), "/out/a_b.pdf");
    r->NameConfirmed = false;
    // Without a confirmed name the footer is empty.
    EXPECT_EQ(PrintFooterText(*r), "");
    r->NameConfirmed = true;
    EXPECT_EQ(PrintFooterText(*r), "/data/Pump test.vxrf");
    r->RecordingSource = 5;
    // RecordingSource 5 puts a "*" before the path.
    EXPECT_EQ(PrintFooterText(*r), "*/data/Pump test.vxrf");
    r->StartTime = 100; // not a real date
    // A start time of 100 is not taken as a date, so the given 45000.5 is used.
    EXPECT_EQ(PrintFooterDate(*r, 45000.5), 45000.5);
    r->StartTime = 44000.25;
    EXPECT_EQ(PrintFooterDate(*r, 45000.5), 44000.25);
    r->Description = "  ";
    // A blank description gives the name alone, with no colon.
    EXPECT_EQ(PrintDocumentTitle(*r), r->GetName());
    r->Description = "Run 4";
    EXPECT_EQ(PrintDocumentTitle(*r), r->GetName() + ": Run 4");
    EXPECT_EQ(PrintLogo(true), TPicture::LogoGrey);
    EXPECT_EQ(PrintLogo(false), TPicture::Logo);
}
