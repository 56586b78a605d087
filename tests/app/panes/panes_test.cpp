// The panes of the main window as a user meets them: the four right-hand
// panes shown one at a time from the View menu, the description pane's
// commit rule, and the explorer's list and labels.
#include "app/graph/graphicframe.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/main/documents.h"
#include "app/main/mainform.h"
#include "app/main/mainmenu.h"
#include "app/panes/descriptionframe.h"
#include "app/panes/explorerframe.h"
#include "app/panes/propertiesframe.h"
#include "app/table/tableframe.h"
#include "core/recording/recording.h"
#include "core/text/texts.h"
#include "support/app_support.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vro::app;
using namespace vro::apptest;

namespace {

// Builds a main form from a quiet configuration file in the given language, shows it at 1024 by
// 640, then opens the files in order. The form's waits on startupFinished happen only if the first
// idle has not yet passed, for at most five seconds. With several files the last one opened ends
// up active, which the explorer test reads as row 2 of three.
std::unique_ptr<TMainForm> StartWith(const QStringList& files, const QString& language = QStringLiteral("en"))
{
    TStartOptions options;
    options.configFile = QuietConfigFile(language);
    auto form = std::make_unique<TMainForm>(options);
    // The spy is connected before show(), so a startupFinished emitted while the window is being
    // shown is still recorded and the wait below returns at once.
    QSignalSpy started(form.get(), &TMainForm::startupFinished);
    form->resize(1024, 640);
    form->show();
    if (!form->HasFinishedFirstIdle())
        started.wait(5000);
    for (const QString& f : files)
        form->OpenFileByName(f);
    return form;
}

// Which of the four panes are visible, as "g t p d" letters.
QString VisiblePanes(TMainForm& form)
{
    // Letters are added in the fixed order g, t, p, d. Several visible panes would give a longer
    // string such as "gt", and none gives the empty string.
    QString s;
    if (form.GraphicFrame()->isVisible())
        s += QLatin1Char('g');
    if (form.TableFrame()->isVisible())
        s += QLatin1Char('t');
    if (form.PropertiesFrame()->isVisible())
        s += QLatin1Char('p');
    if (form.DescriptionFrame()->isVisible())
        s += QLatin1Char('d');
    return s;
}

// Uses the same letter scheme for the check marks of the four View menu actions. A single
// comparison string then covers both what is shown and what is checked, for example "t" for both
// after viewTable is triggered.
QString CheckedItems(TMainForm& form)
{
    const TMainMenu& m = form.MainMenu();
    QString s;
    if (m.viewGraphic->isChecked())
        s += QLatin1Char('g');
    if (m.viewTable->isChecked())
        s += QLatin1Char('t');
    if (m.viewProperties->isChecked())
        s += QLatin1Char('p');
    if (m.viewDescription->isChecked())
        s += QLatin1Char('d');
    return s;
}

// Sends a real left click to the centre of the row's rectangle in the list's viewport. The list's
// own mouse handling therefore runs, unlike setCurrentRow; the explorer test depends on that
// difference. The row must exist and be laid out, which the shown form provides.
void ClickEntry(QListWidget* list, int row)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

} // namespace

