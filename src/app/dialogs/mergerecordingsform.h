// The merge dialog: all recording files of a folder or a list of files,
// merged by core's TMergeRecordings into one recording ordered by time. The
// result is offered for saving through the recording manager (never as a
// document) and then dropped. Escape or Close while a merge runs cancels it
// after the current file; nothing is saved and nothing is shown.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QRadioButton;
class QToolButton;

namespace vro {
class TApplicationConfig;
class TRecordingManager;
} // namespace vro

namespace vro::app {

class TButtonLabel;

class TMergeRecordingsForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTextBase = 1320;

    TMergeRecordingsForm(vro::TApplicationConfig& config, vro::TRecordingManager& manager, QWidget* parent = nullptr);

    void Merge();
    void InsertFiles();
    void DeleteSelected();
    void ChooseFolder();
    bool IsMerging() const { return merging_; }

    QRadioButton* FolderRadio() const { return folderRadio_; }
    QRadioButton* FilesRadio() const { return filesRadio_; }
    QLineEdit* PathEdit() const { return pathEdit_; }
    QListWidget* FileList() const { return fileList_; }
    QProgressBar* ProgressBar() const { return progress_; }

    // Test hook: runs after each file merged, inside the merge's progress
    // step (where a user's Escape or Close is seen).
    std::function<void(int position)> onStep;

public slots:
    void done(int result) override;

private:
    void ModeChanged();
    void StoreSettings();

    vro::TApplicationConfig& config_;
    vro::TRecordingManager& manager_;
    QRadioButton* folderRadio_ = nullptr;
    QRadioButton* filesRadio_ = nullptr;
    QLineEdit* pathEdit_ = nullptr;
    QToolButton* folderButton_ = nullptr;
    QListWidget* fileList_ = nullptr;
    TButtonLabel* insertLabel_ = nullptr;
    TButtonLabel* deleteLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    bool merging_ = false;
    bool cancelRequested_ = false;
    bool closeRequested_ = false;
    int closeResult_ = QDialog::Rejected;
};

} // namespace vro::app
