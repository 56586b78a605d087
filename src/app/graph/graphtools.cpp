/*
 * Implements the graph's interactive tools on top of the view. The graph control hands mouse and
 * key events to one TGraphTool, which keeps its state in the view (tool points X1..Y2, cursors,
 * MeasureShown) and asks the owner to repaint. Measuring tools draw lines and markers in
 * ShowOverlay with an inverting pen, so a second line at the same place would cancel the first;
 * that is why equal coordinates are drawn once. View tools end in the view's Zoom followed by
 * ViewChanged. Tracker, delta tracker and navigator own a floating form; closing it sets the
 * view's tool to 0.
 */
#include "app/graph/graphtools.h"

#include <QCursor>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cstdlib>

#include "app/graph/graph.h"
#include "app/graph/qtgraphcanvas.h"
#include "app/graph/rangestatsform.h"
#include "app/main/placement.h"
#include "app/graph/remarktool.h"
#include "app/graph/trackerform.h"
#include "core/config/applicationconfig.h"
#include "core/config/configkeys.h"
#include "core/graph/axislogic.h"

namespace vro::app {

using graph::TGraphicView;

namespace {

// Overlays invert what is below them (drawing the figure twice would
// restore the picture), as the measuring tools always looked.
void InvertPen(QPainter& p, int width = 1)
{
    p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    QPen pen(Qt::black);
    // A width of 0 gives Qt's cosmetic one-pixel pen; wider values are kept as given.
    pen.setWidth(width <= 1 ? 0 : width);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

} // namespace

// ---- TGraphTool

TGraphTool::TGraphTool(TGraph& owner) : owner_(owner) {}
TGraphTool::~TGraphTool() = default;

TGraphicView& TGraphTool::View() const { return owner_.View(); }
int TGraphTool::W() const { return View().XExtent; }
int TGraphTool::H() const { return View().YExtent; }

void TGraphTool::ShowOverlay(QPainter&) {}

void TGraphTool::HideReset()
{
    // The measurement is always cleared, but the control repaints only when an overlay was on
    // screen; the cursor goes back to the widget's default.
    View().MeasureShown = false;
    if (OverlayShown) {
        OverlayShown = false;
        owner_.update();
    }
    owner_.unsetCursor();
}

void TGraphTool::KeyDown(int&, Qt::KeyboardModifiers) {}

void TGraphTool::SetOverlay(bool shown)
{
    // Repaints only on a real change, so repeated calls with the same flag cost nothing.
    if (shown != OverlayShown) {
        OverlayShown = shown;
        owner_.update();
    }
}

void TGraphTool::SetPointsWithOverlay(int x1, int y1, int x2, int y2)
{
    // Unlike SetOverlay this always repaints, because the points moved even when the overlay was
    // already shown.
    View().SetToolPoints(x1, y1, x2, y2);
    OverlayShown = true;
    owner_.update();
}

void TGraphTool::SetCursorShape(Qt::CursorShape shape) { owner_.setCursor(shape); }

QPoint TGraphTool::PointerPos() const { return owner_.mapFromGlobal(QCursor::pos()); }

void TGraphTool::ViewChanged()
{
    // Every zooming tool ends here: the owner's hook, if set, learns of the new ranges first, then
    // the control repaints.
    if (owner_.OnViewChanged)
        owner_.OnViewChanged();
    owner_.update();
}

// ---- TRuler

void TRuler::GrabTest(int x, int y)
{
    // A pointer within 4 pixels of the shown crosshair grabs one of its lines, and the vertical
    // line (X1) wins when both are near. For example, with X1 = 100 a pointer at x = 103 grabs it
    // and gets the horizontal resize cursor. Without an overlay nothing is grabbed.
    const auto& v = View();
    GrabX = OverlayShown && std::abs(v.X1 - x) <= 4;
    GrabY = OverlayShown && std::abs(v.Y1 - y) <= 4 && !GrabX;
    SetCursorShape(GrabX ? Qt::SizeHorCursor : GrabY ? Qt::SizeVerCursor : Qt::CrossCursor);
}

void TRuler::MouseDown(int x, int y)
{
    // The grab is decided before Pressed is set, so a drag that starts on a line keeps moving only
    // that line.
    GrabTest(x, y);
    Pressed = true;
    View().MeasureShown = true;
    MouseMove(x, y);
}

void TRuler::MouseMove(int x, int y)
{
    if (!Pressed) {
        GrabTest(x, y);
        return;
    }
    const auto& v = View();
    // A grabbed line keeps the other coordinate fixed: dragging the vertical line holds y at Y1,
    // so only X1 changes.
    if (GrabX)
        y = v.Y1;
    else if (GrabY)
        x = v.X1;
    // The ruler uses only the first point; the second is passed as 0, 0.
    SetPointsWithOverlay(x, y, 0, 0);
}

void TRuler::MouseUp(int x, int y)
{
    Pressed = false;
    // After release the cursor shape is recomputed for the current position.
    GrabTest(x, y);
}

void TRuler::KeyDown(int& key, Qt::KeyboardModifiers)
{
    auto& v = View();
    // Arrow keys move the crosshair by one pixel only while a measurement is shown; afterwards the
    // grab state follows the real pointer position.
    if (v.MeasureShown) {
        int dx = 0, dy = 0;
        switch (key) {
        case Qt::Key_Left: dx = -1; break;
        case Qt::Key_Right: dx = 1; break;
        case Qt::Key_Up: dy = -1; break;
        case Qt::Key_Down: dy = 1; break;
        default: break;
        }
        if (dx || dy)
            SetPointsWithOverlay(v.X1 + dx, v.Y1 + dy, 0, 0);
        const QPoint p = PointerPos();
        GrabTest(p.x(), p.y());
    }
    // key ends as 0 on every call, whether or not it moved the crosshair.
    key = 0;
}

void TRuler::ShowOverlay(QPainter& p)
{
    const auto& v = View();
    if (!v.MeasureShown || !OverlayShown)
        return;
    p.save();
    InvertPen(p);
    // The lines span the control's own size rather than the view extent.
    p.drawLine(0, v.Y1, owner_.width() - 1, v.Y1);
    p.drawLine(v.X1, 0, v.X1, owner_.height() - 1);
    p.restore();
}

// ---- TCaliper

void TCaliper::GrabTest(int x, int y)
{
    const auto& v = View();
    const bool on = OverlayShown;
    // Grabs are tried in the order X1, X2, Y1, Y2: each flag is set only when no earlier one is.
    GrabX1 = on && std::abs(v.X1 - x) <= 4;
    GrabX2 = on && std::abs(v.X2 - x) <= 4 && !GrabX1;
    GrabY1 = on && std::abs(v.Y1 - y) <= 4 && !GrabX1 && !GrabX2;
    GrabY2 = on && std::abs(v.Y2 - y) <= 4 && !GrabX1 && !GrabX2 && !GrabY1;
    SetCursorShape((GrabX1 || GrabX2) ? Qt::SizeHorCursor : (GrabY1 || GrabY2) ? Qt::SizeVerCursor : Qt::CrossCursor);
}

void TCaliper::MouseDown(int x, int y)
{
    View().MeasureShown = true;
    GrabTest(x, y);
    Pressed = true;
    // The overlay is hidden first; MouseMove below shows it again with the new points.
    SetOverlay(false);
    // A press away from every line starts a new box. Its first point sits one pixel up and left of
    // the press, and MouseMove then puts the second point at the pointer.
    if (!GrabX1 && !GrabX2 && !GrabY1 && !GrabY2)
        View().SetToolPoints(x - 1, y - 1, x + 1, y + 1);
    MouseMove(x, y);
}

void TCaliper::MouseMove(int x, int y)
{
    if (!Pressed) {
        GrabTest(x, y);
        return;
    }
    const auto& v = View();
    int x1 = v.X1, y1 = v.Y1, x2 = v.X2, y2 = v.Y2;
    // The dragged coordinate is clamped to 0..W() and 0..H() inclusive, so a pointer at x = -5
    // sets the edge to 0.
    const int cx = std::clamp(x, 0, W()), cy = std::clamp(y, 0, H());
    if (GrabX1)
        x1 = cx;
    else if (GrabX2)
        x2 = cx;
    else if (GrabY1)
        y1 = cy;
    else if (GrabY2)
        y2 = cy;
    else {
        // No grab: the free corner (X2, Y2) follows the pointer.
        x2 = cx;
        y2 = cy;
    }
    SetPointsWithOverlay(x1, y1, x2, y2);
}

void TCaliper::MouseUp(int x, int y)
{
    Pressed = false;
    GrabTest(x, y);
}

void TCaliper::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    auto& v = View();
    if (v.MeasureShown) {
        int dx = 0, dy = 0;
        switch (key) {
        case Qt::Key_Left: dx = -1; break;
        case Qt::Key_Right: dx = 1; break;
        case Qt::Key_Up: dy = -1; break;
        case Qt::Key_Down: dy = 1; break;
        default: break;
        }
        if (dx || dy) {
            // Shift alone moves only the second point. Any other combination, including Shift with
            // Ctrl or Alt, moves both points together.
            const bool onlySecond =
                (shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ShiftModifier;
            if (onlySecond)
                SetPointsWithOverlay(v.X1, v.Y1, v.X2 + dx, v.Y2 + dy);
            else
                SetPointsWithOverlay(v.X1 + dx, v.Y1 + dy, v.X2 + dx, v.Y2 + dy);
        }
        const QPoint p = PointerPos();
        GrabTest(p.x(), p.y());
    }
    key = 0;
}

void TCaliper::ShowOverlay(QPainter& p)
{
    const auto& v = View();
    if (!v.MeasureShown || !OverlayShown)
        return;
    p.save();
    InvertPen(p);
    const int w = owner_.width() - 1, h = owner_.height() - 1;
    p.drawLine(0, v.Y1, w, v.Y1);
    // The second line is skipped when it coincides with the first, since a second inverted line
    // there would erase it.
    if (v.Y2 != v.Y1)
        p.drawLine(0, v.Y2, w, v.Y2);
    p.drawLine(v.X1, 0, v.X1, h);
    if (v.X2 != v.X1)
        p.drawLine(v.X2, 0, v.X2, h);
    p.restore();
}

// ---- TMagnifier

void TMagnifier::SetCorner(int x, int y)
{
    auto& v = View();
    // Only the first point follows the pointer. Outside is true when the view stores a different
    // point than the one given, and then no zoom is applied.
    v.SetToolPoints(x, y, v.X2, v.Y2);
    Outside = v.X1 != x || v.Y1 != y;
}

void TMagnifier::MouseDown(int x, int y)
{
    Pressed = true;
    // Both points start at the press, so the rectangle begins empty.
    View().SetToolPoints(x, y, x, y);
    SetCorner(x, y);
    SetOverlay(true);
}

void TMagnifier::SetIdleCursor() { SetCursorShape(Qt::CrossCursor); }

void TMagnifier::MouseMove(int x, int y)
{
    if (!Pressed) {
        SetIdleCursor();
        return;
    }
    SetCorner(x, y);
    // The dotted rectangle is shown only while the view accepts the corner.
    OverlayShown = !Outside;
    owner_.update();
}

void TMagnifier::MouseUp(int x, int y)
{
    if (!Pressed)
        return;
    // The overlay goes off before the zoom, so no rectangle is left drawn on the new picture.
    SetOverlay(false);
    SetCorner(x, y);
    Apply();
    Pressed = false;
}

graph::TRect TMagnifier::ApplyRect() const
{
    graph::TRect r = View().SnappedRect();
    // Rectangles narrower or lower than 20 pixels grow evenly around their centre. Integer halving
    // means a width of 8 becomes 20 (d = 6), but a width of 9 becomes 19 (d = 5).
    if (r.Width() < 20) {
        const int d = (20 - r.Width()) / 2;
        r.Left -= d;
        r.Right += d;
    }
    if (r.Height() < 20) {
        const int d = (20 - r.Height()) / 2;
        r.Top -= d;
        r.Bottom += d;
    }
    return r;
}

void TMagnifier::Apply()
{
    if (Outside)
        return;
    const graph::TRect r = ApplyRect();
    const double w = W(), h = H();
    // Zoom receives, in order: the rectangle's height as a fraction of H, its distance from the
    // lower edge, its width as a fraction of W, and its left edge. For example, with H = 200, Top
    // = 50 and Bottom = 150 the first two are 0.5 and 0.25.
    View().Zoom((r.Bottom - r.Top) / h, (h - r.Bottom) / h, (r.Right - r.Left) / w, r.Left / w);
    ViewChanged();
}

void TMagnifier::ShowOverlay(QPainter& p)
{
    if (!OverlayShown)
        return;
    const graph::TRect r = View().SnappedRect();
    p.save();
    InvertPen(p);
    QPen pen = p.pen();
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.drawRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)));
    // A second rectangle one pixel inside is drawn only when it would not collapse onto the first.
    if (r.Width() > 2 && r.Height() > 2)
        p.drawRect(QRect(QPoint(r.Left + 1, r.Top + 1), QPoint(r.Right - 2, r.Bottom - 2)));
    p.restore();
}

