#include "app/main/mainform.h"

#include "app/analysis/spectrumform.h"
#include "app/calc/channelforms.h"
#include "app/connection/connectionforms.h"
#include "app/devicewin/vroform.h"
#include "app/dialogs/messagedialog.h"
#include "app/export/exportforms.h"
#include "app/graph/graph.h"
#include "app/graph/graphicframe.h"
#include "app/graph/overlayform.h"
#include "app/table/tableframe.h"
#include "app/diag/v24logform.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/captions.h"
#include "app/look/colors.h"
#include "app/look/windowlayout.h"
#include "app/main/documents.h"
#include "app/main/mainmenu.h"
#include "app/main/memmonitor.h"
#include "app/main/placement.h"
#include "app/main/startup.h"
#include "app/dialogs/aboutform.h"
#include "app/dialogs/mergerecordingsform.h"
#include "app/dialogs/optionssettingsform.h"
#include "app/dialogs/printingform.h"
#include "app/panes/descriptionframe.h"
#include "app/panes/explorerframe.h"
#include "app/panes/propertiesframe.h"
#include "app/main/recoveryform.h"
#include "core/calc/calcchannel.h"
#include "core/config/applicationconfig.h"
#include "core/recording/recording.h"
#include "core/text/textformat.h"
#include "core/text/texts.h"
#include "core/util/guidefile.h"
#include "device/dvxerrorhandler.h"
#include "device/manager/vro8manager.h"
#include "link/connection/dvxconnection.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QSplitter>
#include <QUrl>


namespace vro::app {

namespace {

enum TChannelCommand { ccCalc, ccFilter, ccTimeShift, ccDelete };

const char* const kDiagnosisNote = "Es gibt noch andere Befehle für verschiedene Diagnosefunktionen:\n\n"
                                   "DIAGNOSE: ein Diagnosefenster, das die Datenübertragung aufzeichnet\n"
                                   "MEMMONITOR: die Speicherbelegung des Programms";

} // namespace

TMainForm::TMainForm(const TStartOptions& options, QWidget* parent) : QMainWindow(parent), options_(options)
{
    setObjectName(QStringLiteral("MainForm"));
    // 1. The configuration object exists before anything reads a setting.
    configUi_ = std::make_unique<TQtConfigUi>(options_.interactive);
    config_ = std::make_unique<vro::TApplicationConfig>(options_.configFile.isEmpty()
                                                            ? vro::DefaultConfigFileName()
                                                            : std::filesystem::path(options_.configFile.toStdString()),
                                                        configUi_.get());
    // 3. Layout with the status row; 4. key preview through an event filter.
    BuildLayout();
    qApp->installEventFilter(this);
    // 5. No language is loaded yet: English until the configuration is read.
    SelectLanguage(QStringLiteral("en"));
    // 6. The documents (recording manager) with the two notifications.
    documents_ = std::make_unique<TDocuments>(*config_, this);
    connect(documents_.get(), &TDocuments::listChanged, this, &TMainForm::ActiveRecordingChanged);
    connect(documents_.get(), &TDocuments::beforeAction, this, [this](vro::TRecording& r) {
        // What is typed in the description pane reaches the recording before
        // it is saved, closed, printed or exported; not when the user just
        // switches to another recording.
        if (!documents_->Activating() && !descriptionFrame_->isHidden() && descriptionFrame_->Recording() == &r)
            descriptionFrame_->Commit();
    });
    // 7. The connection with its connector and serial port; its log
    // lines and completion handlers reach this thread as queued calls.
    connection_ = std::make_unique<vro::TDvxConnection>(nullptr, [this](std::function<void()> fn) {
        QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
    });
    connection_->SetConfig(&config_->List());
    errorHandler_ = std::make_unique<vro::TDvxErrorHandler>();
    configUi_->onReloadConnection = [this] { connection_->LoadSettings(); };
    // 8. Active-recording refresh with the empty list.
    ActiveRecordingChanged();
    // 9. The first idle moment runs once the event loop is idle.
    QTimer::singleShot(0, this, &TMainForm::FirstIdle);
    // 10. Files may be dropped on the window.
    setAcceptDrops(true);
    // 11. Texts; 12. settings: configuration, recording manager, connection.
    ApplyTexts();
    config_->Load();
    documents_->LoadSettings();
    connection_->LoadSettings();
    LoadExportSettings(exportParameter_, config_->List());
    if (!options_.language.isEmpty())
        config_->SetLanguage(options_.language.toStdString());
    if (!options_.port.isEmpty()) {
        try {
            connection_->SetPortPath(options_.port.toStdString());
        } catch (const std::exception& e) {
            portError_ = QString::fromStdString(e.what());
        }
    }
    // 13. The device manager, which owns the one recorder object.
    deviceManager_ = std::make_unique<vro::TVro8Manager>(*connection_, &documents_->Manager());
    connect(&idleTimer_, &QTimer::timeout, this, &TMainForm::IdleTick);
}

TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
    explorerFrame_->disconnect(this);
    if (logForm_)
        delete logForm_.data();
    if (memMonitor_)
        delete memMonitor_.data();
    // The device window refers to all of them; the device manager to the
    // connection and the documents; the configuration goes last.
    if (deviceWindow_)
        delete deviceWindow_.data();
    deviceManager_.reset();
    documents_.reset();
    errorHandler_.reset();
    connection_.reset();
}

