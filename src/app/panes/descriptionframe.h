// The description pane: the recording's designation (one line) and comment
// (several lines), edited as copies; only Commit changes the recording
// (core's CommitDescription), on hiding the pane and before the recording
// manager acts on the recording.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace vro {
class TRecording;
}

namespace vro::app {

class TDescriptionFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTextBase = 261;

    explicit TDescriptionFrame(QWidget* parent = nullptr);

    // Another recording replaces the texts without writing the old ones; the
    // recording already shown keeps what is being typed (only the top label
    // is refreshed). Without a recording the pane hides.
    void SetRecording(vro::TRecording* recording);
    // Commits first when a visible pane is hidden.
    void SetShown(bool flag);
    void Commit();
    void ApplyTexts();

    vro::TRecording* Recording() const { return recording_; }
    QLineEdit* DescriptionEdit() const { return descriptionEdit_; }
    QPlainTextEdit* CommentMemo() const { return commentMemo_; }
    QLabel* TopLabel() const { return topLabel_; }

private:
    vro::TRecording* recording_ = nullptr;
    QLabel* topLabel_;
    QLineEdit* descriptionEdit_;
    QPlainTextEdit* commentMemo_;
};

} // namespace vro::app
