/*
 * Shows one composed picture of the graph in a stay-on-top window that deletes itself when closed,
 * and offers copying it to the clipboard, saving it as a JPEG file and a see-through mode. Open
 * takes the picture from the pane's ComposePicture and proposes a file name built by
 * PictureFileName from the recording's file name. The form keeps the picture in picture_, and
 * TPicturePanel paints it by reference to that member. The check box reaches the panel through
 * SetTransparent, which looks the panel up by its object name. Save encodes the picture in memory
 * and then hands the bytes to WriteFileAtomically.
 */
#include "app/graph/pictureform.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>

#include "app/dialogs/messagedialog.h"
#include "app/graph/graphicframe.h"
#include "app/graph/qtgraphcanvas.h"
#include "app/look/apptext.h"
#include "app/look/buttonlabel.h"
#include "app/look/captions.h"
#include "app/look/colors.h"
#include "app/look/windowlayout.h"
#include "app/main/documents.h"
#include "core/graph/graphview.h"
#include "core/util/atomicfile.h"

namespace vro::app {

namespace {

// The base text number passed to ApplyQtCaptions for this window's captions.
constexpr int kPictureBase = 364;
// Outer margin and spacing of the window's grid, in pixels.
constexpr int kMargin = 2;

// The picture as painted: the plot background see-through when asked.
class TPicturePanel : public QWidget {
public:
    TPicturePanel(const QImage& picture, QWidget* parent) : QWidget(parent), picture_(picture)
    {
        setObjectName(QStringLiteral("PicturePanel"));
        setFixedSize(picture.size());
    }
    void SetTransparent(bool on)
    {
        // The see-through copy is built only on the first request, and later toggles reuse it.
        if (on && see_.isNull()) {
            // ARGB32 gives every pixel a 32-bit QRgb with an alpha byte, so a scan line can be
            // read as a QRgb array and a pixel can be made fully transparent.
            see_ = picture_.convertToFormat(QImage::Format_ARGB32);
            const QRgb key = ToQColor(graph::kPlotBackground).rgb();
            for (int y = 0; y < see_.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(see_.scanLine(y));
                // Only the colour bits are compared and alpha is ignored. A pixel 0xFF123456
                // matches a key 0xFF123456 and becomes 0, which is transparent black; every other
                // pixel stays as it was.
                for (int x = 0; x < see_.width(); ++x)
                    if ((line[x] & 0xFFFFFFu) == (key & 0xFFFFFFu))
                        line[x] = 0;
            }
        }
        transparent_ = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (transparent_) {
            // Source mode writes the zero-alpha pixels into the window as they are, instead of
            // blending them over the form's background. That is what opens the holes.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, see_);
        } else {
            p.drawImage(0, 0, picture_);
        }
    }

private:
    // This refers to the form's picture_ member, and the panel is the form's child, so the image
    // lives as long as the panel.
    const QImage& picture_;
    QImage see_;
    bool transparent_ = false;
};

} // namespace

// Encoding into a memory buffer first means a failed encode touches no file. 90 is the JPEG
// quality.
bool WritePictureJpeg(const QImage& image, const QString& fileName)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 90))
        return false;
    // WriteFileAtomically reports failure by throwing, and the exception becomes the false result.
    try {
        WriteFileAtomically(fileName.toStdString(),
                            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Examples: "data/run1.rec" gives "data/run1.jpg", "a.b.rec" gives "a.b.jpg", and an empty name
// gives an empty string, so Save then preselects nothing.
QString PictureFileName(const QString& recordingFileName)
{
    if (recordingFileName.isEmpty())
        return {};
    const QFileInfo info(recordingFileName);
    const QString dir = info.path();
    const QString name = info.completeBaseName() + QStringLiteral(".jpg");
    // QFileInfo reports the path "." for a bare name, so "run1.rec" gives "run1.jpg" without a
    // directory, while "./run1.rec" keeps its prefix and gives "./run1.jpg".
    return dir == QLatin1String(".") && !recordingFileName.startsWith(QLatin1String("./"))
               ? name
               : dir + QLatin1Char('/') + name;
}

TPictureForm::TPictureForm(const QImage& picture, const QString& proposedName, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), picture_(picture), proposed_(proposedName)
{
    setObjectName(QStringLiteral("TPictureForm"));
    // The form owns itself: the pointer returned by Open must not be deleted by the caller.
    setAttribute(Qt::WA_DeleteOnClose);
    // The window may become see-through where the plot background is: it
    // paints its own background (paintEvent) and the picture punches holes.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(DialogCaption());
    auto* g = new QGridLayout(this);
    g->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    g->setSpacing(kMargin);
    auto* top = MakePanel(QStringLiteral("TopPanel"), TopPanelColor(), this);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(8, 4, 8, 4);
    auto* title = MakeTitleLabel(QStringLiteral("x0xTopLabel"), top);
    topLayout->addWidget(title);
    g->addWidget(top, 0, 0, 1, 2);
    // The panel gets the member picture_, not the argument, so its reference stays valid after the
    // caller's image is gone.
    auto* panel = new TPicturePanel(picture_, this);
    g->addWidget(panel, 1, 0, Qt::AlignLeft | Qt::AlignTop);
    auto* right = MakePanel(QStringLiteral("RightPanel"), MainPanelColor(), this);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(6, 6, 6, 6);
    TransparentCheckBox = new QCheckBox(right);
    TransparentCheckBox->setObjectName(QStringLiteral("x1xTransparentCheckBox"));
    column->addWidget(TransparentCheckBox);
    auto* hint = new QLabel(right);
    hint->setObjectName(QStringLiteral("x4xHintLabel"));
    column->addWidget(hint);
    column->addSpacing(12);
    ClipboardLabel = new TButtonLabel(QStringLiteral("x2xClipboardLabel"), right);
    SaveLabel = new TButtonLabel(QStringLiteral("x3xSaveLabel"), right);
    column->addWidget(ClipboardLabel);
    column->addWidget(SaveLabel);
    column->addStretch(1);
    g->addWidget(right, 1, 1);
    ApplyQtCaptions(this, kPictureBase);
    StyleButtonLabel(ClipboardLabel);
    StyleButtonLabel(SaveLabel);
    connect(TransparentCheckBox, &QCheckBox::toggled, this, &TPictureForm::SetTransparent);
    connect(ClipboardLabel, &TButtonLabel::clicked, this, &TPictureForm::Copy);
    connect(SaveLabel, &TButtonLabel::clicked, this, &TPictureForm::Save);
    // The picture decides the size: the window may shrink, never grow past it.
    adjustSize();
    setMaximumSize(size());
    // The minimum is 200 by 150 but never more than the natural size. A natural size of 640x480
    // gives a minimum of 200x150; a natural size of 180x400 gives 180x150.
    setMinimumSize(std::min(200, width()), std::min(150, height()));
}

TPictureForm* TPictureForm::Open(TGraphicFrame& pane)
{
    // The picture is composed once, so later changes to the graph do not reach this window.
    const QImage picture = pane.ComposePicture();
    const TRecording* r = pane.View().Recording;
    auto* form =
        new TPictureForm(picture, r ? PictureFileName(QString::fromStdString(r->FileName)) : QString(), pane.window());
    // The pane's top left corner in screen coordinates, because the form is a separate top-level
    // window.
    form->move(pane.mapToGlobal(QPoint(0, 0)));
    form->show();
    return form;
}

void TPictureForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // WA_TranslucentBackground leaves the background unpainted, so it is filled here. Otherwise
    // the whole window, not just the keyed pixels, would be see-through.
    p.fillRect(rect(), WindowBackgroundColor());
}

void TPictureForm::SetTransparent(bool on)
{
    // The panel is found by the object name set in its constructor, and the cast relies on that
    // name belonging only to a TPicturePanel.
    if (auto* panel = findChild<QWidget*>(QStringLiteral("PicturePanel")))
        static_cast<TPicturePanel*>(panel)->SetTransparent(on);
}

void TPictureForm::Copy()
{
    // The clipboard always gets the original picture, never the see-through copy.
    if (QClipboard* c = QGuiApplication::clipboard())
        c->setImage(picture_);
}

void TPictureForm::Save()
{
    QFileDialog dialog(this, Txt(369)); // 369: Save picture as ...
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(FileDialogFilter(Txt(370))); // 370: JPEG picture (*.jpg)|*.jpg
    dialog.setDefaultSuffix(Txt(371));                // 371: jpg
    if (!proposed_.isEmpty())
        dialog.selectFile(proposed_);
    // A cancelled dialog, or one with no selected file, writes nothing and shows no message.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    if (!WritePictureJpeg(picture_, dialog.selectedFiles().first()))
        MessageBox(Txt(372), {}, MB_OK | MB_ICONERROR); // 372: The picture could not be saved.
}

} // namespace vro::app
