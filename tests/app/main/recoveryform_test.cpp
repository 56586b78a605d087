// The recovery window and the start-up's --recover: orphaned copies left by a
// program that died (a child process that ends without tidying up) are
// listed, restored as unsaved documents equal to what was kept, discarded
// after the question, or left for later.
#include "app/dialogs/messagedialog.h"
#include "app/look/apptext.h"
#include "app/main/documents.h"
#include "app/main/mainform.h"
#include "app/main/recoveryform.h"
#include "support/app_support.h"

#include "core/config/applicationconfig.h"
#include "core/recording/recording.h"
#include "core/recovery/recoverystore.h"

#include <QDialog>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace vro::app;
using namespace vro::apptest;

namespace {

// Copies of the sample recording written by another process that then
// disappears without a word: its entries are orphaned. Returns the bytes kept.
std::string LeaveOrphans(int count)
{
    vro::TRecording r;
    r.LoadFromFile(SampleRecording().toStdString());
    const std::string bytes = r.SaveToString();
    const pid_t child = ::fork();
    if (child == 0) {
        auto* store = new vro::TRecoveryStore("vrowin"); // never destroyed: the program "crashes"
        for (int i = 0; i < count; ++i)
            store->WriteSnapshot(r, i % 2 ? vro::TRecoveryOrigin::Online : vro::TRecoveryOrigin::Download,
                                 "Pump " + std::to_string(i + 1));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return bytes;
}

} // namespace

class RecoveryFormTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A recovery folder of this test's own.
        qputenv("XDG_STATE_HOME", (TempDir() + QStringLiteral("/state")).toUtf8());
        SelectLanguage(QStringLiteral("en"));
    }

    void captionsInEachLanguage()
    {
        vro::TApplicationConfig config(TempConfigFile().toStdString());
        TDocuments docs(config);
        QStringList titles;
        for (const QString& code : {QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr")}) {
            SelectLanguage(code);
            TRecoveryForm form(docs.RecoveryStore(), docs.Manager());
            QCOMPARE(form.windowTitle(), Txt(1391));
            QCOMPARE(form.RestoreButton->text(), Txt(1400));
            QCOMPARE(form.DiscardButton->text(), Txt(1401));
            QCOMPARE(form.LaterButton->text(), Txt(1402));
            QCOMPARE(form.List->headerItem()->text(4), Txt(1397));
            QVERIFY(!form.RestoreButton->isEnabled()); // nothing to restore
            titles << form.windowTitle();
        }
        QCOMPARE(QSet<QString>(titles.begin(), titles.end()).size(), 3);
    }

    void restoreDiscardAndLater()
    {
        const std::string kept = LeaveOrphans(3);
        vro::TApplicationConfig config(TempConfigFile().toStdString());
        TDocuments docs(config);
        TRecoveryForm form(docs.RecoveryStore(), docs.Manager());
        QCOMPARE(form.EntryCount(), 3);
        // Two read-outs and one online run, in the order of their times.
        int online = 0;
        for (int i = 0; i < form.EntryCount(); ++i)
            online += form.List->topLevelItem(i)->text(1) == Txt(1399) ? 1 : 0;
        QCOMPARE(online, 1);

        // The first one stays for later; the others come back as unsaved documents.
        form.List->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QTest::mouseClick(form.RestoreButton, Qt::LeftButton);
        QCOMPARE(docs.Count(), 2);
        QCOMPARE(form.EntryCount(), 1);
        for (int i = 0; i < docs.Count(); ++i) {
            QVERIFY(!docs.Item(i)->Saved);
            // Byte for byte what was kept.
            QVERIFY(docs.Item(i)->SaveToString() == kept);
        }
        // The restored documents have copies of their own, under this program's lock.
        const auto all = docs.RecoveryStore().List();
        QCOMPARE(static_cast<int>(all.size()), 3);
        QCOMPARE(static_cast<int>(docs.RecoveryStore().Orphaned().size()), 1);

        // Discard asks first; No keeps the entry, Yes removes it.
        AnswerNextModal([](QWidget* w) { static_cast<QDialog*>(w)->done(mrNo); });
        QTest::mouseClick(form.DiscardButton, Qt::LeftButton);
        QCOMPARE(form.EntryCount(), 1);
        AnswerNextModal([](QWidget* w) { static_cast<QDialog*>(w)->done(mrYes); });
        QTest::mouseClick(form.DiscardButton, Qt::LeftButton);
        QCOMPARE(form.EntryCount(), 0);
        QVERIFY(docs.RecoveryStore().Orphaned().empty());
    }

    void startupRestoresAllOrNone()
    {
        LeaveOrphans(2);
        for (const QString& mode : {QStringLiteral("none"), QStringLiteral("all")}) {
            TStartOptions o;
            o.configFile = QuietConfigFile();
            o.interactive = false;
            o.recover = mode;
            TMainForm form(o);
            QSignalSpy started(&form, &TMainForm::startupFinished);
            form.show();
            if (!form.HasFinishedFirstIdle())
                QVERIFY(started.wait(5000));
            QCOMPARE(form.Documents().Count(), mode == QStringLiteral("all") ? 2 : 0);
            form.Documents().Manager().Recovery->ForgetAll();
        }
        QVERIFY(vro::TRecoveryStore("vrowin").List().empty());
    }
};

QTEST_MAIN(RecoveryFormTest)
#include "recoveryform_test.moc"
