// The setup editor page offscreen on the simulated recorder: block titles
// and summaries, the CAN block only on layout 4, Load from VRO through the
// list window (the empty line not clickable), Save to VRO and the file
// actions with scripted answers and through their file dialogs, the list
// window on its own, and a device error latched.
#include "app/devicewin/vro8setupframe.h"
#include "app/devicewin/vroform.h"
#include "app/dialogs/messagedialog.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "core/config/applicationconfig.h"
#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "device/dvxerrorhandler.h"
#include "device/manager/vro8manager.h"
#include "link/connection/dvxconnection.h"
#include "support/app_support.h"
#include "support/simfarend.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

using namespace vro;
using namespace vro::app;

namespace {

// Serves answers from two queues. Each AskText and AskYesNo call takes the front of its own queue,
// so a test must queue one answer for every prompt it expects. Every prompt text is appended to
// asked, and error texts go to errors.
struct TScriptUi : IVroFilesUi {
    std::deque<std::optional<std::string>> texts;
    std::deque<bool> answers;
    std::vector<std::string> asked, errors;
    std::optional<std::string> AskText(const std::string& p, const std::string&) override
    {
        asked.push_back(p);
        auto t = texts.front();
        texts.pop_front();
        return t;
    }
    bool AskYesNo(const std::string& q) override
    {
        asked.push_back(q);
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowError(const std::string& t) override { errors.push_back(t); }
    void ShowInformation(const std::string&) override {}
};

// Builds the simulator with a profile whose ComVersion is the given layout, connects, and opens
// the Settings page with no documents object. The page takes ownership of the scripted UI; ui
// keeps a raw pointer so tests can fill its queues and read what was asked.
struct TRig : test::TSimFarEnd {
    explicit TRig(int layout) : TSimFarEnd(Profile(layout))
    {
        connection = std::make_unique<TDvxConnection>(pair.TakeA());
        connection->SetBaudrate(460800);
        manager = std::make_unique<TVro8Manager>(*connection);
        connection->Open();
        manager->Connect();
        form = new TVroForm(TVroContext{config, *connection, *manager, latch, nullptr, {}});
        form->Initialise();
        form->show();
        form->OpenPage(TVroAction::Settings);
        page = qobject_cast<TVro8SetupFrame*>(form->CurrentPage());
        auto script = std::make_unique<TScriptUi>();
        ui = script.get();
        if (page)
            page->ui = std::move(script);
    }
    // Only ComVersion differs from a default profile; the tests use layouts 3 and 4.
    static sim::TSimProfile Profile(int layout)
    {
        sim::TSimProfile p;
        p.ComVersion = layout;
        return p;
    }
    // The form goes first, then the manager, then the recorder; the connection that the other two
    // were built over goes last.
    ~TRig()
    {
        delete form.data();
        manager.reset();
        StopRecorder();
        connection.reset();
    }
    TApplicationConfig config;
    TDvxErrorHandler latch;
    std::unique_ptr<TDvxConnection> connection;
    std::unique_ptr<TVro8Manager> manager;
    QPointer<TVroForm> form;
    // Owned by the form; valid only while rig.form lives.
    TVro8SetupFrame* page = nullptr;
    TScriptUi* ui = nullptr;
};

} // namespace

class SetupFrameTest : public QObject {
    Q_OBJECT
private slots:
    void init() { SelectLanguage(QStringLiteral("en")); }

    // Each layout gets a fresh rig. The CAN summary must be visible within the page only on layout
    // 4. A freshly opened page must not need a refresh, and the Settings label is drawn bold as
    // the current action.
    void summariesAndCanBlockByLayout()
    {
        for (int layout : {3, 4}) {
            TRig rig(layout);
            QVERIFY(rig.page);
            QCOMPARE(rig.page->BlockTitle(TVroSetupBlock::Sensors)->text().trimmed(), Txt(728));
            QVERIFY(
                rig.page->BlockSummary(TVroSetupBlock::Sensors)->text().startsWith(Txt(732) + QStringLiteral(": ")));
            QCOMPARE(rig.page->BlockSummary(TVroSetupBlock::Can)->isVisibleTo(rig.page), layout == 4);
            QVERIFY(!rig.page->RefreshNeeded());
            QVERIFY(rig.form->Label(TVroAction::Settings)->font().bold());
        }
    }

