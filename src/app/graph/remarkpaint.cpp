/*
 * Paints remarks over the graph with Qt. DrawRemarks walks every remark index and calls
 * DrawRemark. DrawRemark asks the core placement code where and how a remark goes, then measures
 * its wrapped text height and draws the text as a cached image. It outlines the frame and stores
 * that frame back into the view; for an anchored remark it also draws a leader line and a filled
 * anchor square. One process-wide text cache holds measured heights and rendered images, so
 * repeated paints of unchanged remarks only copy images.
 */
#include "app/graph/remarkpaint.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "app/look/colors.h"

namespace vro::app {

using graph::TRect;

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

void OutlineRect(QPainter& p, const TRect& r, const QColor& c)
{
    // A pen width of 0 is cosmetic: one device pixel wide whatever the painter's transform.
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

namespace {

// Hovering repaints every remark many times a second: a remark's measured
// text height and its drawn text are kept between paints, by font, width,
// colour, text and the device's resolution, so that a paint of unchanged
// remarks only copies them.
class TRemarkTextCache {
public:
    int Height(const QString& text, const QFont& font, int wrapWidth)
    {
        const QString key = font.key() + QLatin1Char('|') + QString::number(wrapWidth) + QLatin1Char('|') + text;
        if (const auto it = heights_.find(key); it != heights_.end())
            return it->second;
        // A full map is emptied whole rather than trimmed, so the lookups after it measure again
        // from scratch.
        if (heights_.size() >= kMaxEntries)
            heights_.clear();
        const QFontMetrics fm(font);
        // The height of 1 << 24 leaves the wrapping rectangle practically unbounded downwards, so
        // the full wrapped height is measured and not clipped.
        const int h = fm.boundingRect(QRect(0, 0, wrapWidth, 1 << 24), Qt::TextWordWrap, text).height();
        heights_.emplace(key, h);
        return h;
    }

    const QImage& Text(const QString& text, const QFont& font, const QSize& size, const QColor& color,
                       const QPaintDevice& device)
    {
        // The pixel ratio is part of the key, so a high-density screen and a normal one each get
        // their own image of the same text.
        const qreal ratio = device.devicePixelRatioF();
        const QString key = font.key() + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') +
                            QString::number(size.height()) + QLatin1Char('|') + color.name() + QLatin1Char('|') +
                            QString::number(ratio) + QLatin1Char('|') + QString::number(device.logicalDpiX()) +
                            QLatin1Char('|') + text;
        if (const auto it = images_.find(key); it != images_.end())
            return it->second;
        if (images_.size() >= kMaxEntries)
            images_.clear();
        // The buffer has physical pixels: a 100x20 area at ratio 2 gives a 200x40 image, which
        // drawImage then places as 100x20 logical pixels.
        QImage img(size * ratio, QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(ratio);
        // The text's point size means what it means on the device.
        img.setDotsPerMeterX(static_cast<int>(std::lround(device.logicalDpiX() / 0.0254)));
        img.setDotsPerMeterY(static_cast<int>(std::lround(device.logicalDpiY() / 0.0254)));
        img.fill(Qt::transparent);
        {
            // The painter lives in its own scope so it has finished with the image before the
            // image is moved into the map.
            QPainter ip(&img);
            ip.setFont(font);
            ip.setPen(color);
            ip.drawText(QRect(QPoint(0, 0), size), Qt::TextWordWrap, text);
        }
        // The returned reference points into the map; it stays valid until the map is next
        // cleared, and DrawRemark uses it at once.
        return images_.emplace(key, std::move(img)).first->second;
    }

private:
    static constexpr std::size_t kMaxEntries = 512;
    std::unordered_map<QString, int> heights_;
    std::unordered_map<QString, QImage> images_;
};

TRemarkTextCache& TextCache()
{
    // A function-local static, built on the first paint and shared by every view in the process.
    static TRemarkTextCache cache;
    return cache;
}

} // namespace

void DrawRemark(graph::TGraphicView& view, int i, QPainter& p)
{
    if (!view.Recording || i < 0 || i >= view.RemarkCount())
        return;
    const TRemarkData& r = view.Recording->Remarks[static_cast<std::size_t>(i)];
    const graph::TRemarkPlacement pl = graph::PlaceRemark(view, r);
    if (!pl.Drawn)
        return;
    const QFont f = RemarkFont(pl.FontSize, r.IsBold, r.IsItalic, r.IsUnderlined);
    QString text = QString::fromStdString(pl.Text);
    // Windows line breaks become single '\n' characters, so measuring, drawing and the cache keys
    // all see the same text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const int h = TextCache().Height(text, f, pl.WrapWidth);
    const TRect textRect = graph::RemarkTextRect(pl, h);
    const TRect frame = graph::RemarkFrame(pl, h);
    const QRect textArea = ToQRect(textRect);
    // With an empty text area or no paint device no text is drawn, but the frame is still outlined
    // and stored.
    if (!textArea.isEmpty() && p.device())
        p.drawImage(textArea.topLeft(),
                    TextCache().Text(text, f, textArea.size(), FromBgr(static_cast<unsigned>(r.FontColor) & 0xFFFFFFu),
                                     *p.device()));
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
    // Saving and restoring keeps the pens and brushes set by each remark from leaking into the
    // caller's later painting.
    p.save();
    for (int i = 0; i < view.RemarkCount(); ++i)
        DrawRemark(view, i, p);
    p.restore();
}

} // namespace vro::app
