/*
 * Builds the start-recording form on a TVroEditorFrame, from combos, clickable summary labels and
 * name and comment edits, and keeps it in step with a TVro8StartRecording model. Changes travel
 * one way through TakeChoices into the model and ChoicesChanged, and come back through
 * ShowChoices, which refills every list from the model. The filling_ flag stops that refill from
 * re-entering the change handler. OnOk starts a recording and Stop ends it. PeriodicUpdate, driven
 * by the page or by the frame's own timer, advances the model and switches between the rows and
 * the bold state line, while summary labels open editors through the OpenEditor callback.
 */
#include "app/setup/startrecordingframe.h"

#include "app/dialogs/messagedialog.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "device/setup/vro8setup.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vro::app {

namespace {

// Entries are converted in their order.
QStringList Items(const std::vector<std::string>& v)
{
    QStringList out;
    for (const auto& s : v)
        out << QString::fromStdString(s);
    return out;
}

void SetItems(QComboBox* box, const QStringList& items, int index)
{
    // Signals stay blocked during the refill, so clear and addItems fire no currentIndexChanged.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    // An index outside the list falls back to 0; for example, both 5 with three items and -1
    // select item 0.
    box->setCurrentIndex(index >= 0 && index < items.size() ? index : 0);
}

} // namespace

TVro8StartRecordingFrame::TVro8StartRecordingFrame(vro::TVro8Setup& setup, vro::TVro8StartServices services,
                                                   QWidget* parent, vro::TVro8StartChoices& choices)
    : TVroEditorFrame(QStringLiteral("TVro8StartRecordingFrame"), vro::TVro8StartRecording::TextBase, setup, parent)
{
    // SetBusy always holds a callable when it is handed to the model.
    if (!services.SetBusy)
        services.SetBusy = [](bool, bool) {};
    page_ = std::make_unique<vro::TVro8StartRecording>(setup, std::move(services), choices);
    save_ = AddCombo(QStringLiteral("x31xSaveRecordingDataLabel"), QStringLiteral("x47x48xSaveRecordingDataComboBox"));
    type_ = AddCombo(QStringLiteral("x4xRecordingTypeLabel"), QStringLiteral("x60x63xRecordingTypeComboBox"));
    sensors_ =
        AddRow(QStringLiteral("x2xSensorSettingsCaption"), new TButtonLabel(QStringLiteral("SensorSettingsLabel")));
    triggers_ =
        AddRow(QStringLiteral("x3xTriggerSettingsCaption"), new TButtonLabel(QStringLiteral("TriggerSettingsLabel")));
    startTrigger_ =
        AddRow(QStringLiteral("x32xStartTriggerCaption"), new TButtonLabel(QStringLiteral("StartTriggerLabel")));
    stopTrigger_ =
        AddRow(QStringLiteral("x46xStopTriggerCaption"), new TButtonLabel(QStringLiteral("StopTriggerLabel")));
    rate_ = AddCombo(QStringLiteral("x5xSampleRateLabel"), QStringLiteral("SampleRateComboBox"));
    time_ = AddCombo(QStringLiteral("x6xRecordingTimeLabel"), QStringLiteral("x15x30xRecordingTimeComboBox"));
    option_ = AddCombo(QStringLiteral("x7xRecordingOptionLabel"), QStringLiteral("x54x55xRecordingOptionComboBox"));
    preTrigger_ = AddCombo(QStringLiteral("x8xPreTriggerLabel"), QStringLiteral("x33x43xPreTriggerComboBox"));
    automatic_ = AddCombo(QStringLiteral("x9xAutomaticModeLabel"), QStringLiteral("x44x45xAutomaticModeComboBox"));
    name_ = AddEdit(QStringLiteral("x10xNameLabel"), QStringLiteral("NameEdit"));
    // Names are limited to 32 characters.
    name_->setMaxLength(32);
    comment_ = AddRow(QStringLiteral("x11xCommentLabel"), new QPlainTextEdit);
    comment_->setObjectName(QStringLiteral("CommentMemo"));
    comment_->setMaximumHeight(60);
    // The four summary labels are styled as clickable links.
    for (TButtonLabel* l : {sensors_, triggers_, startTrigger_, stopTrigger_}) {
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->setCursor(Qt::PointingHandCursor);
        l->setStyleSheet(QStringLiteral("color: #000080;"));
    }
    // The state label starts hidden and is shown only while a recording runs.
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("StateLabel"));
    state_->setAlignment(Qt::AlignCenter);
    QFont f = state_->font();
    f.setBold(true);
    state_->setFont(f);
    state_->hide();
    MainLayout()->addWidget(state_, 1);
    MainLayout()->addStretch(1);
    ApplyCaptions();
    OkLabel()->setObjectName(QStringLiteral("x1xOkLabel"));
    OkLabel()->setText(FrameButtonCaption(Txt(1175))); // 1175: Start
    // Only OK stays on this frame; Cancel is hidden.
    CancelLabel()->hide();

    // During a refill, changes are ignored. Otherwise the widgets are read into the model and
    // everything is shown again, so switching the save option, for example, reloads the rate list
    // for the new option.
    auto changed = [this] {
        if (filling_)
            return;
        TakeChoices();
        page_->ChoicesChanged();
        ShowChoices();
    };
    for (QComboBox* b : {type_, save_, rate_, time_, option_, preTrigger_, automatic_})
        connect(b, &QComboBox::currentIndexChanged, this, changed);
    // The indices 0 to 3 given here are the `which` values that OpenEditor receives.
    connect(sensors_, &TButtonLabel::clicked, this, [this] { EditorClicked(0); });
    connect(triggers_, &TButtonLabel::clicked, this, [this] { EditorClicked(1); });
    connect(startTrigger_, &TButtonLabel::clicked, this, [this] { EditorClicked(2); });
    connect(stopTrigger_, &TButtonLabel::clicked, this, [this] { EditorClicked(3); });
    // The timer ticks only once RunOwnTimer has started it.
    connect(&timer_, &QTimer::timeout, this, [this] { PeriodicUpdate(); });
}

