// The merge dialog as a user meets it: the two empty-input errors, the
// question with the merged names, Yes reaching the save dialog (and its
// duplicate-name check against the open documents), one file, cancelling
// while merging and the dialog's settings.
#include "app/dialogs/mergerecordingsform.h"
#include "app/look/apptext.h"
#include "app/main/documents.h"
#include "core/config/applicationconfig.h"
#include "core/config/configkeys.h"
#include "core/construct/mergerecordings.h"
#include "core/recording/recording.h"
#include "support/app_support.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace vro::app;
using namespace vro::apptest;

namespace {

// A time-stamped recording of `count` samples with stamps first, first + 1, ...
QString WriteRecording(const QString& path, int first, int count, int channels = 1)
{
    vro::TRecording r;
    r.RecordingType = 2;
    r.HasTimeStamps = true;
    r.ChannelCount = channels;
    r.RecordCount = count;
    r.SampleRate = 12;
    // CreateChannelObjects runs after ChannelCount and RecordCount are set, because the loop below
    // writes TimeStamps and every channel's Values at indices 0 to count - 1 of the objects it
    // creates.
    r.CreateChannelObjects();
    // With first = 100 and count = 10 the stamps are 100 to 109, and channel c holds (first + k) *
    // 10 + c, so channel 1 starts at 1001; each file's stamps therefore continue the range of the
    // one before it.
    for (int k = 0; k < count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        r.Time->TimeStamps[i] = first + k;
        for (int c = 0; c < channels; ++c)
            r.Channel(c).Values[i] = (first + k) * 10 + c;
    }
    // ResetRange is called only after every stamp is written, so it sees the final stamps.
    r.Time->ResetRange();
    r.FileName = path.toStdString();
    r.NameConfirmed = true;
    r.SaveToFile();
    // The path is returned unchanged so a test can write a file and pass its name straight into
    // the form's file list.
    return path;
}

// One form over a temporary config and its own TDocuments; config is declared first because the
// constructor body loads it before the other two members are built from it.
struct TMergeRig {
    vro::TApplicationConfig config{TempConfigFile().toStdString()};
    std::unique_ptr<TDocuments> documents;
    std::unique_ptr<TMergeRecordingsForm> form;

    TMergeRig()
    {
        config.Load();
        // TDocuments gets the config only after Load, so it sees the stored values.
        documents = std::make_unique<TDocuments>(config);
        Open();
    }
    void Open()
    {
        // Open also serves to reopen: assigning a new form destroys the old one, and the new one
        // reads whatever the old one wrote into config.
        form = std::make_unique<TMergeRecordingsForm>(config, documents->Manager());
        form->show();
    }
};

// Filled by Answer: text is overwritten, but list is appended to, so a TSeen reused across dialogs
// with lists would collect both.
struct TSeen {
    QString text;
    QStringList list;
};

// Records the next message dialog's text and list, then clicks `button`.
void Answer(TSeen& seen, const QString& button, std::function<void()> then = {})
{
    // seen is captured by reference, so each test keeps its TSeen alive across the Merge call that
    // shows the dialog.
    AnswerNextModal([&seen, button, then](QWidget* w) {
        seen.text = w->findChild<QLabel*>(QStringLiteral("MessageLabel"))->text();
        // The list is optional; error messages have none, which is why the missing-folder check
        // finds error.list empty.
        if (auto* list = w->findChild<QListWidget*>(QStringLiteral("ListBox1")))
            for (int i = 0; i < list->count(); ++i)
                seen.list << list->item(i)->text();
        // then runs while this dialog is still open and before the click, so any handler it
        // registers is waiting before the click can bring up the next dialog.
        if (then)
            then();
        ClickChild(w, button);
    });
}

// Picks `file` in the next save dialog; an overwrite question is answered
// Yes. `then` runs as the last dialog of the two closes (to answer what
// comes next).
void SaveAs(const QString& file, QString* proposed = nullptr, std::function<void()> then = {})
{
    AnswerNextModal([file, proposed, then](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        QVERIFY(dialog);
        // value(0) gives an empty string when nothing is preselected, so proposed stays empty in
        // that case.
        if (proposed)
            *proposed = dialog->selectedFiles().value(0);
        // Existence is checked when the save dialog appears; only then is an overwrite box
        // expected, and then moves into that box's handler so handlers chain in the order the
        // dialogs appear.
        if (QFileInfo::exists(file)) {
            AnswerNextModal([then](QWidget* box) {
                if (then)
                    then();
                // If the next modal is not a QMessageBox, nothing is clicked here.
                if (auto* m = qobject_cast<QMessageBox*>(box))
                    m->button(QMessageBox::Yes)->click();
            });
        } else if (then) {
            then();
        }
        // The file is chosen last, once the handler for whatever follows is registered.
        ChooseFile(dialog, file);
    });
}

// Expected texts are built with MergeMessage in the current text language, so the comparisons do
// not hold fixed wording.
QString Message(int code, const QString& failed, const QString& folder)
{
    return QString::fromStdString(
        vro::MergeMessage(code, failed.toStdString(), folder.toStdString(), vro::TextLanguage()));
}

} // namespace

