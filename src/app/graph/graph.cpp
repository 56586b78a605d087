/*
 * A plot widget that draws the view's curves once into an off-screen image and copies that image
 * on every paint. EnsureBitmap redraws it fully only when the size, the recording's view state
 * text or the forced flag calls for it. The active tool paints its overlay, and the remarks are
 * painted, over the copy on each paint. Mouse and key input goes to the current tool object, which
 * SelectTool rebuilds from the view's ActiveTool.
 */
#include "app/graph/graph.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/graph/graphtools.h"
#include "app/graph/qtgraphcanvas.h"
#include "app/graph/remarktool.h"

namespace vro::app {

TGraph::TGraph(graph::TGraphicView& view, QWidget* parent) : QWidget(parent), view_(view)
{
    setObjectName(QStringLiteral("Graph"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumSize(100, 40);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    setFont(f);
}

TGraph::~TGraph() = default;

// The old tool gets HideReset before it is destroyed, so its overlay state is dropped. The new
// tool is made from view_.ActiveTool, and the repaint shows the new overlay over the unchanged
// bitmap.
void TGraph::SelectTool()
{
    if (tool_)
        tool_->HideReset();
    tool_.reset();
    tool_ = CreateTool(view_.ActiveTool, *this);
    update();
}

void TGraph::ForceRedraw()
{
    forced_ = true;
    update();
}

void TGraph::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    if (tool_)
        tool_->KeyDown(key, shift);
}

void TGraph::SetDisplacement(QPoint shift)
{
    displacement_ = shift;
    update();
}

// The view first gets the size with no metrics, then again with a measuring callback for this
// widget's font. The lambda holds its own copy of fm, so it does not refer to this local after the
// function returns.
void TGraph::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    view_.SetSize(width(), height(), nullptr);
    // Divisions come from the label width of the X axis in this font.
    const QFontMetrics fm(font());
    graph::TCanvasMetrics m{[fm](const std::string& s) { return fm.horizontalAdvance(QString::fromStdString(s)); },
                            fm.height()};
    view_.SetSize(width(), height(), &m);
}

void TGraph::EnsureBitmap()
{
    if (view_.PaintSuspended || !view_.Recording)
        return;
    const std::string state = view_.Recording->GetViewState();
    // For example, after a resize from 400×300 to 500×300 the image size no longer matches, so the
    // curves are drawn again even though the view state text is the same.
    if (forced_ || bitmap_.size() != size() || state != drawnState_) {
        if (tool_)
            tool_->HideReset();
        FullRedraw();
    }
}

void TGraph::FullRedraw()
{
    // The flag is cleared first, so only a later ForceRedraw can request another forced redraw.
    forced_ = false;
    if (bitmap_.size() != size())
        bitmap_ = QImage(size(), QImage::Format_RGB32);
    view_.SetShiftMode();
    // The state is stored before rendering, so EnsureBitmap compares later states with the one
    // this image shows. Each full redraw also adds it to the history.
    drawnState_ = view_.Recording->GetViewState();
    view_.AddToHistory(drawnState_);
    bitmap_.fill(ToQColor(graph::kPlotBackground));
    QPainter p(&bitmap_);
    p.setFont(font());
    graph::TGraphRenderer renderer;
    bool busy = false;
    // A slow redraw shows the busy cursor and reports its progress; the
    // curves drawn so far appear with the next paint.
    renderer.OnProgress = [&] {
        // The busy flag sets the override cursor only once, however often progress is reported. It
        // also makes sure the cursor is restored only if it was set.
        if (!busy) {
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
            busy = true;
        }
        emit RedrawProgress();
    };
    RenderGraph(view_, p, QPoint(0, 0), renderer);
    if (busy)
        QGuiApplication::restoreOverrideCursor();
    ++fullRedraws_;
    if (OnRedrawn)
        OnRedrawn();
}

void TGraph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!view_.Recording) {
        p.fillRect(rect(), ToQColor(graph::kPlotBackground));
        return;
    }
    if (!view_.PaintSuspended)
        EnsureBitmap();
    // While the hand tool drags, only the shifted image on white is shown. The tool overlay and
    // the remarks wait until the displacement is back to zero.
    if (!displacement_.isNull()) {
        p.fillRect(rect(), Qt::white);
        p.drawImage(displacement_, bitmap_);
        return;
    }
    p.drawImage(0, 0, bitmap_);
    if (view_.PaintSuspended)
        return;
    if (tool_)
        tool_->ShowOverlay(p);
    DrawRemarks(view_, p);
}

void TGraph::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The release is passed on only after this widget saw the matching left press. A release that
    // arrives without a press is ignored.
    mouseDown_ = true;
    if (tool_)
        tool_->MouseDown(event->position().toPoint().x(), event->position().toPoint().y());
}

void TGraph::mouseMoveEvent(QMouseEvent* event)
{
    if (tool_)
        tool_->MouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void TGraph::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !mouseDown_)
        return;
    mouseDown_ = false;
    if (tool_)
        tool_->MouseUp(event->position().toPoint().x(), event->position().toPoint().y());
}

void TGraph::leaveEvent(QEvent* event)
{
    if (tool_)
        tool_->MouseLeave();
    QWidget::leaveEvent(event);
}

void TGraph::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    KeyDown(key, event->modifiers());
    // The tool sets key to 0 when it handles the key. Any other key goes to QWidget's default
    // handling.
    if (key == 0)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

} // namespace vro::app
