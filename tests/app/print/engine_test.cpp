// The QPainter document engine against poppler's tools: what the PDF holds
// (pages, size, title, texts, outline, links, embedded fonts, colours) and
// that a failure or a cancel never touches an existing target.
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/print/qtdocengine.h"
#include "core/print/recordingprinter.h"
#include "core/text/texts.h"
#include "core/util/atomicfile.h"
#include "support/runcommand.h"

using namespace vro;
using namespace vro::print;
using vro::test::RunCommand;

namespace {

// Builds a recording in memory alone. Channel c's sample i is (i*7 + c*100) % 1000; for example,
// channel 1 sample 3 is 121, within the 0..1000 range. LeftYAxis sets one bit per channel, so 3
// channels give 0b111 = 7, all on the left axis. Each snapshot is named "View 1", "View 2" and so
// on, with the description "Section".
std::unique_ptr<TRecording> Demo(int channels, int samples, int snapshots)
{
    auto r = std::make_unique<TRecording>();
    r->FileName = "/tmp/Pump test.vxrf";
    r->ChannelCount = channels;
    r->RecordCount = samples;
    r->SampleRate = 9;
    r->StartTime = 45000.5;
    // The counts are set first; the loop below then indexes Channel(c) and Values[i] only within
    // them.
    r->CreateChannelObjects();
    for (int c = 0; c < channels; ++c) {
        auto& ch = r->Channel(c);
        ch.DeviceName = "Channel " + std::to_string(c);
        ch.MeasureUnit = "bar";
        ch.Decimals = 1;
        ch.FullLoRange = ch.CurrentLoRange = 0;
        ch.FullHiRange = ch.CurrentHiRange = 1000;
        ch.SetColorIndex(c);
        for (int i = 0; i < samples; ++i)
            ch.Values[static_cast<std::size_t>(i)] = (i * 7 + c * 100) % 1000;
    }
    r->LeftYAxis = (1 << channels) - 1;
    r->Time->ResetRange();
    for (int k = 0; k < snapshots; ++k)
        r->SnapshotCamera.Add(r->GetViewState(), "View " + std::to_string(k + 1)).Description = "Section";
    r->Description = "Pump test";
    return r;
}

// The canvas owns the engine through the unique_ptr, and the raw Engine pointer is kept only to
// configure it. That pointer stays valid while Canvas lives. Engine is declared first, so it is
// initialised before Canvas takes it.
struct TRig {
    TQtDocEngine* Engine = new TQtDocEngine;
    TVxCanvas Canvas{std::unique_ptr<TDocEngine>(Engine)};
    TRig() { Canvas.Logo = TPicture::Logo; }
};

// The alpha byte is masked off, so pixels compare against plain 0xRRGGBB values.
QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

} // namespace

class TEngineTest : public QObject {
    Q_OBJECT
private slots:
    // The texts are fixed to English once, so the expected strings such as "Content:" match.
    void initTestCase() { SelectTextLanguage("en"); }