// Each slot builds its own form through StartWith. The unique_ptr destroys it when the slot
// returns, so no recording carries over from one slot to the next.
class PanesTest : public QObject {
    Q_OBJECT
private slots:
    void viewItemsShowOnePaneAtATime()
    {
        auto form = StartWith({SampleRecording()});
        // QTRY_COMPARE retries for a while, so the opened recording need not be counted at the
        // moment StartWith returns.
        QTRY_COMPARE(form->Documents().Count(), 1);
        const TMainMenu& m = form->MainMenu();
        QCOMPARE(VisiblePanes(*form), QStringLiteral("g"));
        QCOMPARE(CheckedItems(*form), QStringLiteral("g"));
        QVERIFY(!form->IsBlankShown());
        // Each step pairs a View action with the single letter expected afterwards in both the
        // visible and the checked string. The repeated properties and graphic entries check that
        // triggering the item of the pane already shown keeps it shown and checked instead of
        // toggling it off.
        const struct {
            QAction* item;
            const char* pane;
        } steps[] = {{m.viewTable, "t"},       {m.viewProperties, "p"}, {m.viewProperties, "p"},
                     {m.viewDescription, "d"}, {m.viewGraphic, "g"},    {m.viewGraphic, "g"}};
        for (const auto& step : steps) {
            step.item->trigger();
            QCOMPARE(VisiblePanes(*form), QString::fromLatin1(step.pane));
            QCOMPARE(CheckedItems(*form), QString::fromLatin1(step.pane));
            QVERIFY(!form->IsBlankShown());
        }
        // Without a recording: nothing but BlankShape, nothing checked.
        m.viewTable->trigger();
        // The table is the shown pane when the only recording closes. This sets up the check below
        // that the next recording does not reopen in the table.
        m.close->trigger();
        QCOMPARE(form->Documents().Count(), 0);
        // An empty string means no pane is visible and no View item is checked; the blank shape
        // takes their place.
        QCOMPARE(VisiblePanes(*form), QString());
        QCOMPARE(CheckedItems(*form), QString());
        QVERIFY(form->IsBlankShown());
        // The table hid with the last recording: the next one comes in the graph.
        form->OpenFileByName(SampleRecording());
        // The pane comes back as "g", not the table chosen before the close. The choice of pane
        // does not survive the last recording.
        QCOMPARE(VisiblePanes(*form), QStringLiteral("g"));
        QCOMPARE(CheckedItems(*form), QStringLiteral("g"));
        QVERIFY(!form->IsBlankShown());
        // While a recording is shown, opening another keeps the chosen pane.
        m.viewProperties->trigger();
        // With one recording shown in the properties pane, opening a second recording keeps "p"
        // instead of switching back to the graph.
        form->OpenFileByName(SampleRecording(QStringLiteral("second.vxrf")));
        QCOMPARE(form->Documents().Count(), 2);
        QCOMPARE(VisiblePanes(*form), QStringLiteral("p"));
    }

    void panesRelabelWithTheLanguage()
    {
        auto form = StartWith({SampleRecording()});
        form->MainMenu().viewDescription->trigger();
        // The label is looked up by object name before the language switch, and the same pointer
        // is read after it. This shows that the existing label is retitled, not replaced.
        auto* designation = form->DescriptionFrame()->findChild<QLabel*>(QStringLiteral("x1xDesignationLabel"));
        QCOMPARE(designation->text(), QString::fromStdString(vro::text(vro::TTextLanguage::English, 262)));
        form->SetLanguage(QStringLiteral("de"));
        QCOMPARE(designation->text(), QString::fromStdString(vro::text(vro::TTextLanguage::German, 262)));
        // The properties pane is shown after the switch to German, so its sheet is first built in
        // German. Only its start is compared, against text 292.
        form->MainMenu().viewProperties->trigger();
        QVERIFY(form->PropertiesFrame()->SheetText().startsWith(
            QString::fromStdString(vro::text(vro::TTextLanguage::German, 292))));
        // The explorer heading is checked in a second language, French, to show that a later
        // switch relabels it again.
        auto* heading = form->ExplorerFrame()->findChild<QLabel*>(QStringLiteral("ListTopLabel"));
        QCOMPARE(heading->text(), QString::fromStdString(vro::text(vro::TTextLanguage::German, 237)));
        form->SetLanguage(QStringLiteral("fr"));
        QCOMPARE(heading->text(), QString::fromStdString(vro::text(vro::TTextLanguage::French, 237)));
        form->SetLanguage(QStringLiteral("en"));
    }

