// The print dialog as a user meets it: captions in three languages, which
// controls are enabled for printer and PDF output, the section preselected
// by the pane on view, the stored choices, the refusals (601/602/603/604),
// a PDF written through the dialog with Enter, the save dialog of "Prompt
// for new file name", a cancel at the next page that leaves the old file,
// and File > Print... of the main window.
#include "app/dialogs/printingform.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/captions.h"
#include "app/main/documents.h"
#include "app/main/mainform.h"
#include "app/panes/descriptionframe.h"
#include "core/config/applicationconfig.h"
#include "core/config/configkeys.h"
#include "core/recording/recording.h"
#include "core/util/atomicfile.h"
#include "support/app_support.h"
#include "support/runcommand.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace vro::app;
using namespace vro::apptest;
using namespace vro::print;

namespace {

// Two channels of 300 samples, each value (i * 7 + c * 100) % 1000, so i = 0 gives 0 and 100 and i
// = 150 gives 50 and 150, all inside the 0 to 1000 range set below.
std::unique_ptr<vro::TRecording> Demo(int snapshots)
{
    auto r = std::make_unique<vro::TRecording>();
    // The base name "Pump test", with its space, is what the PDF tests expect as "Pump test.pdf".
    r->FileName = "/tmp/Pump test.vxrf";
    r->ChannelCount = 2;
    r->RecordCount = 300;
    r->SampleRate = 9;
    r->CreateChannelObjects();
    for (int c = 0; c < 2; ++c) {
        auto& ch = r->Channel(c);
        ch.DeviceName = "Channel " + std::to_string(c);
        ch.Decimals = 1;
        ch.FullLoRange = ch.CurrentLoRange = 0;
        ch.FullHiRange = ch.CurrentHiRange = 1000;
        for (int i = 0; i < r->RecordCount; ++i)
            ch.Values[static_cast<std::size_t>(i)] = (i * 7 + c * 100) % 1000;
    }
    r->LeftYAxis = 3;
    r->Time->ResetRange();
    // snapshots decides whether the views section is available; each entry stores the current view
    // state under "View 1", "View 2" and so on.
    for (int k = 0; k < snapshots; ++k)
        r->SnapshotCamera.Add(r->GetViewState(), "View " + std::to_string(k + 1));
    // Marked saved so the cancel test can check that printing leaves it saved.
    r->Saved = true;
    return r;
}

// A print dialog over a fresh Demo recording; pageKind picks the preselected section and snapshots
// the number of stored views.
struct TRig {
    vro::TApplicationConfig config{TempConfigFile().toStdString()};
    std::unique_ptr<vro::TRecording> recording;
    std::unique_ptr<TPrintingForm> form;

    // recording is built in the initializer list, so the constructor body can hand it to the form.
    explicit TRig(int pageKind = 0, int snapshots = 0) : recording(Demo(snapshots))
    {
        config.Load();
        Open(pageKind);
    }
    void Open(int pageKind = 0)
    {
        form = std::make_unique<TPrintingForm>(config, *recording, pageKind, nullptr);
        // Two printers with index 0 selected, so the label reads text 586 followed by " Office".
        form->SetPrinters({"Office", "Lab"}, 0);
        form->show();
    }
    // Sets only the output kind and folder; sections and the name choice stay as they are.
    void ChoosePdf(const QString& folder)
    {
        form->PdfRadio()->setChecked(true);
        form->PathEdit()->setText(folder);
    }
};

// Answers the next message dialog with OK and records its text.
void AnswerMessage(QString& text)
{
    // The label is optional, but OK is clicked in every case so the dialog never stays open.
    AnswerNextModal([&text](QWidget* w) {
        if (auto* l = w->findChild<QLabel*>(QStringLiteral("MessageLabel")))
            text = l->text();
        ClickChild(w, QStringLiteral("OkLabel"));
    });
}

// Hidden files are listed too, so a leftover hidden file in the folder would also fail the
// comparisons.
QStringList Entries(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

} // namespace


class PrintingFormTest : public QObject {
    Q_OBJECT
private slots:
    // Each test starts in English, because the captions test switches languages.
    void init() { SelectLanguage(QStringLiteral("en")); }