void TInversMagnifier::SetIdleCursor() { SetCursorShape(Qt::CrossCursor); }

void TInversMagnifier::Apply()
{
    if (Outside)
        return;
    const graph::TRect r = ApplyRect();
    const double w = W(), h = H();
    // Same rectangle as the magnifier, but the two size fractions are negated (Top - Bottom, Left
    // - Right).
    View().Zoom((r.Top - r.Bottom) / h, (h - r.Bottom) / h, (r.Left - r.Right) / w, r.Left / w);
    ViewChanged();
}

// ---- THand

void THand::SetCorner(int x, int y)
{
    auto& v = View();
    // As in the magnifier, the first point tracks the pointer while X2/Y2 keep the press point.
    v.SetToolPoints(x, y, v.X2, v.Y2);
    Outside = v.X1 != x || v.Y1 != y;
}

void THand::MouseDown(int x, int y)
{
    Pressed = true;
    View().SetToolPoints(x, y, x, y);
    SetCorner(x, y);
    ShiftX = ShiftY = 0;
}

void THand::MouseMove(int x, int y)
{
    if (!Pressed) {
        SetCursorShape(Qt::OpenHandCursor);
        return;
    }
    SetCorner(x, y);
    const auto& v = View();
    // The shift is pointer minus press point, or 0 when the view did not take the point. Dragging
    // from x = 100 to 130 gives ShiftX = 30, and the displacement is sent only when it changed.
    const int sx = Outside ? 0 : v.X1 - v.X2, sy = Outside ? 0 : v.Y1 - v.Y2;
    if (sx != ShiftX || sy != ShiftY) {
        ShiftX = sx;
        ShiftY = sy;
        owner_.SetDisplacement(QPoint(ShiftX, ShiftY));
    }
}

