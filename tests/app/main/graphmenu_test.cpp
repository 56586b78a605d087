// The main window's graph and edit menus with the graphic pane: the history
// items copy the pane's labels after every history step, and the edit
// commands switch the active graph tool off before their dialogs open.
#include "app/analysis/spectrumform.h"
#include "app/graph/axes.h"
#include "app/graph/graph.h"
#include "app/graph/graphicframe.h"
#include "app/graph/overlayform.h"
#include "app/graph/settingsforms.h"
#include "app/graph/graphtools.h"
#include "app/look/buttonlabel.h"
#include "app/main/documents.h"
#include "app/main/mainform.h"
#include "support/app_support.h"
#include "core/config/applicationconfig.h"
#include "core/recording/recording.h"
#include "core/text/texts.h"

#include <QAction>
#include <QListWidget>
#include <QScrollBar>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vro::app;
using namespace vro::apptest;

namespace {

// The signal spy is created before show so that a startupFinished emitted during the first show is
// not missed. The wait is skipped if the first idle step has already run, and otherwise lasts at
// most 5 s.
std::unique_ptr<TMainForm> StartWithRecording()
{
    TStartOptions options;
    options.configFile = QuietConfigFile();
    options.file = SampleRecording(QStringLiteral("menu.vxrf"));
    auto form = std::make_unique<TMainForm>(options);
    QSignalSpy started(form.get(), &TMainForm::startupFinished);
    form->resize(1024, 640);
    form->show();
    if (!form->HasFinishedFirstIdle())
        started.wait(5000);
    return form;
}

// A plain recording (no state column) of `samples` samples, written to a
// fresh folder.
QString PlainRecording(const QString& name, int samples)
{
    // Two channels of samples (i*(c+3)) % 1000, so channel 0 steps by 3 and channel 1 by 4. They
    // wrap at 1000, and the sample rate is 3.
    vro::TRecording r;
    r.ChannelCount = 2;
    r.RecordCount = samples;
    r.SampleRate = 3;
    r.CreateChannelObjects();
    for (int c = 0; c < 2; ++c) {
        auto& ch = r.Channel(c);
        ch.DeviceName = "Channel " + std::to_string(c + 1);
        ch.MeasureUnit = "bar";
        ch.FullHiRange = ch.CurrentHiRange = 1000;
        for (int i = 0; i < samples; ++i)
            ch.Values[static_cast<std::size_t>(i)] = (i * (c + 3)) % 1000;
    }
    r.LeftYAxis = 3;
    r.Time->ResetRange();
    r.FileName = (TempDir() + QLatin1Char('/') + name).toStdString();
    // The confirmed name lets SaveToFile write to the temp path, which is then returned for
    // opening.
    r.NameConfirmed = true;
    r.SaveToFile();
    return QString::fromStdString(r.FileName);
}

} // namespace

class GraphMenuTest : public QObject {
    Q_OBJECT
private slots:
    void historyItemsCopyTheLabelsAfterEveryStep()
    {
        auto form = StartWithRecording();
        TGraphicFrame* frame = form->GraphicFrame();
        QVERIFY(frame->isVisible());
        QAction* back = form->MainMenu().back;
        QAction* forward = form->MainMenu().forward;
        QAction* list = form->MainMenu().snapshotList;
        // A repaint adds the current view to the history, and IdleTick copies the pane's label
        // states onto the menu actions. Both run before the states are compared.
        const auto step = [&](bool b, bool f) {
            frame->Graph()->repaint(); // the redraw adds the view to the history
            form->IdleTick();
            QCOMPARE(frame->CommandLabel(QStringLiteral("BackwardsLabel"))->isEnabled(), b);
            QCOMPARE(frame->CommandLabel(QStringLiteral("ForwardLabel"))->isEnabled(), f);
            QCOMPARE(back->isEnabled(), b);
            QCOMPARE(forward->isEnabled(), f);
            QCOMPARE(list->isEnabled(), frame->CommandLabel(QStringLiteral("SnapshotListLabel"))->isEnabled());
        };
        // A fresh history has no step in either direction.
        step(false, false);
        // Zooming and marking the view changed adds a history step, which the next repaint
        // records, so Back becomes available.
        frame->View().Zoom(0.5, 0, 0.5, 0);
        frame->View().MarkChanged();
        step(true, false);
        back->trigger();
        step(false, true);
        forward->trigger();
        step(true, false);
    }