TVro8StartRecordingFrame::~TVro8StartRecordingFrame() = default;

void TVro8StartRecordingFrame::RunOwnTimer(int intervalMs) { timer_.start(intervalMs); }

bool TVro8StartRecordingFrame::Open()
{
    // The choices are shown even when Open failed, so the widgets reflect whatever the model
    // holds.
    const bool ok = Guarded([this] { page_->Open(); });
    ShowChoices();
    return ok;
}

void TVro8StartRecordingFrame::TakeChoices()
{
    vro::TVro8StartChoices& c = page_->Choices();
    c.SaveToVro = save_->currentIndex() == 1;
    c.RecordingType = type_->currentIndex();
    // The rate list shown is the list of the save option it was filled for.
    if (rate_->property("vroToVro").toBool())
        c.VroRateIndex = rate_->currentIndex();
    else
        c.PcRateIndex = rate_->currentIndex();
    c.TimeIndex = time_->currentIndex();
    c.RecordingOption = option_->currentIndex();
    c.PreTrigger = preTrigger_->currentIndex();
    c.Automatic = automatic_->currentIndex() == 1;
    c.Name = name_->text().toStdString();
    c.Comment = comment_->toPlainText().toStdString();
}

void TVro8StartRecordingFrame::ShowChoices()
{
    // The flag is held for the whole refill, so no combo or edit change re-enters the handler.
    filling_ = true;
    const vro::TVro8StartChoices& c = page_->Choices();
    SetItems(save_, {Txt(1221), Txt(1222)}, c.SaveToVro ? 1 : 0); // 1221: Save to PC; 1222: Save to VRO
    SetItems(type_, Items(page_->TypeEntries()), c.RecordingType);
    SetItems(rate_, Items(page_->RateEntries()), c.SaveToVro ? c.VroRateIndex : c.PcRateIndex);
    // This records which option's list rate_ now holds, for TakeChoices to read.
    rate_->setProperty("vroToVro", c.SaveToVro);
    SetItems(time_, Items(page_->TimeEntries()), c.TimeIndex);
    // 1228: End when time has elapsed; 1229: Record continuously until terminated
    SetItems(option_, {Txt(1228), Txt(1229)}, c.RecordingOption);
    QStringList pre;
    // The entries 1207 to 1217 give eleven pre-trigger items.
    for (int n = 1207; n <= 1217; ++n)
        pre << Txt(n);
    SetItems(preTrigger_, pre, c.PreTrigger);
    SetItems(automatic_, {Txt(1218), Txt(1219)}, c.Automatic ? 1 : 0); // 1218: Deactivated; 1219: Activated
    // Text is set only when it differs, so an edit that already matches keeps its cursor.
    if (name_->text().toStdString() != c.Name)
        name_->setText(QString::fromStdString(c.Name));
    if (comment_->toPlainText().toStdString() != c.Comment)
        comment_->setPlainText(QString::fromStdString(c.Comment));
    filling_ = false;
    ShowSummaries();
    // Any state other than Editing counts as running: the rows and OK are hidden and the state
    // line is shown.
    const bool running = page_->State() != vro::TVro8StartRecording::EState::Editing;
    RowsPanel()->setVisible(!running);
    OkLabel()->setVisible(!running);
    // "Save to PC" needs the real-time frame.
    const bool canStart = c.SaveToVro || page_->CanStartOnline();
    OkLabel()->setEnabled(canStart);
    OkLabel()->setToolTip(canStart ? QString() : Txt(1240)); // 1240: Real-time measurement
    state_->setVisible(running);
    ShowRows(page_->Controls());
}

