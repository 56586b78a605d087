// The document engine under the page canvas: what a printer, a PDF file or a
// page image must offer so that TVxCanvas can compose pages on it. Lengths
// are tenths of a millimetre measured from the page's top-left corner; the
// engine maps them onto its device. Fonts are given by face, point size and
// style; the engine measures texts in the font set last.
//
// The engine never knows about sections: the canvas records the outline
// entries and link rectangles and hands them over when the document ends,
// so that an engine can add them in a pass of its own (the PDF engine does).
//
// Failures are raised as EPrint; a cancel is raised by the canvas as
// EPrintCancelled (also an EPrint). After a failure the canvas calls
// AbortDocument, which must leave no output behind (the PDF engine keeps an
// existing target file as it was).
//
// TRecordingEngine keeps every call as a line of text and measures with
// fixed metrics, so that the composer is tested without a screen.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/graph/graphrender.h"

namespace vro::print {

using graph::TRect;
using graph::TRgb;
using graph::TSegment;

class EPrint : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EPrintCancelled : public EPrint {
public:
    EPrintCancelled() : EPrint("cancelled") {}
};

struct TPagePoint {
    int X = 0, Y = 0;
    bool operator==(const TPagePoint&) const = default;
};

struct TFontSpec {
    std::string Face = "Arial";
    int Size = 10; // points
    bool Bold = false, Italic = false, Underline = false;
    TRgb Color{};
    bool operator==(const TFontSpec&) const = default;
};

// The pictures a page can show.
enum class TPicture : std::uint8_t { Logo, LogoGrey };

// A bookmark: text, level (1 or 2), page (1-based) and the y on that page.
struct TOutlineEntry {
    int Level = 1;
    std::string Text;
    int Page = 1;
    int Y = 0;
    bool operator==(const TOutlineEntry&) const = default;
};
// A clickable rectangle on a page that jumps to (TargetPage, TargetY).
struct TLinkEntry {
    int Page = 1;
    TRect Rect;
    int TargetPage = 1;
    int TargetY = 0;
    std::string Text;
    bool operator==(const TLinkEntry&) const = default;
};
struct TDocumentMarks {
    std::vector<TOutlineEntry> Outline;
    std::vector<TLinkEntry> Links;
};

class TDocEngine {
public:
    virtual ~TDocEngine() = default;

    // Page size in the orientation set, in tenths of a millimetre.
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    virtual void SetLandscape(bool landscape) = 0;
    virtual bool Landscape() const = 0;

    virtual void BeginDocument() = 0;
    virtual void NewPage() = 0;
    // Finishes the output with its outline and links (PDF: the outline pass
    // and the rename over the target).
    virtual void EndDocument(const TDocumentMarks& marks) = 0;
    // Drops what was output so far; never raises.
    virtual void AbortDocument() = 0;

    virtual void SetFont(const TFontSpec& font) = 0;
    virtual int TextWidth(const std::string& s) = 0;
    virtual int TextHeight(const std::string& s) = 0;

    // Pen for lines and frames (width in units, at least 1), brush for fills.
    virtual void SetPen(TRgb color, int width) = 0;
    virtual void SetBrush(TRgb color) = 0;
    virtual void Lines(std::span<const TSegment> lines) = 0;
    virtual void Polyline(std::span<const TPagePoint> points) = 0;
    virtual void Polygon(std::span<const TPagePoint> points) = 0; // filled with the brush, framed with the pen
    virtual void FillRect(const TRect& r) = 0;                    // brush only
    virtual void FrameRect(const TRect& r) = 0;                   // pen only
    virtual void Ellipse(const TRect& r) = 0;
    // Text with its top-left corner at (x, y), turned by `angle` degrees
    // counter-clockwise about that corner.
    virtual void Text(int x, int y, const std::string& s, int angle) = 0;
    // Text at (x, y) clipped to `clip`.
    virtual void TextClipped(const TRect& clip, int x, int y, const std::string& s) = 0;
    virtual void Picture(TPicture picture, const TRect& r) = 0;
};

// Fixed metrics: every character (UTF-8 code point) is Size × 2 units wide,
// every text Size × 4 high (10 pt: 40 units); A4.
class TRecordingEngine : public TDocEngine {
public:
    std::vector<std::string> Calls;
    int Pages = 0;
    bool Began = false, Ended = false, Aborted = false;
    TDocumentMarks Marks;
    TFontSpec Font;
    // Raise EPrint at this call of NewPage (1-based), 0 never.
    int FailAtPage = 0;

    int PageWidth() const override { return landscape_ ? 2970 : 2100; }
    int PageHeight() const override { return landscape_ ? 2100 : 2970; }
    void SetLandscape(bool landscape) override { landscape_ = landscape; }
    bool Landscape() const override { return landscape_; }
    void BeginDocument() override;
    void NewPage() override;
    void EndDocument(const TDocumentMarks& marks) override;
    void AbortDocument() override;
    void SetFont(const TFontSpec& font) override { Font = font; }
    int TextWidth(const std::string& s) override;
    int TextHeight(const std::string&) override { return Font.Size * 4; }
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

    // The texts written on page p (1-based), in order.
    std::vector<std::string> PageTexts(int page) const;
    // Every call recorded on page p.
    std::vector<std::string> PageCalls(int page) const;

private:
    void Add(std::string call);
    bool landscape_ = false;
    std::vector<std::size_t> pageStarts_;
    std::vector<std::vector<std::string>> pageTexts_;
};

} // namespace vro::print
