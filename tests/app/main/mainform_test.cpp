// The main window: start-up with and without a file, the first-run and crash
// checks, files from outside (extensions, drop order), menu enabling, the
// unsaved-changes flow on close, captions in three languages, key words,
// placement, reset options and the recent-file items.
#include "app/dialogs/checkfilesaveform.h"
#include "app/dialogs/messagedialog.h"
#include "app/look/apptext.h"
#include "app/main/documents.h"
#include "app/main/keywordwatcher.h"
#include "app/graph/graphicframe.h"
#include "app/main/mainform.h"
#include "app/main/mainmenu.h"
#include "app/main/placement.h"
#include "app/panes/propertiesframe.h"
#include "support/app_support.h"
#include "core/config/applicationconfig.h"
#include "core/recording/recording.h"
#include "core/text/texts.h"
#include "core/util/guidefile.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace vro::app;
using namespace vro::apptest;

namespace {

// Builds the main window from the options, shows it and waits up to 5 seconds for startupFinished.
// The form is returned even if the wait times out, so callers that need a finished start check
// HasFinishedFirstIdle themselves.
std::unique_ptr<TMainForm> StartForm(TStartOptions options)
{
    // An empty config path is replaced by QuietConfigFile(). Tests that need a particular config,
    // such as the first-run and crash cases, set their own path.
    if (options.configFile.isEmpty())
        options.configFile = QuietConfigFile();
    auto form = std::make_unique<TMainForm>(options);
    // The spy exists before show(), so a startupFinished emitted during show() is still recorded.
    QSignalSpy started(form.get(), &TMainForm::startupFinished);
    form->show();
    // If the first idle already ran, the signal will not come again, and waiting would only run
    // into the full 5000 ms timeout.
    if (!form->HasFinishedFirstIdle())
        started.wait(5000);
    return form;
}

// Answers the next message dialog with OK and records its text.
void NoteNextMessage(QString& text)
{
    // The label text is copied before OK closes the dialog. The string is captured by reference,
    // so the caller's variable receives it.
    AnswerNextModal([&text](QWidget* w) {
        if (auto* l = w->findChild<QLabel*>(QStringLiteral("MessageLabel")))
            text = l->text();
        ClickChild(w, QStringLiteral("OkLabel"));
    });
}

// Sends each character as a key click. Qt::Key values for the upper-case letters A to Z equal
// their ASCII codes, so the cast works for the upper-case words used here.
void TypeText(QWidget* window, const QString& letters)
{
    for (QChar c : letters) {
        // The target is looked up again for every character, so keys follow the focus if it moves
        // while typing. With no focused widget they go to the window.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(target, static_cast<Qt::Key>(c.unicode()));
    }
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT
public slots:
    // A public slot, because QDesktopServices::setUrlHandler calls its handler by method name. It
    // stores the URL for helpMenuOpensTheGuide.
    void NoteOpenedUrl(const QUrl& url) { opened_ = url; }

private:
    QUrl opened_;

private slots:
    void startsWithoutFileBlankAndDisabled()
    {
        auto form = StartForm({});
        QVERIFY(form->HasFinishedFirstIdle());
        QCOMPARE(form->windowTitle(), QStringLiteral("VROWIN"));
        QVERIFY(form->IsBlankShown());
        QCOMPARE(form->Documents().Count(), 0);
        const TMainMenu& m = form->MainMenu();
        // With no document, the View, Graph and Edit menus are all disabled. The object name shows
        // up in the failure message.
        for (QMenu* menu : {m.view, m.graphic, m.edit})
            QVERIFY2(!menu->isEnabled(), qPrintable(menu->objectName()));
        for (QAction* a : {m.save, m.saveAs, m.saveAll, m.exportOne, m.print, m.close, m.closeAll, m.viewGraphic,
                           m.viewTable, m.viewProperties, m.viewDescription})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
        // Open and Quit stay usable with no document, and Merge is hidden.
        QVERIFY(form->MainMenu().open->isEnabled());
        QVERIFY(form->MainMenu().quit->isEnabled());
        QVERIFY(!form->MainMenu().merge->isVisible());
        QCOMPARE(form->StatusConnectionText(), Txt(621));
        QCOMPARE(form->StatusChangedText(), QString());
        // This is the same 640 by 380 minimum that placementIsClampedToTheWorkArea passes to
        // FitIntoArea.
        QVERIFY(form->minimumWidth() >= 640 && form->minimumHeight() >= 380);
    }

    void startsWithFileShowsItsProperties()
    {
        TStartOptions o;
        o.file = SampleRecording();
        auto form = StartForm(o);
        // Polled rather than compared once, because the recording may be loaded after startup has
        // finished.
        QTRY_COMPARE(form->Documents().Count(), 1);
        QVERIFY(!form->IsBlankShown());
        // The graph shows the recording; the properties pane comes from the View menu.
        QVERIFY(form->GraphicFrame()->isVisible());
        QVERIFY(!form->PropertiesFrame()->isVisible());
        // The panes replace each other: showing Properties hides the graphic frame.
        form->MainMenu().viewProperties->trigger();
        QVERIFY(form->PropertiesFrame()->isVisible());
        QVERIFY(!form->GraphicFrame()->isVisible());
        vro::TRecording* r = form->Documents().Active();
        QVERIFY(r);
        // The properties sheet must name channel 0 of the active recording by its long name.
        QVERIFY(form->PropertiesFrame()->SheetText().contains(QString::fromStdString(r->Channel(0).GetLongName())));
        QVERIFY(form->MainMenu().view->isEnabled());
        QVERIFY(form->MainMenu().viewProperties->isChecked());
        QVERIFY(form->MainMenu().save->isEnabled());
        QVERIFY(form->MainMenu().closeAll->isEnabled());
        // Graph and Edit follow the graphic pane: enabled while it shows, disabled when another shows.
        QVERIFY(!form->MainMenu().graphic->isEnabled());
        form->MainMenu().viewGraphic->trigger();
        QVERIFY(form->GraphicFrame()->isVisible());
        QVERIFY(form->MainMenu().graphic->isEnabled());
        QVERIFY(form->MainMenu().edit->isEnabled());
        form->MainMenu().viewTable->trigger();
        QVERIFY(!form->GraphicFrame()->isVisible());
        QVERIFY(!form->MainMenu().graphic->isEnabled());
        QVERIFY(!form->MainMenu().edit->isEnabled());
        form->MainMenu().viewGraphic->trigger();
        QVERIFY(form->GraphicFrame()->isVisible());
        // Unsaved changes show the marker on the next idle moment.
        r->Saved = false;
        // Runs the idle handler directly instead of waiting for the event loop to go idle.
        form->IdleTick();
        QCOMPARE(form->StatusChangedText(), Txt(128));
        // Marked saved again, so the close below does not raise the unsaved-changes question,
        // which nothing here would answer.
        r->Saved = true;
        // Closing the last recording brings the blank area back.
        form->MainMenu().close->trigger();
        QCOMPARE(form->Documents().Count(), 0);
        QVERIFY(form->IsBlankShown());
        QVERIFY(!form->MainMenu().save->isEnabled());
    }

    void firstRunAsksForTheLanguage()
    {
        TStartOptions o;
        o.configFile = TempConfigFile(); // no file: first run
        // The answer is registered before StartForm because the language dialog appears during
        // startup.
        AnswerNextModal([](QWidget* w) {
            QCOMPARE(w->objectName(), QStringLiteral("TFirstRunForm"));
            auto* german = w->findChild<QRadioButton*>(QStringLiteral("GermanRadioButton"));
            QVERIFY(german);
            german->click();
            ClickChild(w, QStringLiteral("OkLabel"));
        });
        auto form = StartForm(o);
        // A positive count shows the first-run dialog really appeared, rather than the test
        // passing without it.
        QCOMPARE(AnsweredCount() > 0, true);
        // The File menu title must already be text 71 in German.
        QCOMPARE(form->MainMenu().file->title(), QString::fromStdString(vro::text(vro::TTextLanguage::German, 71)));
        QVERIFY(QFileInfo::exists(o.configFile)); // Save(false) right after the check
        form->close();
        vro::TApplicationConfig written(o.configFile.toStdString());
        written.Load();
        QCOMPARE(written.Language(), std::string("de"));
        // After a normal close, the written config reports a clean shutdown.
        QVERIFY(written.WasShutDown());
        // Switches the texts back to English, so later tests do not start in German.
        SelectLanguage(QStringLiteral("en"));
    }

    void crashedRunShowsText16()
    {
        const QString file = TempConfigFile();
        {
            // The config object is destroyed at the end of this block, before the form reads the
            // same file.
            vro::TApplicationConfig c(file.toStdString());
            c.Load();
            c.Save(false); // a run that never reached its normal close
        }
        QString shown;
        // Registered before start, because the message appears during startup.
        NoteNextMessage(shown);
        TStartOptions o;
        o.configFile = file;
        auto form = StartForm(o);
        QCOMPARE(shown, Txt(16));
    }

    void filesFromOutsideDispatchOnTheExtension()
    {
        auto form = StartForm({});
        // An upper-case extension is still treated as a recording.
        const QString upper = SampleRecording(QStringLiteral("UPPER.VXRF"));
        form->OpenFileByName(upper);
        QCOMPARE(form->Documents().Count(), 1);
        // The same file again only activates it.
        form->OpenFileByName(upper);
        QCOMPARE(form->Documents().Count(), 1);

        QString shown;
        NoteNextMessage(shown);
        // An update file and a text file each produce their own message (texts 130 and 131)
        // instead of opening.
        form->OpenFileByName(TempDir() + QStringLiteral("/update.VXUPD"));
        QCOMPARE(shown, Txt(130));
        NoteNextMessage(shown);
        form->OpenFileByName(TempDir() + QStringLiteral("/notes.txt"));
        QCOMPARE(shown, Txt(131));
        NoteNextMessage(shown);
        // For a file that does not exist, the message names the file. After all three attempts
        // only the first recording is open.
        form->OpenFileByName(TempDir() + QStringLiteral("/missing.vxrf"));
        QVERIFY(shown.contains(QStringLiteral("missing.vxrf")));
        QCOMPARE(form->Documents().Count(), 1);
    }

    void droppedFilesOpenInDropOrder()
    {
        auto form = StartForm({});
        const QString a = SampleRecording(QStringLiteral("a.vxrf"));
        const QString b = SampleRecording(QStringLiteral("b.vxrf"));
        const QString fw = TempDir() + QStringLiteral("/fw.vxupd");
        QMimeData mime;
        // The update file sits between the two recordings, so drop order can be seen in when its
        // message appears.
        mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(fw), QUrl::fromLocalFile(b)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(form.get(), &enter);
        // The drag is accepted because the mime data carries local file URLs.
        QVERIFY(enter.isAccepted());
        QString shown;
        int countAtNote = -1;
        AnswerNextModal([&](QWidget* w) {
            shown = w->findChild<QLabel*>(QStringLiteral("MessageLabel"))->text();
            // Records how many documents exist at the moment the note shows. This proves the
            // dropped files are handled one after another in list order.
            countAtNote = form->Documents().Count();
            ClickChild(w, QStringLiteral("OkLabel"));
        });
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(form.get(), &drop);
        // Polled because the drop may be processed after sendEvent returns.
        QTRY_COMPARE(form->Documents().Count(), 2);
        QCOMPARE(shown, Txt(130));
        QCOMPARE(countAtNote, 1); // the note came between the two recordings
        // The documents are listed in drop order: a at index 0, b at index 1.
        QCOMPARE(QFileInfo(QString::fromStdString(form->Documents().Item(0)->FileName)).fileName(),
                 QStringLiteral("a.vxrf"));
        QCOMPARE(QFileInfo(QString::fromStdString(form->Documents().Item(1)->FileName)).fileName(),
                 QStringLiteral("b.vxrf"));
    }

    void closeWithUnsavedChangesEachAnswer()
    {
        // Each answer gets a fresh form and config, so the three paths do not affect one another.
        for (const char* answer : {"CancelLabel", "x2xCloseWithoutSavingLabel", "x1xSaveAndCloseLabel"}) {
            TStartOptions o;
            o.file = SampleRecording();
            o.configFile = QuietConfigFile();
            auto form = StartForm(o);
            QTRY_COMPARE(form->Documents().Count(), 1);
            vro::TRecording* r = form->Documents().Active();
            // Changing the comment and clearing Saved makes closing ask about unsaved changes. The
            // comment text is later searched for in the saved file.
            r->Comment = "changed by the test";
            r->Saved = false;
            // The file's bytes before closing, used to tell whether anything was written.
            const QByteArray before = [&] {
                QFile f(o.file);
                f.open(QIODevice::ReadOnly);
                return f.readAll();
            }();
            QStringList listed;
            AnswerNextModal([&](QWidget* w) {
                auto* check = qobject_cast<TCheckFileSaveForm*>(w);
                QVERIFY(check);
                for (int i = 0; i < check->List()->count(); ++i)
                    listed << check->List()->item(i)->text();
                // The save button caption is trimmed and must equal text 145 in the current
                // language.
                QCOMPARE(check->findChild<QLabel*>(QStringLiteral("x1xSaveAndCloseLabel"))->text().trimmed(), Txt(145));
                ClickChild(w, QString::fromLatin1(answer));
            });
            form->close();
            // Exactly one document is listed, the one that was changed.
            QCOMPARE(listed.size(), 1);
            QFile f(o.file);
            f.open(QIODevice::ReadOnly);
            const QByteArray after = f.readAll();
            // Cancel keeps the window and leaves the file byte-for-byte unchanged. Close without
            // saving also leaves it unchanged, while save-and-close writes the new comment.
            if (QLatin1String(answer) == QLatin1String("CancelLabel")) {
                QVERIFY(form->isVisible()); // the program keeps running
                QCOMPARE(form->Documents().Count(), 1);
                QCOMPARE(after, before);
                r->Saved = true; // let the fixture close quietly
                form->close();
            } else {
                QVERIFY(!form->isVisible());
                if (QLatin1String(answer) == QLatin1String("x1xSaveAndCloseLabel"))
                    QVERIFY(after != before && after.contains("changed by the test"));
                else
                    QCOMPARE(after, before);
            }
            // Every path ends in a recorded clean shutdown, including Cancel, because that path
            // closes the form a second time.
            vro::TApplicationConfig written(o.configFile.toStdString());
            written.Load();
            QVERIFY(written.WasShutDown());
        }
    }

    void menuTableFillsEveryMemberOnce()
    {
        auto form = StartForm({});
        const TMainMenu& m = form->MainMenu();
        QSet<QString> names;
        QSet<const QObject*> objects;
        // Walks the entry table until the End sentinel.
        for (const TMenuEntry* e = MainMenuEntries(); e->kind != TMenuKind::End; ++e) {
            const QString name = QString::fromLatin1(e->name);
            QVERIFY2(!names.contains(name), e->name);
            names.insert(name);
            // The entry's member pointer is resolved against this TMainMenu. Entries without an
            // action member yield null.
            QAction* action = e->action ? m.*(e->action) : nullptr;
            const QObject* object = e->kind == TMenuKind::Menu ? static_cast<const QObject*>(m.*(e->menu)) : action;
            // Menu and Item entries must resolve to an object. Other kinds may resolve to none and
            // are skipped.
            if (e->kind == TMenuKind::Menu || e->kind == TMenuKind::Item)
                QVERIFY2(object, e->name);
            if (!object)
                continue;
            // The caption rule finds the entry by this name.
            QCOMPARE(object->objectName(), name);
            // No two entries may point to the same menu member.
            QVERIFY2(!objects.contains(object), e->name);
            objects.insert(object);
            // Actions whose entry is not marked built must start disabled.
            if (action && !e->built)
                QVERIFY2(!action->isEnabled(), e->name);
            // Each pane command named in the table must exist as a command label in the graphic
            // frame.
            if (e->paneCommand)
                QVERIFY2(form->GraphicFrame()->CommandLabel(QString::fromLatin1(e->paneCommand)), e->paneCommand);
        }
        // The recent-file actions are created apart from the table and must not share an object
        // with it.
        for (QAction* a : m.recentFiles)
            QVERIFY(a && !objects.contains(a));
    }

    void captionsInAllThreeLanguages()
    {
        for (const auto& [code, lang] :
             {std::pair{"de", vro::TTextLanguage::German}, std::pair{"en", vro::TTextLanguage::English},
              std::pair{"fr", vro::TTextLanguage::French}}) {
            TStartOptions o;
            o.language = QString::fromLatin1(code);
            auto form = StartForm(o);
            int checked = 0;
            for (const TMenuEntry* e = MainMenuEntries(); e->kind != TMenuKind::End; ++e) {
                // Entries whose name yields no text number are not checked.
                const auto n = vro::ComponentTextNumber(e->name);
                if (!n)
                    continue;
                // The expected caption is text kTextBase + n in the language being checked.
                const QString expected = QString::fromStdString(vro::text(lang, TMainForm::kTextBase + *n));
                const TMainMenu& m = form->MainMenu();
                const QString shown = e->kind == TMenuKind::Menu ? (m.*(e->menu))->title() : (m.*(e->action))->text();
                QCOMPARE(shown, expected);
                ++checked;
            }
            QCOMPARE(checked, 60); // with Graph > Evaluate > Spectrum..., Help > Technician's guide... and File > Recover measurements...
            QCOMPARE(form->StatusConnectionText(), QString::fromStdString(vro::text(lang, 621)));
        }
        // Changing the language relabels the running window at once.
        auto form = StartForm({});
        // SetLanguage relabels the running window at once. The Open caption becomes French text 72
        // without a restart.
        form->SetLanguage(QStringLiteral("fr"));
        QCOMPARE(form->MainMenu().open->text(), QString::fromStdString(vro::text(vro::TTextLanguage::French, 72)));
        form->SetLanguage(QStringLiteral("en"));
    }

    // Help > Technician's guide... hands the guide to the desktop's viewer.
    void helpMenuOpensTheGuide()
    {
        auto form = StartForm({});
        // File URLs go to NoteOpenedUrl instead of a real viewer. The handler is removed right
        // after the trigger, because openUrl calls it synchronously.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "NoteOpenedUrl");
        // Cleared first, so a URL left from an earlier call cannot pass the checks.
        opened_.clear();
        form->MainMenu().guide->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QVERIFY(opened_.isLocalFile());
        // The URL must be the local path from GuideFile(), end in /docs/guide.md and point to an
        // existing file.
        QCOMPARE(opened_.toLocalFile(), QString::fromStdString(vro::GuideFile()));
        QVERIFY(opened_.toLocalFile().endsWith(QStringLiteral("/docs/guide.md")));
        QVERIFY(QFileInfo::exists(opened_.toLocalFile()));
    }

    void keyWords()
    {
        TKeywordWatcher w(QStringLiteral("DIAGNOSE"));
        bool hit = false;
        // Feed sits left of ||, so it runs for every character even after a hit. Trace: D I A G
        // match four letters, then D fails where N is expected and restarts at 0 without counting
        // as a new start, so IAGNOSE never completes the word.
        for (QChar c : QStringLiteral("DIAGDIAGNOSE"))
            hit = w.Feed(c.unicode()) || hit;
        QVERIFY(!hit); // the second D is no new start after the mismatch
        // A clean run of the word reports a hit on its last letter and leaves the position back at
        // 0.
        for (QChar c : QStringLiteral("DIAGNOSE"))
            hit = w.Feed(c.unicode());
        QVERIFY(hit);
        QCOMPARE(w.Position(), 0);

        auto form = StartForm({});
        QString shown;
        NoteNextMessage(shown);
        // Typed as key events into the running window, not fed to a watcher directly.
        TypeText(form.get(), QStringLiteral("DIAGNOSE"));
        QTRY_VERIFY(!shown.isEmpty());
        // The message is compared against its fixed German opening.
        QVERIFY(shown.startsWith(QStringLiteral("Es gibt noch andere Befehle")));
        QVERIFY(form->LogForm() && form->LogForm()->isVisible());
        // The string is emptied in the call itself, so the wait below needs a new message.
        NoteNextMessage(shown = QString());
        TypeText(form.get(), QStringLiteral("MEMMONITOR"));
        QTRY_VERIFY(!shown.isEmpty());
        QVERIFY(form->MemMonitor() && form->MemMonitor()->isVisible());
        form->close();
        QTRY_VERIFY(!form->LogForm()); // closed (and freed) with the main window
    }

    void placementIsClampedToTheWorkArea()
    {
        const QSize min(640, 380);
        // A work area that does not start at 0 (second monitor to the right).
        const QRect right(1920, 0, 1280, 1024);
        // Trace: x 100 lies left of the area's left edge 1920, so it moves to 1920. y 100 already
        // fits.
        QCOMPARE(FitIntoArea(QRect(100, 100, 800, 600), right, min), QRect(1920, 100, 800, 600));
        // Trace: 3000+800 is beyond the right edge 3200, so x becomes 3200-800=2400. 900+600 is
        // beyond the bottom 1024, so y becomes 1024-600=424.
        QCOMPARE(FitIntoArea(QRect(3000, 900, 800, 600), right, min), QRect(2400, 424, 800, 600));
        // A window larger than the area shrinks to the area, 1280 by 1024, at its origin.
        QCOMPARE(FitIntoArea(QRect(2000, 50, 4000, 3000), right, min), QRect(1920, 0, 1280, 1024));
        // A panel on the left.
        const QRect panel(64, 0, 1856, 1080);
        // Trace: x -5000 lies left of the panel edge, so it moves to 64. y and size stay.
        QCOMPARE(FitIntoArea(QRect(-5000, 10, 800, 600), panel, min), QRect(64, 10, 800, 600));
        // Minimum larger than the area: pinned to the corner.
        QCOMPARE(FitIntoArea(QRect(10, 10, 100, 100), QRect(0, 0, 600, 300), min).topLeft(), QPoint(0, 0));

        const QString file = QuietConfigFile();
        {
            vro::TApplicationConfig c(file.toStdString());
            c.Load();
            // Stores a placement far off screen and 100000 wide, so the window must be clamped at
            // startup.
            c.StorePlacement("MainForm", false, true, {-5000, -5000, 100000, 300});
            c.Save(true);
        }
        TStartOptions o;
        o.configFile = file;
        auto form = StartForm(o);
        // The clamp uses the real screen: the window lands at the work area's top-left corner and
        // spans its width. The stored height of 300 is raised to at least the 380 minimum.
        const QRect area = form->screen()->availableGeometry();
        QCOMPARE(form->x(), area.left());
        QCOMPARE(form->y(), area.top());
        QCOMPARE(form->width(), area.width());
        QVERIFY(form->height() >= 380);
    }

    void resetOptionsSetsTheFlagOnYes()
    {
        auto form = StartForm({});
        // Answering No leaves the reset flag unset.
        ClickInNextModal(QStringLiteral("NoLabel"));
        form->MainMenu().resetOptions->trigger();
        QVERIFY(!form->Config().ResetFlag());
        QString shown;
        AnswerNextModal([&](QWidget* w) {
            ClickChild(w, QStringLiteral("YesLabel"));
            // Registered inside the question's answer, so it catches the message that follows Yes,
            // text 15.
            NoteNextMessage(shown);
        });
        form->MainMenu().resetOptions->trigger();
        QVERIFY(form->Config().ResetFlag());
        QCOMPARE(shown, Txt(15));
    }

    void recentFilesAppearAfterClosing()
    {
        TStartOptions o;
        o.file = SampleRecording(QStringLiteral("recent.vxrf"));
        auto form = StartForm(o);
        QTRY_COMPARE(form->Documents().Count(), 1);
        QMenu* file = form->MainMenu().file;
        // Emitting aboutToShow runs the File menu's refresh without opening the menu.
        emit file->aboutToShow();
        // While the file is open, it is not offered as a recent item.
        QVERIFY(!form->MainMenu().recentFiles[0]->isVisible());
        form->MainMenu().closeAll->trigger();
        QCOMPARE(form->Documents().Count(), 0);
        emit file->aboutToShow();
        QAction* first = form->MainMenu().recentFiles[0];
        QVERIFY(first->isVisible());
        // The item reads with a number prefix, "1." and two spaces, and ends with the file name.
        // Only one item shows.
        QVERIFY(first->text().startsWith(QStringLiteral("1.  ")));
        QVERIFY(first->text().endsWith(QStringLiteral("recent.vxrf")));
        QVERIFY(!form->MainMenu().recentFiles[1]->isVisible());
        // Triggering the item reopens the file. The file is open again, so the item is hidden on
        // the next refresh.
        first->trigger();
        QCOMPARE(form->Documents().Count(), 1);
        emit file->aboutToShow();
        QVERIFY(!form->MainMenu().recentFiles[0]->isVisible());
    }

    void openImportAndSaveAsThroughTheMenus()
    {
        auto form = StartForm({});
        const QString rec = SampleRecording(QStringLiteral("menu.vxrf"));
        // Builds a modal answer that picks the given file in the QFileDialog.
        auto pickFile = [](const QString& file) {
            return [file](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                QVERIFY(dialog);
                ChooseFile(dialog, file);
            };
        };
        AnswerNextModal(pickFile(rec));
        form->MainMenu().open->trigger();
        QCOMPARE(form->Documents().Count(), 1);

        // Import a delimited text file: the file dialog, then the settings dialog.
        const QString text = TempDir() + QStringLiteral("/values.txt");
        {
            QFile f(text);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A header and four rows of three columns. The import is expected to yield two
            // channels and four records.
            f.write("time;pressure;flow\n0.0;1.5;10\n0.5;1.7;11\n1.0;1.9;12\n1.5;2.1;13\n");
        }
        AnswerNextModal([&](QWidget* w) {
            pickFile(text)(w);
            // Registered inside the file dialog's answer, so OK goes to the settings dialog that
            // follows.
            ClickInNextModal(QStringLiteral("OkLabel"));
        });
        form->MainMenu().import->trigger();
        QCOMPARE(form->Documents().Count(), 2);
        vro::TRecording* imported = form->Documents().Active();
        QCOMPARE(imported->ChannelCount, 2);
        QCOMPARE(imported->RecordCount, 4);
        QVERIFY(!imported->Saved);
        QVERIFY(form->PropertiesFrame()->SheetText().contains(QStringLiteral("pressure")));

        // Save as: the save dialog names the file; the recording is saved.
        const QString target = TempDir() + QStringLiteral("/imported");
        AnswerNextModal(pickFile(target));
        form->MainMenu().saveAs->trigger();
        QVERIFY(imported->Saved);
        QVERIFY(QFileInfo::exists(target + QStringLiteral(".vxrf")));
        // After the save, the next idle step clears the changed marker.
        form->IdleTick();
        QCOMPARE(form->StatusChangedText(), QString());
        // Activating the first document with a click on its explorer entry.
        auto* list = form->findChild<QListWidget*>(QStringLiteral("ListBox"));
        QCOMPARE(list->count(), 2);
        // After the import, index 1 is active. Clicking the centre of the first list entry
        // activates index 0.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(form->Documents().ActiveIndex(), 0);
    }

    // Turns caption|patterns pairs into Qt filter text. Semicolons become spaces, each pattern is
    // followed by its upper-case form unless it is *.*, a pattern already in the caption shows
    // once, and several pairs are joined with ;;.
    void fileDialogFilterAddsUpperCase()
    {
        // A caption that carries its pattern shows it once.
        QCOMPARE(FileDialogFilter(QStringLiteral("VX Recording(*.vxrf)|*.vxrf")),
                 QStringLiteral("VX Recording (*.vxrf *.VXRF)"));
        QCOMPARE(FileDialogFilter(QStringLiteral("Text file(*.*)|*.*")), QStringLiteral("Text file (*.*)"));
        QCOMPARE(FileDialogFilter(QStringLiteral("Legacy files (*.vro;*.cur)|*.vro;*.cur")),
                 QStringLiteral("Legacy files (*.vro *.VRO *.cur *.CUR)"));
        // Trace: A gets *.a *.A *.b *.B, and B keeps *.* alone, joined as "A (...);;B (*.*)".
        QCOMPARE(FileDialogFilter(QStringLiteral("A|*.a;*.b|B|*.*")), QStringLiteral("A (*.a *.A *.b *.B);;B (*.*)"));
    }
};

// Creates the application object and runs each private slot. The moc include is needed because
// Q_OBJECT sits in this .cpp file.
QTEST_MAIN(MainFormTest)
#include "mainform_test.moc"