    void editCommandsSwitchTheToolOffFirst()
    {
        auto form = StartWithRecording();
        TGraphicFrame* frame = form->GraphicFrame();
        auto& view = frame->View();
        const TMainMenu& m = form->MainMenu();
        // Each command first gets the tracker (tool 3) switched on, then must end it before its
        // dialog or refusal box opens.
        for (QAction* item : {m.calcFormula, m.calcFilter, m.timeShift, m.deleteChannel}) {
            view.SetTool(3); // the tracker, with its window
            QCOMPARE(int(view.ActiveTool), 3);
            QVERIFY(dynamic_cast<TTracker*>(frame->Graph()->Tool()));
            int seen = -1;
            bool trackerGone = false;
            // Whatever opens first (the command's dialog or its refusal)
            // finds the tool ended.
            AnswerNextModal([&](QWidget* w) {
                seen = view.ActiveTool;
                trackerGone = !dynamic_cast<TTracker*>(frame->Graph()->Tool());
                w->close();
            });
            // AnsweredCount rises once the modal has been answered, which is what the retried
            // check waits for.
            const int before = AnsweredCount();
            item->trigger();
            QTRY_VERIFY(AnsweredCount() > before);
            QCOMPARE(seen, 0);
            // The action's object name is printed if the tracker was still there.
            QVERIFY2(trackerGone, qPrintable(item->objectName()));
        }
        // Extract has no dialog: the tool is off afterwards.
        view.SetTool(3);
        form->MainMenu().extract->trigger();
        QCOMPARE(int(frame->View().ActiveTool), 0);
        // A view change too.
        view.SetTool(1);
        // Switching to the table view also ends tool 1.
        form->MainMenu().viewTable->trigger();
        QCOMPARE(int(frame->View().ActiveTool), 0);
    }

    void aLegendClickOpensTheSettingsOnItsChannelsPage()
    {
        auto form = StartWithRecording();
        TGraphicFrame* frame = form->GraphicFrame();
        const TMainMenu& m = form->MainMenu();
        // All five graph menu items are enabled while a recording is open.
        for (QAction* item : {m.scaleSettings, m.graphSettings, m.takePicture, m.curvesOverlay, m.remark})
            QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
        // Legend item 1 belongs to channel 0, which opens the settings on page 1.
        TLegend* channel0 = frame->LegendItems().at(1);
        int page = -1;
        AnswerNextModal([&](QWidget* w) {
            if (auto* f = qobject_cast<TSettingsForm*>(w))
                page = f->CurrentPage();
            w->close();
        });
        const int before = AnsweredCount();
        QTest::mouseClick(channel0, Qt::LeftButton, {}, QPoint(5, 5));
        // The main window's idle step takes the request.
        QTRY_VERIFY(AnsweredCount() > before);
        QCOMPARE(page, 1);
        // After the idle step has taken the request, the view's request field reads 100 instead of
        // the clicked channel.
        QCOMPARE(frame->View().SettingsRequest, 100);
    }

