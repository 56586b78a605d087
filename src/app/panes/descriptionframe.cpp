/*
 * Shows and edits the description and comment of one recording. SetRecording loads the recording's
 * texts into the edits, Commit writes the edits back through CommitDescription, and SetShown ties
 * both to visibility: hiding a visible pane commits, showing a hidden one reloads. The pane stays
 * hidden whenever it has no recording, even when asked to show.
 */
#include "app/panes/descriptionframe.h"

#include "app/look/captions.h"
#include "app/look/windowlayout.h"
#include "core/properties/descriptionedit.h"
#include "core/recording/recording.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vro::app {

TDescriptionFrame::TDescriptionFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TDescriptionFrame"));
    MarkCaptionFrame(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    topLabel_ = MakeTitleLabel(QStringLiteral("TopLabel"), this);
    layout->addWidget(topLabel_);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 8);
    auto* designation = new QLabel(this);
    designation->setObjectName(QStringLiteral("x1xDesignationLabel"));
    body->addWidget(designation);
    descriptionEdit_ = new QLineEdit(this);
    descriptionEdit_->setObjectName(QStringLiteral("DescriptionEdit"));
    body->addWidget(descriptionEdit_);
    auto* comment = new QLabel(this);
    comment->setObjectName(QStringLiteral("x2xCommentLabel"));
    body->addWidget(comment);
    commentMemo_ = new QPlainTextEdit(this);
    commentMemo_->setObjectName(QStringLiteral("CommentMemo"));
    body->addWidget(commentMemo_, 1);
    layout->addLayout(body, 1);
    // The labels are created without text, so ApplyTexts runs once every child exists to give them
    // their captions.
    ApplyTexts();
    // Starts hidden; it appears only through SetShown(true) with a recording set.
    hide();
}

void TDescriptionFrame::ApplyTexts() { ApplyQtCaptions(this, kTextBase); }

void TDescriptionFrame::SetRecording(vro::TRecording* recording)
{
    // The recording already shown keeps what is being typed; a hidden pane
    // holds no edits and takes the recording's texts again.
    if (recording && recording == recording_ && !isHidden()) {
        topLabel_->setText(QString::fromStdString(recording->GetDisplayFileName()));
        return;
    }
    recording_ = recording;
    if (!recording_) {
        hide();
        return;
    }
    topLabel_->setText(QString::fromStdString(recording_->GetDisplayFileName()));
    // Both texts pass through RecordingTextToControl before they reach the edits.
    descriptionEdit_->setText(QString::fromStdString(vro::RecordingTextToControl(recording_->Description)));
    commentMemo_->setPlainText(QString::fromStdString(vro::RecordingTextToControl(recording_->Comment)));
}

void TDescriptionFrame::SetShown(bool flag)
{
    // Commits before hiding so text typed into a visible pane reaches the recording.
    if (!isHidden() && !flag)
        Commit();
    // Because the pane is hidden here, SetRecording skips its early return and reloads the edits.
    if (flag && recording_ && isHidden())
        SetRecording(recording_); // coming into view: the recording's texts as they are now
    // Visible only when both flag and recording hold; a null recording keeps the pane hidden.
    setVisible(flag && recording_);
}

void TDescriptionFrame::Commit()
{
    // Without a recording nothing is written.
    if (recording_)
        vro::CommitDescription(*recording_, descriptionEdit_->text().toStdString(),
                               commentMemo_->toPlainText().toStdString());
}

} // namespace vro::app