void TMainForm::BuildLayout()
{
    setMinimumSize(640, 380);
    StyleWindowBackground(this);
    menu_ = BuildMainMenu(this);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralWidget"));
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(kOuterMargin, kOuterMargin, kOuterMargin, kOuterMargin);
    outer->setSpacing(kSpacing);

    mainPanel_ = MakePanel(QStringLiteral("MainPanel"), MainPanelColor(), central);
    auto* mainLayout = new QVBoxLayout(mainPanel_);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, mainPanel_);
    splitter_->setObjectName(QStringLiteral("Splitter1"));
    splitter_->setChildrenCollapsible(false);
    mainLayout->addWidget(splitter_);

    leftPanel_ = MakePanel(QStringLiteral("LeftPanel"), LeftPanelColor(), splitter_);
    leftPanel_->setMinimumWidth(120);
    auto* leftLayout = new QVBoxLayout(leftPanel_);
    leftLayout->setContentsMargins(kOuterMargin, kOuterMargin, kOuterMargin, kOuterMargin);
    explorerFrame_ = new TExplorerFrame(menu_, leftPanel_);
    leftLayout->addWidget(explorerFrame_);
    connect(explorerFrame_, &TExplorerFrame::activate, this, [this](int row) {
        if (row >= 0 && row < documents_->Count())
            Run([this, row] { documents_->Activate(row); });
    });

    rightPanel_ = MakePanel(QStringLiteral("RightPanel"), MainPanelColor(), splitter_);
    // The splitter refuses a left width that leaves the right side under 200 pixels.
    rightPanel_->setMinimumWidth(200);
    // The four panes and BlankShape fill the panel; at most one pane shows.
    auto* stack = new QVBoxLayout(rightPanel_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    blankShape_ = MakePanel(QStringLiteral("BlankShape"), WindowBackgroundColor(), rightPanel_);
    graphicFrame_ = new TGraphicFrame(rightPanel_);
    graphicFrame_->Graph()->Config = config_.get();
    tableFrame_ = new TTableFrame(rightPanel_);
    propertiesFrame_ = new TPropertiesFrame(rightPanel_);
    descriptionFrame_ = new TDescriptionFrame(rightPanel_);
    for (QWidget* w : std::initializer_list<QWidget*>{blankShape_, graphicFrame_, tableFrame_, propertiesFrame_,
                                                      descriptionFrame_}) {
        stack->addWidget(w, 1);
        w->hide();
    }
    blankShape_->show();
    splitter_->addWidget(leftPanel_);
    splitter_->addWidget(rightPanel_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({200, 600});
    outer->addWidget(mainPanel_, 1);

    bottomPanel_ = MakePanel(QStringLiteral("BottomPanel"), BottomPanelColor(), central);
    bottomPanel_->setFixedHeight(kLineHeight + 8);
    auto* bottomLayout = new QHBoxLayout(bottomPanel_);
    bottomLayout->setContentsMargins(4, 2, 4, 2);
    connectionStateLabel_ = new TButtonLabel(QStringLiteral("ConnectionStateLabel"), bottomPanel_);
    connectionStateLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bottomLayout->addWidget(connectionStateLabel_);
    bottomLayout->addStretch(1);
    recordingChangedLabel_ = new QLabel(bottomPanel_);
    recordingChangedLabel_->setObjectName(QStringLiteral("RecordingChangedLabel"));
    recordingChangedLabel_->setMinimumWidth(80);
    bottomLayout->addWidget(recordingChangedLabel_);
    outer->addWidget(bottomPanel_);
    setCentralWidget(central);
    ConnectMenu();
}

void TMainForm::Run(const std::function<void()>& command)
{
    // Menu commands end silently when a dialog is cancelled (ESilentAbort);
    // any other error is shown and the program goes on.
    try {
        command();
    } catch (const ESilentAbort&) {
    } catch (const std::exception& e) {
        MessageBox(QString::fromStdString(e.what()), {}, MB_OK | MB_ICONERROR);
    }
}

void TMainForm::ConnectMenu()
{
    const TMainMenu& m = menu_;
    auto on = [this](QAction* a, std::function<void()> fn) {
        connect(a, &QAction::triggered, this, [this, fn] { Run(fn); });
    };
    on(m.open, [this] { documents_->OpenWithDialog(); });
    on(m.import, [this] { documents_->ImportWithDialog(); });
    on(m.save, [this] { documents_->Save(); });
    on(m.saveAs, [this] { documents_->SaveAs(); });
    on(m.saveAll, [this] { documents_->SaveAll(); });
    on(m.close, [this] {
        ToolOff();
        documents_->Close();
    });
    on(m.closeAll, [this] {
        ToolOff();
        documents_->CloseAll();
    });
    on(m.quit, [this] { close(); });
    on(m.viewGraphic, [this] { ShowPane(TPane::Graphic); });
    on(m.viewTable, [this] { ShowPane(TPane::Table); });
    on(m.viewProperties, [this] { ShowPane(TPane::Properties); });
    on(m.viewDescription, [this] { ShowPane(TPane::Description); });
    on(m.merge, [this] { OpenMerge(); });
    on(m.options, [this] { OpenOptions(); });
    on(m.guide, [this] { OpenGuide(); });
    on(m.about, [this] { OpenAbout(); });
    for (const TMenuEntry* e = MainMenuEntries(); e->kind != TMenuKind::End; ++e)
        if (e->paneCommand) {
            const QString label = QString::fromLatin1(e->paneCommand);
            on(m.*(e->action), [this, label] { graphicFrame_->RunCommand(label); });
        }
    on(m.calcFormula, [this] { RunChannelCommand(ccCalc); });
    on(m.calcFilter, [this] { RunChannelCommand(ccFilter); });
    on(m.timeShift, [this] { RunChannelCommand(ccTimeShift); });
    on(m.deleteChannel, [this] { RunChannelCommand(ccDelete); });
    on(m.exportOne, [this] {
        if (vro::TRecording* r = documents_->Active()) {
            // As before printing: the pending description edits first.
            documents_->Manager().BeforeSave(*r);
            RunExport(*r, exportParameter_, this);
        }
    });
    on(m.exportAll, [this] { RunExportFolder(exportParameter_, this); });
    on(m.print, [this] { OpenPrint(); });
    on(m.spectrum, [this] { OpenSpectrum(); });
    on(m.connection, [this] { OpenConnection(); });
    on(m.deviceWindow, [this] { OpenDeviceWindow(); });
    connect(connectionStateLabel_, &TButtonLabel::clicked, this, [this] { Run([this] { OpenConnection(); }); });
    on(m.reference, [this] { documents_->ReferenceDialog(); });
    graphicFrame_->OnReference = [this] { Run([this] { documents_->ReferenceDialog(); }); };
    on(m.curvesOverlay, [this] {
        ToolOff();
        TCurvesOverlayAssistentForm::Execute(documents_->Manager(), *graphicFrame_, this);
    });
    on(m.extract, [this] {
        ToolOff();
        documents_->Extract();
    });
    on(m.resetOptions, [this] { ResetOptions(); });
    on(m.recover, [this] { OpenRecoveryForm(); });
    for (int i = 0; i < static_cast<int>(m.recentFiles.size()); ++i)
        on(m.recentFiles[static_cast<std::size_t>(i)], [this, i] { documents_->OpenRecent(i); });
    connect(m.file, &QMenu::aboutToShow, this, &TMainForm::FillRecentFiles);
    m.open->setShortcut(QKeySequence::Open);
    m.save->setShortcut(QKeySequence::Save);
    m.quit->setShortcut(QKeySequence::Quit);
}

void TMainForm::ApplyTexts()
{
    SelectLanguage(config_ ? QString::fromStdString(config_->Language()) : QStringLiteral("en"));
    ApplyQtCaptions(this, kTextBase);
    explorerFrame_->ApplyTexts();
    graphicFrame_->ApplyTexts();
    descriptionFrame_->ApplyTexts();
    propertiesFrame_->ApplyTexts();
    if (spectrumForm_)
        spectrumForm_->ApplyTexts();
    setWindowTitle(ApplicationTitle());
    StyleButtonLabel(connectionStateLabel_);
    IdleTick();
}

void TMainForm::SetLanguage(const QString& code)
{
    config_->SetLanguage(code.toStdString());
    ApplyTexts();
}

void TMainForm::FirstIdle()
{
    if (firstIdleDone_)
        return;
    firstIdleDone_ = true;
    bool ok = true;
    try {
        configUi_->currentLanguage = config_->Language();
        ok = config_->RunStartupProtocol();
        if (ok) {
            ApplyTexts();
            if (!portError_.isEmpty())
                MessageBox(portError_, {}, MB_OK | MB_ICONERROR);
            if (!options_.file.isEmpty())
                OpenFileByName(options_.file);
            StartRecovery();
        }
    } catch (const ESilentAbort&) {
    } catch (const std::exception& e) {
        MessageBox(QString::fromStdString(e.what()), {}, MB_OK | MB_ICONERROR);
    }
    idleTimer_.start(250);
    if (!ok)
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    emit startupFinished();
}

void TMainForm::OpenFileByName(const QString& path)
{
    // A dialog that is open stays in front.
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->setFocus();
    const QString ext = QFileInfo(path).suffix().toLower();
    Run([&] {
        if (ext == QStringLiteral("vxupd")) {
            // 129: Note; 130: The file is a firmware file. You can acce...
            ShowMessageDialog(Txt(129), Txt(130), miInformation, {}, mbOK);
        } else if (ext == QStringLiteral("vxrf") || ext == QStringLiteral("vrf")) {
            documents_->OpenFile(path);
        } else {
            ShowMessageDialog({}, Txt(131), miError, {}, mbOK); // 131: File cannot be opened with VroWin.
        }
    });
}

void TMainForm::HandOff(const QString& path)
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    if (!path.isEmpty())
        OpenFileByName(path);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    QStringList files;
    for (const QUrl& u : urls)
        if (u.isLocalFile())
            files << u.toLocalFile();
    // After the drop has been answered, in drop order.
    QMetaObject::invokeMethod(
        this,
        [this, files] {
            for (const QString& f : files)
                OpenFileByName(f);
        },
        Qt::QueuedConnection);
}