void TVro8StartRecordingFrame::ShowSummaries()
{
    // The smart sensors' texts come from the recorder: a link error is
    // reported as a device error instead of leaving the event handler.
    std::string sensors;
    // If the sensor summary fails, Guarded returns false and no label is changed.
    if (!Guarded([&] { sensors = page_->SensorSummary(); }))
        return;
    sensors_->setText(QString::fromStdString(sensors));
    triggers_->setText(QString::fromStdString(page_->TriggerSummary()));
    // When the model has no start and stop summaries, those labels keep their previous text.
    if (page_->HasStartStopSummaries()) {
        startTrigger_->setText(QString::fromStdString(page_->StartTriggerSummary()));
        stopTrigger_->setText(QString::fromStdString(page_->StopTriggerSummary()));
    }
}

void TVro8StartRecordingFrame::Notice(const std::optional<vro::TVro8StartRecording::TNotice>& n)
{
    if (!n)
        return;
    // Device errors go to ReportDeviceError and are dropped when it is unset; other notices appear
    // in a message box.
    if (n->DeviceError) {
        if (ReportDeviceError)
            ReportDeviceError(n->Message);
    } else {
        MessageBox(QString::fromStdString(n->Message), Txt(696), MB_ICONERROR); // 696: Device error
    }
}

void TVro8StartRecordingFrame::OnOk()
{
    TakeChoices();
    // The wait cursor covers only Start; its notice is shown after the cursor is restored.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto n = page_->Start();
    QApplication::restoreOverrideCursor();
    Notice(n);
    state_->setText(QString::fromStdString(page_->StateLine()));
    ShowChoices();
}

void TVro8StartRecordingFrame::PeriodicUpdate()
{
    // While an editor is visible, it takes the tick and the frame does nothing else.
    if (editor_ && editor_->isVisible()) {
        editor_->PeriodicUpdate();
        return;
    }
    // Holding an editor that is no longer visible means it was closed. It is deleted later rather
    // than now, and the choices are shown again; RefreshNeeded forces the same refresh.
    if (editor_ || page_->RefreshNeeded) {
        // An editor was closed: the summaries and controls follow the model.
        if (editor_)
            editor_->deleteLater();
        editor_.clear();
        page_->RefreshNeeded = false;
        ShowChoices();
    }
    // Running is read before the model's periodic update, so a change caused by that update
    // triggers ShowChoices.
    const bool wasRunning = page_->Running();
    if (page_->State() == vro::TVro8StartRecording::EState::RemoteRunning ||
        page_->State() == vro::TVro8StartRecording::EState::Pausing) {
        // The read-out shows its progress on the state line.
        Notice(page_->PeriodicUpdate());
    }
    state_->setText(QString::fromStdString(page_->StateLine()));
    const bool running = page_->State() != vro::TVro8StartRecording::EState::Editing;
    // The form is refilled when Running changed, or when the running state no longer matches the
    // state label's visibility.
    if (wasRunning != page_->Running() || running != !state_->isHidden())
        ShowChoices();
}

void TVro8StartRecordingFrame::Stop()
{
    page_->Stop();
    ShowChoices();
}

void TVro8StartRecordingFrame::EditorClicked(int which)
{
    TakeChoices();
    // Only one editor is held at a time, so a previous one is deleted first.
    if (editor_)
        delete editor_.data();
    if (!OpenEditor)
        return;
    editor_ = OpenEditor(which);
    // A refresh is requested even if OpenEditor returned null.
    page_->RefreshNeeded = true;
}

} // namespace vro::app