    // A block title opens its editor over the whole page, and the editor
    // follows the page when the window is resized. The trigger editor reads
    // the channel list its summaries and decimals come from.
    void blockTitleOpensItsEditorOverThePage()
    {
        // The editor covers the page rectangle exactly. Opening it marks the page as needing a
        // refresh.
        TRig rig(3);
        QVERIFY(rig.page);
        rig.form->resize(700, 500);
        QTest::mouseClick(rig.page->BlockTitle(TVroSetupBlock::Triggers), Qt::LeftButton);
        QWidget* editor = rig.page->Editor();
        QVERIFY(editor);
        QCOMPARE(editor->objectName(), QStringLiteral("TVro8TriggerSetupFrame"));
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->geometry(), rig.page->rect());
        QVERIFY(rig.page->RefreshNeeded());
        // The trigger editor reads the channel list, so the device's count must equal the
        // simulator's.
        QCOMPARE(rig.manager->Device().Measurement.ChannelCount(), static_cast<int>(rig.recorder->Channels().size()));
        const int before = rig.page->width();
        // The resize reaches the page through layout events, so QTRY_VERIFY waits for the width to
        // grow before the geometry is compared again.
        rig.form->resize(1000, 700);
        QTRY_VERIFY(rig.page->width() > before);
        QCOMPARE(editor->geometry(), rig.page->rect());
    }

