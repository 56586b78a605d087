/*
 * The merge dialog joins recordings either from a folder path or from a list of chosen files.
 * Merge checks the input and then runs TMergeRecordings on the GUI thread; its progress callback
 * updates the bar and processes events, so a Close or Escape during the merge reaches done, which
 * only sets cancel and close flags. When the merge returns, the flags stop the result and close
 * the dialog. A finished merge shows its message with the merged names, and Yes saves the result
 * detached through the recording manager. The path and mode are read from the configuration at
 * start and written back in done.
 */
#include "app/dialogs/mergerecordingsform.h"

#include "app/dialogs/messagedialog.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/captions.h"
#include "app/look/windowlayout.h"
#include "app/main/documents.h"
#include "core/config/applicationconfig.h"
#include "core/config/configkeys.h"
#include "core/construct/mergerecordings.h"
#include "core/manager/recordingmanager.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace vro::app {

namespace {
constexpr int kEmptyPathText = 1329;
constexpr int kEmptyListText = 1330;
constexpr int kMergingText = 1328;
constexpr int kFilterText = 1340;

// The default path is the program's directory with a trailing slash, used when none is stored.
QString DefaultMergePath() { return QCoreApplication::applicationDirPath() + QLatin1Char('/'); }
} // namespace

TMergeRecordingsForm::TMergeRecordingsForm(vro::TApplicationConfig& config, vro::TRecordingManager& manager,
                                           QWidget* parent)
    : QDialog(parent), config_(config), manager_(manager)
{
    setObjectName(QStringLiteral("TMergeRecordingsForm"));
    TDialogFrame f = BuildDialogFrame(this, Txt(kTextBase));
    auto* layout = new QVBoxLayout(f.main);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    folderRadio_ = new QRadioButton(f.main);
    folderRadio_->setObjectName(QStringLiteral("x4xFolderRadioButton"));
    layout->addWidget(folderRadio_);
    auto* folderRow = new QHBoxLayout;
    folderRow->setContentsMargins(20, 0, 0, 0);
    pathEdit_ = new QLineEdit(f.main);
    pathEdit_->setObjectName(QStringLiteral("PathEdit"));
    folderRow->addWidget(pathEdit_, 1);
    folderButton_ = new QToolButton(f.main);
    folderButton_->setObjectName(QStringLiteral("FolderButton"));
    folderButton_->setText(QStringLiteral("..."));
    folderRow->addWidget(folderButton_);
    layout->addLayout(folderRow);

    filesRadio_ = new QRadioButton(f.main);
    filesRadio_->setObjectName(QStringLiteral("x5xFilesRadioButton"));
    layout->addWidget(filesRadio_);
    auto* filesRow = new QHBoxLayout;
    filesRow->setContentsMargins(20, 0, 0, 0);
    fileList_ = new QListWidget(f.main);
    fileList_->setObjectName(QStringLiteral("FileListBox"));
    fileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    filesRow->addWidget(fileList_, 1);
    auto* filesButtons = new QVBoxLayout;
    insertLabel_ = new TButtonLabel(QStringLiteral("x6xInsertLabel"), f.main);
    deleteLabel_ = new TButtonLabel(QStringLiteral("x7xDeleteLabel"), f.main);
    filesButtons->addWidget(insertLabel_);
    filesButtons->addWidget(deleteLabel_);
    filesButtons->addStretch(1);
    filesRow->addLayout(filesButtons);
    layout->addLayout(filesRow, 1);

    auto* progressRow = new QHBoxLayout;
    progress_ = new QProgressBar(f.main);
    progress_->setObjectName(QStringLiteral("ProgressBar"));
    // A range of 0..1 at value 0 shows an empty bar rather than the busy animation.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progressRow->addWidget(progress_, 1);
    progressLabel_ = new QLabel(f.main);
    progressLabel_->setObjectName(QStringLiteral("ProgressLabel"));
    progressLabel_->hide();
    progressRow->addWidget(progressLabel_);
    layout->addLayout(progressRow);

    auto* merge = AddBottomButton(f, QStringLiteral("x2xMergeLabel"));
    auto* close = AddBottomButton(f, QStringLiteral("x1xCloseLabel"));
    ApplyQtCaptions(this, kTextBase);
    for (TButtonLabel* l : {merge, close, insertLabel_, deleteLabel_})
        StyleButtonLabel(l);
    progressLabel_->setText(Txt(kMergingText));

    // Only the folder radio is connected: the two radios share a parent and are auto-exclusive, so
    // each switch toggles it.
    connect(folderRadio_, &QRadioButton::toggled, this, &TMergeRecordingsForm::ModeChanged);
    connect(folderButton_, &QToolButton::clicked, this, &TMergeRecordingsForm::ChooseFolder);
    connect(insertLabel_, &TButtonLabel::clicked, this, &TMergeRecordingsForm::InsertFiles);
    connect(deleteLabel_, &TButtonLabel::clicked, this, &TMergeRecordingsForm::DeleteSelected);
    connect(merge, &TButtonLabel::clicked, this, &TMergeRecordingsForm::Merge);
    connect(close, &TButtonLabel::clicked, this, &QDialog::reject);

    // The settings of the last time.
    const std::string path = vro::cfg::Read(config_.List(), vro::cfg::kMergePath);
    pathEdit_->setText(path.empty() ? DefaultMergePath() : QString::fromStdString(path));
    const bool folderMode = vro::cfg::Read(config_.List(), vro::cfg::kMergeFolder);
    folderRadio_->setChecked(folderMode);
    filesRadio_->setChecked(!folderMode);
    // Called directly because setChecked emits nothing when the state does not change, as with
    // files mode on a radio that starts unchecked.
    ModeChanged();
    resize(520, 400);
}

