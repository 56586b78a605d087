/*
 * Shows the working options as a three-row key/value table: a bold heading row, the language as a
 * pick list and the working folder as an edit with a "..." chooser. The constructor builds
 * `settings_` first and fills the widgets from its `LanguageName` and `WorkingFolder`. `Ok` copies
 * the widgets back into `settings_` and lets its `Ok` decide, and while that runs the core may
 * call back into `AskCreateFolder`.
 */
#include "app/dialogs/optionssettingsform.h"

#include "app/dialogs/messagedialog.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/windowlayout.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

namespace vro::app {

namespace {
constexpr int kGeneralText = 141;
constexpr int kLanguageText = 139;
constexpr int kFolderText = 138;

// Builds a key cell whose only flag is ItemIsEnabled, so it can be neither selected nor edited;
// `bold` is used for the heading row only.
QTableWidgetItem* KeyItem(const QString& text, bool bold)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    if (bold) {
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
    }
    return item;
}
} // namespace

TOptionsSettingsForm::TOptionsSettingsForm(vro::TApplicationConfig& config, std::function<void()> applyTexts,
                                           QWidget* parent)
    : QDialog(parent)
{
    // Binding the private `IOptionsUi` base here lets `settings_` call `AskCreateFolder` on this
    // dialog, although outside code cannot see the base.
    vro::IOptionsUi& ui = *this;
    settings_ = std::make_unique<vro::TOptionsSettings>(config, ui);
    setObjectName(QStringLiteral("TOptionsSettingsForm"));
    // Set before any `Ok`, so a stored language change can relabel the caller's windows.
    settings_->OnLanguageApplied = std::move(applyTexts);
    TDialogFrame f = BuildDialogFrame(this, Txt(kTextBase));
    auto* layout = new QVBoxLayout(f.main);
    layout->setContentsMargins(8, 8, 8, 8);
    list_ = new QTableWidget(3, 2, f.main);
    list_->setObjectName(QStringLiteral("ValueListEditor"));
    list_->horizontalHeader()->hide();
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setItem(0, 0, KeyItem(Txt(kGeneralText), true));
    // The heading row's value cell gets an empty, non-editable item so it cannot be typed into;
    // rows 1 and 2 hold cell widgets instead.
    list_->setItem(0, 1, KeyItem({}, false));
    list_->setItem(1, 0, KeyItem(Txt(kLanguageText), false));
    list_->setItem(2, 0, KeyItem(Txt(kFolderText), false));
    language_ = new QComboBox(list_);
    language_->setObjectName(QStringLiteral("LanguageBox"));
    for (std::string_view name : vro::kLanguageNames)
        language_->addItem(QString::fromLatin1(name.data(), static_cast<int>(name.size())));
    // On a non-editable combo this selects only an exact match; a stored name not in
    // `kLanguageNames` leaves the first entry selected.
    language_->setCurrentText(QString::fromStdString(settings_->LanguageName));
    list_->setCellWidget(1, 1, language_);
    auto* folderCell = new QWidget(list_);
    auto* folderLayout = new QHBoxLayout(folderCell);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->setSpacing(0);
    folder_ = new QLineEdit(QString::fromStdString(settings_->WorkingFolder), folderCell);
    folder_->setObjectName(QStringLiteral("FolderEdit"));
    folder_->setFrame(false);
    folderLayout->addWidget(folder_, 1);
    folderButton_ = new QToolButton(folderCell);
    folderButton_->setObjectName(QStringLiteral("FolderButton"));
    folderButton_->setText(QStringLiteral("..."));
    connect(folderButton_, &QToolButton::clicked, this, &TOptionsSettingsForm::ChooseFolder);
    folderLayout->addWidget(folderButton_);
    list_->setCellWidget(2, 1, folderCell);
    list_->resizeRowsToContents();
    layout->addWidget(list_);
    auto* ok = AddBottomButton(f, QStringLiteral("OkLabel"));
    auto* cancel = AddBottomButton(f, QStringLiteral("CancelLabel"));
    connect(ok, &TButtonLabel::clicked, this, &TOptionsSettingsForm::Ok);
    connect(cancel, &TButtonLabel::clicked, this, &QDialog::reject);
    resize(460, 200);
}

TOptionsSettingsForm::~TOptionsSettingsForm() = default;

void TOptionsSettingsForm::ChooseFolder()
{
    // The chooser opens on the folder now typed; an empty result means it was cancelled, and the
    // edit keeps its text.
    const QString chosen = QFileDialog::getExistingDirectory(this, Txt(kFolderText), folder_->text());
    if (!chosen.isEmpty())
        folder_->setText(chosen);
}

void TOptionsSettingsForm::Ok()
{
    // The widget values are copied in first, so the core checks and stores exactly what the dialog
    // shows.
    settings_->LanguageName = language_->currentText().toStdString();
    settings_->WorkingFolder = folder_->text().toStdString();
    const vro::TOptionsOutcome outcome = settings_->Ok();
    switch (outcome.Result) {
    case vro::TOptionsResult::Ok: accept(); break;
    // Cancelled keeps the dialog open without any message.
    case vro::TOptionsResult::Cancelled: break;
    case vro::TOptionsResult::Error:
        MessageBox(QString::fromStdString(outcome.Message), {}, MB_OK | MB_ICONERROR);
        break;
    }
}

vro::TCreateFolderAnswer TOptionsSettingsForm::AskCreateFolder(const std::string& question)
{
    // Any answer other than Yes or No, such as closing the box, counts as Cancel.
    switch (MessageBox(QString::fromStdString(question), {}, MB_YESNOCANCEL | MB_ICONWARNING)) {
    case mrYes: return vro::TCreateFolderAnswer::Yes;
    case mrNo: return vro::TCreateFolderAnswer::No;
    default: return vro::TCreateFolderAnswer::Cancel;
    }
}

void TOptionsSettingsForm::keyPressEvent(QKeyEvent* event)
{
    // Enter runs the same checks as the OK button, so an invalid folder never closes the dialog
    // unchecked; Escape rejects, and other keys reach QDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Ok();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vro::app
