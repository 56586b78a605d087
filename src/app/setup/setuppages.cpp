/*
 * Builds the device window's start-recording page and registers it, along with the setup block
 * editors, the End measurement handler and the `--show` entries. The page owns a TVro8Setup model
 * and keeps the start frame, the real-time frame and any open editor in one QStackedLayout. The
 * start services handed to the frame switch that stack, feed the read-out's progress to the state
 * line and pass device errors to the form. A file-static QPointer holds the most recently built
 * page, so End measurement and the show forms can reach it. The show entries either preset the
 * remembered start choices or open a block editor, and the PC run entry presses OK and waits for
 * records.
 */
#include "app/setup/setuppages.h"

#include "app/devicewin/vro8setupframe.h"
#include "app/devicewin/vroform.h"
#include "app/dialogs/messagedialog.h"
#include "app/live/onlineframe.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/main/documents.h"
#include "app/main/mainform.h"
#include "app/main/showforms.h"
#include "app/setup/blockframes.h"
#include "app/setup/itemframes.h"
#include "app/setup/startrecordingframe.h"
#include "core/manager/recordingmanager.h"
#include "device/dvxerrorhandler.h"
#include "device/live/onlinerun.h"
#include "device/manager/vro8manager.h"
#include "device/setup/vro8setup.h"
#include "device/vro8device.h"
#include "link/connection/dvxconnection.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>

