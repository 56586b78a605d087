/*
 * Draws printouts with one QPainter on three outputs: a PDF via QPdfWriter, a QPrinter, or one
 * QImage per page saved as PNG. Page units are tenths of a millimetre. Page sizes are millimetres
 * times 10, the PDF resolution is 254 per inch, and the printer and image painters are scaled from
 * 254 per inch to the device resolution. Calls run BeginDocument, then drawing and NewPage, then
 * EndDocument; AbortDocument, also run by the destructor, ends the painter and removes temporary
 * files. A PDF is painted to a temporary file beside the target, passed through AddPdfMarks into a
 * second temporary file, and only then renamed onto the target.
 */
#include "app/print/qtdocengine.h"

#include <QFontMetricsF>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vro::print {

namespace {

QColor ToQColor(TRgb c) { return QColor(c.R, c.G, c.B); }

// A new empty file beside `target` ("." + name + ".XXXXXX"); its name.
std::string TempBeside(const std::string& target, const char* tag)
{
    const std::filesystem::path t(target);
    // For example, target /d/a.pdf with tag ".qt" gives /d/.a.pdf.qt.XXXXXX, and mkstemp fills in
    // the Xs and creates the file. Staying in the target's folder keeps the final rename within
    // one filesystem.
    std::string pattern = (t.parent_path() / ("." + t.filename().string() + tag + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw EPrint("cannot create a file in " + t.parent_path().string());
    ::close(fd);
    return pattern;
}

// Errors are ignored. Clearing the name makes a second call a no-op, so Cleanup can run after
// EndDocument.
void RemoveQuietly(std::string& file)
{
    if (!file.empty()) {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        file.clear();
    }
}

} // namespace

TQtDocEngine::TQtDocEngine()
{
    font_.setFamily(QStringLiteral("Arial"));
    font_.setHintingPreference(QFont::PreferNoHinting);
    font_.setPixelSize(35);
}

TQtDocEngine::~TQtDocEngine() { AbortDocument(); }

// Made absolute so that parent_path in TempBeside names a folder even for a bare file name.
void TQtDocEngine::SetPdfFile(const std::string& file) { pdfFile_ = std::filesystem::absolute(file).string(); }

void TQtDocEngine::SetImageOutput(int dpi, const std::string& folder)
{
    // The DPI is kept between 10 and 1200; for example, 2000 becomes 1200.
    imageDpi_ = std::clamp(dpi, 10, 1200);
    imageFolder_ = folder;
}

QPageLayout TQtDocEngine::Layout() const
{
    // Zero margins, so fullRect is the whole paper in millimetres.
    return QPageLayout(QPageSize(paper_), landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// While painting, the size fixed at BeginDocument is returned. Otherwise it comes from the printer
// when output is Printer and one exists, else from paper_. A 210 mm wide page gives 2100.
int TQtDocEngine::PageWidth() const
{
    if (painter_.isActive())
        return pageW_;
    if (output_ == TOutput::Printer && printer_)
        return static_cast<int>(std::lround(printer_->pageLayout().fullRect(QPageLayout::Millimeter).width() * 10));
    return static_cast<int>(std::lround(Layout().fullRect(QPageLayout::Millimeter).width() * 10));
}

int TQtDocEngine::PageHeight() const
{
    if (painter_.isActive())
        return pageH_;
    if (output_ == TOutput::Printer && printer_)
        return static_cast<int>(std::lround(printer_->pageLayout().fullRect(QPageLayout::Millimeter).height() * 10));
    return static_cast<int>(std::lround(Layout().fullRect(QPageLayout::Millimeter).height() * 10));
}

void TQtDocEngine::BeginDocument()
{
    // Closes any unfinished job first, so its painter and temporary files do not leak into this
    // one.
    AbortDocument();
    const QRectF mm = Layout().fullRect(QPageLayout::Millimeter);
    pageW_ = static_cast<int>(std::lround(mm.width() * 10));
    pageH_ = static_cast<int>(std::lround(mm.height() * 10));
    switch (output_) {
    case TOutput::Pdf: {
        if (pdfFile_.empty())
            throw EPrint("no PDF file name");
        tempPdf_ = TempBeside(pdfFile_, ".qt");
        pdf_ = std::make_unique<QPdfWriter>(QString::fromStdString(tempPdf_));
        pdf_->setResolution(254);
        pdf_->setPageLayout(Layout());
        pdf_->setTitle(QString::fromStdString(pdfFile_));
        pdf_->setCreator(QStringLiteral("VROWIN"));
        // If the painter cannot start, Cleanup removes the temporary file just created.
        if (!painter_.begin(pdf_.get())) {
            Cleanup();
            throw EPrint("cannot write " + tempPdf_);
        }
        break;
    }
    case TOutput::Printer: {
        SetupPrinter();
        // The name is set only when it differs from the printer's current one. An empty
        // printerName_ keeps the printer's current selection.
        if (!printerName_.empty() && printer_->printerName() != QString::fromStdString(printerName_))
            printer_->setPrinterName(QString::fromStdString(printerName_));
        printer_->setFullPage(true);
        printer_->setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
        // The page size is taken again from the printer's own layout, with full page and
        // orientation applied, instead of from paper_.
        const QRectF full = printer_->pageLayout().fullRect(QPageLayout::Millimeter);
        pageW_ = static_cast<int>(std::lround(full.width() * 10));
        pageH_ = static_cast<int>(std::lround(full.height() * 10));
        if (!printer_->isValid() || !painter_.begin(printer_.get())) {
            Cleanup();
            throw EPrint("printer not ready");
        }
        // Scales from 254 units per inch to device pixels; for example, a 600 dpi printer gives
        // about 2.362 pixels per unit.
        painter_.scale(printer_->resolution() / 254.0, printer_->resolution() / 254.0);
        break;
    }
    case TOutput::Images:
        // Images from an earlier job are dropped, and the first page image is started.
        images_.clear();
        StartImage();
        break;
    }
    // Antialiasing is off for page drawing; DrawLogo switches it on only inside its own save and
    // restore.
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setFont(font_);
}

void TQtDocEngine::StartImage()
{
    // For example, a 2100 × 2970 page at 300 dpi gives f ≈ 1.181 and an image of 2480 × 3508
    // pixels, with 11811 dots per metre.
    const double f = imageDpi_ / 254.0;
    QImage image(static_cast<int>(std::lround(pageW_ * f)), static_cast<int>(std::lround(pageH_ * f)),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(static_cast<int>(std::lround(imageDpi_ / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(imageDpi_ / 0.0254)));
    images_.push_back(std::move(image));
    if (!painter_.begin(&images_.back()))
        throw EPrint("cannot draw the page image");
    painter_.scale(f, f);
    // Font, pen and brush are set again because begin starts the painter with default state on
    // each new image.
    painter_.setFont(font_);
    painter_.setPen(pen_);
    painter_.setBrush(brush_);
}

void TQtDocEngine::FinishImage()
{
    painter_.end();
    // Without a folder, the page images stay only in images_.
    if (imageFolder_.empty() || images_.empty())
        return;
    char name[32];
    // The name comes from the image count, so the third page is saved as page-003.png.
    std::snprintf(name, sizeof name, "page-%03zu.png", images_.size());
    QSaveFile file(QString::fromStdString((std::filesystem::path(imageFolder_) / name).string()));
    // QSaveFile replaces the PNG only when commit succeeds, so a failed save leaves no partial
    // file under that name.
    if (!file.open(QIODevice::WriteOnly) || !images_.back().save(&file, "PNG") || !file.commit())
        throw EPrint("cannot write " + (std::filesystem::path(imageFolder_) / name).string());
}

void TQtDocEngine::NewPage()
{
    switch (output_) {
    case TOutput::Pdf:
        if (!pdf_->newPage())
            throw EPrint("cannot write " + tempPdf_);
        break;
    case TOutput::Printer:
        if (!printer_->newPage())
            throw EPrint("printer not ready");
        break;
    case TOutput::Images:
        // For images, a new page ends and saves the current image, then starts the next one.
        FinishImage();
        StartImage();
        break;
    }
}

void TQtDocEngine::EndDocument(const TDocumentMarks& marks)
{
    switch (output_) {
    case TOutput::Pdf: {
        // Ending the painter and releasing the writer finishes the temporary PDF before libqpdf
        // reads it. BeforeOutlinePass, when set, runs between the two passes.
        painter_.end();
        pdf_.reset();
        if (BeforeOutlinePass)
            BeforeOutlinePass();
        tempFinal_ = TempBeside(pdfFile_, ".out");
        AddPdfMarks(tempPdf_, tempFinal_, marks);
        {
            // The temporary file is private (0600): give the PDF the mode a
            // new file gets.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            std::error_code pe;
            // For example, a umask of 022 gives mode 0644.
            std::filesystem::permissions(tempFinal_, static_cast<std::filesystem::perms>(0666 & ~mask), pe);
        }
        std::error_code ec;
        std::filesystem::rename(tempFinal_, pdfFile_, ec);
        // On failure both temporary files remain until a later Cleanup removes them.
        if (ec)
            throw EPrint("cannot rename " + tempFinal_ + " to " + pdfFile_ + ": " + ec.message());
        // Cleared after the rename, so Cleanup has nothing left to remove under that name.
        tempFinal_.clear();
        RemoveQuietly(tempPdf_);
        break;
    }
    // Ending the painter finishes the print job.
    case TOutput::Printer: painter_.end(); break;
    case TOutput::Images: FinishImage(); break;
    }
}

void TQtDocEngine::Cleanup()
{
    // Ends the painter only when it is active, then removes whatever temporary files are still
    // named.
    if (painter_.isActive())
        painter_.end();
    pdf_.reset();
    RemoveQuietly(tempPdf_);
    RemoveQuietly(tempFinal_);
}

void TQtDocEngine::AbortDocument()
{
    // An aborted job leaves its printer unusable: the next job gets a new one.
    const bool aborted = output_ == TOutput::Printer && printer_ && painter_.isActive();
    if (aborted)
        printer_->abort();
    Cleanup();
    if (aborted)
        printer_.reset();
}

QPrinter& TQtDocEngine::SetupPrinter()
{
    // Created once and reused by later jobs until an abort drops it.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void TQtDocEngine::SetFont(const TFontSpec& f)
{
    font_.setFamily(QString::fromStdString(f.Face));
    // Point sizes become units at 254/72 per point, at least 1; for example, 12 pt gives 42.33,
    // rounded to 42.
    font_.setPixelSize(std::max(1, static_cast<int>(std::lround(f.Size * 254.0 / 72.0))));
    font_.setBold(f.Bold);
    font_.setItalic(f.Italic);
    font_.setUnderline(f.Underline);
    textColor_ = ToQColor(f.Color);
    if (painter_.isActive())
        painter_.setFont(font_);
}

int TQtDocEngine::TextWidth(const std::string& s)
{
    // Rounded up so a measured width never falls short of the drawn text.
    return static_cast<int>(std::ceil(QFontMetricsF(font_).horizontalAdvance(QString::fromStdString(s))));
}

// The line height of the current font, whatever the string.
int TQtDocEngine::TextHeight(const std::string&) { return static_cast<int>(std::ceil(QFontMetricsF(font_).height())); }

void TQtDocEngine::SetPen(TRgb color, int width)
{
    // The width is at least one unit. Flat caps and miter joins keep line ends at their given
    // points.
    pen_ = QPen(ToQColor(color), std::max(width, 1), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter_.setPen(pen_);
}

void TQtDocEngine::SetBrush(TRgb color)
{
    brush_ = QBrush(ToQColor(color));
    painter_.setBrush(brush_);
}

void TQtDocEngine::Lines(std::span<const TSegment> lines)
{
    if (lines.empty())
        return;
    std::vector<QLine> q;
    q.reserve(lines.size());
    for (const auto& s : lines)
        q.emplace_back(s.X1, s.Y1, s.X2, s.Y2);
    painter_.setPen(pen_);
    painter_.drawLines(q.data(), static_cast<int>(q.size()));
}

void TQtDocEngine::Polyline(std::span<const TPagePoint> points)
{
    std::vector<QPoint> q;
    for (const auto& p : points)
        q.emplace_back(p.X, p.Y);
    painter_.setPen(pen_);
    painter_.drawPolyline(q.data(), static_cast<int>(q.size()));
}

void TQtDocEngine::Polygon(std::span<const TPagePoint> points)
{
    std::vector<QPoint> q;
    for (const auto& p : points)
        q.emplace_back(p.X, p.Y);
    painter_.setPen(pen_);
    painter_.setBrush(brush_);
    painter_.drawPolygon(q.data(), static_cast<int>(q.size()));
}

// Fills with brush_ only; no outline is drawn.
void TQtDocEngine::FillRect(const TRect& r) { painter_.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), brush_); }

void TQtDocEngine::FrameRect(const TRect& r)
{
    painter_.setPen(pen_);
    // No brush while framing, so only the outline is drawn; brush_ is restored for later shapes.
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRect(r.Left, r.Top, r.Width(), r.Height()));
    painter_.setBrush(brush_);
}

void TQtDocEngine::Ellipse(const TRect& r)
{
    painter_.setPen(pen_);
    painter_.drawEllipse(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TQtDocEngine::Text(int x, int y, const std::string& s, int angle)
{
    painter_.save();
    painter_.setPen(textColor_);
    painter_.translate(x, y);
    // Qt rotates clockwise in y-down coordinates, so the negation makes a positive angle turn the
    // text counterclockwise about (x, y).
    if (angle)
        painter_.rotate(-angle);
    // y is the top of the text; adding the ascent moves it to the baseline that drawText expects.
    painter_.drawText(QPointF(0, QFontMetricsF(font_).ascent()), QString::fromStdString(s));
    painter_.restore();
}

void TQtDocEngine::TextClipped(const TRect& clip, int x, int y, const std::string& s)
{
    painter_.save();
    painter_.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
    painter_.setPen(textColor_);
    // As in Text, y is the top of the text, and the clip rect cuts off anything outside it.
    painter_.drawText(QPointF(x, y + QFontMetricsF(font_).ascent()), QString::fromStdString(s));
    painter_.restore();
}

void TQtDocEngine::Picture(TPicture picture, const TRect& r)
{
    painter_.save();
    // Saved and restored because DrawLogo translates, scales and changes the render hint.
    DrawLogo(painter_, QRectF(r.Left, r.Top, r.Width(), r.Height()), picture == TPicture::LogoGrey);
    painter_.restore();
}

void DrawLogo(QPainter& p, const QRectF& r, bool grey)
{
    // The icon of the program (resources/vrowin.svg) on a 64 × 64 grid, as
    // high as the box, and the name beside it.
    auto c = [grey](int rgb) {
        QColor q = QColor::fromRgb(static_cast<QRgb>(rgb));
        // Grey mode turns each colour into its qGray value on all three channels.
        return grey ? QColor(qGray(q.rgb()), qGray(q.rgb()), qGray(q.rgb())) : q;
    };
    // One grid unit is a 64th of the box height. For example, a 640 × 128 box gives s = 2 and w =
    // 320, so the name gets 252 grid units starting at x 68.
    const double s = r.height() / 64.0;
    p.translate(r.left(), r.top());
    p.scale(s, s);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(c(0x808080));
    p.drawRoundedRect(QRectF(4, 8, 56, 48), 6, 6);
    p.setBrush(c(0xe0e0e0));
    p.drawRect(QRectF(9, 13, 46, 30));
    const QPointF curve[] = {{11, 38}, {19, 30}, {25, 34}, {33, 18}, {41, 28}, {47, 22}, {53, 26}};
    p.setPen(QPen(c(0x000080), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(curve, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(c(0xd0d0d0));
    p.drawEllipse(QPointF(16, 50), 3, 3);
    p.drawEllipse(QPointF(26, 50), 3, 3);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c(0x000080));
    const double w = r.width() / s;
    // The width is clamped at zero, so a box narrower than the icon gives no negative text rect.
    p.drawText(QRectF(68, 0, std::max(0.0, w - 68), 64), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VROWIN"));
}

} // namespace vro::print