class MergeFormTest : public QObject {
    Q_OBJECT
private slots:
    void emptyInputsAreErrors()
    {
        TMergeRig rig;
        TSeen seen;
        rig.form->FolderRadio()->setChecked(true);
        QVERIFY(rig.form->PathEdit()->isEnabled());
        QVERIFY(!rig.form->FileList()->isEnabled());
        // Clearing is needed because the form starts with a stored default path (the settings test
        // shows it ends in '/').
        rig.form->PathEdit()->clear();
        Answer(seen, QStringLiteral("OkLabel"));
        rig.form->Merge();
        QCOMPARE(seen.text, Txt(1329));
        // Switching modes swaps which input is enabled, and an empty file list gives a second,
        // different error text.
        rig.form->FilesRadio()->setChecked(true);
        QVERIFY(!rig.form->PathEdit()->isEnabled());
        QVERIFY(rig.form->FileList()->isEnabled());
        Answer(seen, QStringLiteral("OkLabel"));
        rig.form->Merge();
        QCOMPARE(seen.text, Txt(1330));
    }

    void folderMergeAsksWithTheMergedNames()
    {
        const QString folder = TempDir();
        // b is written before a, yet the list comes back as a, b, so the names are listed in
        // sorted order, not creation order.
        WriteRecording(folder + QStringLiteral("/b.vxrf"), 100, 10);
        WriteRecording(folder + QStringLiteral("/a.vxrf"), 0, 10);
        WriteRecording(folder + QStringLiteral("/c.vxrf"), 200, 10, 2); // one channel more
        TMergeRig rig;
        rig.form->FolderRadio()->setChecked(true);
        rig.form->PathEdit()->setText(folder);
        TSeen seen;
        Answer(seen, QStringLiteral("NoLabel"));
        rig.form->Merge();
        // The two-channel file c is named as the failed one (code 2) and left out of the merged
        // list.
        QCOMPARE(seen.text, Message(2, QStringLiteral("c.vxrf"), folder));
        QCOMPARE(seen.list, (QStringList{QStringLiteral("a.vxrf"), QStringLiteral("b.vxrf")}));
        // Answering No opens nothing.
        QCOMPARE(rig.documents->Count(), 0);
        // The bar returns to 0 half a second later.
        QTRY_COMPARE_WITH_TIMEOUT(rig.form->ProgressBar()->value(), 0, 3000);

        // A missing folder is an error without a question.
        rig.form->PathEdit()->setText(folder + QStringLiteral("/missing"));
        TSeen error;
        Answer(error, QStringLiteral("OkLabel"));
        rig.form->Merge();
        // Code 6 takes no failed name, only the missing path.
        QCOMPARE(error.text, Message(6, {}, folder + QStringLiteral("/missing")));
        QVERIFY(error.list.isEmpty());
    }