    void captionsInThreeLanguages()
    {
        // A fresh rig per language, so every caption is set at construction in that language.
        for (const char* code : {"de", "en", "fr"}) {
            SelectLanguage(QString::fromLatin1(code));
            TRig rig;
            TPrintingForm& f = *rig.form;
            QCOMPARE(f.windowTitle(), Txt(583));
            QCOMPARE(f.PrinterRadio()->text(), Txt(584));
            QCOMPARE(f.PdfRadio()->text(), Txt(585));
            QCOMPARE(f.ShowPdfBox()->text(), Txt(589));
            QCOMPARE(f.findChild<QLabel*>(QStringLiteral("x7xPathLabel"))->text(), Txt(590));
            QCOMPARE(f.findChild<QLabel*>(QStringLiteral("x8xFileNameLabel"))->text(), Txt(591));
            QCOMPARE(f.NameGroup()->Items(), (QStringList{Txt(592), Txt(593)}));
            QCOMPARE(f.SectionBox(secContent)->text(), Txt(594));
            QCOMPARE(f.SectionBox(secViews)->text(), Txt(599));
            QCOMPARE(f.MonochromeBox()->text(), Txt(605));
            QCOMPARE(f.findChild<QGroupBox*>(QStringLiteral("x23xSectionsGroup"))->title(), Txt(606));
            QCOMPARE(f.findChild<QGroupBox*>(QStringLiteral("x24xOutputGroup"))->title(), Txt(607));
            // The label is text 586, a space and the name at the selected index.
            QCOMPARE(f.PrinterLabel()->text(), Txt(586) + QStringLiteral(" Office"));
            QVERIFY(f.SettingsLink()->text().contains(Txt(588)));
        }
        // English is restored after the loop.
        SelectLanguage(QStringLiteral("en"));
    }

    void enablingFollowsTheOutputAndPreselectionThePane()
    {
        // Page kind 1 preselects the table section.
        TRig rig(1);
        TPrintingForm& f = *rig.form;
        // In printer mode only the printer controls are enabled; choosing PDF swaps both groups.
        QVERIFY(f.PrinterRadio()->isChecked()); // the stored default
        QVERIFY(f.PrinterLabel()->isEnabled() && f.SettingsLink()->isEnabled());
        QVERIFY(!f.PathEdit()->isEnabled() && !f.ShowPdfBox()->isEnabled() && !f.NameGroup()->isEnabled());
        f.PdfRadio()->setChecked(true);
        QVERIFY(!f.PrinterLabel()->isEnabled() && !f.SettingsLink()->isEnabled());
        QVERIFY(f.PathEdit()->isEnabled() && f.PathButton()->isEnabled() && f.NameGroup()->isEnabled());
        QCOMPARE(f.Sections(), int(secTable));
        QCOMPARE(f.NameGroup()->ItemIndex(), 0); // -1 stored: choice 0
        // The views box only with stored views.
        QVERIFY(!f.SectionBox(secViews)->isEnabled());
        // Pairs of page kind and the section it preselects; 0 and 7 both give the graph.
        for (const auto& [kind, bit] :
             {std::pair{0, secGraph}, std::pair{2, secData}, std::pair{3, secDescription}, std::pair{7, secGraph}}) {
            // One stored view is enough to enable the views box.
            TRig other(kind, 1);
            QCOMPARE(other.form->Sections(), int(bit));
            QVERIFY(other.form->SectionBox(secViews)->isEnabled());
        }
    }