bool TMainForm::IsBlankShown() const { return !blankShape_->isHidden(); }

void TMainForm::ShowPane(TPane pane)
{
    pane_ = pane;
    RefreshPanes();
    RefreshMenuState();
}

void TMainForm::RefreshPanes()
{
    const bool any = documents_ && documents_->Active() != nullptr;
    // The description pane commits when it hides, before another pane shows.
    descriptionFrame_->SetShown(any && pane_ == TPane::Description);
    graphicFrame_->setVisible(any && pane_ == TPane::Graphic);
    tableFrame_->setVisible(any && pane_ == TPane::Table);
    propertiesFrame_->SetShown(any && pane_ == TPane::Properties);
    blankShape_->setVisible(graphicFrame_->isHidden() && tableFrame_->isHidden() && propertiesFrame_->isHidden() &&
                            descriptionFrame_->isHidden());
    if (!tableFrame_->isHidden())
        tableFrame_->Refresh();
}

std::vector<int> TMainForm::DrawnChannels() const
{
    std::vector<int> out;
    for (std::int32_t c : graphicFrame_->View().DrawList)
        out.push_back(c);
    return out;
}

void TMainForm::ToolOff()
{
    // The tool's window and readouts end before a command changes what the
    // tool works on.
    graph::TGraphicView& view = graphicFrame_->View();
    if (view.Recording && view.ActiveTool != 0)
        view.SetTool(0);
}