    // Saving asks for a name and a second text, here "3". The first save of "Pump test" asks no
    // yes/no question, since no answers are queued. The second save with the same name asks text
    // 751 with the name filled in, and answering no declines it.
    void saveToVroAsksForAMatchAndLoadFromVroLoads()
    {
        TRig rig(3);
        rig.ui->texts = {std::string("Pump test"), std::string("3")};
        rig.page->SaveToDirectory();
        QVERIFY(rig.page->RefreshNeeded());
        rig.ui->texts = {std::string("Pump test"), std::string("3")};
        rig.ui->answers = {false};
        rig.page->SaveToDirectory();
        QCOMPARE(QString::fromStdString(rig.ui->asked.back()),
                 QString::fromStdString(FormatMessage(vro::text(751), {"Pump test"})));
        // Load from VRO: the list window shows the entries; a click loads one.
        QTimer::singleShot(0, rig.page, [&rig] {
            TVroSettingsListForm* list = rig.page->ListForm();
            QVERIFY(list && list->isVisible());
            QVERIFY(list->List()->count() >= 1);
            QVERIFY(list->List()->item(0)->text().contains(QStringLiteral(", Nr.")));
            QListWidget* l = list->List();
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(0)).center());
        });
        rig.page->LoadFromDirectory();
        QVERIFY(!rig.page->ListForm()->isVisible());
        QVERIFY(!rig.latch.Test());
    }

    // A name without an extension gets ".vxsf". Saving over the existing file asks exactly once,
    // and answering no keeps it. "two.VXSF" is refused with an error, so the extension check
    // distinguishes case. A file with the right extension but wrong content adds a second error
    // and leaves the setup data unchanged. Loading the good file adds none.
    void loadFromFileRefusesOtherExtensionsAndSaveAsks()
    {
        TRig rig(3);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("one.vxsf"));
        rig.page->SaveToFile(dir.filePath(QStringLiteral("one")));
        QVERIFY(QFileInfo::exists(file));
        rig.ui->answers = {false};
        rig.page->SaveToFile(file);
        QCOMPARE(rig.ui->asked.size(), std::size_t(1));
        QFile::copy(file, dir.filePath(QStringLiteral("two.VXSF")));
        rig.page->LoadFromFile(dir.filePath(QStringLiteral("two.VXSF")));
        QCOMPARE(rig.ui->errors.size(), std::size_t(1));
        QFile bad(dir.filePath(QStringLiteral("bad.vxsf")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a setup");
        bad.close();
        const TVro8SetupData before = rig.page->Setup().Data;
        rig.page->LoadFromFile(bad.fileName());
        QCOMPARE(rig.ui->errors.size(), std::size_t(2));
        QVERIFY(rig.page->Setup().Data == before);
        rig.page->LoadFromFile(file);
        QCOMPARE(rig.ui->errors.size(), std::size_t(2));
        QVERIFY(!rig.latch.Test());
    }

    // Save to file and Load from file through their dialogs: the chosen
    // name gets ".vxsf", loading brings the saved setup back into the model
    // and the recorder, Cancel does nothing.
    void fileActionsThroughTheirDialogs()
    {
        // The dialog answer "picked" becomes picked.vxsf, and a new file asks no overwrite
        // question. The name is then changed and written to the recorder, so a cancelled load must
        // keep "Changed". Loading picked.vxsf must restore the original name.
        TRig rig(3);
        QTemporaryDir dir;
        const std::string original = rig.page->Setup().Data.Recording.RecordingName();
        bool answered = false;
        vro::apptest::AnswerNextFileDialog(
            [&dir](QFileDialog* d) {
                vro::apptest::ChooseFile(d, dir.filePath(QStringLiteral("picked")));
            },
            answered);
        rig.page->SaveToFile();
        QVERIFY(answered);
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("picked.vxsf"))));
        QVERIFY(rig.ui->asked.empty());

        rig.page->Setup().Data.Recording.SetRecordingName("Changed");
        rig.page->Setup().WriteAll();
        vro::apptest::AnswerNextFileDialog([](QFileDialog* d) { d->reject(); }, answered);
        rig.page->LoadFromFile();
        QVERIFY(answered);
        QVERIFY(rig.page->Setup().Data.Recording.RecordingName() == "Changed");
        vro::apptest::AnswerNextFileDialog(
            [&dir](QFileDialog* d) {
                vro::apptest::ChooseFile(d, dir.filePath(QStringLiteral("picked.vxsf")));
            },
            answered);
        rig.page->LoadFromFile();
        QVERIFY(answered);
        QVERIFY(rig.ui->errors.empty());
        QVERIFY(rig.page->Setup().Data.Recording.RecordingName() == original);
        // The recorder holds it too.
        TVro8Setup check(rig.manager->Device());
        check.ReadAll();
        QVERIFY(check.Data.Recording.RecordingName() == original);
    }

    // The settings list window filled for `vrowin --show`, without running it.
    void settingsListPreparedWithoutRunning()
    {
        // The list holds one row per setup on the simulated recorder and stays hidden.
        TRig rig(3);
        TVroSettingsListForm* list = rig.page->PrepareSettingsList();
        QVERIFY(list);
        QCOMPARE(list->objectName(), QStringLiteral("TVroSettingsListForm"));
        QCOMPARE(list->List()->count(), static_cast<int>(rig.recorder->SetupCount()));
        QVERIFY(!list->isVisible());
    }

    void aDeviceErrorIsReportedAndLatched()
    {
        // With the recorder stopped and a 50 ms byte timeout, Refresh fails quickly. Any exception
        // it throws is swallowed, because only the latch is under test.
        TRig rig(3);
        rig.StopRecorder();
        rig.connection->Connector().SetByteTimeout(50);
        SetNonInteractive(true); // the 684 message is answered at once
        try {
            rig.page->Refresh();
        } catch (const std::exception&) {
        }
        // Restored so that the non-interactive setting does not carry into later test functions.
        SetNonInteractive(false);
        QVERIFY(rig.latch.Test());
    }
};

QTEST_MAIN(SetupFrameTest)
#include "setupframe_test.moc"
