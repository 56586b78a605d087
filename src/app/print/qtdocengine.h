// The document engine on QPainter: one drawing path for PDF files, printers
// and page images, so that text metrics and layout are the same on all.
//
// Units: tenths of a millimetre. The PDF writer runs at 254 dpi (one device
// unit is one page unit); printers and images scale the painter by their
// resolution / 254. Fonts are set by pixel size in page units (points ×
// 254 / 72) with hinting off, so a text measures the same on every device.
//
// PDF output is written safely: Qt writes a temporary file beside the
// target, libqpdf adds the outline and the links from the canvas's marks
// and writes a second temporary file, which is renamed over the target only
// when all of that succeeded. AbortDocument and every failure remove the
// temporary files; an existing target stays as it was.
//
// Not thread-safe; used on the thread that owns the QGuiApplication.
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/print/docengine.h"

class QPdfWriter;
class QPrinter;

namespace vro::print {

class TQtDocEngine : public TDocEngine {
public:
    enum class TOutput { Pdf, Printer, Images };

    TQtDocEngine();
    ~TQtDocEngine() override;

    // The output channel for the next document.
    void SetOutput(TOutput output) { output_ = output; }
    TOutput Output() const { return output_; }
    // PDF: the target file (made absolute; also the document's title).
    void SetPdfFile(const std::string& file);
    const std::string& PdfFile() const { return pdfFile_; }
    void SetPaper(QPageSize::PageSizeId paper) { paper_ = paper; }
    // Printer: the printer's name (empty: the system's default).
    void SetPrinterName(const std::string& name) { printerName_ = name; }
    // The printer that prints the next printer document, kept with what the
    // user chose in the printer set-up (paper, tray, copies); the name set
    // with SetPrinterName applies when printing starts.
    QPrinter& SetupPrinter();
    // Images: pixels per inch; pages are kept in Images() and, with a
    // folder, written there as page-001.png, ... (each written safely).
    void SetImageOutput(int dpi, const std::string& folder);
    const std::vector<QImage>& Images() const { return images_; }
    // For the tests: raise EPrint in EndDocument before the outline pass.
    std::function<void()> BeforeOutlinePass;

    int PageWidth() const override;
    int PageHeight() const override;
    void SetLandscape(bool landscape) override { landscape_ = landscape; }
    bool Landscape() const override { return landscape_; }
    void BeginDocument() override;
    void NewPage() override;
    void EndDocument(const TDocumentMarks& marks) override;
    void AbortDocument() override;
    void SetFont(const TFontSpec& font) override;
    int TextWidth(const std::string& s) override;
    int TextHeight(const std::string& s) override;
    void SetPen(TRgb color, int width) override;
    void SetBrush(TRgb color) override;
    void Lines(std::span<const TSegment> lines) override;
    void Polyline(std::span<const TPagePoint> points) override;
    void Polygon(std::span<const TPagePoint> points) override;
    void FillRect(const TRect& r) override;
    void FrameRect(const TRect& r) override;
    void Ellipse(const TRect& r) override;
    void Text(int x, int y, const std::string& s, int angle) override;
    void TextClipped(const TRect& clip, int x, int y, const std::string& s) override;
    void Picture(TPicture picture, const TRect& r) override;

private:
    QPageLayout Layout() const;
    void StartImage();
    void FinishImage();
    void Cleanup();

    TOutput output_ = TOutput::Pdf;
    std::string pdfFile_, printerName_, imageFolder_;
    std::string tempPdf_, tempFinal_;
    int imageDpi_ = 254;
    QPageSize::PageSizeId paper_ = QPageSize::A4;
    bool landscape_ = false;
    std::unique_ptr<QPdfWriter> pdf_;
    std::unique_ptr<QPrinter> printer_;
    std::vector<QImage> images_;
    QPainter painter_;
    QFont font_;
    QColor textColor_;
    QPen pen_;
    QBrush brush_;
    int pageW_ = 2100, pageH_ = 2970;
};

// Draws the program's logo (the icon and its name) into `r`; grey for
// monochrome pages.
void DrawLogo(QPainter& painter, const QRectF& r, bool grey);

// Adds the outline and the links to the PDF file `in` and writes `out`;
// page coordinates in tenths of a millimetre from the top-left corner.
// Raises EPrint on failure.
void AddPdfMarks(const std::string& in, const std::string& out, const TDocumentMarks& marks);

} // namespace vro::print