void THand::MouseUp(int x, int y)
{
    if (!Pressed)
        return;
    SetCorner(x, y);
    Pressed = false;
    // The temporary displacement is removed before the view is moved by the same amount.
    owner_.SetDisplacement(QPoint());
    if (!Outside) {
        // The drag becomes a pure shift: size fractions 0, vertical ShiftY / H and horizontal
        // -ShiftX / W. Moving 30 pixels right on W = 300 gives -0.1.
        View().Zoom(0, static_cast<double>(ShiftY) / H(), 0, -static_cast<double>(ShiftX) / W());
        ViewChanged();
    }
    SetCursorShape(Qt::OpenHandCursor);
}

// ---- Tracker markers

void DrawTrackerMarkers(QPainter& p, const TGraphicView& view, std::int32_t i, int controlWidth, int controlHeight)
{
    const std::int32_t x = view.SampleToX(i);
    // Nothing is drawn when cursor i has no position or maps outside 0..controlWidth.
    if (x == vro::NoValue || x < 0 || x > controlWidth)
        return;
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (int n : view.DrawList) {
        // The channel used as horizontal axis gets no square.
        if (n == view.XAxisIndex())
            continue;
        const std::int32_t y = view.SampleToY(n, i);
        if (y == vro::NoValue || y < 0 || y > controlHeight)
            continue;
        QPen pen(ToQColor(view.ChannelColor(n)));
        pen.setWidth(2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Each square is 8 by 8 pixels starting 3 up and left of the sample point, drawn opaque in
        // the channel colour with a 2-pixel pen.
        p.drawRect(QRect(x - 3, y - 3, 8, 8));
    }
    // The vertical cursor line appears only when XAxisIndex is negative, and it is inverted like
    // the other overlays.
    if (view.XAxisIndex() < 0) {
        InvertPen(p);
        p.drawLine(x, 0, x, controlHeight - 1);
    }
    p.restore();
}

// ---- TTracker

TTracker::TTracker(TGraph& owner) : TGraphTool(owner)
{
    auto& v = View();
    form_ = std::make_unique<TTrackerForm>(false, &owner_);
    // The entry range comes from the recording's time index bounds. Without a recording or time
    // channel the form keeps its own MinIndex and MaxIndex.
    if (v.Recording && v.Recording->Time) {
        form_->MinIndex = v.Recording->Time->FirstIndex;
        form_->MaxIndex = v.Recording->Time->LastIndex;
    }
    form_->Value1 = form_->MinIndex;
    form_->OnChange = [this] { MoveTo(form_->Value1); };
    // Closing the form asks the view to drop the tool, which ends this object.
    form_->OnCloseRequest = [this] { View().SetTool(0); };
    form_->SetValue1(form_->Value1, false);
    if (owner_.TrackerAnchor)
        form_->PlaceAt(owner_.TrackerAnchor());
    form_->show();
    MoveTo(form_->Value1);
}

TTracker::~TTracker()
{
    if (form_) {
        // The callbacks are cleared before hide so no form event reaches a tool that is being
        // destroyed.
        form_->OnChange = nullptr;
        form_->OnCloseRequest = nullptr;
        form_->hide();
    }
}

void TTracker::MoveTo(std::int32_t i)
{
    auto& v = View();
    v.MeasureShown = true;
    v.SetCursor1(i);
    OverlayShown = true;
    owner_.update();
    // The time label is refreshed on every move, whichever way the cursor came.
    form_->TimeLabel->setText(QString::fromStdString(graph::TrackerTimeText(v, i)));
}

void TTracker::MouseDown(int x, int y)
{
    // A press moves the cursor only when XAxisIndex is negative; the measurement is shown in
    // either case.
    if (View().XAxisIndex() < 0) {
        Pressed = true;
        MouseMove(x, y);
    }
    View().MeasureShown = true;
}

void TTracker::MouseMove(int x, int)
{
    auto& v = View();
    if (v.XAxisIndex() >= 0 || !v.Recording)
        return;
    SetCursorShape(Qt::CrossCursor);
    // The pointer's share of the width is turned into a sample index by the time channel; x = 250
    // on W = 500 asks for the index at relative position 0.5.
    if (Pressed)
        form_->SetValue1(v.Recording->Time->RelativeToIndex(static_cast<double>(x) / W()));
}

void TTracker::MouseUp(int, int)
{
    if (View().XAxisIndex() >= 0)
        return;
    Pressed = false;
    // On release the form takes focus with its entry selected, so a typed index replaces it.
    form_->activateWindow();
    form_->Edit->setFocus();
    form_->Edit->selectAll();
}

void TTracker::ShowOverlay(QPainter& p)
{
    if (View().MeasureShown)
        DrawTrackerMarkers(p, View(), View().Cursor1, owner_.width(), owner_.height());
}

// ---- TDeltaTracker

TDeltaTracker::TDeltaTracker(TGraph& owner) : TGraphTool(owner)
{
    auto& v = View();
    form_ = std::make_unique<TTrackerForm>(true, &owner_);
    if (v.Recording && v.Recording->Time) {
        form_->MinIndex = v.Recording->Time->FirstIndex;
        form_->MaxIndex = v.Recording->Time->LastIndex;
    }
    form_->OnChange = [this] { MoveTo(form_->Value1, form_->Value2); };
    form_->OnCloseRequest = [this] { View().SetTool(0); };
    form_->OnStatisticsClick = [this] { ShowStatistics(!stats_); };
    form_->SetValue1(form_->MinIndex, false);
    // The second cursor starts at sample 0, kept inside the window.
    form_->SetValue2(0, false);
    if (owner_.TrackerAnchor)
        form_->PlaceAt(owner_.TrackerAnchor());
    form_->show();
    // The statistics window reopens when the stored flag says it was open.
    if (owner_.Config && cfg::Read(owner_.Config->List(), cfg::kRangeStatisticsShown))
        ShowStatistics(true);
    MoveTo(form_->Value1, form_->Value2);
}

TDeltaTracker::~TDeltaTracker()
{
    if (form_) {
        form_->OnChange = nullptr;
        form_->OnCloseRequest = nullptr;
        form_->OnStatisticsClick = nullptr;
        form_->hide();
    }
    // Closes with the tool; the choice stays for the next delta tracker.
    if (stats_) {
        // Only the window's placement is saved here; kRangeStatisticsShown is not written.
        if (owner_.Config)
            StoreWindowPlacement(*owner_.Config, QStringLiteral("StatisticsForm"), stats_.get());
        stats_->OnCloseRequest = nullptr;
        stats_->hide();
    }
}

void TDeltaTracker::ShowStatistics(bool shown)
{
    // The flag is written first, so closing the window through OnCloseRequest also records it as
    // closed.
    if (owner_.Config)
        cfg::Write(owner_.Config->List(), cfg::kRangeStatisticsShown, shown);
    if (!shown) {
        if (stats_) {
            if (owner_.Config)
                StoreWindowPlacement(*owner_.Config, QStringLiteral("StatisticsForm"), stats_.get());
            stats_->OnCloseRequest = nullptr;
            stats_->hide();
            // This may run inside the window's own close event.
            stats_.release()->deleteLater();
        }
        return;
    }
    // An open window is left as it is.
    if (stats_)
        return;
    stats_ = std::make_unique<TRangeStatsForm>(&owner_);
    stats_->OnCloseRequest = [this] { ShowStatistics(false); };
    if (owner_.Config)
        RestoreWindowPlacement(*owner_.Config, QStringLiteral("StatisticsForm"), stats_.get());
    // The window is filled from the current cursors before it is shown.
    stats_->Update(View());
    stats_->show();
}

void TDeltaTracker::MoveTo(std::int32_t a, std::int32_t b)
{
    auto& v = View();
    v.MeasureShown = true;
    v.SetCursor1(a);
    v.SetCursor2(b);
    OverlayShown = true;
    owner_.update();
    form_->TimeLabel->setText(QString::fromStdString(graph::TrackerTimeText(v, a)));
    form_->TimeLabel2->setText(QString::fromStdString(graph::TrackerTimeText(v, b)));
    form_->DiffTimeLabel->setText(QString::fromStdString(graph::TrackerDiffText(v)));
    // The statistics follow each cursor move while the window is open.
    if (stats_)
        stats_->Update(v);
}

void TDeltaTracker::GrabTest(int x)
{
    const auto& v = View();
    const int xa = v.SampleToX(v.Cursor1), xb = v.SampleToX(v.Cursor2);
    // Grabbing compares the screen positions of both cursors within 4 pixels, with cursor 1
    // winning when both are near.
    GrabC1 = OverlayShown && std::abs(xa - x) <= 4;
    GrabC2 = OverlayShown && std::abs(xb - x) <= 4 && !GrabC1;
    SetCursorShape((GrabC1 || GrabC2) ? Qt::SizeHorCursor : Qt::CrossCursor);
}

void TDeltaTracker::MouseDown(int x, int y)
{
    auto& v = View();
    if (v.XAxisIndex() < 0 && v.Recording) {
        GrabTest(x);
        Pressed = true;
        // A press away from both cursors places them one pixel left and right of the press, and
        // the drag then moves cursor 2.
        if (!GrabC1 && !GrabC2) {
            const auto& t = *v.Recording->Time;
            v.SetCursor1(t.RelativeToIndex((x - 1.0) / W()));
            v.SetCursor2(t.RelativeToIndex((x + 1.0) / W()));
        }
        MouseMove(x, y);
    }
    v.MeasureShown = true;
}

void TDeltaTracker::MouseMove(int x, int)
{
    auto& v = View();
    if (v.XAxisIndex() >= 0 || !v.Recording)
        return;
    if (!Pressed) {
        GrabTest(x);
        return;
    }
    const auto& t = *v.Recording->Time;
    // x is clamped to 0..W() before conversion, so dragging past an edge stops at the sample of
    // that edge.
    const std::int32_t i = t.RelativeToIndex(static_cast<double>(std::clamp(x, 0, W())) / W());
    // Only a grab on cursor 1 moves cursor 1; a grab on cursor 2 or a fresh drag moves cursor 2.
    const std::int32_t a = GrabC1 ? i : v.Cursor1;
    const std::int32_t b = GrabC1 ? v.Cursor2 : i;
    // Set both without notifications, then move once.
    form_->SetValue1(a, false);
    form_->SetValue2(b, false);
    MoveTo(form_->Value1, form_->Value2);
}

void TDeltaTracker::MouseUp(int x, int)
{
    if (View().XAxisIndex() >= 0)
        return;
    Pressed = false;
    GrabTest(x);
}

void TDeltaTracker::ShowOverlay(QPainter& p)
{
    const auto& v = View();
    if (!v.MeasureShown)
        return;
    const int xa = v.SampleToX(v.Cursor1), xb = v.SampleToX(v.Cursor2);
    // Markers are drawn only when both cursors are on screen; one visible cursor alone shows
    // nothing.
    if (xa == vro::NoValue || xb == vro::NoValue || xa < 0 || xb < 0 || xa > owner_.width() || xb > owner_.width())
        return;
    DrawTrackerMarkers(p, v, v.Cursor1, owner_.width(), owner_.height());
    // The second marker set is skipped at the same x, as its inverted line would cancel the first.
    if (xb != xa)
        DrawTrackerMarkers(p, v, v.Cursor2, owner_.width(), owner_.height());
}

// ---- TNavigator

TNavigator::TNavigator(TGraph& owner) : TGraphTool(owner)
{
    form_ = std::make_unique<TNavigatorForm>(&owner_);
    form_->OnChange = [this] { Step(); };
    form_->OnCloseRequest = [this] { View().SetTool(0); };
    if (owner_.NavigatorAnchor)
        form_->PlaceAt(owner_.NavigatorAnchor());
    form_->show();
    form_->activateWindow();
    form_->setFocus();
    // With F and S at 0, both branches of Step pass Zoom(1, 0, 1, 0).
    form_->F = form_->S = 0;
    Step();
}

TNavigator::~TNavigator()
{
    if (form_) {
        form_->OnChange = nullptr;
        form_->OnCloseRequest = nullptr;
        form_->hide();
    }
}

void TNavigator::Step()
{
    auto& v = View();
    const double f = form_->F, s = form_->S;
    // In ShiftZoom mode F and S enter the size arguments as 1 - value, with offsets 0. Otherwise
    // the sizes stay 1 and F and S are the offsets.
    if (form_->ShiftZoom)
        v.Zoom(1 - s, 0, 1 - f, 0);
    else
        v.Zoom(1, s, 1, f);
    ViewChanged();
}

void TNavigator::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // Keys that reach the pane while the window is not focused act the same.
    if (form_->HandleKey(key, shift))
        key = 0;
}

std::unique_ptr<TGraphTool> CreateTool(int number, TGraph& owner)
{
    // Any number without a case, including 0, yields nullptr.
    switch (number) {
    case graph::toolRuler: return std::make_unique<TRuler>(owner);
    case graph::toolCaliper: return std::make_unique<TCaliper>(owner);
    case graph::toolTracker: return std::make_unique<TTracker>(owner);
    case graph::toolNavigator: return std::make_unique<TNavigator>(owner);
    case graph::toolMagnifier: return std::make_unique<TMagnifier>(owner);
    case graph::toolInversMagnifier: return std::make_unique<TInversMagnifier>(owner);
    case graph::toolHand: return std::make_unique<THand>(owner);
    case graph::toolDeltaTracker: return std::make_unique<TDeltaTracker>(owner);
    case graph::toolRemark: return std::make_unique<TRemark>(owner);
    default: return nullptr;
    }
}

} // namespace vro::app
