// The start-recording page in the device window offscreen against the
// simulated recorder: a "Save to PC" run started with the page's OK runs in
// the real-time frame with the page's choices, ends by itself and becomes a
// document, and the page returns.
#include "app/devicewin/vroform.h"
#include "app/dialogs/messagedialog.h"
#include "app/live/onlineframe.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/main/documents.h"
#include "app/setup/setuppages.h"
#include "app/setup/startrecordingframe.h"
#include "core/config/applicationconfig.h"
#include "core/manager/recordingmanager.h"
#include "core/recording/recording.h"
#include "core/values/vro8utils.h"
#include "device/dvxerrorhandler.h"
#include "device/live/onlinerun.h"
#include "device/manager/vro8manager.h"
#include "device/setupedit/vro8startrecording.h"
#include "link/connection/dvxconnection.h"
#include "support/simfarend.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vro;
using namespace vro::app;

namespace {

struct TRig : test::TSimFarEnd {
    TRig()
    {
        sim::TSimOnlineConfig online;
        online.Interval = std::chrono::microseconds(1000);
        recorder->SetOnline(online);
        connection = std::make_unique<TDvxConnection>(pair.TakeA());
        connection->SetBaudrate(460800);
        connection->Open();
        documents = std::make_unique<TDocuments>(config);
        manager = std::make_unique<TVro8Manager>(*connection, &documents->Manager());
        manager->Connect();
        form = new TVroForm(TVroContext{config, *connection, *manager, latch, documents.get(), {}});
        form->Initialise();
        form->show();
    }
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
    std::unique_ptr<TDocuments> documents;
    std::unique_ptr<TVro8Manager> manager;
    QPointer<TVroForm> form;
};

} // namespace

class StartPageTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        SelectLanguage(QStringLiteral("en"));
        SetNonInteractive(true);
    }

    void saveToPcRunsInTheRealTimeFrameWithThePageChoices()
    {
        TRig rig;
        TVro8StartChoices& c = TVro8StartChoices::Remembered();
        c = TVro8StartChoices{};
        c.SaveToVro = false;
        c.RecordingType = 0;
        c.PcRateIndex = TVro8StartRates::IndexOfRow(true, 6); // 10 ms
        c.TimeIndex = 2;                                      // 5 s
        c.RecordingOption = 0;                                // end when the time has elapsed
        c.Comment = "From the page";
        rig.form->OpenPage(TVroAction::StartRecording);
        auto* page = qobject_cast<TVroStartRecordingPage*>(rig.form->CurrentPage());
        QVERIFY(page);
        auto* online = rig.form->findChild<TVro8OnlineRecordingFrame*>();
        QVERIFY(online);
        QVERIFY(!online->isVisible());
        QSignalSpy ended(online, &TVro8OnlineRecordingFrame::runEnded);
        QVERIFY(page->Frame().OkLabel()->isEnabled());
        QTest::mouseClick(page->Frame().OkLabel(), Qt::LeftButton);
        QVERIFY(online->Run());
        // What the page handed the real-time frame.
        const TOnlineChoices& oc = online->Run()->Choices();
        QCOMPARE(oc.RecordingType, 0);
        QCOMPARE(oc.SampleRate, 6);
        QCOMPARE(oc.DurationIndex, 2);
        QCOMPARE(oc.SimpleCurvMode, 0);
        QVERIFY(oc.Comment == "From the page");
        QVERIFY(ended.count() == 1 || online->isVisible());
        // 500 records of 10 ms fill the ring; the run ends by itself.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        QVERIFY(!online->isVisible());
        QVERIFY(page->Frame().isVisible());
        QCOMPARE(rig.documents->Count(), 1);
        const TRecording* r = rig.documents->Item(0);
        QCOMPARE(static_cast<int>(r->RecordCount), 500);
        QCOMPARE(r->SampleRate, 6);
        QVERIFY(r->Comment == "From the page");
        QVERIFY(!rig.latch.Test());
        // The recorder is free for the next run.
        QVERIFY(rig.manager->Ping());
    }
};

QTEST_MAIN(StartPageTest)
#include "startpage_test.moc"
