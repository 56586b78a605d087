/*
 * Shows the property sheet of one recording. TPropertiesFrame builds the sheet with core's
 * BuildPropertySheet into sheet_ and sizes a paint box inside a scroll area. TPropertiesPaintBox
 * reads the frame's sheet back on every paint event. Rebuild runs on a new recording, when the
 * pane is shown, and on ApplyTexts; without a recording, nothing is rebuilt and the pane stays
 * hidden.
 */
#include "app/panes/propertiesframe.h"

#include "app/look/windowlayout.h"
#include "core/recording/recording.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vro::app {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
} // namespace

TPropertiesPaintBox::TPropertiesPaintBox(TPropertiesFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    setObjectName(QStringLiteral("PaintBox1"));
    // Opaque painting is declared because paintEvent fills its whole rect before drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPropertiesPaintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(248, 248, 248));
    QFont normal = font();
    normal.setPointSize(vro::kSheetFontSize);
    QFont bold = normal;
    bold.setBold(true);
    p.setPen(Qt::black);
    const int w = width();
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    // Each entry carries its own Top, so positions come from core and not from the loop order.
    for (const auto& e : frame_.Sheet().Entries) {
        if (e.Heading) {
            p.setFont(bold);
            p.drawText(QRect(vro::kSheetLabelLeft, e.Top, w - 2 * vro::kSheetLabelLeft, vro::kSheetHeadingStep), flags,
                       Q(e.Label));
        } else {
            p.setFont(normal);
            // The label is clipped to its column so a long label cannot run into the value. The
            // value is clipped to the box's right edge.
            p.setClipRect(
                QRect(vro::kSheetLabelLeft, e.Top, vro::kSheetLabelRight - vro::kSheetLabelLeft, vro::kSheetRowHeight));
            p.drawText(
                QRect(vro::kSheetLabelLeft, e.Top, vro::kSheetLabelRight - vro::kSheetLabelLeft, vro::kSheetRowHeight),
                flags, Q(e.Label));
            p.setClipRect(QRect(vro::kSheetValueLeft, e.Top, w - vro::kSheetValueLeft, vro::kSheetRowHeight));
            p.drawText(QRect(vro::kSheetValueLeft, e.Top, w - vro::kSheetValueLeft, vro::kSheetRowHeight), flags,
                       Q(e.Value));
            // Clipping is switched off so the next heading is drawn unclipped.
            p.setClipping(false);
        }
    }
}

TPropertiesFrame::TPropertiesFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TPropertiesFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    topLabel_ = MakeTitleLabel(QStringLiteral("TopLabel"), this);
    layout->addWidget(topLabel_);
    scrollBox_ = new QScrollArea(this);
    scrollBox_->setObjectName(QStringLiteral("ScrollBox"));
    // Not resizable: FitPaintBox sizes the box itself. The width always follows the viewport, so
    // there is no horizontal scrolling.
    scrollBox_->setWidgetResizable(false);
    scrollBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paintBox_ = new TPropertiesPaintBox(*this, scrollBox_);
    scrollBox_->setWidget(paintBox_);
    layout->addWidget(scrollBox_, 1);
    // Starts hidden; it appears only through SetShown with a recording set.
    hide();
}

void TPropertiesFrame::SetRecording(vro::TRecording* recording)
{
    recording_ = recording;
    if (!recording_) {
        hide();
        return;
    }
    Rebuild();
}

void TPropertiesFrame::SetShown(bool flag)
{
    // SetShown(true) without a recording keeps the pane hidden. Rebuild runs only when the pane
    // actually ends up visible.
    setVisible(flag && recording_);
    if (isVisible())
        Rebuild();
}

void TPropertiesFrame::ApplyTexts()
{
    if (recording_)
        Rebuild();
}

void TPropertiesFrame::Rebuild()
{
    if (!recording_)
        return;
    topLabel_->setText(Q(recording_->GetDisplayFileName()));
    sheet_ = vro::BuildPropertySheet(*recording_);
    FitPaintBox();
    paintBox_->update();
}

void TPropertiesFrame::FitPaintBox()
{
    const int width = scrollBox_->viewport()->width();
    // A sheet 300 high in a 500-high viewport gives a 500-high box, so the background fills the
    // view. A sheet 800 high gives 800, and the area scrolls.
    const int height = std::max(sheet_.Height, scrollBox_->viewport()->height());
    paintBox_->resize(width, height);
}

void TPropertiesFrame::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Refits on every resize, since the box width must follow the viewport width.
    FitPaintBox();
}

QString TPropertiesFrame::SheetText() const
{
    QStringList lines;
    for (const auto& e : sheet_.Entries)
        lines << (e.Heading ? Q(e.Label) : Q(e.Label) + QLatin1Char('\t') + Q(e.Value));
    return lines.join(QLatin1Char('\n'));
}

} // namespace vro::app
