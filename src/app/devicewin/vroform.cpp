/*
 * The device window: a main window whose menu bar and left panel of button labels both start the
 * recorder actions, and whose main panel holds at most one page at a time. The logic object's
 * window state decides which actions are registered, visible and enabled. ApplyItemStates copies
 * that state onto the menu items and then mirrors each item onto its label, so a label only ever
 * triggers its item. Pages come from per-action factories and replace one another through
 * FreePage, and the current one is marked in bold. Initialise connects and starts the refresh
 * timer; closing stops the timer, ends a running page and frees it.
 */
#include "app/devicewin/vroform.h"

#include "app/connection/connectionforms.h"
#include "app/devicewin/vropage.h"
#include "app/dialogs/messagedialog.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/captions.h"
#include "app/look/colors.h"
#include "app/look/windowlayout.h"
#include "app/main/documents.h"
#include "app/main/placement.h"
#include "core/recording/recording.h"
#include "device/dvxerrorhandler.h"
#include "device/manager/takedownload.h"
#include "device/manager/vro8manager.h"
#include "link/connection/dvxconnection.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>

namespace vro::app {

namespace {

using vro::TVroAction;

// Pairs each action with the object names given to its menu item and to its left-panel label.
struct TActionNames {
    TVroAction action;
    const char* item;
    const char* label;
};

// The order here is the order of the menu items and the labels; items_ and labels_ are indexed by
// the action's value, not by the position in this table.
const TActionNames kActions[] = {
    {TVroAction::CurrentValues, "x2xCurrentValuesItem", "CurrentValuesLabel"},
    {TVroAction::Recordings, "x3xRecordingsItem", "RecordingLabel"},
    {TVroAction::Settings, "x4xSettingsItem", "SettingsLabel"},
    {TVroAction::ManageSettings, "x25xManageSettingsItem", "ManageSettingsLabel"},
    {TVroAction::StartRecording, "x5xStartRecordingItem", "StartRecordingLabel"},
    {TVroAction::CancelRemoteRecording, "x24xCancelRemoteRecordingItem", "CancelRemoteRecordingLabel"},
};

// Removes each single & that is not followed by another &, then turns each && into &. For example
// "&Actions" gives "Actions", and "A&&B" gives "A&B": the first & is kept because an & follows it,
// and the second is removed because B follows it.
QString WithoutAccelerator(QString caption)
{
    caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return caption.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Every action in the table opens a page except CancelRemoteRecording, which runs a command
// instead.
bool IsPage(TVroAction a) { return a != TVroAction::CancelRemoteRecording; }

} // namespace

TVroForm::TVroForm(TVroContext context, QWidget* parent)
    : QMainWindow(parent, Qt::Window), ctx_(std::move(context)), logic_(*this, ctx_.latch)
{
    setObjectName(QStringLiteral("TVroForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Pages must register their factories before the loop below asks for them, and the widgets
    // must exist before captions are applied.
    RegisterDevicePages();
    BuildLayout();
    vro::TVroWindowState& state = logic_.State();
    for (const TActionNames& n : kActions) {
        // An action counts as registered when its page factory, or for the cancel action its
        // command, is set; the window state then uses this to show or enable it.
        const bool registered = IsPage(n.action) ? static_cast<bool>(VroPageFactory(n.action))
                                                 : static_cast<bool>(VroCancelRemoteRecording());
        state.SetRegistered(n.action, registered);
    }
    state.SetFirmwareRegistered(static_cast<bool>(VroFirmwareUpdate()));
    // The timer is only connected here; Initialise starts it once the connection state is known.
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, [this] { RefreshTimerTick(); });
    ApplyQtCaptions(this, kTextBase);
    RefreshState();
}

TVroForm::~TVroForm()
{
    // Stopping the timer first keeps a tick from running while the window is torn down, and
    // clearing the auto-connect UI drops the manager's pointer to this window's member.
    timer_.stop();
    ctx_.manager.SetAutoConnectUi(nullptr);
    // The page is deleted at once here rather than with deleteLater, because the window that hosts
    // it is going away.
    if (page_)
        delete page_.data();
    if (ctx_.closed)
        ctx_.closed();
}

void TVroForm::BuildLayout()
{
    resize(760, 520);
    setMinimumSize(560, 380);
    StyleWindowBackground(this);

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    connectionItem_ = new QAction(this);
    connectionItem_->setObjectName(QStringLiteral("x0xV24SettingsItem"));
    bar->addAction(connectionItem_);
    connect(connectionItem_, &QAction::triggered, this, [this] { ShowConnectionDialog(); });

    actionsMenu_ = new QMenu(bar);
    actionsMenu_->setObjectName(QStringLiteral("x13xActionMenuItem"));
    bar->addMenu(actionsMenu_);
    for (const TActionNames& n : kActions) {
        auto* item = new QAction(this);
        item->setObjectName(QString::fromLatin1(n.item));
        actionsMenu_->addAction(item);
        items_[static_cast<int>(n.action)] = item;
        const TVroAction action = n.action;
        // The action is captured by value so that each item runs its own action.
        connect(item, &QAction::triggered, this, [this, action] { RunAction(action); });
    }
    extrasMenu_ = new QMenu(bar);
    extrasMenu_->setObjectName(QStringLiteral("x15xExtrasMenuItem"));
    bar->addMenu(extrasMenu_);
    firmwareItem_ = new QAction(this);
    firmwareItem_->setObjectName(QStringLiteral("x16xFwUpdateMenuItem"));
    extrasMenu_->addAction(firmwareItem_);
    connect(firmwareItem_, &QAction::triggered, this, [this] { StartFirmwareUpdate(); });

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralWidget"));
    auto* outer = new QHBoxLayout(central);
    outer->setContentsMargins(kOuterMargin, kOuterMargin, kOuterMargin, kOuterMargin);
    outer->setSpacing(kSpacing);
    leftPanel_ = MakePanel(QStringLiteral("LeftPanel"), LeftPanelColor(), central);
    leftPanel_->setFixedWidth(170);
    auto* left = new QVBoxLayout(leftPanel_);
    left->setContentsMargins(6, 8, 6, 8);
    left->setSpacing(4);
    titleLabel_ = MakeTitleLabel(QStringLiteral("ActionTitleLAbel"), leftPanel_);
    left->addWidget(titleLabel_);
    left->addSpacing(6);
    // Each label forwards a click to its menu item only while that item is enabled and visible, so
    // a disabled action stays inert from both places.
    for (const TActionNames& n : kActions) {
        auto* label = new TButtonLabel(QString::fromLatin1(n.label), leftPanel_);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        StyleButtonLabel(label);
        left->addWidget(label);
        labels_[static_cast<int>(n.action)] = label;
        QAction* item = items_[static_cast<int>(n.action)];
        connect(label, &TButtonLabel::clicked, this, [item] {
            if (item->isEnabled() && item->isVisible())
                item->trigger();
        });
    }
    left->addStretch(1);
    outer->addWidget(leftPanel_);
    // With stretch 1 the main panel takes all the width beyond the fixed 170 pixels of the left
    // panel.
    mainPanel_ = MakePanel(QStringLiteral("MainPanel"), MainPanelColor(), central);
    auto* pageLayout = new QVBoxLayout(mainPanel_);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(mainPanel_, 1);
    setCentralWidget(central);
}

void TVroForm::Initialise()
{
    ApplyQtCaptions(this, kTextBase);
    // The window stays inside the work area of its screen.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        setGeometry(FitIntoArea(geometry(), screen->availableGeometry(), minimumSize()));
    // Clears the busy flag and keeps the remote-running flag as it stands.
    logic_.State().SetBusy(false, logic_.State().RemoteRunning());
    // The auto-connect UI is installed only while EnsureConnected runs; a non-interactive run gets
    // none, so connecting asks nothing.
    ctx_.manager.SetAutoConnectUi(IsNonInteractive() ? nullptr : &autoConnectUi_);
    ctx_.manager.EnsureConnected();
    ctx_.manager.SetAutoConnectUi(nullptr);
    RefreshState();
    // Stores the connection status after connecting as the last known one.
    logic_.SetLastConnected(IsDeviceConnected());
    // The timer starts last, after the state reflects the connection.
    timer_.start();
}

void TVroForm::RefreshState()
{
    logic_.State().Refresh(IsDeviceConnected());
    // A device that is no longer connected loses its open page before the items are updated.
    if (!logic_.State().Connected())
        FreePage();
    ApplyItemStates();
}

void TVroForm::SetBusy(bool busy, bool remoteRunning)
{
    logic_.State().SetBusy(busy, remoteRunning);
    ApplyItemStates();
}

void TVroForm::ApplyItemStates()
{
    const vro::TVroWindowState& s = logic_.State();
    for (const TActionNames& n : kActions) {
        // The menu items are set first, because the second loop below copies their fresh
        // visibility and enabled state onto the labels.
        const vro::TVroItemState st = s.Item(n.action);
        QAction* item = items_[static_cast<int>(n.action)];
        item->setVisible(st.Visible);
        item->setEnabled(st.Enabled);
    }
    actionsMenu_->setEnabled(s.ActionsEnabled());
    actionsMenu_->menuAction()->setEnabled(s.ActionsEnabled());
    extrasMenu_->menuAction()->setVisible(s.ExtrasVisible());
    firmwareItem_->setEnabled(s.FirmwareEnabled());
    // The panel title is the actions menu title without mnemonic markers, indented by two spaces.
    titleLabel_->setText(QStringLiteral("  ") + WithoutAccelerator(actionsMenu_->title()));
    titleLabel_->setVisible(s.ActionsEnabled());
    for (const TActionNames& n : kActions) {
        QAction* item = items_[static_cast<int>(n.action)];
        TButtonLabel* label = labels_[static_cast<int>(n.action)];
        label->setText(FrameButtonCaption(item->text()));
        label->setVisible(item->isVisible());
        label->setEnabled(item->isEnabled());
    }
}

void TVroForm::RunAction(TVroAction action)
{
    // The check uses the window state, not the QAction, so a direct call is refused as well when
    // the state disables the action.
    if (!logic_.State().Item(action).Enabled)
        return;
    if (action == TVroAction::CancelRemoteRecording) {
        CancelRemoteRecording();
        return;
    }
    OpenPage(action);
}

void TVroForm::OpenPage(TVroAction action)
{
    const TVroPageFactory factory = VroPageFactory(action);
    if (!factory || !IsPage(action))
        return;
    // The old page goes first, so a factory that fails or returns null leaves no page open;
    // FreePage has already updated the bold marks for that case.
    FreePage();
    try {
        TVroPageFrame* page = factory(*this, mainPanel_);
        if (!page)
            return;
        page_ = page;
        pageAction_ = action;
        mainPanel_->layout()->addWidget(page);
        page->show();
    } catch (const std::exception& e) {
        // A page that fails while it opens has reported its error itself
        // when it was a device error; anything else is shown here.
        if (!ctx_.latch.Test())
            MessageBox(QString::fromStdString(e.what()), {}, MB_OK | MB_ICONERROR);
    }
    // Only reached after a page was added or an exception was caught; the early return above skips
    // it.
    MarkCurrentPage();
}

void TVroForm::FreePage()
{
    if (page_) {
        TVroPageFrame* page = page_.data();
        // The pointer is cleared before deleteLater, so page_ is null at once and
        // PagePeriodicUpdate, IsTransferShown and EndRun no longer reach the page; the deletion
        // itself waits for the event loop.
        page_.clear();
        page->hide();
        page->deleteLater();
    }
    MarkCurrentPage();
}

void TVroForm::ShowConnectionDialog()
{
    if (IsNonInteractive())
        return;
    // The hold object keeps the ping off for the whole dialog and releases it at the end of the
    // scope; the state is refreshed afterwards because the connection may have changed.
    const vro::TVroPingHold hold = HoldPing();
    vro::app::ShowConnectionDialog(ctx_.connection, ctx_.manager, this, leftPanel_->mapToGlobal(QPoint(20, 20)));
    RefreshState();
}

void TVroForm::StartFirmwareUpdate()
{
    const TVroCommand command = VroFirmwareUpdate();
    if (!command)
        return;
    // The page is freed before the update command runs, and the ping is held off until the command
    // returns.
    FreePage();
    const vro::TVroPingHold hold = HoldPing();
    command(*this);
}

void TVroForm::ReceiveRecording(const vro::TDeviceRecordingData& download)
{
    // Without a documents object the download is dropped.
    if (!ctx_.documents)
        return;
    vro::TRecordingManager& m = ctx_.documents->Manager();
    vro::TTakeReport report;
    // The take asks its questions through the documents' manager, and the result is added with the
    // device as its origin.
    auto r = vro::TakeDownload(download, {}, report, vro::AskThroughDocuments(m));
    vro::AddToDocuments(m, std::move(r), m.UseReferenceReceive, vro::TRecordingOrigin::Device);
}

void TVroForm::CancelRemoteRecording()
{
    if (const TVroCommand command = VroCancelRemoteRecording())
        command(*this);
}

void TVroForm::ReportDeviceError()
{
    // 684: The action selected cannot be carried out due...; 696: Device error
    MessageBox(Txt(684), Txt(696), MB_OK | MB_ICONERROR);
    // The latch lets OpenPage's catch tell a device error, already shown here, from any other
    // exception, which it still shows itself.
    ctx_.latch.Set();
}

bool TVroForm::IsConnectionOpen() { return ctx_.connection.IsOpen(); }
bool TVroForm::IsDeviceConnected() { return ctx_.manager.IsConnected(); }
bool TVroForm::IsAsyncActive() { return ctx_.connection.IsAsyncActive(); }
// False when no page is open.
bool TVroForm::IsTransferShown() { return page_ && page_->IsTransferShown(); }
bool TVroForm::Ping() { return ctx_.manager.Ping(); }
void TVroForm::ForgetIdentity() { ctx_.manager.ForgetIdentity(); }
void TVroForm::CloseConnection() { ctx_.connection.Close(); }
void TVroForm::OpenConnection() { ctx_.connection.Open(); }

void TVroForm::ResetCursor()
{
    // Override cursors stack, so each one set is popped until none is left.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TVroForm::FocusWindow()
{
    raise();
    activateWindow();
    setFocus();
}

void TVroForm::StorePlacement()
{
    // The placement is stored only while the window is visible.
    if (isVisible())
        StoreWindowPlacement(ctx_.config, QStringLiteral("SensorForm"), this);
}

void TVroForm::PagePeriodicUpdate()
{
    if (page_)
        page_->PeriodicUpdate();
}

void TVroForm::MarkCurrentPage()
{
    for (const TActionNames& n : kActions) {
        TButtonLabel* label = labels_[static_cast<int>(n.action)];
        QFont f = label->font();
        // A label is bold only when a page is open and it belongs to that page's action; its font
        // is set only when the boldness changes.
        const bool current = page_ && pageAction_ == n.action;
        if (f.bold() != current) {
            f.setBold(current);
            label->setFont(f);
        }
    }
}

void TVroForm::showEvent(QShowEvent* event)
{
    // The stored placement is restored only on the first show, before the base class shows the
    // window.
    if (!placementRestored_) {
        placementRestored_ = true;
        RestoreWindowPlacement(ctx_.config, QStringLiteral("SensorForm"), this);
    }
    QMainWindow::showEvent(event);
}

void TVroForm::EndRun()
{
    if (page_)
        page_->EndRun();
}

void TVroForm::closeEvent(QCloseEvent* event)
{
    // The timer stops first so that no tick reaches a page that is ending; EndRun must come before
    // FreePage, which drops page_.
    timer_.stop();
    EndRun();
    FreePage();
    QMainWindow::closeEvent(event);
}

} // namespace vro::app