void TMainForm::RunChannelCommand(int kind)
{
    vro::TRecording* r = documents_->Active();
    if (!r)
        return;
    ToolOff();
    const auto changed = [this] {
        graphicFrame_->View().MarkChanged();
        graphicFrame_->ProcessChanges();
        tableFrame_->Refresh();
        documents_->Manager().Refresh();
    };
    const bool adds = kind == ccCalc || kind == ccFilter;
    if (adds && r->ChannelCount >= vro::TRecording::MaxChannels) {
        MessageBox(Txt(136), {}, MB_OK | MB_ICONERROR); // 136: No further channels can be added. A recording...
        return;
    }
    if (adds && !CheckDerivedChannelAllowed(*r, kind == ccCalc))
        return;
    // The view history stays as it is while the dialog runs; the state it
    // leaves behind is added afterwards.
    r->History.Locked = true;
    struct TUnlock {
        vro::TRecording& r;
        ~TUnlock() { r.History.Locked = false; }
    } unlock{*r};
    switch (kind) {
    case ccCalc: {
        TCalcChannelForm form(*r, this);
        form.changed = changed;
        form.exec();
        break;
    }
    case ccFilter: {
        TFilterChannelForm form(*r, this);
        form.changed = changed;
        form.exec();
        break;
    }
    case ccTimeShift: {
        const std::vector<int> drawn = DrawnChannels();
        if (const int refusal = vro::TimeShiftRefusal(*r, drawn.size())) {
            // 469: nothing drawn to shift, a warning; the others are errors.
            MessageBox(Txt(refusal), Txt(463) /* Channel time-shifting wizard */,
                       MB_OK | (refusal == 469 ? MB_ICONWARNING : MB_ICONERROR));
            return;
        }
        TTimeShiftForm form(*r, drawn, graphicFrame_->Graph() ? graphicFrame_->Graph()->width() : 0, this);
        form.changed = changed;
        form.exec();
        break;
    }
    case ccDelete: {
        if (const int refusal = vro::DeleteChannelRefusal(*r)) {
            MessageBox(Txt(refusal), Txt(449) /* Remove channels */, MB_OK | MB_ICONERROR);
            return;
        }
        TDeleteChannelForm form(*r, this);
        form.changed = changed;
        form.exec();
        break;
    }
    }
    r->History.Locked = false;
    changed();
    graphicFrame_->RebuildYAxes();
    graphicFrame_->RebuildLegend();
    RefreshMenuState();
}

