#include "app/graph/remarkpaint.h"

#include <algorithm>

#include "app/look/colors.h"

namespace vro::app {

using graph::TRect;

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

void OutlineRect(QPainter& p, const TRect& r, const QColor& c)
{
    p.setPen(QPen(c, 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
}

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
    OutlineRect(p, frame, Qt::black);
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

} // namespace vro::app
