// The picture window (TPictureForm): the graph with its axes as one picture
// (TGraphicFrame::ComposePicture), in a window of its own that stays on top
// and is deleted when closed. Copy puts the picture on the clipboard, Save
// writes it as a JPEG file; "Transparent" lets the desktop show through
// the plot background where the window system composites windows.
#pragma once

#include <QImage>
#include <QWidget>

class QCheckBox;

namespace vro::app {

class TButtonLabel;
class TGraphicFrame;

// Writes `image` as a JPEG file through a temporary file beside `fileName`;
// false when it could not be written (the old file then stays as it was).
bool WritePictureJpeg(const QImage& image, const QString& fileName);

// The proposed file name: the recording's file name with ".jpg".
QString PictureFileName(const QString& recordingFileName);

class TPictureForm : public QWidget {
    Q_OBJECT
public:
    TPictureForm(const QImage& picture, const QString& proposedName, QWidget* parent = nullptr);
    // "Create picture": a new window over the pane's top left corner.
    static TPictureForm* Open(TGraphicFrame& pane);

    const QImage& Picture() const { return picture_; }
    const QString& ProposedName() const { return proposed_; }

    QCheckBox* TransparentCheckBox = nullptr;
    TButtonLabel* ClipboardLabel = nullptr;
    TButtonLabel* SaveLabel = nullptr;

    void Copy();
    // The save dialog, then the JPEG; a write failure shows text 372.
    void Save();
    void SetTransparent(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QString proposed_;
};

} // namespace vro::app