void TMainForm::OpenConnection()
{
    ShowConnectionDialog(*connection_, *deviceManager_, this, mainPanel_->mapToGlobal(QPoint(100, 0)));
}

TVroForm* TMainForm::OpenDeviceWindow()
{
    if (!deviceWindow_) {
        deviceWindow_ = new TVroForm(TVroContext{*config_, *connection_, *deviceManager_, *errorHandler_,
                                                 documents_.get(), [this] { DeviceWindowClosed(); }},
                                     this);
        deviceWindow_->setWindowTitle(menu_.deviceWindow->text().remove(QRegularExpression(QStringLiteral("&(?!&)"))));
        deviceWindow_->Initialise();
    }
    deviceWindow_->setWindowModality(connection_->IsOpen() ? Qt::NonModal : Qt::ApplicationModal);
    deviceWindow_->show();
    deviceWindow_->raise();
    deviceWindow_->activateWindow();
    return deviceWindow_;
}

TVroForm* TMainForm::DeviceWindow() const { return deviceWindow_.data(); }

void TMainForm::DeviceWindowClosed() { deviceWindow_.clear(); }

int TMainForm::PageKind() const
{
    switch (pane_) {
    case TPane::Table: return 1;
    case TPane::Properties: return 2;
    case TPane::Description: return 3;
    default: return 0;
    }
}

