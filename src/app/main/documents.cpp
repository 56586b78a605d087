/*
 * Turns the text tables' filter strings into Qt file-dialog filters, answers the recording
 * manager's questions with message boxes, file dialogs and forms (TQtManagerUi), and builds
 * TDocuments. TDocuments owns the recovery store, the recovery keeper that writes into it and the
 * manager that uses the keeper. The manager's callbacks become Qt signals, and a failed recovery
 * write becomes a warning. The destructor unhooks every callback before the members go.
 */
#include "app/main/documents.h"

#include "app/dialogs/checkfilesaveform.h"
#include "app/dialogs/messagedialog.h"
#include "app/dialogs/referenzform.h"
#include "app/dialogs/textfilesettingsform.h"
#include "app/look/apptext.h"
#include "core/config/applicationconfig.h"

#include <QApplication>
#include <QFileDialog>

namespace vro::app {

QString FileDialogFilter(const QString& tableFilter)
{
    const QStringList parts = tableFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts come in caption/pattern pairs; a trailing caption without patterns is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            patterns << t;
            // The upper-case form is added only when it differs, so "*.*" stays single while
            // "*.vxrf" gives "*.vxrf *.VXRF".
            if (t.toUpper() != t)
                patterns << t.toUpper();
        }
        // The table's caption may carry its pattern already ("Text file(*.*)"):
        // the filter shows the caption once, then the patterns once.
        QString caption = parts[i].trimmed();
        if (caption.endsWith(QLatin1Char(')')) && caption.contains(QLatin1Char('(')))
            caption = caption.left(caption.lastIndexOf(QLatin1Char('('))).trimmed();
        // Example: "VX Recording(*.vxrf)|*.vxrf" becomes "VX Recording (*.vxrf *.VXRF)"; several
        // entries are joined with ";;".
        filters << QStringLiteral("%1 (%2)").arg(caption, patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

namespace {

TMessageIcon IconOf(vro::TMsgIcon icon)
{
    switch (icon) {
    case vro::TMsgIcon::Information: return miInformation;
    case vro::TMsgIcon::Warning: return miWarning;
    case vro::TMsgIcon::Error: return miError;
    case vro::TMsgIcon::Question: return miQuestion;
    }
    // Reached only for a value outside the four named icons.
    return miNone;
}

std::vector<std::string> ToStd(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& s : list)
        out.push_back(s.toStdString());
    return out;
}

} // namespace

void TQtManagerUi::ShowMessage(const std::string& text, vro::TMsgIcon icon)
{
    ShowMessageDialog({}, QString::fromStdString(text), IconOf(icon), {}, mbOK);
}

vro::TMsgAnswer TQtManagerUi::Ask(const std::string& text, vro::TMsgButtons buttons, vro::TMsgIcon icon)
{
    // Any button set other than YesNo is shown with Cancel as well.
    const unsigned mask = buttons == vro::TMsgButtons::YesNo ? (mbYes | mbNo) : (mbYes | mbNo | mbCancel);
    const int r = ShowMessageDialog({}, QString::fromStdString(text), IconOf(icon), {}, mask);
    if (r == mrYes)
        return vro::TMsgAnswer::Yes;
    if (r == mrNo)
        return vro::TMsgAnswer::No;
    // Any other result, including a dialog closed without a button, counts as Cancel.
    return vro::TMsgAnswer::Cancel;
}

std::vector<std::string> TQtManagerUi::AskOpenFiles(const std::string& folder)
{
    // 313: Open recording ...
    return ToStd(QFileDialog::getOpenFileNames(QApplication::activeWindow(), Txt(313), QString::fromStdString(folder),
                                               FileDialogFilter(Txt(314)))); // 314: VX Recording(*.vxrf;...
}

std::vector<std::string> TQtManagerUi::AskImportFiles(const std::string& folder)
{
    // 316: Importing recording...
    return ToStd(QFileDialog::getOpenFileNames(QApplication::activeWindow(), Txt(316), QString::fromStdString(folder),
                                               FileDialogFilter(Txt(315)))); // 315: Text file(*.*)|*.*
}

std::optional<std::string> TQtManagerUi::AskSaveFile(const std::string& proposal)
{
    QFileDialog dialog(QApplication::activeWindow(), Txt(310)); // 310: Save recording as ...
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(FileDialogFilter(Txt(311))); // 311: VX Recording(*.vxrf)|*.vxrf
    dialog.setDefaultSuffix(Txt(312));                // 312: vxrf
    if (!proposal.empty())
        dialog.selectFile(QString::fromStdString(proposal));
    // A cancelled dialog, or one accepted with no file, yields no name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

vro::TCheckSaveAnswer TQtManagerUi::AskCheckFileSave(const std::vector<std::string>& names, std::vector<bool>& checked)
{
    return TCheckFileSaveForm::Run(names, checked);
}

bool TQtManagerUi::AskTextImportSettings(vro::textimport::TTextFileSettings& choice,
                                         const vro::textimport::TTextImportSettings& analysed)
{
    return TTextFileSettingsForm::Run(choice, analysed);
}

TDocuments::TDocuments(vro::TApplicationConfig& config, QObject* parent)
    : QObject(parent), config_(config), recoveryStore_(std::make_unique<vro::TRecoveryStore>("vrowin")),
      recovery_(std::make_unique<vro::TRecoveryKeeper>(*recoveryStore_)),
      manager_(std::make_unique<vro::TRecordingManager>(config.List(), ui_))
{
    // The manager only points at the keeper; TDocuments owns both.
    manager_->Recovery = recovery_.get();
    // 1404: the copy could not be written; the program goes on.
    recovery_->OnWriteFailed = [this](const std::string& message) {
        ui_.ShowMessage(message, vro::TMsgIcon::Warning);
    };
    manager_->OnListChanged = [this] { emit listChanged(); };
    manager_->OnBeforeSave = [this](vro::TRecording& r) { emit beforeAction(r); };
}

TDocuments::~TDocuments()
{
    // The lambdas capture this. The members are destroyed after this body, and clearing the
    // callbacks keeps them from calling back into the object while it is being torn down.
    manager_->OnListChanged = nullptr;
    manager_->OnBeforeSave = nullptr;
    recovery_->OnWriteFailed = nullptr;
}

void TDocuments::ReferenceDialog() { TReferenzForm::Run(*manager_, config_.List()); }

void TDocuments::Activate(int i)
{
    activating_ = true;
    // The guard clears the flag on every exit, also when the manager throws during the switch.
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{activating_};
    manager_->Activate(i);
}

QStringList TDocuments::RecentFiles() const
{
    QStringList out;
    for (const std::string& f : manager_->RecentFiles())
        out << QString::fromStdString(f);
    return out;
}

void TDocuments::OpenRecent(int i)
{
    const auto& recent = manager_->RecentFiles();
    // An index outside the recent list does nothing.
    if (i < 0 || i >= static_cast<int>(recent.size()))
        return;
    // A copy, not a reference, because opening the file may reorder the recent list that `recent`
    // refers to.
    const std::string name = recent[static_cast<std::size_t>(i)];
    // The reference is applied only when the file opened, the option asks for it, and there is an
    // active recording to apply it to.
    if (manager_->OpenFile(name) && manager_->UseReferenceWhileOpening && manager_->Active())
        manager_->ApplyReference(manager_->ActiveIndex());
}

} // namespace vro::app
