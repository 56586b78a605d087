/*
 * Connects the core remark tool logic to the graph widget. Each mouse event is handed to the
 * logic, and Apply carries out the answer it returns: a cursor shape, an error message, the modal
 * remark editor, or a repaint. ShowOverlay paints the hover fill, the grip, and the green outlines
 * for anchor, move, width and drag from whatever the logic currently reports. ownPaint_ links the
 * two: it tells the next overlay paint whether the tool itself asked for it.
 */
#include "app/graph/remarktool.h"

#include <QGuiApplication>

#include "app/dialogs/messagedialog.h"
#include "app/graph/graph.h"
#include "app/graph/qtgraphcanvas.h"
#include "app/graph/remarkforms.h"
#include "app/look/apptext.h"
#include "app/look/colors.h"
#include "app/look/windowlayout.h"

namespace vro::app {

using graph::TRect;

namespace {

const QColor kGreen(0, 128, 0);
const QColor kYellow(255, 255, 0);

QColor HoverColor() { return ToQColor(graph::kHoverColor); }
// The grip's marks and its highlight stand out against the hover fill.
QColor GripColor() { return HoverColor().darker(150); }

} // namespace

// ---- TRemark

TRemark::TRemark(TGraph& owner) : TGraphTool(owner), logic_(owner.View()) { SetCursorShape(Qt::IBeamCursor); }

void TRemark::Apply(const graph::TRemarkToolAnswer& a)
{
    if (a.Cursor) {
        switch (*a.Cursor) {
        case graph::TRemarkCursor::Remark: SetCursorShape(Qt::IBeamCursor); break;
        case graph::TRemarkCursor::Hand: SetCursorShape(Qt::OpenHandCursor); break;
        case graph::TRemarkCursor::HandPoint: SetCursorShape(Qt::PointingHandCursor); break;
        case graph::TRemarkCursor::SizeWE: SetCursorShape(Qt::SizeHorCursor); break;
        }
    }
    // An ErrorText of 0 means no error; the ESilentAbort raised after the message is caught so the
    // mouse handler returns normally.
    if (a.ErrorText != 0) {
        try {
            ShowErrorAndAbort(Txt(a.ErrorText));
        } catch (const ESilentAbort&) {
        }
    }
    if (a.OpenEditor) {
        // The editor is modal: no release reaches the graph while it is open,
        // so the press ends when it closes.
        const bool changed = TRemarkToolForm::Execute(View(), a.EditIndex, a.EditX, a.EditY, &owner_);
        // The logic's answer to the closed editor is applied recursively, and the return skips
        // this answer's Repaint flag.
        Apply(logic_.EditorClosed(changed));
        return;
    }
    if (a.Repaint) {
        // The flag is set before update() so the overlay paint that follows counts as the tool's
        // own.
        ownPaint_ = true;
        owner_.update();
    }
}

void TRemark::MouseMove(int x, int y) { Apply(logic_.MouseMove(x, y)); }
void TRemark::MouseDown(int x, int y)
{
    // Pressed is set before the logic runs and then copied back from it, because the logic may end
    // the press itself, as when it opens the editor.
    Pressed = true;
    Apply(logic_.MouseDown(x, y));
    Pressed = logic_.Pressed;
}
void TRemark::MouseUp(int x, int y)
{
    Apply(logic_.MouseUp(x, y));
    Pressed = logic_.Pressed;
}
void TRemark::MouseLeave() { Apply(logic_.Leave()); }

void TRemark::HideReset()
{
    // The logic is reset before the repaint is requested, so that paint finds no highlights to
    // draw.
    logic_.Reset();
    TGraphTool::HideReset();
    owner_.update();
}

void TRemark::ShowOverlay(QPainter& p)
{
    // Any paint the tool did not request is reported to the logic. The flag is cleared on every
    // paint, so only the one paint right after a request counts as the tool's own.
    if (!ownPaint_)
        logic_.PaintedByOthers();
    ownPaint_ = false;
    p.save();
    if (const auto f = logic_.HotFrame()) {
        p.fillRect(ToQRect(*f), HoverColor());
        OutlineRect(p, *f, kYellow);
        const TRect g = graph::GripRect(*f);
        p.setPen(QPen(GripColor(), 0));
        p.drawLine(g.Left, g.Top, g.Right - 1, g.Top);
        p.drawLine(g.Left, g.Top, g.Left, g.Bottom - 1);
        // Three 3x3 marks sit 8 pixels below the grip's top edge, at 3, 8 and 13 pixels from its
        // left edge.
        for (const int dx : {3, 8, 13})
            p.fillRect(g.Left + dx, g.Top + 8, 3, 3, GripColor());
    }
    if (const auto g = logic_.HotGrip())
        p.fillRect(ToQRect(*g).adjusted(1, 1, 0, 0), GripColor().lighter(120));
    if (const auto a = logic_.AnchorHighlight())
        OutlineRect(p, *a, kGreen);
    if (const auto m = logic_.MoveOutline())
        OutlineRect(p, *m, kGreen);
    if (const auto w = logic_.WidthOutline())
        OutlineRect(p, *w, kGreen);
    if (const auto d = logic_.DragMarker()) {
        // The marker is a 10x10 outline centred on the drag target, in the colour of the channel
        // being targeted.
        OutlineRect(p, {d->Target.X - 5, d->Target.Y - 5, d->Target.X + 5, d->Target.Y + 5},
                ToQColor(View().ChannelColor(d->Channel)));
        p.setPen(QPen(Qt::black, 0));
        p.drawLine(d->LineStart.X, d->LineStart.Y, d->Target.X, d->Target.Y);
    }
    p.restore();
}

} // namespace vro::app