    void descriptionCommitsOnlyWhatChanged()
    {
        auto form = StartWith({SampleRecording()});
        // Saved serves as the change marker throughout: it stays true as long as the pane writes
        // nothing back.
        vro::TRecording* r = form->Documents().Active();
        QVERIFY(r && r->Saved);
        const std::string designation = r->Description;
        TDescriptionFrame* pane = form->DescriptionFrame();
        const TMainMenu& m = form->MainMenu();

        // Showing and hiding, and typing back what was there: unchanged.
        m.viewDescription->trigger();
        // Showing the pane fills the edit from the recording's Description.
        QCOMPARE(pane->DescriptionEdit()->text(), QString::fromStdString(designation));
        pane->DescriptionEdit()->setText(QStringLiteral("typed"));
        // The text is typed and then put back before the pane hides. Saved still being true shows
        // that the commit compares the final text with the recording, not whether an edit took
        // place.
        pane->DescriptionEdit()->setText(QString::fromStdString(designation));
        m.viewTable->trigger();
        QVERIFY(r->Saved);

        // A comment with CR LF line ends shows as lines and stays unchanged.
        r->Comment = "first line\r\nsecond line";
        // The comment is set on the recording directly before the pane shows. The memo displays
        // the CR LF line end as a single newline.
        m.viewDescription->trigger();
        QCOMPARE(pane->CommentMemo()->toPlainText(), QStringLiteral("first line\nsecond line"));
        m.viewGraphic->trigger();
        QVERIFY(r->Saved);
        // After the pane hides, the stored comment keeps its CR LF. Converting the memo's text
        // back gives the same string, so nothing is written and Saved stays true.
        QCOMPARE(r->Comment, std::string("first line\r\nsecond line"));

        // A typed designation reaches the recording when another pane shows.
        m.viewDescription->trigger();
        // The expected value designation + " Run 7" shows that the keys are appended after the
        // filled text.
        QTest::keyClicks(pane->DescriptionEdit(), QStringLiteral(" Run 7"));
        // Nothing reaches the recording while the description pane stays visible.
        QCOMPARE(r->Description, designation); // not before
        // Showing another pane commits the edit. The recording takes the new designation and loses
        // its Saved mark.
        m.viewTable->trigger();
        QCOMPARE(r->Description, designation + " Run 7");
        QVERIFY(!r->Saved);
        // The status line is updated only on an idle tick, so the tick runs before the status text
        // is read.
        form->IdleTick();
        QCOMPARE(form->StatusChangedText(), Txt(128));
        // A new comment line is stored with the recording's line end.
        m.viewDescription->trigger();
        // The memo holds "one\ntwo" with a bare newline. On commit it is stored as "one\r\ntwo",
        // taking the CR LF that the recording's comment used before.
        pane->CommentMemo()->setPlainText(QStringLiteral("one\ntwo"));
        m.viewProperties->trigger();
        QCOMPARE(r->Comment, std::string("one\r\ntwo"));
    }

    void switchingRecordingsReplacesTextsWithoutWriting()
    {
        auto form =
            StartWith({SampleRecording(QStringLiteral("one.vxrf")), SampleRecording(QStringLiteral("two.vxrf"))});
        QCOMPARE(form->Documents().Count(), 2);
        // Documents are indexed in opening order: one.vxrf is item 0 and two.vxrf is item 1.
        vro::TRecording* two = form->Documents().Item(1);
        vro::TRecording* one = form->Documents().Item(0);
        one->Description = "first";
        two->Description = "second";
        // Recording two is activated before the pane shows, so the pane loads "second".
        form->Documents().Activate(1);
        form->MainMenu().viewDescription->trigger();
        TDescriptionFrame* pane = form->DescriptionFrame();
        QCOMPARE(pane->DescriptionEdit()->text(), QStringLiteral("second"));
        // This text is typed for recording two and then dropped by the switch below. Recording two
        // keeps "second" and stays Saved, so a switch of recording writes nothing.
        pane->DescriptionEdit()->setText(QStringLiteral("typed for two"));
        form->Documents().Activate(0);
        QCOMPARE(pane->DescriptionEdit()->text(), QStringLiteral("first"));
        QCOMPARE(two->Description, std::string("second"));
        QVERIFY(two->Saved);
        QVERIFY(pane->isVisible());
        // The pane stays visible across the switch, and its top label follows the newly active
        // recording's display name.
        QCOMPARE(pane->TopLabel()->text(), QString::fromStdString(one->GetDisplayFileName()));

        // A list refresh that hands over the same recording keeps what is typed.
        pane->DescriptionEdit()->setText(QStringLiteral("still typing"));
        // A refresh that hands the pane the same recording leaves the typed text in the edit and
        // still uncommitted in the recording.
        form->Documents().Manager().Refresh();
        QCOMPARE(pane->DescriptionEdit()->text(), QStringLiteral("still typing"));
        QCOMPARE(one->Description, std::string("first"));
        // Saving commits it first (the before-action notification).
        form->MainMenu().save->trigger();
        // Triggering Save commits the pending text before the save runs, so the recording ends up
        // both changed and Saved.
        QCOMPARE(one->Description, std::string("still typing"));
        QVERIFY(one->Saved);
        // A fresh recording loaded from the same file name shows that the committed text reached
        // the disk, not only the object in memory.
        vro::TRecording reread;
        reread.LoadFromFile(one->FileName);
        QCOMPARE(reread.Description, std::string("still typing"));
    }

