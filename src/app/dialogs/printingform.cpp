/*
 * Builds and runs the print dialog: an output column (printer with its set-up link, or a PDF
 * folder and naming choice) and a column of section boxes plus monochrome. The constructor loads
 * the stored settings before `SetPrinters`, so the stored printer is resolved against the live
 * list. `Print` drives one run through the shared canvas and engine of `TPersistantPrinter` with a
 * `TRecordingPrinter`. `printing_` and `cancelRequested_` are shared by `Print`, `Cancel`, `done`,
 * `closeEvent` and the per-page callback, so any close during a run becomes a cancel request.
 * `done` writes the choices back to the config.
 */
#include "app/dialogs/printingform.h"

#include "app/dialogs/messagedialog.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/captions.h"
#include "app/look/windowlayout.h"
#include "app/main/documents.h"
#include "app/print/persistantprinter.h"
#include "core/config/applicationconfig.h"
#include "core/recording/recording.h"
#include "core/template/safefilename.h"
#include "core/util/text.h"
#include "core/values/dvxdatetime.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <filesystem>

namespace vro::app {

using namespace vro::print;

namespace {

// Remembered for the rest of the program run (not stored).
bool gMonochrome = false;

// Pairs a section bit with the object name of its check box; the table's order is the order of the
// boxes and of `sectionBoxes_`.
struct TSectionControl {
    int bit;
    const char* name;
};
const TSectionControl kSectionControls[] = {
    {secContent, "x11xContentCheckBox"}, {secDescription, "x12xDescriptionCheckBox"},
    {secData, "x13xDataCheckBox"},       {secGraph, "x14xGraphCheckBox"},
    {secTable, "x15xTableCheckBox"},     {secViews, "x16xViewsCheckBox"},
};

} // namespace

TPrintingForm::TPrintingForm(vro::TApplicationConfig& config, vro::TRecording& recording, int pageKind,
                             const vro::graph::TCommonView* screenView, QWidget* parent)
    : QDialog(parent), config_(config), recording_(recording), screenView_(screenView)
{
    setObjectName(QStringLiteral("TPrintingForm"));
    TDialogFrame f = BuildDialogFrame(this, Txt(kTextBase));
    setWindowTitle(Txt(kTextBase));
    auto* columns = new QHBoxLayout(f.main);
    columns->setContentsMargins(8, 8, 8, 8);
    columns->setSpacing(12);

    // Output: printer with its label and set-up link, or a PDF file.
    auto* output = new QGroupBox(f.main);
    output->setObjectName(QStringLiteral("x24xOutputGroup"));
    auto* grid = new QGridLayout(output);
    // Column 0 holds only the radio buttons, which span all four columns; the other rows start at
    // column 1 and so sit indented under their radio.
    grid->setColumnMinimumWidth(0, 18);
    grid->setColumnStretch(2, 1);
    printerRadio_ = new QRadioButton(output);
    printerRadio_->setObjectName(QStringLiteral("x1xPrinterRadioButton"));
    grid->addWidget(printerRadio_, 0, 0, 1, 4);
    printerLabel_ = new QLabel(output);
    printerLabel_->setObjectName(QStringLiteral("x3xPrinterLabel"));
    grid->addWidget(printerLabel_, 1, 1, 1, 2);
    settingsLink_ = new TButtonLabel(QStringLiteral("x5xSettingsLabel"), output);
    StyleButtonLabel(settingsLink_);
    grid->addWidget(settingsLink_, 1, 3);
    pdfRadio_ = new QRadioButton(output);
    pdfRadio_->setObjectName(QStringLiteral("x2xPdfRadioButton"));
    grid->addWidget(pdfRadio_, 2, 0, 1, 4);
    showPdf_ = new QCheckBox(output);
    showPdf_->setObjectName(QStringLiteral("x6xShowPdfCheckBox"));
    grid->addWidget(showPdf_, 3, 1, 1, 3);
    pathLabel_ = new QLabel(output);
    pathLabel_->setObjectName(QStringLiteral("x7xPathLabel"));
    grid->addWidget(pathLabel_, 4, 1);
    pathEdit_ = new QLineEdit(output);
    pathEdit_->setObjectName(QStringLiteral("PathEdit"));
    grid->addWidget(pathEdit_, 4, 2);
    pathButton_ = new QToolButton(output);
    pathButton_->setObjectName(QStringLiteral("PathButton"));
    pathButton_->setText(QStringLiteral("..."));
    grid->addWidget(pathButton_, 4, 3);
    nameLabel_ = new QLabel(output);
    nameLabel_->setObjectName(QStringLiteral("x8xFileNameLabel"));
    grid->addWidget(nameLabel_, 5, 1, Qt::AlignTop);
    nameGroup_ = new TRadioGroup(QStringLiteral("x9x10xNameRadioGroup"), output);
    nameGroup_->setFlat(true);
    grid->addWidget(nameGroup_, 5, 2, 1, 2);
    // The empty stretch row keeps the rows above packed at the top of the group.
    grid->setRowStretch(6, 1);
    columns->addWidget(output, 3);

    // Sections and monochrome.
    auto* right = new QVBoxLayout;
    auto* sections = new QGroupBox(f.main);
    sections->setObjectName(QStringLiteral("x23xSectionsGroup"));
    auto* sectionLayout = new QVBoxLayout(sections);
    for (const TSectionControl& c : kSectionControls) {
        auto* box = new QCheckBox(sections);
        box->setObjectName(QString::fromLatin1(c.name));
        sectionLayout->addWidget(box);
        sectionBoxes_.emplace_back(c.bit, box);
    }
    right->addWidget(sections);
    monochrome_ = new QCheckBox(f.main);
    monochrome_->setObjectName(QStringLiteral("x22xMonochromeCheckBox"));
    right->addWidget(monochrome_);
    right->addStretch(1);
    columns->addLayout(right, 2);

    stateLabel_ = new QLabel(f.bottom);
    stateLabel_->setObjectName(QStringLiteral("StateLabel"));
    // Inserted at position 0, so the state text sits ahead of the Print and Cancel buttons.
    f.bottomLayout->insertWidget(0, stateLabel_);
    printLabel_ = AddBottomButton(f, QStringLiteral("PrintLabel"));
    cancelLabel_ = AddBottomButton(f, QStringLiteral("CancelLabel"));
    ApplyQtCaptions(this, kTextBase);

    // The stored choices; monochrome as last chosen in this run.
    settings_ = LoadPrintingSettings(config_.List());
    (settings_.Printer ? printerRadio_ : pdfRadio_)->setChecked(true);
    showPdf_->setChecked(settings_.PdfWantShow);
    pathEdit_->setText(QString::fromStdString(settings_.PdfPath));
    nameGroup_->SetItemIndex(NameChoice(settings_.KeepNameIndex));
    monochrome_->setChecked(gMonochrome);
    // Checks the box whose bit `PreselectedSections` gives for `pageKind`.
    SectionBox(PreselectedSections(pageKind))->setChecked(true);
    std::vector<std::string> names;
    int defaultIndex = -1;
    const QString systemDefault = QPrinterInfo::defaultPrinterName();
    // Records where the system default falls in the list, e.g. printers A, B, C with default B
    // give `defaultIndex` 1; no default or no match leaves -1.
    for (const QString& n : QPrinterInfo::availablePrinterNames()) {
        if (n == systemDefault)
            defaultIndex = static_cast<int>(names.size());
        names.push_back(n.toStdString());
    }
    SetPrinters(names, defaultIndex);

    // The two radios are exclusive siblings, so the printer radio's `toggled` fires on either
    // choice and one connection keeps the enabling current.
    connect(printerRadio_, &QRadioButton::toggled, this, &TPrintingForm::UpdateEnabled);
    connect(settingsLink_, &TButtonLabel::clicked, this, &TPrintingForm::OpenPrinterSetup);
    connect(pathButton_, &QToolButton::clicked, this, &TPrintingForm::ChooseFolder);
    connect(printLabel_, &TButtonLabel::clicked, this, [this] { Print(); });
    connect(cancelLabel_, &TButtonLabel::clicked, this, &TPrintingForm::Cancel);
    UpdateEnabled();
    resize(560, 330);
}

TPrintingForm::~TPrintingForm() = default;

void TPrintingForm::SetPrinters(const std::vector<std::string>& names, int defaultIndex)
{
    printers_ = names;
    // -1 means no usable printer, which `OpenPrinterSetup`, `Print` and `done` each check before
    // indexing `printers_`.
    printerIndex_ = ResolvePrinterIndex(printers_, defaultIndex, settings_.PrinterIndex, settings_.PrinterName);
    ShowPrinter();
}

void TPrintingForm::ShowPrinter()
{
    printerLabel_->setText(QString::fromStdString(vro::print::PrinterLabel(printers_, printerIndex_)));
}

QCheckBox* TPrintingForm::SectionBox(int bit) const
{
    for (const auto& [b, box] : sectionBoxes_)
        if (b == bit)
            return box;
    return nullptr;
}

// Only boxes both checked and enabled count, e.g. Content checked plus a checked but disabled
// Views gives `secContent` alone.
int TPrintingForm::Sections() const
{
    int set = 0;
    for (const auto& [bit, box] : sectionBoxes_)
        if (box->isChecked() && box->isEnabled())
            set |= bit;
    return set;
}

void TPrintingForm::UpdateEnabled()
{
    // The enabling depends on the output choice, whether the recording has snapshot cameras, and
    // whether a run is active; during a run the `Sections` flag also switches off both radios and
    // the Print label.
    const TPrintingEnabling e =
        PrintingEnabling(printerRadio_->isChecked(), recording_.SnapshotCamera.Count() > 0, printing_);
    printerRadio_->setEnabled(e.Sections);
    pdfRadio_->setEnabled(e.Sections);
    printerLabel_->setEnabled(e.PrinterControls);
    settingsLink_->setEnabled(e.PrinterControls);
    for (QWidget* w :
         std::initializer_list<QWidget*>{showPdf_, pathLabel_, pathEdit_, pathButton_, nameLabel_, nameGroup_})
        w->setEnabled(e.PdfControls);
    for (const auto& [bit, box] : sectionBoxes_)
        box->setEnabled(bit == secViews ? e.Views : e.Sections);
    monochrome_->setEnabled(e.Sections);
    printLabel_->setEnabled(e.Sections);
}

void TPrintingForm::ChooseFolder()
{
    const QString chosen = QFileDialog::getExistingDirectory(this, Txt(kTextBase + 7), pathEdit_->text());
    if (!chosen.isEmpty())
        pathEdit_->setText(chosen);
}

void TPrintingForm::OpenPrinterSetup()
{
    // Without a resolved printer the set-up dialog is not opened; the same error text 604 as
    // `Print` is shown.
    if (printerIndex_ < 0) {
        MessageBox(Txt(604), windowTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    // The engine's shared set-up printer is pointed at the current choice, so the system dialog
    // opens on it.
    QPrinter& printer = TPersistantPrinter::Instance().Engine().SetupPrinter();
    printer.setPrinterName(QString::fromStdString(printers_[static_cast<std::size_t>(printerIndex_)]));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The user may pick another printer in the system dialog; it is adopted only when it is in
    // `printers_`, otherwise the index stays.
    const auto it = std::find(printers_.begin(), printers_.end(), printer.printerName().toStdString());
    if (it != printers_.end())
        printerIndex_ = static_cast<int>(it - printers_.begin());
    ShowPrinter();
}

std::string TPrintingForm::AskPdfFile()
{
    std::string folder(vro::Trim(pathEdit_->text().toStdString()));
    // A blank folder, after trimming, falls back to the process's current directory.
    if (folder.empty())
        folder = QDir::currentPath().toStdString();
    // Only name choice 1 asks through a save dialog; any other choice builds the name from the
    // folder and the recording name without asking.
    if (nameGroup_->ItemIndex() != 1)
        return PdfTargetName(folder, recording_.GetName());
    QFileDialog dialog(this, Txt(600)); // 600: Save PDF file as...
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(FileDialogFilter(QStringLiteral("*.%1|*.%1").arg(QStringLiteral("pdf"))));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setDirectory(QString::fromStdString(folder));
    dialog.selectFile(QString::fromStdString(SafeFileName(recording_.GetName())));
    // Overwrite confirmation stays on, so an existing PDF is replaced only after the user agrees.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first().toStdString();
}

bool TPrintingForm::Print()
{
    // Events pumped during a run could deliver Enter again; this guard stops a second run from
    // starting inside the first.
    if (printing_)
        return false;
    const bool pdf = pdfRadio_->isChecked();
    const int sections = Sections();
    if (auto refusal = CheckSections(sections, pdf)) {
        MessageBox(QString::fromStdString(*refusal), windowTitle(), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (!pdf && printerIndex_ < 0) {
        MessageBox(Txt(604), windowTitle(), MB_OK | MB_ICONERROR);
        return false;
    }
    std::string file;
    if (pdf) {
        // `AskPdfFile` may throw, for example while building the target name; the error is shown
        // and nothing is printed.
        try {
            file = AskPdfFile();
        } catch (const std::exception& x) {
            MessageBox(QString::fromStdString(x.what()), windowTitle(), MB_OK | MB_ICONERROR);
            return false;
        }
        if (file.empty())
            return false;
        // Made absolute against the current directory, so the engine and the later open-in-viewer
        // step see the same full path.
        file = std::filesystem::absolute(file).string();
    }

    TPersistantPrinter& persistant = TPersistantPrinter::Instance();
    TVxCanvas& canvas = persistant.Canvas(pdf);
    TQtDocEngine& engine = persistant.Engine();
    if (pdf)
        engine.SetPdfFile(file);
    else
        engine.SetPrinterName(printers_[static_cast<std::size_t>(printerIndex_)]);
    canvas.Logo = PrintLogo(monochrome_->isChecked());
    canvas.Date = PrintFooterDate(recording_, DvxNow());
    canvas.FooterText = PrintFooterText(recording_);
    // Cleared so that a cancel from an earlier run does not stop this one at its first page.
    cancelRequested_ = false;
    // Returning false from the page hook stops the composer at that page.
    canvas.OnPage = [this](int) {
        // The dialog stays responsive: Escape and the cancel label act here.
        QCoreApplication::processEvents();
        return !cancelRequested_;
    };
    // The canvas outlives the dialog, so the hook that captures `this` is removed on every exit
    // from `Print`, including by an exception.
    struct TRunEnd {
        TVxCanvas& canvas;
        ~TRunEnd() { canvas.OnPage = nullptr; }
    } runEnd{canvas};

    // Set before `UpdateEnabled` so the controls are disabled during the run; closes are turned
    // into cancel requests while it is true.
    printing_ = true;
    UpdateEnabled();
    bool printed = false;
    QString failure;
    try {
        TRecordingPrinter composer(canvas, recording_);
        // Routes the composer's messages and yes/no questions to `ShowMessage` and `AskYesNo`
        // below.
        composer.Questions = this;
        composer.Pdf = pdf;
        composer.Monochrome = monochrome_->isChecked();
        composer.ScreenView = screenView_;
        composer.OnState = [this](const std::string& s) {
            stateLabel_->setText(QString::fromStdString(s));
            QCoreApplication::processEvents();
        };
        printed = composer.Print(sections);
    } catch (const EPrintCancelled&) {
        stateLabel_->clear();
    } catch (const std::exception&) {
        // A failed PDF names its file above text 603; a failed printer job shows only 604.
        failure = pdf ? QString::fromStdString(file) + QLatin1Char('\n') + Txt(603) : Txt(604);
    }
    // Reset before any message or return, so later closes and Escape act normally again.
    printing_ = false;
    UpdateEnabled();
    if (!failure.isEmpty()) {
        stateLabel_->clear();
        MessageBox(failure, windowTitle(), MB_OK | MB_ICONERROR);
        return false;
    }
    if (!printed) {
        stateLabel_->clear();
        return false;
    }
    // `pdfFile_` is set only after a complete run; it is cleared for a printer run.
    pdfFile_ = pdf ? file : std::string();
    stateLabel_->setText(Txt(pdf ? 344 : 342));
    if (pdf && showPdf_->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
    // With `printing_` already false, this `accept` reaches `done`, which stores the choices.
    accept();
    return true;
}

// During a run this only sets the flag that the page hook reads; the dialog stays open until the
// run ends.
void TPrintingForm::Cancel()
{
    if (printing_)
        cancelRequested_ = true;
    else
        reject();
}

void TPrintingForm::ShowMessage(const std::string& message)
{
    MessageBox(QString::fromStdString(message), windowTitle(), MB_OK | MB_ICONWARNING);
}

bool TPrintingForm::AskYesNo(const std::string& question)
{
    // Only Yes answers true; closing the box answers false.
    return MessageBox(QString::fromStdString(question), windowTitle(), MB_YESNO | MB_ICONQUESTION) == mrYes;
}

void TPrintingForm::done(int result)
{
    // Accept, reject or any other close during a run becomes a cancel request, and the dialog
    // stays open.
    if (printing_) {
        cancelRequested_ = true;
        return;
    }
    settings_.Printer = printerRadio_->isChecked();
    // The stored index and name are kept when no printer resolved, so a printer missing today is
    // not forgotten.
    settings_.PrinterIndex = printerIndex_ < 0 ? settings_.PrinterIndex : printerIndex_;
    if (printerIndex_ >= 0)
        settings_.PrinterName = printers_[static_cast<std::size_t>(printerIndex_)];
    settings_.PdfPath = pathEdit_->text().toStdString();
    settings_.KeepNameIndex = nameGroup_->ItemIndex();
    settings_.PdfWantShow = showPdf_->isChecked();
    SavePrintingSettings(config_.List(), settings_);
    // Kept only in memory, so later print dialogs in this program run start with it.
    gMonochrome = monochrome_->isChecked();
    QDialog::done(result);
}

void TPrintingForm::keyPressEvent(QKeyEvent* event)
{
    // Enter prints and Escape goes through `Cancel`, so during a run Escape stops the run instead
    // of closing the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Print();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        Cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TPrintingForm::closeEvent(QCloseEvent* event)
{
    // Closing the window during a run asks for cancellation, and the close is ignored so the run
    // can finish its page.
    if (printing_) {
        cancelRequested_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace vro::app