TPrintingForm* TMainForm::PreparePrint()
{
    vro::TRecording* r = documents_->Active();
    if (!r)
        return nullptr;
    // The before-action notification: what the description pane holds
    // reaches the recording before it is printed.
    documents_->Manager().BeforeSave(*r);
    return new TPrintingForm(*config_, *r, PageKind(), &graphicFrame_->View(), this);
}

void TMainForm::StartRecovery()
{
    if (options_.recover == QStringLiteral("none") || documents_->RecoveryStore().Orphaned().empty())
        return;
    if (options_.recover == QStringLiteral("all")) {
        QStringList failures;
        for (const auto& e : documents_->RecoveryStore().Orphaned()) {
            try {
                documents_->Manager().RestoreRecovery(e.Id);
            } catch (const std::exception& ex) {
                failures << QString::fromStdString(ex.what());
            }
        }
        if (!failures.isEmpty())
            MessageBox(failures.join(QLatin1Char('\n')), {}, MB_OK | MB_ICONERROR);
        return;
    }
    // Nobody could answer the window in a run without a user.
    if (options_.interactive)
        OpenRecoveryForm();
}

TRecoveryForm* TMainForm::OpenRecoveryForm()
{
    if (!recoveryForm_) {
        recoveryForm_ = new TRecoveryForm(documents_->RecoveryStore(), documents_->Manager(), this);
        recoveryForm_->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        recoveryForm_->Fill();
    }
    recoveryForm_->show();
    recoveryForm_->raise();
    recoveryForm_->activateWindow();
    return recoveryForm_;
}

void TMainForm::OpenPrint()
{
    std::unique_ptr<TPrintingForm> form(PreparePrint());
    if (form)
        form->exec();
}

TSpectrumForm* TMainForm::OpenSpectrum()
{
    if (!spectrumForm_) {
        spectrumForm_ = new TSpectrumForm(*graphicFrame_, config_.get(), this);
        spectrumForm_->setAttribute(Qt::WA_DeleteOnClose);
        RestoreWindowPlacement(*config_, QStringLiteral("SpectrumForm"), spectrumForm_);
    }
    spectrumForm_->show();
    spectrumForm_->raise();
    spectrumForm_->activateWindow();
    return spectrumForm_;
}

TSpectrumForm* TMainForm::SpectrumForm() const { return spectrumForm_; }

void TMainForm::RefreshExplorer()
{
    std::vector<std::string> names;
    for (int i = 0; i < documents_->Count(); ++i)
        names.push_back(documents_->Item(i)->GetRelativeFileName());
    explorerFrame_->Refresh(names, documents_->ActiveIndex());
}

void TMainForm::ActiveRecordingChanged()
{
    if (!documents_)
        return;
    vro::TRecording* active = documents_->Active();
    // The views never own the recording: they are handed the active one
    // (or none), so none keeps a recording the manager has destroyed.
    descriptionFrame_->SetRecording(active);
    propertiesFrame_->SetRecording(active);
    tableFrame_->SetRecording(active);
    graphicFrame_->SetRecording(active);
    // Without a recording every pane hides, so the next recording finds none
    // of the other three shown and comes in the graph.
    if (!active)
        pane_ = TPane::Graphic;
    RefreshPanes();
    RefreshMenuState();
}