    void choicesAreStoredAtCloseAndReadAtOpen()
    {
        TRig rig;
        rig.ChoosePdf(QStringLiteral("/some/folder"));
        rig.form->ShowPdfBox()->setChecked(true);
        rig.form->NameGroup()->SetItemIndex(1);
        rig.form->MonochromeBox()->setChecked(true);
        rig.form->SetPrinters({"Lab", "Office", "Plotter"}, 0);
        QCOMPARE(rig.form->PrinterIndex(), 0);
        // Escape rejects the dialog, yet the choices are still written.
        QTest::keyClick(rig.form.get(), Qt::Key_Escape);
        QCOMPARE(rig.form->result(), int(QDialog::Rejected));
        const vro::TIniList& list = rig.config.List();
        // kPrinter is false because PDF output was chosen.
        QCOMPARE(vro::cfg::Read(list, vro::cfg::kPrinter), false);
        QCOMPARE(vro::cfg::Read(list, vro::cfg::kPdfPath), std::string("/some/folder"));
        QCOMPARE(vro::cfg::Read(list, vro::cfg::kKeepNameIndex), 1);
        QCOMPARE(vro::cfg::Read(list, vro::cfg::kPdfWantShow), true);
        // The stored name is the one at index 0 of the last list, "Lab".
        QCOMPARE(vro::cfg::Read(list, vro::cfg::kPrinterName), std::string("Lab"));

        // Open lists "Office", "Lab" with index 0, so the stored name moves the selection to 1.
        rig.Open();
        QVERIFY(rig.form->PdfRadio()->isChecked());
        QCOMPARE(rig.form->PathEdit()->text(), QStringLiteral("/some/folder"));
        QVERIFY(rig.form->ShowPdfBox()->isChecked());
        QCOMPARE(rig.form->NameGroup()->ItemIndex(), 1);
        QVERIFY(rig.form->MonochromeBox()->isChecked()); // for the rest of the run
        // The stored name wins over the index when that printer is listed.
        QCOMPARE(rig.form->PrinterIndex(), 1);
        QCOMPARE(rig.form->PrinterLabel()->text(), Txt(586) + QStringLiteral(" Lab"));
        // Monochrome is switched off before rejecting so it does not carry into later tests.
        rig.form->MonochromeBox()->setChecked(false);
        rig.form->reject();
    }

    void refusalsKeepTheDialogOpen()
    {
        TRig rig;
        // Graph off and only content on makes Print refuse with text 602.
        rig.form->SectionBox(secGraph)->setChecked(false);
        rig.form->SectionBox(secContent)->setChecked(true);
        QString text;
        AnswerMessage(text);
        QVERIFY(!rig.form->Print());
        QCOMPARE(text, Txt(602));
        rig.ChoosePdf(TempDir());
        AnswerMessage(text);
        // Return goes through the same check; under PDF output the text is 601, and the dialog
        // stays open.
        QTest::keyClick(rig.form.get(), Qt::Key_Return);
        QCOMPARE(text, Txt(601));
        QVERIFY(rig.form->isVisible());

        // No printer: 587 in the label, 604 on Print.
        rig.form->SectionBox(secGraph)->setChecked(true);
        // An empty printer list with index -1 leaves no printer.
        rig.form->SetPrinters({}, -1);
        QCOMPARE(rig.form->PrinterLabel()->text(), Txt(587));
        rig.form->PrinterRadio()->setChecked(true);
        AnswerMessage(text);
        QVERIFY(!rig.form->Print());
        QCOMPARE(text, Txt(604));

        // A missing folder: the file name and 603; the controls enabled again.
        const QString missing = TempDir() + QStringLiteral("/missing");
        rig.ChoosePdf(missing);
        AnswerMessage(text);
        QVERIFY(!rig.form->Print());
        // The message starts with the full target path and a newline; the name comes from the
        // recording's base name.
        QVERIFY(text.startsWith(missing + QStringLiteral("/Pump test.pdf\n")));
        QVERIFY(text.endsWith(Txt(603)));
        // After the failed write, the print button and section boxes are enabled again.
        QVERIFY(rig.form->isVisible() && rig.form->PrintButton()->isEnabled());
        QVERIFY(rig.form->SectionBox(secGraph)->isEnabled());
    }