    void exportCommitsThePendingDescription()
    {
        auto form = StartWith({SampleRecording()});
        vro::TRecording* r = form->Documents().Active();
        form->MainMenu().viewDescription->trigger();
        form->DescriptionFrame()->DescriptionEdit()->setText(QStringLiteral("for the export"));
        // The export settings dialog is cancelled; the notification came first.
        ClickInNextModal(QStringLiteral("CancelLabel"));
        // ClickInNextModal is arranged before the click because the export settings dialog is
        // modal and would block. The label's clicked() is emitted directly instead of through a
        // mouse event.
        form->ExplorerFrame()->Label(QStringLiteral("ExportLabel"))->clicked();
        // The description is committed even though the dialog was cancelled, because the commit
        // comes before the dialog.
        QCOMPARE(r->Description, std::string("for the export"));
    }

    void closedRecordingLeavesNoPaneHoldingIt()
    {
        auto form =
            StartWith({SampleRecording(QStringLiteral("one.vxrf")), SampleRecording(QStringLiteral("two.vxrf"))});
        form->MainMenu().viewDescription->trigger();
        // The survivor's pointer is read before the close so it can be compared with what the
        // panes hold afterwards.
        vro::TRecording* survivor = form->Documents().Item(0);
        form->MainMenu().close->trigger(); // the active one, two.vxrf
        QCOMPARE(form->Documents().Count(), 1);
        // Both panes are expected to hold the remaining recording's pointer, so neither keeps the
        // closed one. After the last close, both hold nullptr.
        QCOMPARE(form->DescriptionFrame()->Recording(), survivor);
        QCOMPARE(form->PropertiesFrame()->Recording(), survivor);
        form->MainMenu().close->trigger();
        QCOMPARE(form->DescriptionFrame()->Recording(), nullptr);
        QCOMPARE(form->PropertiesFrame()->Recording(), nullptr);
        QVERIFY(form->IsBlankShown());
    }