void TMainForm::RefreshMenuState()
{
    ToolOff();
    const TMainMenu& m = menu_;
    const bool hasActive = documents_ && documents_->Active() != nullptr;
    for (QAction* a : {m.save, m.saveAs, m.saveAll, m.close, m.closeAll, m.exportOne, m.print, m.viewGraphic,
                       m.viewTable, m.viewProperties, m.viewDescription})
        a->setEnabled(hasActive);
    // The Graph and Edit menus work on the graphic pane: without it they are disabled.
    const bool graphicVisible = hasActive && pane_ == TPane::Graphic;
    m.view->setEnabled(hasActive);
    m.graphic->setEnabled(graphicVisible);
    m.edit->setEnabled(graphicVisible);
    m.viewGraphic->setChecked(graphicVisible);
    m.viewTable->setChecked(hasActive && pane_ == TPane::Table);
    m.viewProperties->setChecked(hasActive && pane_ == TPane::Properties);
    m.viewDescription->setChecked(hasActive && pane_ == TPane::Description);
    RefreshExplorer();
}

void TMainForm::FillRecentFiles()
{
    const QStringList recent = documents_->RecentFiles();
    // Relative to the documents' folder, as the document list names them.
    const QDir current(QString::fromStdString(documents_->Manager().CurrentFolder()));
    for (int i = 0; i < static_cast<int>(menu_.recentFiles.size()); ++i) {
        QAction* a = menu_.recentFiles[static_cast<std::size_t>(i)];
        if (i < recent.size()) {
            a->setText(QStringLiteral("%1.  %2").arg(i + 1).arg(current.relativeFilePath(recent[i])));
            a->setVisible(true);
        } else {
            a->setText(QStringLiteral("%1.  ").arg(i + 1));
            a->setVisible(false);
        }
    }
    menu_.recentSeparator->setVisible(!recent.isEmpty());
}

QString TMainForm::StatusConnectionText() const { return connectionStateLabel_->text().trimmed(); }
QString TMainForm::StatusChangedText() const { return recordingChangedLabel_->text(); }

void TMainForm::IdleTick()
{
    if (!config_ || !documents_)
        return;
    if (firstIdleDone_)
        documents_->Recovery().Idle();
    if (firstIdleDone_ && isVisible())
        StoreWindowPlacement(*config_, QStringLiteral("MainForm"), this);
    if (deviceManager_ && deviceManager_->IsConnected())
        connectionStateLabel_->setText(
            FrameButtonCaption(Txt(622) + QLatin1Char(' ') +
                               QString::fromStdString(deviceManager_->GetDescription()))); // 622: Connected with
    else
        connectionStateLabel_->setText(FrameButtonCaption(Txt(621))); // 621: No connection exists
    vro::TRecording* active = documents_->Active();
    recordingChangedLabel_->setText(active && !active->Saved ? Txt(128) : QString()); // 128: changed
    if (graphicFrame_->isVisible())
        graphicFrame_->ProcessChanges();
    // A click on an axis or a legend item asked for the graph settings; the
    // request is taken before the dialog runs its own event loop.
    graph::TGraphicView& view = graphicFrame_->View();
    if (view.SettingsRequest != 100) {
        const int n = view.SettingsRequest;
        view.SettingsRequest = 100;
        if (graphicFrame_->isVisible())
            Run([this, n] { graphicFrame_->OpenSettings(n); });
    }
    // The history and view-list items are enabled as the pane's labels are.
    if (!IsButtonLabelHeld())
        for (const TMenuEntry* e = MainMenuEntries(); e->kind != TMenuKind::End; ++e)
            if (e->followsPaneCommand)
                if (TButtonLabel* l = graphicFrame_->CommandLabel(QString::fromLatin1(e->paneCommand)))
                    (menu_.*(e->action))->setEnabled(active && l->isEnabled());
    if (!IsButtonLabelHeld())
        explorerFrame_->RefreshLabels();
    if (deviceWindow_ && deviceWindow_->isVisible())
        deviceWindow_->PeriodicUpdate();
}

