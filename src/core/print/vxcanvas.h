// TVxCanvas: the page canvas the printout composes on. It owns the document
// engine, keeps the margins, the write position and the page counter, draws
// the page frame (header and footer bands) at the start of every page, and
// offers paragraphs and label/value rows that break pages by themselves.
//
// Coordinates given to the canvas are relative to the top-left corner of
// the usable area (inside the margins); the canvas adds the left and top
// margin before calling the engine. Sizes are tenths of a millimetre.
//
// Sections leave their marks here: SectionHeading records an outline entry
// and the target of its key at the write position, ContentsEntry a link
// rectangle that points at a key; EndDocument resolves the links and hands
// both lists to the engine.
//
// Every new page is reported to OnPage first; when it answers false the
// canvas raises EPrintCancelled, so that a cancel takes effect at the next
// page. A failure (EPrint or any other exception) is left to the caller,
// which calls Abort: the engine then drops the output.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/print/docengine.h"

namespace vro::print {

inline constexpr TRgb kBandGrey{0xC0, 0xC0, 0xC0};
inline constexpr TRgb kPanelGrey{0xE0, 0xE0, 0xE0};
inline constexpr TRgb kGridGrey{0x80, 0x80, 0x80};
inline constexpr TRgb kWhite{0xFF, 0xFF, 0xFF};
inline constexpr TRgb kBlack{0, 0, 0};

// The message of an angle outside -90..90.
inline constexpr const char* kAngleMessage = "Angle must be between -90 and 90 deg";

class TVxCanvas {
public:
    explicit TVxCanvas(std::unique_ptr<TDocEngine> engine);

    TDocEngine& Engine() const { return *engine_; }

    int LeftMargin = 250, RightMargin = 200, TopMargin = 250, BottomMargin = 200;
    int HeaderHeight = 0, FooterHeight = 0;
    // A paragraph started at or below UsableHeight() - MinBottomSpace goes
    // to the next page.
    int MinBottomSpace = 15;
    int WritePos = 0;
    int PageNumber = 0;
    std::string Title, SectionName, FooterText;
    double Date = 0.0;
    std::optional<TPicture> Logo;
    // The date text of the footer ("ddddd tt": short date and long time).
    std::function<std::string(double)> DateText;
    // Asked before every page; false cancels.
    std::function<bool(int page)> OnPage;
    // Told after each page's frame is drawn.
    std::function<void(int page)> OnFrame;

    int UsableWidth() const { return engine_->PageWidth() - LeftMargin - RightMargin; }
    int UsableHeight() const { return engine_->PageHeight() - TopMargin - BottomMargin; }
    TPagePoint PenPos() const { return pen_; }
    bool InDocument() const { return inDocument_; }

    // Text angle in degrees: clamped to -90..90; outside that range the
    // angle is clamped and std::out_of_range (kAngleMessage) raised.
    void SetAngle(int degrees);
    int Angle() const { return angle_; }

    void SetFont(int size, bool bold = false, TRgb color = kBlack, bool italic = false, bool underline = false);
    const TFontSpec& Font() const { return font_; }
    int TextHeight(const std::string& s) const { return engine_->TextHeight(s); }
    int TextWidth(const std::string& s) const { return engine_->TextWidth(s); }

    void SetPen(TRgb color, int width) { engine_->SetPen(color, width); }
    void SetBrush(TRgb color) { engine_->SetBrush(color); }
    void MoveTo(int x, int y) { pen_ = {x, y}; }
    void LineTo(int x, int y);
    void Lines(std::span<const TSegment> lines); // relative to the usable area
    void Polyline(std::span<const TPagePoint> points);
    void Polygon(std::span<const TPagePoint> points);
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);
    void Rectangle(const TRect& r); // filled with the brush and framed with the pen
    void Ellipse(const TRect& r);
    void TextOut(int x, int y, const std::string& s);
    void RotatedText(int x, int y, const std::string& s);
    void TextClipped(const TRect& clip, int x, int y, const std::string& s);
    void StretchPicture(TPicture picture, const TRect& r);

    void BeginDocument();
    void NewPage();
    void EndDocument();
    // Drops the document after a failure or a cancel; never raises.
    void Abort();

    // The outline entry of a section (level 1) or a view (level 2) at the
    // write position; `key` names the target contents entries link to.
    void SectionHeading(int level, const std::string& text, const std::string& key);
    // A contents line's link rectangle (usable-area coordinates) to `key`.
    void ContentsEntry(const std::string& text, const TRect& rect, const std::string& key);
    const TDocumentMarks& Marks() const { return marks_; }

    // The lines `text` wraps into within `width`: at blanks, an over-wide
    // word between characters, every line at least one character; an empty
    // text is one blank.
    std::vector<std::string> WrapLines(const std::string& text, int width) const;
    // Writes a paragraph at `left`, wrapped to `right` (the usable width when
    // < 0) at the write position; returns the height used.
    int Paragraph(int left, const std::string& text, int right = -1);
    // A label at the left and its value at max(label width + 20, 400), the
    // value wrapped in its column.
    int LabelValue(const std::string& label, const std::string& value);

private:
    void Frame();
    void BreakBeforeParagraph();
    int WriteLines(int left, const std::vector<std::string>& lines);
    TRect Abs(const TRect& r) const
    {
        return {r.Left + LeftMargin, r.Top + TopMargin, r.Right + LeftMargin, r.Bottom + TopMargin};
    }

    std::unique_ptr<TDocEngine> engine_;
    TFontSpec font_;
    TPagePoint pen_;
    int angle_ = 0;
    bool inDocument_ = false;
    TDocumentMarks marks_;
    std::map<std::string, std::pair<int, int>> targets_; // key -> page, y
    std::vector<std::string> linkKeys_;
    std::vector<TSegment> scratch_;
};

} // namespace vro::print