    void settingsOpensThePrinterSetUp()
    {
        TRig rig;
        QString title;
        AnswerNextModal([&title](QWidget* w) {
            // The class name is recorded, not the title.
            title = w->metaObject()->className();
            static_cast<QDialog*>(w)->reject();
        });
        QVERIFY(ClickChild(rig.form.get(), QStringLiteral("x5xSettingsLabel")));
        QCOMPARE(title, QStringLiteral("QPrintDialog"));
        // Cancelling the printer set-up keeps the selected index.
        QCOMPARE(rig.form->PrinterIndex(), 0); // cancelled: unchanged
        rig.form->SetPrinters({}, -1);
        QString text;
        AnswerMessage(text);
        // With no printer, the settings link shows 604 instead of opening a dialog.
        QVERIFY(ClickChild(rig.form.get(), QStringLiteral("x5xSettingsLabel")));
        QCOMPARE(text, Txt(604));
    }

    void enterWritesThePdfAndShowsIt()
    {
        TRig rig;
        const QString folder = TempDir();
        rig.ChoosePdf(folder);
        rig.form->SectionBox(secContent)->setChecked(true);
        rig.form->ShowPdfBox()->setChecked(true);
        // Catches the file URL that ShowPdfBox asks to open.
        TUrlCatcher catcher(QStringLiteral("file"));
        QTest::keyClick(rig.form.get(), Qt::Key_Return);
        const QString file = folder + QStringLiteral("/Pump test.pdf");
        QCOMPARE(QString::fromStdString(rig.form->PdfFile()), file);
        QCOMPARE(rig.form->result(), int(QDialog::Accepted));
        // After a written PDF the state label shows text 344 and the dialog is accepted.
        QCOMPARE(rig.form->StateLabel()->text(), Txt(344));
        QCOMPARE(catcher.seen, QList<QUrl>{QUrl::fromLocalFile(file)});
        QCOMPARE(Entries(folder), QStringList{QStringLiteral("Pump test.pdf")});
        const std::string info = vro::test::RunCommand("pdfinfo '" + file.toStdString() + "'");
        const auto pages = info.find("Pages:");
        // The number is read 6 characters past "Pages:", the length of that word; atoi skips the
        // spaces. Two pages are expected with the graph section preselected by page kind 0 and
        // content checked here.
        QVERIFY2(pages != std::string::npos && std::atoi(info.c_str() + pages + 6) == 2, info.c_str());
        QVERIFY2(info.find("842 x 595") != std::string::npos, info.c_str()); // A4 landscape
    }

    void promptForANewNameThroughTheSaveDialog()
    {
        TRig rig;
        const QString folder = TempDir();
        rig.ChoosePdf(folder);
        // Choice 1 asks for a name in a save dialog for every print.
        rig.form->NameGroup()->SetItemIndex(1);
        bool answered = false;
        QString title;
        // answered is set once the file dialog is handled, so the first check can tell a cancelled
        // dialog from one that never appeared.
        AnswerNextFileDialog(
            [&](QFileDialog* d) {
                title = d->windowTitle();
                d->reject();
            },
            answered);
        // Rejecting the save dialog makes Print return false with no message and no file.
        QVERIFY(!rig.form->Print()); // cancelled silently
        QVERIFY(answered);
        QCOMPARE(title, Txt(600));
        QVERIFY(Entries(folder).isEmpty());
        AnswerNextFileDialog(
            [&](QFileDialog* d) {
                // The chosen name has no extension; the file written is chosen.pdf.
                ChooseFile(d, folder + QStringLiteral("/chosen"));
            },
            answered);
        QVERIFY(rig.form->Print());
        QCOMPARE(Entries(folder), QStringList{QStringLiteral("chosen.pdf")});
    }