void TMainForm::showEvent(QShowEvent* event)
{
    if (!placementRestored_) {
        placementRestored_ = true;
        RestoreWindowPlacement(*config_, QStringLiteral("MainForm"), this);
    }
    QMainWindow::showEvent(event);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Key preview: the window sees every key typed in it before the focused
    // control. A key event travels from the focus widget up to its parents and
    // passes this filter at each step; it is counted once, at its first
    // receiver (the focus widget, or the window itself when nothing inside it
    // has the focus).
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this) {
            QWidget* focus = QApplication::focusWidget();
            const bool focusInside = focus && focus->window() == this;
            if (w == focus || (w == this && !focusInside))
                OnKey(static_cast<QKeyEvent*>(event)->key());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::OnKey(int key)
{
    const bool mem = memMonitorWord_.Feed(key);
    const bool diag = diagnoseWord_.Feed(key);
    if (mem)
        OpenMemMonitor();
    if (diag)
        OpenDiagnosis();
    if (mem || diag)
        QMetaObject::invokeMethod(
            this, [] { ShowNote(QString::fromUtf8(kDiagnosisNote)); }, Qt::QueuedConnection);
}

void TMainForm::OpenDiagnosis()
{
    if (!logForm_)
        logForm_ = new TDvxV24LogForm(connection_->Connector());
    logForm_->show();
    logForm_->raise();
}

void TMainForm::OpenMemMonitor()
{
    if (!memMonitor_)
        memMonitor_ = new TMemMonitorForm;
    memMonitor_->show();
    memMonitor_->raise();
}

void TMainForm::OpenOptions()
{
    TOptionsSettingsForm form(
        *config_, [this] { ApplyTexts(); }, this);
    form.exec();
    // The explorer's names are relative to the current folder, which OK may change.
    RefreshMenuState();
}

void TMainForm::OpenGuide()
{
    // The guide is Markdown with its screenshots beside it; the desktop's
    // viewer for that type shows it.
    const std::string guide = vro::GuideFile();
    if (guide.empty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(guide))))
        MessageBox(QString::fromStdString(vro::FormatMessage(vro::text(7), {guide.empty() ? "guide.md" : guide})), {},
                   MB_OK | MB_ICONERROR); // 7: File %s can't be opened.
}

void TMainForm::OpenAbout()
{
    TAboutForm form(this);
    form.exec();
}

void TMainForm::OpenMerge()
{
    TMergeRecordingsForm form(*config_, documents_->Manager(), this);
    form.exec();
}

void TMainForm::ResetOptions()
{
    // 14: This causes all of the options and program settings that you have modified to be reset to the default...
    if (MessageBox(Txt(14), {}, MB_YESNO | MB_ICONWARNING) != mrYes)
        return;
    config_->SetResetFlag(true);
    MessageBox(Txt(15), {}, MB_OK | MB_ICONINFORMATION); // 15: All options have been reset. The modification...
}

void TMainForm::SaveSettings()
{
    documents_->RememberRecentFiles();
    SaveExportSettings(exportParameter_, config_->List());
    if (spectrumForm_ && spectrumForm_->isVisible())
        StoreWindowPlacement(*config_, QStringLiteral("SpectrumForm"), spectrumForm_);
    try {
        connection_->SaveSettings();
    } catch (const std::exception&) {
        // The connection keys are lost for this run; the rest is still written.
    }
    config_->Save(true);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!quitAccepted_) {
        // A real-time measurement ends first, so that its recording is among
        // the documents the unsaved check asks about.
        if (deviceWindow_)
            deviceWindow_->EndRun();
        // Without a user (an offscreen screenshot run) nobody could answer
        // the question: the run ends as if each file were kept unsaved.
        bool ok = !options_.interactive;
        if (options_.interactive)
            Run([&] { ok = documents_->CheckUnsaved(); });
        if (!ok) {
            event->ignore();
            return;
        }
        quitAccepted_ = true;
        // The user has answered for every unsaved document: none needs its copy.
        documents_->Recovery().ForgetAll();
        idleTimer_.stop();
        SaveSettings();
        if (logForm_)
            logForm_->close();
        if (memMonitor_)
            memMonitor_->close();
        if (deviceWindow_)
            deviceWindow_->close();
        if (spectrumForm_)
            spectrumForm_->close();
    }
    event->accept();
}

} // namespace vro::app