    void explorerListsSelectsAndActivates()
    {
        const QStringList files = {SampleRecording(QStringLiteral("a.vxrf")), SampleRecording(QStringLiteral("b.vxrf")),
                                   SampleRecording(QStringLiteral("c.vxrf"))};
        auto form = StartWith(files);
        QListWidget* list = form->ExplorerFrame()->ListBox();
        QCOMPARE(list->count(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(list->item(i)->text(), QString::fromStdString(form->Documents().Item(i)->GetRelativeFileName()));
        QCOMPARE(list->currentRow(), 2); // the last opened is active
        // A click activates; the list's own selection change does not.
        ClickEntry(list, 0);
        // A real click on row 0 makes document 0 active.
        QCOMPARE(form->Documents().ActiveIndex(), 0);
        QCOMPARE(list->currentRow(), 0);
        {
            // The blocker silences only the form's signals for this scope; the list still emits
            // its own selection change. The active index staying 0 shows that this change alone
            // activates nothing.
            const QSignalBlocker none(form.get());
            list->setCurrentRow(1);
        }
        QCOMPARE(form->Documents().ActiveIndex(), 0);
        // Refreshing the menu state puts the list selection back on the active row.
        form->RefreshMenuState();
        QCOMPARE(list->currentRow(), 0);
        // Closing refills the list and selects the new active recording.
        form->MainMenu().close->trigger();
        // Closing the active a.vxrf refills the list with the two remaining names, with b.vxrf
        // first.
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QString::fromStdString(form->Documents().Item(0)->GetRelativeFileName()));
        // Whichever recording the close activates, the list's selection is expected to match it.
        QCOMPARE(list->currentRow(), form->Documents().ActiveIndex());
        // Names follow the current folder.
        const QString before = QDir::currentPath();
        // Moving the current folder to b.vxrf's folder shortens its relative name to the bare file
        // name, and the refresh rebuilds the entries. The current folder is process-wide, so it is
        // restored afterwards.
        QDir::setCurrent(QFileInfo(files[1]).absolutePath());
        form->RefreshMenuState();
        QCOMPARE(list->item(0)->text(), QStringLiteral("b.vxrf"));
        QDir::setCurrent(before);
    }

    void explorerLabelsFollowTheirMenuItems()
    {
        // The form starts with no recording, so the enabled state of each label is first checked
        // in its empty state.
        auto form = StartWith({});
        TExplorerFrame* explorer = form->ExplorerFrame();
        const TMainMenu& m = form->MainMenu();
        TButtonLabel* save = explorer->Label(QStringLiteral("SaveLabel"));
        TButtonLabel* table = explorer->Label(QStringLiteral("ViewTableLabel"));
        QVERIFY(save && table);
        QVERIFY(!save->isEnabled());
        // The label text is trimmed, and the menu text has its '&' mnemonic markers removed, so
        // both forms of the caption compare equal.
        QCOMPARE(save->text().trimmed(), m.save->text().remove(QLatin1Char('&')));
        QVERIFY(explorer->Label(QStringLiteral("OpenLabel"))->isEnabled());
        // The Print label's enabled state mirrors whatever the Print menu item has, with no fixed
        // value assumed.
        QCOMPARE(explorer->Label(QStringLiteral("PrintLabel"))->isEnabled(), m.print->isEnabled());

        form->OpenFileByName(SampleRecording());
        QVERIFY(save->isEnabled());
        // The label of the shown pane is bold. After opening, that is the graph label and not the
        // table label.
        QVERIFY(!table->font().bold());
        QVERIFY(explorer->Label(QStringLiteral("ViewGraphicLabel"))->font().bold());
        // A click on a label runs its item's command.
        table->clicked();
        // Clicking the table label runs the viewTable command. The table pane shows, and the bold
        // face moves from the graph label to the table label.
        QVERIFY(form->TableFrame()->isVisible());
        QVERIFY(table->font().bold());
        QVERIFY(!explorer->Label(QStringLiteral("ViewGraphicLabel"))->font().bold());
        // The View block shows while the Graph menu does.
        QVERIFY(table->isVisible());
        // Headings and captions in the chosen language.
        form->SetLanguage(QStringLiteral("de"));
        // The language switch retitles the explorer's File heading and its Open caption from the
        // menu, with '&' markers dropped for the comparison.
        auto* fileHeading = explorer->findChild<QLabel*>(QStringLiteral("FileTopLabel"));
        QCOMPARE(fileHeading->text(), m.file->title().remove(QLatin1Char('&')));
        QCOMPARE(explorer->Label(QStringLiteral("OpenLabel"))->text().trimmed(),
                 m.open->text().remove(QLatin1Char('&')));
        // This ties the File menu's title to German text 71, so the heading is checked against the
        // text table and not only against the menu.
        QCOMPARE(m.file->title().remove(QLatin1Char('&')),
                 QString::fromStdString(vro::text(vro::TTextLanguage::German, 71)).remove(QLatin1Char('&')));
        form->SetLanguage(QStringLiteral("en"));
        // The Close label closes.
        explorer->Label(QStringLiteral("CloseLabel"))->clicked();
        // Clicking the Close label closes the only recording, and Save turns disabled again.
        QCOMPARE(form->Documents().Count(), 0);
        QVERIFY(!save->isEnabled());
    }
};

// QTEST_MAIN creates the application and runs the private slots. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(PanesTest)
#include "panes_test.moc"
