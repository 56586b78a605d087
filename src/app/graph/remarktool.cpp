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

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// A rectangle's outline inside its bounds (Qt draws the right and bottom
// edges one pixel further out).
void Outline(QPainter& p, const TRect& r, const QColor& c)
{
    p.setPen(QPen(c, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
}

const QColor kGreen(0, 128, 0);
const QColor kYellow(255, 255, 0);

QColor HoverColor() { return ToQColor(graph::kHoverColor); }
// The grip's marks and its highlight stand out against the hover fill.
QColor GripColor() { return HoverColor().darker(150); }

} // namespace

QFont RemarkFont(int size, bool bold, bool italic, bool underline)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(std::clamp(size, 6, 60));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

void DrawRemark(graph::TGraphicView& view, int i, QPainter& p)
{
    if (!view.Recording || i < 0 || i >= view.RemarkCount())
        return;
    const TRemarkData& r = view.Recording->Remarks[static_cast<std::size_t>(i)];
    const graph::TRemarkPlacement pl = graph::PlaceRemark(view, r);
    if (!pl.Drawn)
        return;
    const QFont f = RemarkFont(pl.FontSize, r.IsBold, r.IsItalic, r.IsUnderlined);
    p.setFont(f);
    QString text = QString::fromStdString(pl.Text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QFontMetrics fm(f);
    const int h = fm.boundingRect(QRect(0, 0, pl.WrapWidth, 1 << 24), Qt::TextWordWrap, text).height();
    const TRect textRect = graph::RemarkTextRect(pl, h);
    const TRect frame = graph::RemarkFrame(pl, h);
    p.setPen(FromBgr(static_cast<unsigned>(r.FontColor) & 0xFFFFFFu));
    p.setBrush(Qt::NoBrush);
    p.drawText(ToQRect(textRect), Qt::TextWordWrap, text);
    Outline(p, frame, Qt::black);
    view.SetRemarkRect(i, frame);
    if (pl.HasAnchor) {
        const graph::TPoint c = graph::LeaderCorner(frame, {pl.Ax, pl.Ay});
        p.setPen(QPen(Qt::black, 0));
        p.drawLine(c.X, c.Y, pl.Ax, pl.Ay);
        const TRect sq = graph::AnchorSquare({pl.Ax, pl.Ay});
        p.fillRect(ToQRect(sq), Qt::black);
    }
}

void DrawRemarks(graph::TGraphicView& view, QPainter& p)
{
    p.save();
    for (int i = 0; i < view.RemarkCount(); ++i)
        DrawRemark(view, i, p);
    p.restore();
}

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
        Apply(logic_.EditorClosed(changed));
        return;
    }
    if (a.Repaint) {
        ownPaint_ = true;
        owner_.update();
    }
}

void TRemark::MouseMove(int x, int y) { Apply(logic_.MouseMove(x, y)); }
void TRemark::MouseDown(int x, int y)
{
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
    logic_.Reset();
    TGraphTool::HideReset();
    owner_.update();
}

void TRemark::ShowOverlay(QPainter& p)
{
    if (!ownPaint_)
        logic_.PaintedByOthers();
    ownPaint_ = false;
    p.save();
    if (const auto f = logic_.HotFrame()) {
        p.fillRect(ToQRect(*f), HoverColor());
        Outline(p, *f, kYellow);
        const TRect g = graph::GripRect(*f);
        p.setPen(QPen(GripColor(), 0));
        p.drawLine(g.Left, g.Top, g.Right - 1, g.Top);
        p.drawLine(g.Left, g.Top, g.Left, g.Bottom - 1);
        for (const int dx : {3, 8, 13})
            p.fillRect(g.Left + dx, g.Top + 8, 3, 3, GripColor());
    }
    if (const auto g = logic_.HotGrip())
        p.fillRect(ToQRect(*g).adjusted(1, 1, 0, 0), GripColor().lighter(120));
    if (const auto a = logic_.AnchorHighlight())
        Outline(p, *a, kGreen);
    if (const auto m = logic_.MoveOutline())
        Outline(p, *m, kGreen);
    if (const auto w = logic_.WidthOutline())
        Outline(p, *w, kGreen);
    if (const auto d = logic_.DragMarker()) {
        Outline(p, {d->Target.X - 5, d->Target.Y - 5, d->Target.X + 5, d->Target.Y + 5},
                ToQColor(View().ChannelColor(d->Channel)));
        p.setPen(QPen(Qt::black, 0));
        p.drawLine(d->LineStart.X, d->LineStart.Y, d->Target.X, d->Target.Y);
    }
    p.restore();
}

} // namespace vro::app