    void cancelStopsAtTheNextPageAndKeepsTheOldFile()
    {
        // Three stored views, with all sections checked below, make enough pages for the cancel to
        // arrive midway.
        TRig rig(0, 3);
        const QString folder = TempDir();
        rig.ChoosePdf(folder);
        for (int bit : {secContent, secDescription, secData, secViews})
            rig.form->SectionBox(bit)->setChecked(true);
        const std::filesystem::path target = (folder + QStringLiteral("/Pump test.pdf")).toStdString();
        // Content written beforehand, to show that the cancelled run does not replace it.
        vro::WriteFileAtomically(target, std::string("old document"));
        // Escape arrives while the composer lets the event loop run.
        QTimer::singleShot(0, rig.form.get(), [&] {
            // While printing, the section boxes are disabled.
            QVERIFY(rig.form->Printing());
            QVERIFY(!rig.form->SectionBox(secGraph)->isEnabled());
            QTest::keyClick(rig.form.get(), Qt::Key_Escape);
        });
        QVERIFY(!rig.form->Print());
        QVERIFY(rig.form->isVisible());
        QVERIFY(!rig.form->Printing());
        QVERIFY(rig.form->SectionBox(secGraph)->isEnabled() && rig.form->PrintButton()->isEnabled());
        // After the cancel the old content is intact and no other file is left in the folder.
        QCOMPARE(vro::ReadWholeFile(target), std::string("old document"));
        QCOMPARE(Entries(folder), QStringList{QStringLiteral("Pump test.pdf")});
        // The recording shows its own view again and stays saved.
        QVERIFY(rig.recording->Saved);
        // A second try prints.
        QVERIFY(rig.form->Print());
        // rfind with position 0 tests whether the file starts with "%PDF".
        QVERIFY(vro::ReadWholeFile(target).rfind("%PDF", 0) == 0);
    }

    void fileMenuPrintOpensTheDialogForTheActiveRecording()
    {
        TStartOptions options;
        options.configFile = QuietConfigFile();
        options.file = SampleRecording(QStringLiteral("print.vxrf"));
        auto main = std::make_unique<TMainForm>(options);
        QSignalSpy started(main.get(), &TMainForm::startupFinished);
        main->show();
        // The wait is skipped when the first idle is already over, since the signal would not come
        // again.
        if (!main->HasFinishedFirstIdle())
            QVERIFY(started.wait(5000));
        const TMainMenu& m = main->MainMenu();
        QVERIFY(m.print->isEnabled());
        // The table pane on view makes the dialog preselect the table section.
        m.viewTable->trigger();
        int sections = -1;
        // The dialog is modal, so its sections are read in the handler and it is cancelled there.
        AnswerNextModal([&](QWidget* w) {
            if (auto* f = qobject_cast<TPrintingForm*>(w))
                sections = f->Sections();
            ClickChild(w, QStringLiteral("CancelLabel"));
        });
        m.print->trigger();
        QCOMPARE(sections, int(secTable));
        // From the description pane: its section, and what is typed there
        // reaches the recording before the dialog opens.
        m.viewDescription->trigger();
        main->DescriptionFrame()->DescriptionEdit()->setText(QStringLiteral("Typed just now"));
        std::string described;
        AnswerNextModal([&](QWidget* w) {
            if (auto* f = qobject_cast<TPrintingForm*>(w))
                sections = f->Sections();
            // Read while the dialog is open, to show the typed text reached the recording first.
            described = main->Documents().Active()->Description;
            ClickChild(w, QStringLiteral("CancelLabel"));
        });
        m.print->trigger();
        QCOMPARE(sections, int(secDescription));
        QCOMPARE(described, std::string("Typed just now"));
        // Marked saved so CloseAll below raises no question.
        main->Documents().Active()->Saved = true; // no save question on closing
        // From the graph pane to a PDF file, through the dialog's labels.
        m.viewGraphic->trigger();
        const QString folder = TempDir();
        AnswerNextModal([&](QWidget* w) {
            auto* f = qobject_cast<TPrintingForm*>(w);
            QVERIFY(f);
            f->PdfRadio()->setChecked(true);
            f->PathEdit()->setText(folder);
            f->ShowPdfBox()->setChecked(false);
            f->NameGroup()->SetItemIndex(0);
            ClickChild(w, QStringLiteral("PrintLabel"));
        });
        m.print->trigger();
        // The PDF is named after the sample recording, print.vxrf.
        QCOMPARE(Entries(folder), QStringList{QStringLiteral("print.pdf")});
        // Printing to PDF leaves the recording saved.
        QVERIFY(main->Documents().Active()->Saved);
        main->Documents().CloseAll();
        // With no document left, File > Print... is disabled.
        QVERIFY(!m.print->isEnabled());
    }
};

// QTEST_MAIN supplies main and the application object for the widgets.
QTEST_MAIN(PrintingFormTest)
#include "printingform_test.moc"