    void yesSavesThroughTheSaveDialogNeverAsADocument()
    {
        const QString folder = TempDir();
        const QString first = WriteRecording(folder + QStringLiteral("/one.vxrf"), 0, 5);
        const QString second = WriteRecording(folder + QStringLiteral("/two.vxrf"), 5, 5);
        TMergeRig rig;
        rig.form->FilesRadio()->setChecked(true);
        rig.form->FileList()->addItems({first, second});
        const QString target = TempDir() + QStringLiteral("/merged.vxrf");
        QString proposed;
        TSeen seen;
        // SaveAs is registered inside the question's handler, before Yes is clicked, so it is
        // waiting when the save dialog opens.
        Answer(seen, QStringLiteral("YesLabel"), [&] { SaveAs(target, &proposed); });
        rig.form->Merge();
        QCOMPARE(seen.text, Message(0, {}, {}));
        // The save dialog proposes the first source's name.
        QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("one.vxrf"));
        vro::TRecording merged;
        merged.LoadFromFile(target.toStdString());
        // The two five-sample files merge to 5 + 5 = 10 samples, written to target rather than
        // opened.
        QCOMPARE(merged.RecordCount, 10);
        QCOMPARE(rig.documents->Count(), 0);
    }

    void nameOfAnOpenDocumentIsRefused()
    {
        const QString folder = TempDir();
        const QString first = WriteRecording(folder + QStringLiteral("/one.vxrf"), 0, 5);
        const QString second = WriteRecording(folder + QStringLiteral("/two.vxrf"), 5, 5);
        TMergeRig rig;
        // Opening the first source makes the proposed save name collide with an open document.
        rig.documents->OpenFile(first); // the first source is open as a document
        QCOMPARE(rig.documents->Count(), 1);
        rig.form->FilesRadio()->setChecked(true);
        rig.form->FileList()->addItems({first, second});
        TSeen question, refusal;
        Answer(question, QStringLiteral("YesLabel"), [&] {
            // The proposal (the first file, which is open) is taken: text 10,
            // then the dialog again, which the user cancels.
            SaveAs(first, nullptr, [&refusal] {
                // Chain: the overwrite box's handler registers this one, which in turn registers
                // the handler that rejects the save dialog when it is shown again.
                Answer(refusal, QStringLiteral("OkLabel"),
                       [] { AnswerNextModal([](QWidget* again) { QMetaObject::invokeMethod(again, "reject"); }); });
            });
        });
        rig.form->Merge();
        QCOMPARE(refusal.text, Txt(10).replace(QStringLiteral("%s"), first));
        vro::TRecording unchanged;
        unchanged.LoadFromFile(first.toStdString());
        // The refusal leaves the first source untouched: it still has its 5 samples.
        QCOMPARE(unchanged.RecordCount, 5);
    }

    void oneFileKeepsARangeOnTheBar()
    {
        const QString folder = TempDir();
        WriteRecording(folder + QStringLiteral("/only.vxrf"), 0, 5);
        TMergeRig rig;
        rig.form->PathEdit()->setText(folder);
        rig.form->FolderRadio()->setChecked(true);
        int maximum = -1;
        // onStep runs on each merge step, so the bar's maximum is read while merging is under way.
        rig.form->onStep = [&](int) { maximum = rig.form->ProgressBar()->maximum(); };
        TSeen seen;
        Answer(seen, QStringLiteral("NoLabel"));
        rig.form->Merge();
        // With a single file the bar still needs a nonzero maximum.
        QVERIFY(maximum > 0); // 0..0 would be the busy animation
        QCOMPARE(seen.list, QStringList{QStringLiteral("only.vxrf")});
    }

    void escapeWhileMergingCancelsSilently()
    {
        const QString folder = TempDir();
        for (int i = 0; i < 4; ++i)
            WriteRecording(folder + QStringLiteral("/r%1.vxrf").arg(i), i * 10, 10);
        TMergeRig rig;
        rig.form->FolderRadio()->setChecked(true);
        rig.form->PathEdit()->setText(folder);
        int steps = 0;
        // Escape is sent from inside the second step, so only the merging loop can react to it.
        rig.form->onStep = [&](int) {
            if (++steps == 2)
                QTest::keyClick(rig.form.get(), Qt::Key_Escape);
        };
        // The count is taken before Merge so the comparison after it shows that no dialog was
        // answered.
        const int answered = AnsweredCount();
        rig.form->Merge();
        QCOMPARE(steps, 2);                  // stopped after the current file
        QCOMPARE(AnsweredCount(), answered); // no message
        QVERIFY(!rig.form->isVisible());
        // Escape both hides the form and ends the merging state.
        QVERIFY(!rig.form->IsMerging());
    }

    void settingsAreReadOnOpeningAndWrittenOnClosing()
    {
        TMergeRig rig;
        QVERIFY(rig.form->FolderRadio()->isChecked()); // default: folder mode
        QVERIFY(rig.form->PathEdit()->text().endsWith(QLatin1Char('/')));
        rig.form->FilesRadio()->setChecked(true);
        rig.form->PathEdit()->setText(QStringLiteral("/data/runs"));
        // Closing through the close label is what stores the path and mode.
        QVERIFY(ClickChild(rig.form.get(), QStringLiteral("x1xCloseLabel")));
        QVERIFY(!rig.form->isVisible());
        QCOMPARE(vro::cfg::Read(rig.config.List(), vro::cfg::kMergePath), std::string("/data/runs"));
        // kMergeFolder is false because files mode was chosen.
        QCOMPARE(vro::cfg::Read(rig.config.List(), vro::cfg::kMergeFolder), false);
        // Reopening with the same config checks that the stored mode and path are read back.
        rig.Open();
        QVERIFY(rig.form->FilesRadio()->isChecked());
        QCOMPARE(rig.form->PathEdit()->text(), QStringLiteral("/data/runs"));
        QCOMPARE(rig.form->findChild<QLabel*>(QStringLiteral("TopLabel"))->text(), Txt(1320));
    }
};

// QTEST_MAIN supplies main and the QApplication the widgets need.
QTEST_MAIN(MergeFormTest)
#include "mergeform_test.moc"
