// The two file pages offscreen on the simulated recorder: the empty-list
// line, the Open/Delete enable rule, sorting by two clicks, the Delete key,
// ">" of the stored-settings page, the recordings page's copy and its abort,
// the recordings page's open mode (recordings into the documents), the
// folder chooser, and the folder and option keys stored when the page closes.
#include "app/devicewin/filemanagerframe.h"
#include "app/devicewin/vroform.h"
#include "app/dialogs/messagedialog.h"
#include "app/dialogs/progressform.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/main/documents.h"
#include "core/config/applicationconfig.h"
#include "core/manager/recordingmanager.h"
#include "core/recording/recording.h"
#include "device/dvxerrorhandler.h"
#include "device/files/vrosetuptransfer.h"
#include "device/manager/vro8manager.h"
#include "link/connection/dvxconnection.h"
#include "support/app_support.h"
#include "support/simfarend.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace vro;
using namespace vro::app;

namespace {

// Answers every yes/no question with yes and every text prompt with "N". It counts the questions
// and keeps the error texts, so a test can check how often the page asked and whether it reported
// anything.
struct TYesUi : IVroFilesUi {
    int questions = 0;
    std::vector<std::string> errors;
    std::optional<std::string> AskText(const std::string&, const std::string&) override { return std::string("N"); }
    bool AskYesNo(const std::string&) override
    {
        ++questions;
        return true;
    }
    void ShowError(const std::string& t) override { errors.push_back(t); }
    void ShowInformation(const std::string&) override {}
};

// Builds the connection on side A of the simulated port pair, connects the manager, then opens the
// device window. The folder key points at the temporary directory and is written before the
// documents and the form are built. keysStoredOnClose reads the same path back after the page
// closes.
struct TRig : test::TSimFarEnd {
    TRig()
    {
        connection = std::make_unique<TDvxConnection>(pair.TakeA());
        connection->SetBaudrate(460800);
        manager = std::make_unique<TVro8Manager>(*connection);
        connection->Open();
        manager->Connect();
        config.List().SelectSection("Folders");
        config.List().WriteString("SensorRecordingFolder", dir.path().toStdString());
        documents = std::make_unique<TDocuments>(config);
        form = new TVroForm(TVroContext{config, *connection, *manager, latch, documents.get(), {}});
        form->Initialise();
        form->show();
    }
    // Opens the page for action a and casts the current page to T. On success the page takes
    // ownership of a fresh TYesUi, and ui keeps a raw pointer to it for the asserts. If the
    // current page is not a T, null is returned and no answers are installed.
    template <typename T>
    T* Page(TVroAction a)
    {
        form->OpenPage(a);
        auto* page = qobject_cast<T*>(form->CurrentPage());
        if (page) {
            auto yes = std::make_unique<TYesUi>();
            ui = yes.get();
            page->ui = std::move(yes);
        }
        return page;
    }
    // Teardown runs in this order: the form, then the manager, then the simulated recorder, then
    // the connection. The form and the manager were built over *connection, so the connection is
    // released last.
    ~TRig()
    {
        delete form.data();
        manager.reset();
        StopRecorder();
        connection.reset();
    }
    // Removed with its contents when the rig is destroyed, so each test starts with an empty
    // folder.
    QTemporaryDir dir;
    TApplicationConfig config;
    TDvxErrorHandler latch;
    std::unique_ptr<TDocuments> documents;
    std::unique_ptr<TDvxConnection> connection;
    std::unique_ptr<TVro8Manager> manager;
    // A QPointer so that delete form.data() does nothing when the window has already been
    // destroyed.
    QPointer<TVroForm> form;
    TYesUi* ui = nullptr;
};

// Returns column 0 of each top-level row in display order, so the result shows the current sort.
QStringList Names(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

// Adds the row to the selection without clearing rows already selected, so two calls select two
// rows.
void Select(QTreeWidget* list, int row) { list->topLevelItem(row)->setSelected(true); }

} // namespace

class FileManagerTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        SelectLanguage(QStringLiteral("en"));
        SetNonInteractive(true); // information messages answer at once
    }

    // A fresh recorder folder lists only the non-selectable empty line (text 531 plus a tab), and
    // Delete stays disabled. After two more setups there are four recorder entries, with the two
    // extra ones added in the order 10, 9. Zero-padded numbers make "Test-00009" sort before
    // "Test-00010". After the reverse click, row 0 is Test-00010, the third entry added to the
    // directory. SelectedEntries therefore reports 2, not the row.
    void emptyLineEnableRuleAndSorting()
    {
        TRig rig;
        auto* page = rig.Page<TVroSetupFileManagerFrame>(TVroAction::ManageSettings);
        QVERIFY(page);
        QCOMPARE(page->FolderList()->topLevelItemCount(), 1);
        QTreeWidgetItem* empty = page->FolderList()->topLevelItem(0);
        QCOMPARE(empty->text(0), Txt(531) + QLatin1Char('\t'));
        QVERIFY(!(empty->flags() & Qt::ItemIsSelectable));
        QVERIFY(!page->DeleteLabel()->isEnabled());
        rig.recorder->AddSetup("Test", 10);
        rig.recorder->AddSetup("Test", 9);
        page->Update();
        // Two clicks on the name column's label: ascending, then reversed.
        auto* byName = page->findChild<TButtonLabel*>(QStringLiteral("x8xSensorNameNumberLabel"));
        QVERIFY(byName);
        QTest::mouseClick(byName, Qt::LeftButton);
        QCOMPARE(Names(page->SensorList()),
                 (QStringList{"Default setup-00001", "Leak test-00002", "Test-00009", "Test-00010"}));
        QTest::mouseClick(byName, Qt::LeftButton);
        QCOMPARE(Names(page->SensorList()).first(), QStringLiteral("Test-00010"));
        // The selection addresses the entry, wherever the sort put it.
        Select(page->SensorList(), 0);
        QCOMPARE(page->SelectedEntries(), std::vector<int>{2});
        QVERIFY(page->DeleteLabel()->isEnabled());
        QVERIFY(page->OpenLabel()->isHidden()); // nothing to open on this page
    }

    // Row 1 is "Leak test", number 2, so the copy must be named "Leak test-00002.vxsf", and no
    // backup file may remain. After the Delete key, the recorder list drops from two entries to
    // one. The connector's byte timeout must also be back at its default once the operation ends.
    void copyToFolderAndDeleteKey()
    {
        TRig rig;
        auto* page = rig.Page<TVroSetupFileManagerFrame>(TVroAction::ManageSettings);
        Select(page->SensorList(), 1);
        page->SensorToFolder();
        QVERIFY(QFileInfo::exists(rig.dir.filePath(QStringLiteral("Leak test-00002.vxsf"))));
        QVERIFY(!QFileInfo::exists(rig.dir.filePath(QString::fromLatin1(kVroSetupBackupName))));
        QCOMPARE(page->FolderList()->topLevelItemCount(), 1);
        QVERIFY(rig.form->isEnabled());
        // Delete key: question, the file, then the recorder entry.
        Select(page->FolderList(), 0);
        Select(page->SensorList(), 1);
        page->FolderList()->setFocus();
        QTest::keyClick(page->FolderList(), Qt::Key_Delete);
        QCOMPARE(rig.ui->questions, 1);
        QVERIFY(!QFileInfo::exists(rig.dir.filePath(QStringLiteral("Leak test-00002.vxsf"))));
        QCOMPARE(page->SensorList()->topLevelItemCount(), 1);
        QCOMPARE(rig.connection->Connector().GetByteTimeout(), TDvxV24Connector::kDefaultByteTimeout);
    }

    // finishHoldMs = 0 removes the page's hold at the end of a copy, so the test does not wait.
    // The first copy leaves one file ending in "-00001.vxrf".
    void recordingsCopyAndAbort()
    {
        TRig rig;
        auto* page = rig.Page<TVroRecordFileManagerFrame>(TVroAction::Recordings);
        QVERIFY(page);
        QVERIFY(page->ToSensorButton()->isHidden());
        QVERIFY(page->TitleLabel()->text().endsWith(Txt(549)));
        page->finishHoldMs = 0;
        Select(page->SensorList(), 0);
        page->SensorToFolder();
        QCOMPARE(page->FolderList()->topLevelItemCount(), 1);
        QVERIFY(page->FolderList()->topLevelItem(0)->text(0).endsWith(QStringLiteral("-00001.vxrf")));
        QVERIFY(rig.form->isEnabled());
        // Abort while the first of two downloads runs: no file, no message, selection cleared.
        rig.recorder->SetFault('R', 23, {sim::ERecorderFault::Delay, 100, -1, 0});
        Select(page->SensorList(), 1);
        Select(page->SensorList(), 2);
        QTimer::singleShot(50, page, [page] { QTest::mouseClick(page->Progress()->AbortLabel(), Qt::LeftButton); });
        page->SensorToFolder();
        QVERIFY(rig.ui->errors.empty());
        QVERIFY(page->SelectedEntries().empty());
        QCOMPARE(page->FolderList()->topLevelItemCount(), 1);
        QVERIFY(rig.form->isEnabled());
        // Clearing the faults and pinging show that the link still answers after the abort.
        rig.recorder->ClearFaults();
        QVERIFY(rig.manager->Ping());
    }

    // SetNameOption(2) is set before opening so that opening recorder entries asks no template or
    // name question. Rows 1 and 2 open as two documents without writing a file. The first document
    // carries the name of directory entry 1, so documents follow the selection order. Opening the
    // copied file adds a third document.
    void openModeHandsRecordingsToTheDocuments()
    {
        TRig rig;
        auto* page = rig.Page<TVroRecordFileManagerFrame>(TVroAction::Recordings);
        QVERIFY(page);
        page->finishHoldMs = 0;
        // Copy one first, so that the folder has a file to open too.
        Select(page->SensorList(), 0);
        page->SensorToFolder();
        QCOMPARE(page->FolderList()->topLevelItemCount(), 1);
        QCOMPARE(rig.documents->Count(), 0);
        // Open with recorder entries: no template or name question, no file.
        page->SetNameOption(2);
        page->SensorList()->clearSelection();
        Select(page->SensorList(), 1);
        Select(page->SensorList(), 2);
        QTest::mouseClick(page->OpenLabel(), Qt::LeftButton);
        QVERIFY(rig.ui->errors.empty());
        QCOMPARE(rig.documents->Count(), 2);
        QCOMPARE(page->FolderList()->topLevelItemCount(), 1); // open mode writes no file
        const std::string second = rig.manager->Device().Directory.Entry(1).Name;
        QVERIFY(rig.documents->Item(0)->DeviceRecordingName == second);
        QVERIFY(rig.form->isEnabled());
        // Open with a file selected: the file joins the documents.
        page->SensorList()->clearSelection();
        Select(page->FolderList(), 0);
        page->OpenSelected();
        QCOMPARE(rig.documents->Count(), 3);
    }

    // Cancel must leave the folder at the rig's temporary directory. Accepting after setDirectory
    // switches the page to the other folder: the path label, the file list (its single
    // "Chosen-00001.vxsf" row) and the process's current directory.
    void folderChooserListsTheChosenFolder()
    {
        TRig rig;
        auto* page = rig.Page<TVroSetupFileManagerFrame>(TVroAction::ManageSettings);
        QVERIFY(page);
        QTemporaryDir other;
        QFile f(other.filePath(QStringLiteral("Chosen-00001.vxsf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        auto* choose = page->findChild<TButtonLabel*>(QStringLiteral("NewFolderPathSpeedButton"));
        QVERIFY(choose);
        bool answered = false;
        // Cancel keeps the folder.
        vro::apptest::AnswerNextFileDialog([](QFileDialog* d) { d->reject(); }, answered);
        QTest::mouseClick(choose, Qt::LeftButton);
        QVERIFY(answered);
        QCOMPARE(page->Folder(), rig.dir.path());
        vro::apptest::AnswerNextFileDialog(
            [&other](QFileDialog* d) {
                d->setDirectory(other.path());
                static_cast<QDialog*>(d)->accept(); // runs the file dialog's own accept
            },
            answered);
        QTest::mouseClick(choose, Qt::LeftButton);
        QVERIFY(answered);
        QCOMPARE(page->Folder(), other.path());
        QCOMPARE(page->FolderPathLabel()->text(), other.path());
        QCOMPARE(page->FolderList()->topLevelItemCount(), 1);
        // The row text begins with the file name, and may carry further columns after it.
        QVERIFY(page->FolderList()->topLevelItem(0)->text(0).startsWith(QStringLiteral("Chosen-00001.vxsf")));
        QCOMPARE(QDir::currentPath(), other.path());
        // The frame's Back and Backup actions exist and stay hidden.
        for (const char* name : {"BackLabel", "BackupLabel"}) {
            auto* l = page->findChild<TButtonLabel*>(QString::fromLatin1(name));
            QVERIFY2(l, name);
            QVERIFY(l->isHidden());
        }
    }

    // FreePage releases the page with a deferred delete. Posted DeferredDelete events must be
    // delivered for the page to be destroyed and write its keys. The name option 2 then reads back
    // under CommentOptions, and the folder under Folders.
    void keysStoredOnClose()
    {
        TRig rig;
        auto* page = rig.Page<TVroSetupFileManagerFrame>(TVroAction::ManageSettings);
        page->SetNameOption(2);
        rig.form->FreePage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(rig.config.List().ReadInt("CommentOptions", "RecordingNameOption", 0), 2);
        QCOMPARE(QString::fromStdString(rig.config.List().ReadString("Folders", "SensorRecordingFolder", "")),
                 rig.dir.path());
    }
};

QTEST_MAIN(FileManagerTest)
#include "filemanager_test.moc"