namespace vro::app {

namespace {

// A function-local static exists from its first use. Being a QPointer, it turns null when the page
// is deleted, so Current() yields null rather than a dangling pointer.
QPointer<TVroStartRecordingPage>& CurrentPage()
{
    static QPointer<TVroStartRecordingPage> page;
    return page;
}

} // namespace

// ---- the start page ----------------------------------------------------------------------------

TVroStartRecordingPage::TVroStartRecordingPage(TVroForm& form, QWidget* parent) : TVroPageFrame(form, parent)
{
    setObjectName(QStringLiteral("TVro8StartRecordingFrame"));
    // Each newly built page replaces the previous one as current. The destructor clears the
    // pointer only if it still points at this page.
    CurrentPage() = this;
    // The model is created before the frame and the editors, because each of them is given a
    // reference to *setup_.
    setup_ = std::make_unique<vro::TVro8Setup>(form.Manager().Device());
    vro::TVro8StartServices s = vro::Vro8StartServices(form.Manager());
    // Both flags are forwarded to the form unchanged.
    s.SetBusy = [&form](bool busy, bool remote) { form.SetBusy(busy, remote); };
    // AskSeriesName is replaced only when the form has documents; otherwise it keeps what
    // Vro8StartServices returned.
    if (TDocuments* docs = form.Documents())
        s.AskSeriesName = [docs] { return docs->Manager().AskSeriesName(); };
    // The read-out with its progress on the state line; End measurement
    // during it cancels the transfer (the recording stays in the recorder).
    s.Download = [this, &form](bool saveToFile) {
        // The hold lives until the lambda returns, so whatever HoldPing holds stays held for the
        // whole read-out.
        auto hold = form.HoldPing();
        // While this is set, IsTransferShown reports true.
        readingOut_ = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // On each progress call, the value goes into the page model and the model's state line is
        // copied to the label. Events other than user input are then pumped so the label repaints,
        // and a cancel the model has flagged is passed on to the connection.
        form.Connection().SetProgressHandler([this, &form](int perMille) {
            frame_->Page().SetProgress(perMille);
            frame_->StateLine()->setText(QString::fromStdString(frame_->Page().StateLine()));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            if (frame_->Page().CancelRequested())
                form.Connection().Cancel();
        });
        // This guard's destructor runs both on a normal return and when DownloadRemoteRecording
        // throws. In either case the handler is removed, the cursor restored and readingOut_
        // reset.
        struct TRestore {
            TVroStartRecordingPage* page;
            TVroForm& form;
            ~TRestore()
            {
                form.Connection().SetProgressHandler({});
                QApplication::restoreOverrideCursor();
                page->readingOut_ = false;
            }
        } restore{this, form};
        // The download's result becomes the service's result; the guard unwinds only after the
        // call has returned.
        return form.Manager().DownloadRemoteRecording(saveToFile);
    };
    // "Save to PC": the real-time frame runs over the page with the choices;
    // the list index of the rate is its row of the sample-interval table.
    s.StartOnline = [this, &form](bool saveToFile, bool repeat, const vro::TVro8StartChoices& c) {
        const vro::TOnlineChoices oc = vro::OnlineChoicesFromStart(c);
        // The real-time frame is put on top before Start, so it is showing while the run starts. A
        // failed start brings the start frame back.
        stack_->setCurrentWidget(online_);
        const bool started = online_->Start(form.Manager(), saveToFile, repeat, oc, saveToFile);
        if (!started)
            stack_->setCurrentWidget(frame_);
        return started;
    };
    // Given this page as its parent, the stacked layout becomes the page's layout.
    stack_ = new QStackedLayout(this);
    online_ = new TVro8OnlineRecordingFrame(this);
    // A device error in a real-time run only sets the form's latch.
    online_->OnDeviceError = [&form] { form.Latch().Set(); };
    // The services, with everything they capture, are moved into the frame and live as long as it
    // does.
    frame_ = new TVro8StartRecordingFrame(*setup_, std::move(s), this);
    frame_->setObjectName(QStringLiteral("StartRecordingPanel"));
    frame_->ReportDeviceError = [&form](const std::string&) { form.ReportDeviceError(); };
    // Editor requests go through the page, so every editor is stacked in this page's layout.
    frame_->OpenEditor = [this](int which) { return OpenEditor(which); };
    stack_->addWidget(frame_);
    stack_->addWidget(online_);
    stack_->setCurrentWidget(frame_);
    // When a run ends, an ended series first ends automatic mode; then the start frame returns to
    // the top and learns that the run is over.
    connect(online_, &TVro8OnlineRecordingFrame::runEnded, this, [this](bool seriesEnded) {
        if (seriesEnded)
            frame_->EndAutomatic();
        stack_->setCurrentWidget(frame_);
        frame_->OnlineRunEnded();
    });
    connect(online_, &TVro8OnlineRecordingFrame::automaticEnded, this, [this] { frame_->EndAutomatic(); });
    // Open is called last, after every callback is wired, so anything it triggers can already
    // reach them.
    frame_->Open();
}

TVroStartRecordingPage::~TVroStartRecordingPage()
{
    // A running real-time run is ended and waited for before the page goes away.
    EndRun();
    // A newer page that has since become current stays registered.
    if (CurrentPage() == this)
        CurrentPage().clear();
}

TVroStartRecordingPage* TVroStartRecordingPage::Current() { return CurrentPage().data(); }

bool TVroStartRecordingPage::IsTransferShown() const { return readingOut_; }

void TVroStartRecordingPage::EndRun()
{
    // Without a running run this does nothing.
    if (online_->Running())
        online_->EndAndWait();
}

void TVroStartRecordingPage::PeriodicUpdate()
{
    // The start frame gets every tick, even while an editor covers it.
    frame_->PeriodicUpdate();
    // The top widget may be an editor, that is, neither the frame nor the real-time frame. If that
    // editor has become hidden, the start frame is brought back even though no closed signal
    // arrived.
    if (stack_->currentWidget() != frame_ && stack_->currentWidget() != online_ &&
        !stack_->currentWidget()->isVisible())
        stack_->setCurrentWidget(frame_);
}

void TVroStartRecordingPage::Stop() { frame_->Stop(); }

// `which` 0 opens the sensor editor and 1 the trigger editor. 2 and up open the trigger editor for
// a start entry at which - 2; for example, 3 gives OpenForStart(1). The editor is parented to the
// page and made the top widget, and its closed signal brings the start frame back.
TVroEditorFrame* TVroStartRecordingPage::OpenEditor(int which)
{
    TVroEditorFrame* editor = nullptr;
    if (which == 0) {
        editor = new TVro8SensorSetupFrame(*setup_, false, this);
        editor->Open();
    } else {
        auto* t = new TVro8TriggerSetupFrame(*setup_, false, this);
        t->Open();
        if (which >= 2)
            t->OpenForStart(which - 2);
        editor = t;
    }
    editor->ReportDeviceError = [this](const std::string&) { Form().ReportDeviceError(); };
    stack_->addWidget(editor);
    stack_->setCurrentWidget(editor);
    connect(editor, &TVroEditorFrame::closed, this, [this] {
        stack_->setCurrentWidget(frame_);
        frame_->show();
    });
    return editor;
}

// ---- registration ------------------------------------------------------------------------------

void RegisterSetupPages()
{
    // The page is registered under the same name its constructor gives it as object name.
    RegisterVroPage(
        vro::TVroAction::StartRecording, QStringLiteral("TVro8StartRecordingFrame"),
        [](TVroForm& form, QWidget* parent) -> TVroPageFrame* { return new TVroStartRecordingPage(form, parent); });
    // The setup page's block titles: the editors work on the page's model;
    // base, display, recording and trigger editors read their block first.
    // The trigger editor also reads the channel list: its summaries and the
    // event view's decimals come from it, and the page may be the first the
    // device window showed (nothing has read the list yet).
    for (int b = 0; b < kVroSetupBlockCount; ++b) {
        // One factory is registered per block index. Because the block is captured by value, each
        // factory builds its own editor type.
        const auto block = static_cast<TVroSetupBlock>(b);
        RegisterVroSetupEditor(block, [block](TVro8SetupFrame& page, QWidget* parent) -> QWidget* {
            TVroEditorFrame* editor = nullptr;
            switch (block) {
            case TVroSetupBlock::Sensors: editor = new TVro8SensorSetupFrame(page.Setup(), false, parent); break;
            case TVroSetupBlock::Triggers: editor = new TVro8TriggerSetupFrame(page.Setup(), true, parent); break;
            case TVroSetupBlock::Can: editor = new TVro8CanSetupFrame(page.Setup(), false, parent); break;
            case TVroSetupBlock::Recording: editor = new TVro8RecordingSetupFrame(page.Setup(), parent); break;
            case TVroSetupBlock::Base: editor = new TVro8BaseSetupFrame(page.Setup(), parent); break;
            case TVroSetupBlock::Display: editor = new TVro8DisplaySetupFrame(page.Setup(), parent); break;
            }
            TVroForm& form = page.Form();
            editor->ReportDeviceError = [&form](const std::string&) { form.ReportDeviceError(); };
            // The ping hold covers only Open, during which the editor reads its block.
            auto hold = form.HoldPing();
            editor->Open();
            return editor;
        });
    }
    // When a start page exists, its Stop handles End measurement. Otherwise the device is told
    // directly, and the busy state is cleared whether or not that call succeeds.
    RegisterVroCancelRemoteRecording([](TVroForm& form) {
        if (TVroStartRecordingPage* page = TVroStartRecordingPage::Current()) {
            page->Stop();
            return;
        }
        // Any exception is swallowed, so a failed stop still reaches SetBusy(false, false).
        try {
            form.Manager().Device().RemoteRecording.StopRemoteRecording();
        } catch (...) {
        }
        form.SetBusy(false, false);
    });
}

namespace {

// The device window on its setup page with the block's editor opened as
// its title label opens it; `then` opens a view of the editor. The device
// window is what is photographed.
QWidget* ShowEditor(TMainForm& main, TVroSetupBlock block, const std::function<void(TVroEditorFrame&)>& then = {})
{
    // When the device window or its setup page cannot be found, whatever was shown (possibly null)
    // is returned without an editor. On success, the form is returned, not the editor.
    const TShowForm open = FindShowForm(QStringLiteral("TVro8SetupFrame"));
    QWidget* shown = open ? open(main) : nullptr;
    auto* form = qobject_cast<TVroForm*>(shown);
    auto* page = form ? qobject_cast<TVro8SetupFrame*>(form->CurrentPage()) : nullptr;
    if (!page)
        return shown;
    page->OpenEditor(block);
    // The editor is looked up through the page after OpenEditor, and `then` runs only when both
    // exist.
    auto* editor = qobject_cast<TVroEditorFrame*>(page->Editor());
    if (editor && then)
        then(*editor);
    return form;
}

void RegisterEditor(const QString& name, TVroSetupBlock block)
{
    // A plain editor entry opens no further view.
    RegisterShowForm(name, [block](TMainForm& main) { return ShowEditor(main, block); });
}

} // namespace

void RegisterSetupShowForms()
{
    RegisterEditor(QStringLiteral("TVro8BaseSetupFrame"), TVroSetupBlock::Base);
    RegisterEditor(QStringLiteral("TVro8DisplaySetupFrame"), TVroSetupBlock::Display);
    RegisterEditor(QStringLiteral("TVro8RecordingSetupFrame"), TVroSetupBlock::Recording);
    RegisterEditor(QStringLiteral("TVro8SensorSetupFrame"), TVroSetupBlock::Sensors);
    RegisterEditor(QStringLiteral("TVro8TriggerSetupFrame"), TVroSetupBlock::Triggers);
    RegisterEditor(QStringLiteral("TVro8CanSetupFrame"), TVroSetupBlock::Can);
    // r from 0 to 11 gives the suffixes A to L; for example, :B opens OpenSettings(1).
    for (int r = 0; r < 12; ++r)
        RegisterShowForm(QStringLiteral("TVro8SensorSetupFrame:%1").arg(QChar('A' + r)), [r](TMainForm& main) {
            return ShowEditor(main, TVroSetupBlock::Sensors,
                              [r](TVroEditorFrame& e) { static_cast<TVro8SensorSetupFrame&>(e).OpenSettings(r); });
        });
    // Suffixes 1 to 4 map to OpenEvent(0) to OpenEvent(3).
    for (int n = 0; n < 4; ++n)
        RegisterShowForm(QStringLiteral("TVro8TriggerSetupFrame:%1").arg(n + 1), [n](TMainForm& main) {
            return ShowEditor(main, TVroSetupBlock::Triggers,
                              [n](TVroEditorFrame& e) { static_cast<TVro8TriggerSetupFrame&>(e).OpenEvent(n); });
        });
    // Suffixes 1 to 32 map to OpenSettings(0) to OpenSettings(31); for example, :5 opens
    // OpenSettings(4).
    for (int n = 0; n < 32; ++n)
        RegisterShowForm(QStringLiteral("TVro8CanSetupFrame:%1").arg(n + 1), [n](TMainForm& main) {
            return ShowEditor(main, TVroSetupBlock::Can,
                              [n](TVroEditorFrame& e) { static_cast<TVro8CanSetupFrame&>(e).OpenSettings(n); });
        });
    // The start page with a save option and type chosen.
    for (int save = 0; save < 2; ++save)
        for (int type = 0; type < 4; ++type)
            RegisterShowForm(QStringLiteral("TVro8StartRecordingFrame:%1:%2")
                                 .arg(save ? QStringLiteral("VRO") : QStringLiteral("PC"))
                                 .arg(type),
                             [save, type](TMainForm& main) -> QWidget* {
                                 // The remembered choices are set first, and only then is the
                                 // start page opened.
                                 vro::TVro8StartChoices& c = vro::TVro8StartChoices::Remembered();
                                 // save 1 means VRO and 0 means PC; for example, :VRO:3 sets
                                 // SaveToVro true and RecordingType 3.
                                 c.SaveToVro = save == 1;
                                 c.RecordingType = type;
                                 const TShowForm page = FindShowForm(QStringLiteral("TVro8StartRecordingFrame"));
                                 return page ? page(main) : nullptr;
                             });
    // A "Save to PC" run started with the page's OK (50 ms, recorded
    // continuously: the fastest rate the checks pass for the simulated
    // recorder's six channels at the default 9600 baud), photographed once
    // a second of data has arrived.
    RegisterShowForm(QStringLiteral("TVro8StartRecordingFrame:PC:Run"), [](TMainForm& main) -> QWidget* {
        vro::TVro8StartChoices& c = vro::TVro8StartChoices::Remembered();
        c.SaveToVro = false;
        c.RecordingType = 0;
        // The list index that corresponds to that table row is stored as the PC rate index.
        c.PcRateIndex = vro::TVro8StartRates::IndexOfRow(true, 8);
        c.RecordingOption = 1;
        const TShowForm open = FindShowForm(QStringLiteral("TVro8StartRecordingFrame"));
        QWidget* shown = open ? open(main) : nullptr;
        auto* page = TVroStartRecordingPage::Current();
        if (!page)
            return shown;
        // Emitting the OK label's clicked signal starts the run just as a click would.
        emit page->Frame().OkLabel()->clicked(); // the OK label as a click gives it
        auto* online = page->findChild<TVro8OnlineRecordingFrame*>();
        QEventLoop loop;
        QTimer poll;
        // The poll runs every 20 ms. It stops waiting when there is no real-time frame or run,
        // when the run has stopped, or once 20 records have arrived, which is one second at 20 ×
        // 50 ms.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!online || !online->Run() || !online->Running() || online->Run()->Online().RecordCount() >= 20)
                loop.quit();
        });
        // Ten seconds cap the wait, and the window is returned even on timeout.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        poll.start(20);
        // The nested loop keeps handling events, so the run goes on while this waits.
        loop.exec();
        return shown;
    });
}

} // namespace vro::app