void TMergeRecordingsForm::ModeChanged()
{
    const bool folder = folderRadio_->isChecked();
    pathEdit_->setEnabled(folder);
    folderButton_->setEnabled(folder);
    fileList_->setEnabled(!folder);
    insertLabel_->setEnabled(!folder);
    deleteLabel_->setEnabled(!folder);
}

void TMergeRecordingsForm::ChooseFolder()
{
    // A cancelled dialog returns an empty string and the path stays as it was.
    const QString chosen = QFileDialog::getExistingDirectory(this, folderRadio_->text(), pathEdit_->text());
    if (!chosen.isEmpty())
        pathEdit_->setText(chosen);
}

void TMergeRecordingsForm::InsertFiles()
{
    const QStringList files =
        QFileDialog::getOpenFileNames(this, {}, pathEdit_->text(), FileDialogFilter(Txt(kFilterText)));
    // The chosen files are appended with no check for entries already in the list.
    fileList_->addItems(files);
}

void TMergeRecordingsForm::DeleteSelected()
{
    // Deleting a list item removes it from the list widget.
    for (QListWidgetItem* item : fileList_->selectedItems())
        delete item;
}

void TMergeRecordingsForm::Merge()
{
    // processEvents in the progress callback can deliver another click on Merge while one runs;
    // this guard ignores it.
    if (merging_)
        return;
    const bool folderMode = folderRadio_->isChecked();
    const QString path = pathEdit_->text().trimmed();
    if (folderMode && path.isEmpty()) {
        MessageBox(Txt(kEmptyPathText), {}, MB_OK | MB_ICONERROR);
        return;
    }
    if (!folderMode && fileList_->count() == 0) {
        MessageBox(Txt(kEmptyListText), {}, MB_OK | MB_ICONERROR);
        return;
    }
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < fileList_->count(); ++i)
        files.emplace_back(fileList_->item(i)->text().toStdString());

    vro::TMergeRecordings merge;
    // The callback captures the local merge by reference, which holds because the merge runs
    // synchronously inside this method.
    merge.OnProgress = [&](int position, int maximum) {
        // One file still gets a range, never the busy animation of 0..0.
        progress_->setRange(0, std::max(1, maximum));
        progress_->setValue(position);
        if (onStep)
            onStep(position);
        // Lets Escape and Close reach done, whose flag is then passed to the merge as a cancel.
        QCoreApplication::processEvents();
        if (cancelRequested_)
            merge.Cancel();
    };
    merging_ = true;
    cancelRequested_ = false;
    progressLabel_->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int code = folderMode ? merge.MergeFromFolder(path.toStdString()) : merge.MergeFromList(files);
    QApplication::restoreOverrideCursor();
    progressLabel_->hide();
    merging_ = false;
    // A cancel resets the bar; when it came from closing, the dialog closes with the result done
    // was given.
    if (code == vro::kMergeCancelled || cancelRequested_) {
        progress_->setValue(0);
        if (closeRequested_)
            QDialog::done(closeResult_);
        return;
    }
    progress_->setValue(progress_->maximum());
    const std::string message = vro::MergeMessage(code, merge.FailedFileName(), folderMode ? path.toStdString() : "",
                                                  vro::TextLanguage(), merge.ErrorReason());
    // Codes 0 to 5 get the message dialog with the merged names, as information for 0 and as a
    // warning otherwise; Yes saves the result. Every other code only gets an error box.
    if (code >= 0 && code <= 5) {
        QStringList names;
        for (const std::string& n : merge.MergedNames())
            names << QString::fromStdString(n);
        if (ShowMessageDialog({}, QString::fromStdString(message), code == 0 ? miInformation : miWarning, names,
                              mbYes | mbNo) == mrYes)
            manager_.SaveDetached(merge.Result());
    } else {
        MessageBox(QString::fromStdString(message), {}, MB_OK | MB_ICONERROR);
    }
    // The bar empties after half a second; the bar is the context of the timer, so the call is
    // dropped if the bar is gone first.
    QTimer::singleShot(500, progress_, [bar = progress_] { bar->setValue(0); });
}

void TMergeRecordingsForm::StoreSettings()
{
    vro::cfg::Write(config_.List(), vro::cfg::kMergePath, pathEdit_->text().toStdString());
    vro::cfg::Write(config_.List(), vro::cfg::kMergeFolder, folderRadio_->isChecked());
}

void TMergeRecordingsForm::done(int result)
{
    // While merging, the close is only recorded: the callback sees the cancel flag at its next
    // call and Merge closes the dialog afterwards.
    if (merging_) {
        // Escape or Close while merging (QDialog turns both into done): the
        // merge stops after the current file, then the dialog closes.
        cancelRequested_ = true;
        closeRequested_ = true;
        closeResult_ = result;
        return;
    }
    // The path and mode are written to the configuration on every close that is not held back by a
    // running merge.
    StoreSettings();
    QDialog::done(result);
}

} // namespace vro::app