    void PdfHoldsPagesOutlineLinksAndFonts()
    {
        QTemporaryDir dir;
        const std::string file = dir.filePath("demo.pdf").toStdString();
        TRig rig;
        rig.Engine->SetPdfFile(file);
        auto r = Demo(3, 500, 2);
        TRecordingPrinter p(rig.Canvas, *r);
        // Every section except the table is printed; pdfinfo must then report 7 pages.
        QVERIFY(p.Print(kAllSections & ~secTable));
        const std::string info = RunCommand("pdfinfo '" + file + "'");
        const auto at = info.find("Pages:");
        // atoi starts 6 characters after "Pages:", past the label. It skips the padding spaces and
        // reads the page count.
        QVERIFY2(at != std::string::npos && std::atoi(info.c_str() + at + 6) == 7, info.c_str());
        // 842 by 595 points is A4 in landscape orientation.
        QVERIFY2(info.find("842 x 595 pts (A4)") != std::string::npos, info.c_str());
        QVERIFY2(info.find("Title:") != std::string::npos && info.find(file) != std::string::npos, info.c_str());
        const std::string text = RunCommand("pdftotext -layout '" + file + "' -");
        for (const char* s : {"Content:", "- Recorded data", "Measurement range", "Page 1", "View 2"})
            QVERIFY2(text.find(s) != std::string::npos, s);
        // -xml writes the outline as item elements with page attributes, and -i leaves images out
        // of the output.
        const std::string xml = RunCommand("pdftohtml -xml -stdout -i '" + file + "'");
        // Outline: the sections at level 1 with the views nested, each at its page.
        QVERIFY2(xml.find("<item page=\"1\">Content</item>") != std::string::npos, xml.c_str());
        QVERIFY2(xml.find("<item page=\"4\">Graph</item>") != std::string::npos, xml.c_str());
        QVERIFY2(xml.find("<item page=\"5\">Views</item>\n<outline>\n<item page=\"6\">View 1</item>") !=
                     std::string::npos,
                 xml.c_str());
        // The contents page links to each section's first page.
        QVERIFY2(xml.find("#2\"") != std::string::npos && xml.find("#4\"") != std::string::npos, xml.c_str());
        const std::string fonts = RunCommand("pdffonts '" + file + "'");
        // Every font embedded: the "emb" column (fifth from the end) says yes.
        std::istringstream lines(fonts);
        std::string line;
        int fontCount = 0;
        for (int n = 0; std::getline(lines, line); ++n) {
            if (n < 2)
                continue; // the header and its rule
            std::istringstream words(line);
            std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
            QVERIFY2(w.size() >= 5, line.c_str());
            // pdffonts ends each row with emb, sub, uni and a two-word object ID, so emb is the
            // fifth token from the end. A row ending "yes yes yes 12 0" gives "yes".
            QCOMPARE(w[w.size() - 5], std::string("yes"));
            ++fontCount;
        }
        QVERIFY2(fontCount > 0, fonts.c_str());
        // Only demo.pdf may remain in the folder, so any temporary file the engine used must be
        // gone.
        int files = 0;
        for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir.path().toStdString()))
            ++files;
        QCOMPARE(files, 1); // no temporary file left
    }

    void BandColoursInThePdfAndThePageImages()
    {
        QTemporaryDir dir;
        const std::string file = dir.filePath("bands.pdf").toStdString();
        auto r = Demo(1, 50, 0);
        {
            TRig rig;
            rig.Engine->SetPdfFile(file);
            TRecordingPrinter p(rig.Canvas, *r);
            QVERIFY(p.Print(secDescription));
        }
        // At 254 dpi, the 210 mm width of the page gives 210 / 25.4 * 254 = 2100 pixels, one pixel
        // per tenth of a millimetre.
        RunCommand("pdftoppm -r 254 -png -f 1 -l 1 '" + file + "' '" + dir.filePath("page").toStdString() + "'");
        QImage fromPdf(dir.filePath("page-1.png"));
        QVERIFY(!fromPdf.isNull());
        QCOMPARE(fromPdf.width(), 2100);
        // A second rig renders the same section straight to images at the same 254 dpi, so the two
        // pictures can be compared pixel for pixel.
        TRig rig;
        rig.Engine->SetOutput(TQtDocEngine::TOutput::Images);
        rig.Engine->SetImageOutput(254, {});
        TRecordingPrinter p(rig.Canvas, *r);
        QVERIFY(p.Print(secDescription));
        QCOMPARE(rig.Engine->Images().size(), std::size_t(1));
        const QImage& image = rig.Engine->Images()[0];
        QCOMPARE(image.width(), fromPdf.width()); // one pixel per unit (poppler may round the height up)
        for (const QImage* im : std::initializer_list<const QImage*>{&fromPdf, &image}) {
            // y = 152 lies inside the header band 150..230 and y = 2818 inside the footer band
            // 2740..2820. The points just above the band and left of the margin must stay white.
            QCOMPARE(Pixel(*im, 1500, 152), 0xC0C0C0u);  // header band 150..230
            QCOMPARE(Pixel(*im, 1500, 2818), 0xC0C0C0u); // footer band 2740..2820
            QCOMPARE(Pixel(*im, 1500, 140), 0xFFFFFFu);  // above it
            QCOMPARE(Pixel(*im, 240, 190), 0xFFFFFFu);   // left of the margin
        }
    }

    void FailureOrCancelKeepsAnExistingTarget()
    {
        // The run is made twice. Without cancel, the outline pass throws an injected EPrint; with
        // cancel, OnPage refuses page 2 and later pages. The catch takes EPrint, so the cancel
        // case passes only if the cancel is raised as that type.
        for (bool cancel : {false, true}) {
            QTemporaryDir dir;
            const std::string file = dir.filePath("old.pdf").toStdString();
            {
                // The temporary stream is closed at the end of the braces, so the old content is
                // on disk before the print starts.
                std::ofstream(file) << "the good older file";
            }
            TRig rig;
            rig.Engine->SetPdfFile(file);
            if (cancel)
                rig.Canvas.OnPage = [](int page) { return page < 2; };
            else
                rig.Engine->BeforeOutlinePass = [] { throw EPrint("injected"); };
            auto r = Demo(2, 100, 0);
            TRecordingPrinter p(rig.Canvas, *r);
            // Whether the print throws is recorded, rather than checked, so that the target file
            // can still be compared afterwards.
            bool raised = false;
            try {
                p.Print(secDescription | secData | secGraph);
            } catch (const EPrint&) {
                raised = true;
            }
            QVERIFY(raised);
            // The target still holds the old bytes, and the folder holds only that file. A failed
            // or cancelled job neither replaces the target nor leaves a temporary file.
            QCOMPARE(vro::ReadWholeFile(file), std::string("the good older file"));
            int files = 0;
            for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir.path().toStdString()))
                ++files;
            QCOMPARE(files, 1);
        }
    }

    void MissingFolderFails()
    {
        TRig rig;
        rig.Engine->SetPdfFile("/nonexistent-folder/x.pdf");
        auto r = Demo(1, 10, 0);
        TRecordingPrinter p(rig.Canvas, *r);
        // Printing into a folder that does not exist throws EPrint, and no file appears at the
        // path.
        QVERIFY_THROWS_EXCEPTION(EPrint, p.Print(secGraph));
        QVERIFY(!std::filesystem::exists("/nonexistent-folder/x.pdf"));
    }

    // The printer path on a printer that prints to a file (as the set-up
    // dialog's "print to file" does): the kept printer's choices apply, the
    // page turns for the graph, and a cancel aborts the job.
    void PrinterOutputOnTheKeptPrinter()
    {
        // The output file name is set on the printer obtained from SetupPrinter; with Printer
        // output, the job prints through that printer.
        QTemporaryDir dir;
        const std::string file = dir.filePath("printed.pdf").toStdString();
        TRig rig;
        rig.Engine->SetOutput(TQtDocEngine::TOutput::Printer);
        rig.Engine->SetupPrinter().setOutputFileName(QString::fromStdString(file));
        auto r = Demo(2, 100, 0);
        {
            TRecordingPrinter p(rig.Canvas, *r);
            QVERIFY(p.Print(secContent | secGraph));
        }
        const std::string info = RunCommand("pdfinfo '" + file + "'");
        const auto at = info.find("Pages:");
        // Two pages, the contents and the graph, and the sheet measures 842 by 595, the landscape
        // size.
        QVERIFY2(at != std::string::npos && std::atoi(info.c_str() + at + 6) == 2, info.c_str());
        QVERIFY2(info.find("842 x 595") != std::string::npos, info.c_str());
        // The same printer again, with the set-up's choice kept.
        QCOMPARE(rig.Engine->SetupPrinter().outputFileName(), QString::fromStdString(file));
        // A completed job keeps the same printer, with its output file name still set.
        int pages = 0;
        // The first call returns true (1 < 2) and the second returns false, so the job is
        // cancelled on its second page and throws EPrintCancelled.
        rig.Canvas.OnPage = [&pages](int) { return ++pages < 2; };
        {
            TRecordingPrinter p(rig.Canvas, *r);
            QVERIFY_THROWS_EXCEPTION(EPrintCancelled, p.Print(secContent | secGraph));
        }
        // The counting callback is removed, so later use of the canvas does not run it. After the
        // cancel, SetupPrinter gives a printer with no output file name.
        rig.Canvas.OnPage = nullptr;
        // The aborted job's printer is gone: the next job gets a fresh one.
        QVERIFY(rig.Engine->SetupPrinter().outputFileName().isEmpty());
    }
};

// QTEST_MAIN runs the slots. The moc include serves the Q_OBJECT class declared in this file.
QTEST_MAIN(TEngineTest)
#include "engine_test.moc"