    void theGraphMenuOpensTheDialogsAndThePicture()
    {
        auto form = StartWithRecording();
        const TMainMenu& m = form->MainMenu();
        // Each dialog is recognised by its object name, which matches its class name.
        const std::pair<QAction*, QString> dialogs[] = {{m.scaleSettings, QStringLiteral("TScaleSettingsForm")},
                                                        {m.graphSettings, QStringLiteral("TSettingsForm")}};
        for (const auto& [item, name] : dialogs) {
            QString seen;
            AnswerNextModal([&](QWidget* w) {
                seen = w->objectName();
                w->close();
            });
            const int before = AnsweredCount();
            item->trigger();
            QTRY_VERIFY(AnsweredCount() > before);
            QCOMPARE(seen, name);
        }
        form->GraphicFrame()->View().SetTool(1);
        m.takePicture->trigger();
        // The picture window is not modal, so it is found among the top-level windows and then
        // deleted by hand.
        QWidget* picture = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("TPictureForm"))
                picture = w;
        QVERIFY(picture);
        QVERIFY(picture->isVisible());
        QCOMPARE(int(form->GraphicFrame()->View().ActiveTool), 0);
        delete picture;
    }

    void spectrumItemOpensOneWindowThatFollowsTheActiveRecording()
    {
        auto form = StartWithRecording();
        QAction* item = form->MainMenu().spectrum;
        QCOMPARE(item->objectName(), QStringLiteral("x29xSpectrumMenuItem"));
        QCOMPARE(item->text().toStdString(), vro::text(95));
        QVERIFY(item->isEnabled());
        // Opens a second recording of 5000 samples, which becomes the active one the spectrum is
        // computed from.
        form->OpenFileByName(PlainRecording(QStringLiteral("pump.vxrf"), 5000));
        item->trigger();
        TSpectrumForm* spectrum = form->SpectrumForm();
        QVERIFY(spectrum && spectrum->isVisible());
        QVERIFY(spectrum->Spectrum());
        QCOMPARE(spectrum->Spectrum()->Samples, std::int64_t{5000});
        item->trigger();
        // A second trigger reuses the existing window instead of opening another one.
        QCOMPARE(form->SpectrumForm(), spectrum); // one window, raised again
        // Back to the first recording: the window follows it.
        form->Documents().Activate(0);
        // With the sample recording active the spectrum is either absent or has a different
        // length, so the window follows the active recording.
        QVERIFY(!spectrum->Spectrum() || spectrum->Spectrum()->Samples != 5000);
        form->Documents().Activate(1);
        QCOMPARE(spectrum->Spectrum()->Samples, std::int64_t{5000});
        // Closing keeps the placement.
        spectrum->close();
        QTRY_VERIFY(!form->SpectrumForm());
        // Closing the window stores its placement under SpectrumForm in the configuration.
        QVERIFY(form->Config().RestorePlacement("SpectrumForm").has_value());
    }

    void theOverlayWizardBuildsAndItsCancelLeavesNothing()
    {
        auto form = StartWithRecording();
        // The sample is an event log: refused (349) in a message box, no wizard.
        bool wizardShown = true;
        // The sample recording is refused with a message box instead of the wizard. The handler
        // records which of the two appeared.
        AnswerNextModal([&](QWidget* w) {
            wizardShown = qobject_cast<TCurvesOverlayAssistentForm*>(w) != nullptr;
            w->close();
        });
        const int answered = AnsweredCount();
        form->MainMenu().curvesOverlay->trigger();
        QTRY_VERIFY(AnsweredCount() > answered);
        QVERIFY(!wizardShown);
        QCOMPARE(form->Documents().Count(), 1);
        form->Documents().CloseAll();
        // Two plain recordings of 800 and 500 samples. The first is made active so that the second
        // is the one offered for overlay.
        form->OpenFileByName(PlainRecording(QStringLiteral("first.vxrf"), 800));
        form->OpenFileByName(PlainRecording(QStringLiteral("second.vxrf"), 500));
        form->Documents().Activate(0);
        QCOMPARE(form->Documents().Count(), 2);
        vro::TRecording* first = form->Documents().Active();
        const int channels = first->ChannelCount;
        bool sawSecondPage = false, channelsAppended = false, slid = false;
        int listed = 0;
        AnswerNextModal([&](QWidget* w) {
            auto* f = qobject_cast<TCurvesOverlayAssistentForm*>(w);
            if (!f) {
                w->close();
                return;
            }
            // Only one other recording is open, so the list holds one entry.
            listed = f->ListBox->count();
            QVERIFY(f->OkLabel->isHidden());
            // Going to page 2 creates a new active recording holding the first one's channels plus
            // the appended ones. The appended channels start at index channels.
            emit f->NextLabel->clicked();
            sawSecondPage = f->Page() == 2 && f->CurveRulerPanel->isVisible() && f->NextLabel->isHidden();
            vro::TRecording* t = form->Documents().Active();
            channelsAppended = t != first && t->ChannelCount > channels;
            // The second recording's sample 0 sits at T's sample 0, then a
            // large step later.
            const auto& appended = t->Channel(channels).Values;
            const std::int32_t atStart = appended[100];
            // Moving the scroll bar by one page step shifts the appended curve by that many
            // samples. The value that was at 100 then appears at 100 + pageStep, and 100 holds
            // something else.
            f->ScrollBar1->setValue(f->ScrollBar1->value() + f->ScrollBar1->pageStep());
            slid = appended[100 + static_cast<std::size_t>(f->ScrollBar1->pageStep())] == atStart &&
                   appended[100] != atStart;
            // Cancel closes the new recording again.
            emit f->CancelLabel->clicked();
        });
        const int before = AnsweredCount();
        form->MainMenu().curvesOverlay->trigger();
        QTRY_VERIFY(AnsweredCount() > before);
        QCOMPARE(listed, 1);
        QVERIFY(sawSecondPage);
        QVERIFY(channelsAppended);
        QVERIFY(slid);
        // Cancel closed the new recording without a question.
        QCOMPARE(form->Documents().Count(), 2);
        // The first recording is active again with its original channel count.
        QCOMPARE(form->Documents().Active()->ChannelCount, channels);
    }
};

QTEST_MAIN(GraphMenuTest)
#include "graphmenu_test.moc"
