/*
 * Implements the canvas: each drawing call takes usable-area coordinates, adds LeftMargin and
 * TopMargin, and passes the result to the owned engine. BeginDocument and NewPage ask OnPage first
 * and then call Frame, which paints the header and footer bands and resets the margins, write
 * position, pen and font for the new page. SectionHeading and ContentsEntry only record marks;
 * EndDocument matches the links to the section targets by key and hands the kept marks to the
 * engine, while Abort drops the document instead. WrapLines, WriteLines, Paragraph and LabelValue
 * lay text out at WritePos and start a new page when a line would run past the usable height.
 */
#include "core/print/vxcanvas.h"

#include <algorithm>
#include <stdexcept>

#include "core/text/texts.h"
#include "core/values/dvxdatetime.h"

namespace vro::print {

namespace {

// Bytes of the UTF-8 code point starting at s[i].
std::size_t CodePointLength(const std::string& s, std::size_t i)
{
    // Counts the following continuation bytes (10xxxxxx): for "é" (C3 A9) it returns 2. It stops
    // at the end of the string, so a truncated sequence gives fewer bytes.
    std::size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

} // namespace

TVxCanvas::TVxCanvas(std::unique_ptr<TDocEngine> engine) : engine_(std::move(engine))
{
    DateText = [](double d) { return DvxDateTimeToText(d); };
    // Hands the engine the initial font spec, so text measured before any SetFont uses the font
    // the canvas records.
    engine_->SetFont(font_);
}

void TVxCanvas::SetAngle(int degrees)
{
    // angle_ keeps the clamped value even when the call raises: 120 stores 90, then throws.
    angle_ = std::clamp(degrees, -90, 90);
    if (angle_ != degrees)
        throw std::out_of_range(kAngleMessage);
}

void TVxCanvas::SetFont(int size, bool bold, TRgb color, bool italic, bool underline)
{
    font_.Face = "Arial";
    font_.Size = size;
    font_.Bold = bold;
    font_.Italic = italic;
    font_.Underline = underline;
    font_.Color = color;
    engine_->SetFont(font_);
}

void TVxCanvas::LineTo(int x, int y)
{
    // pen_ is kept relative to the usable area; the margins are added only when the segment is
    // drawn.
    const TSegment s{pen_.X + LeftMargin, pen_.Y + TopMargin, x + LeftMargin, y + TopMargin};
    engine_->Lines(std::span(&s, 1));
    pen_ = {x, y};
}

void TVxCanvas::Lines(std::span<const TSegment> lines)
{
    // scratch_ is a member so that repeated batches reuse its capacity; the caller's span is left
    // unchanged.
    scratch_.assign(lines.begin(), lines.end());
    for (auto& s : scratch_) {
        s.X1 += LeftMargin, s.X2 += LeftMargin;
        s.Y1 += TopMargin, s.Y2 += TopMargin;
    }
    engine_->Lines(scratch_);
}

void TVxCanvas::Polyline(std::span<const TPagePoint> points)
{
    std::vector<TPagePoint> p(points.begin(), points.end());
    for (auto& q : p)
        q.X += LeftMargin, q.Y += TopMargin;
    engine_->Polyline(p);
    // Like LineTo, the pen ends at the last point; Polygon leaves the pen where it was.
    if (!points.empty())
        pen_ = points.back();
}

void TVxCanvas::Polygon(std::span<const TPagePoint> points)
{
    std::vector<TPagePoint> p(points.begin(), points.end());
    for (auto& q : p)
        q.X += LeftMargin, q.Y += TopMargin;
    engine_->Polygon(p);
}

void TVxCanvas::FillRect(const TRect& r) { engine_->FillRect(Abs(r)); }
void TVxCanvas::FrameRect(const TRect& r) { engine_->FrameRect(Abs(r)); }
void TVxCanvas::Rectangle(const TRect& r)
{
    // Fills first, so the frame is drawn over the edge of the fill.
    engine_->FillRect(Abs(r));
    engine_->FrameRect(Abs(r));
}
void TVxCanvas::Ellipse(const TRect& r) { engine_->Ellipse(Abs(r)); }
void TVxCanvas::TextOut(int x, int y, const std::string& s) { engine_->Text(x + LeftMargin, y + TopMargin, s, 0); }
void TVxCanvas::RotatedText(int x, int y, const std::string& s)
{
    engine_->Text(x + LeftMargin, y + TopMargin, s, angle_);
}
void TVxCanvas::TextClipped(const TRect& clip, int x, int y, const std::string& s)
{
    engine_->TextClipped(Abs(clip), x + LeftMargin, y + TopMargin, s);
}
void TVxCanvas::StretchPicture(TPicture picture, const TRect& r) { engine_->Picture(picture, Abs(r)); }

// ---- Document and page frame

void TVxCanvas::BeginDocument()
{
    // The marks of a previous document are cleared even when OnPage cancels page 1 just below.
    PageNumber = 0;
    marks_ = {};
    targets_.clear();
    linkKeys_.clear();
    // The cancel comes before the engine starts a document, so inDocument_ stays false and a later
    // Abort does not call the engine.
    if (OnPage && !OnPage(1))
        throw EPrintCancelled();
    engine_->BeginDocument();
    inDocument_ = true;
    Frame();
}

void TVxCanvas::NewPage()
{
    if (OnPage && !OnPage(PageNumber + 1))
        throw EPrintCancelled();
    engine_->NewPage();
    Frame();
}

void TVxCanvas::Frame()
{
    ++PageNumber;
    // The bands are drawn with 150 margins: the header covers absolute y 150..230 and the footer
    // ends 150 above the page bottom. Margins set by callers are overwritten on every page.
    TopMargin = BottomMargin = 150;
    HeaderHeight = FooterHeight = 0;
    const int w = UsableWidth(), h = UsableHeight();
    // The caller's font is saved here and restored after the bands, so framing a page does not
    // change it.
    const TFontSpec before = font_;

    // Header band.
    SetBrush(kBandGrey);
    FillRect({0, 0, w, 80});
    SetFont(12);
    const int sectionWidth = TextWidth(SectionName);
    const int sectionLeft = w - 10 - sectionWidth;
    if (!SectionName.empty())
        TextOut(sectionLeft, (80 - TextHeight(SectionName)) / 2, SectionName);
    if (Logo)
        StretchPicture(*Logo, {10, 10, 277, 70});
    if (!Title.empty()) {
        SetFont(12, true);
        const int tw = TextWidth(Title);
        const int y = (80 - TextHeight(Title)) / 2;
        const int centred = (w - tw) / 2;
        // The title is centred only if it clears the logo and the section name by 10 each;
        // otherwise it starts at 287 and is clipped at the section name. The max keeps the clip
        // width from going negative.
        if (centred >= 277 + 10 && centred + tw <= sectionLeft - 10)
            TextOut(centred, y, Title);
        else
            TextClipped({287, 0, std::max(287, sectionLeft - 10), 80}, 287, y, Title);
    }

    // Footer band.
    const int top = h - 80;
    SetBrush(kBandGrey);
    FillRect({0, top, w, h});
    SetFont(10);
    const std::string date = DateText ? DateText(Date) : std::string();
    const int dateRight = 10 + TextWidth(date);
    // The height of "Wq" is used for all footer texts, so they share one vertical position.
    const int ty = top + (80 - TextHeight("Wq")) / 2;
    TextOut(10, ty, date);
    const std::string page = std::string(LibraryTexts(TextLanguage()).PageInfo) + " " + std::to_string(PageNumber);
    const int pageLeft = w - 10 - TextWidth(page);
    TextOut(pageLeft, ty, page);
    if (!FooterText.empty()) {
        const int fw = TextWidth(FooterText);
        const int centred = (w - fw) / 2;
        if (centred >= dateRight + 10 && centred + fw <= pageLeft - 10)
            TextOut(centred, ty, FooterText);
        else
            TextClipped({dateRight + 10, top, std::max(dateRight + 10, pageLeft - 10), h}, dateRight + 10, ty,
                        FooterText);
    }

    // The margins become 250, so the text area starts 20 below the header band.
    HeaderHeight = FooterHeight = 100;
    TopMargin += 100;
    BottomMargin += 100;
    WritePos = 0;
    pen_ = {};
    font_ = before;
    engine_->SetFont(font_);
    if (OnFrame)
        OnFrame(PageNumber);
}

void TVxCanvas::EndDocument()
{
    // linkKeys_ runs in step with marks_.Links, because ContentsEntry appends to both. Where a key
    // was used by more than one heading, the last heading's target wins.
    for (std::size_t i = 0; i < marks_.Links.size(); ++i) {
        auto it = targets_.find(linkKeys_[i]);
        if (it != targets_.end()) {
            marks_.Links[i].TargetPage = it->second.first;
            marks_.Links[i].TargetY = it->second.second;
        }
    }
    // Links whose section never came out are dropped.
    std::vector<TLinkEntry> kept;
    for (std::size_t i = 0; i < marks_.Links.size(); ++i)
        if (targets_.count(linkKeys_[i]))
            kept.push_back(marks_.Links[i]);
    marks_.Links = std::move(kept);
    // Still in the document while the engine finishes: a failure there is
    // dropped by Abort like any other.
    engine_->EndDocument(marks_);
    inDocument_ = false;
    PageNumber = 0;
}

void TVxCanvas::Abort()
{
    // Calls the engine only while a document is open, so a second Abort does nothing there.
    if (inDocument_)
        engine_->AbortDocument();
    inDocument_ = false;
    PageNumber = 0;
}

void TVxCanvas::SectionHeading(int level, const std::string& text, const std::string& key)
{
    // Stored in page coordinates (WritePos + TopMargin), not usable-area ones.
    marks_.Outline.push_back({level, text, PageNumber, WritePos + TopMargin});
    // With an empty key the heading becomes an outline entry only and no link can point at it.
    if (!key.empty())
        targets_[key] = {PageNumber, WritePos + TopMargin};
}

void TVxCanvas::ContentsEntry(const std::string& text, const TRect& rect, const std::string& key)
{
    // The target page and y stay 0 until EndDocument resolves the key.
    marks_.Links.push_back({PageNumber, Abs(rect), 0, 0, text});
    linkKeys_.push_back(key);
}

// ---- Paragraphs

std::vector<std::string> TVxCanvas::WrapLines(const std::string& text, int width) const
{
    std::vector<std::string> lines;
    const std::string t = text.empty() ? std::string(" ") : text;
    auto fits = [&](const std::string& s) { return TextWidth(s) <= width; };
    // Breaks an over-wide word between characters; returns what is left.
    auto breakWord = [&](std::string word) {
        // Takes the longest prefix of whole code points that fits, but at least one code point, so
        // the loop always progresses. With room for three characters, "abcdefgh" gives "abc" and
        // "def" and returns "gh".
        while (!word.empty() && !fits(word)) {
            std::size_t n = CodePointLength(word, 0);
            while (n < word.size()) {
                const std::size_t next = n + CodePointLength(word, n);
                if (!fits(word.substr(0, next)))
                    break;
                n = next;
            }
            lines.push_back(word.substr(0, n));
            word.erase(0, n);
        }
        return word;
    };
    std::size_t start = 0;
    // The <= lets a trailing newline produce a final empty paragraph: "a\n" yields "a" and " ".
    while (start <= t.size()) {
        std::size_t end = t.find('\n', start);
        if (end == std::string::npos)
            end = t.size();
        std::string para = t.substr(start, end - start);
        // Drops the CR of a CRLF line end.
        if (!para.empty() && para.back() == '\r')
            para.pop_back();
        std::string line;
        std::size_t i = 0;
        bool any = false;
        const std::size_t before = lines.size();
        while (i < para.size()) {
            std::size_t j = para.find(' ', i);
            if (j == std::string::npos)
                j = para.size();
            const std::string word = para.substr(i, j - i);
            i = j + 1;
            // Empty words come from leading or repeated blanks. They add nothing while the line is
            // empty; inside a line each one keeps an extra blank.
            if (word.empty() && line.empty() && any)
                continue;
            any = true;
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (fits(candidate)) {
                line = candidate;
                continue;
            }
            if (!line.empty())
                lines.push_back(line);
            line = breakWord(word);
        }
        // A blank paragraph still yields one " " line, so empty lines keep their height.
        if (!line.empty() || lines.size() == before)
            lines.push_back(line.empty() ? std::string(" ") : line);
        if (end == t.size())
            break;
        start = end + 1;
    }
    return lines;
}

void TVxCanvas::BreakBeforeParagraph()
{
    // With MinBottomSpace 15, a paragraph starting within 1.5 mm of the bottom of the text area
    // moves to a new page.
    if (WritePos >= UsableHeight() - MinBottomSpace)
        NewPage();
}

int TVxCanvas::WriteLines(int left, const std::vector<std::string>& lines)
{
    int used = 0;
    for (const auto& line : lines) {
        const int lh = TextHeight(line);
        // A line that would end below the text area goes to the next page
        // (unless it stands at the top of one already).
        if (WritePos > 0 && WritePos + lh > UsableHeight()) {
            NewPage();
        }
        TextOut(left, WritePos, line);
        WritePos += lh;
        used += lh;
    }
    return used;
}

int TVxCanvas::Paragraph(int left, const std::string& text, int right)
{
    BreakBeforeParagraph();
    // The wrap width is r - left, so text starting at left ends at right.
    const int r = right < 0 ? UsableWidth() : right;
    const auto lines = WrapLines(text, r - left);
    return WriteLines(left, lines);
}

int TVxCanvas::LabelValue(const std::string& label, const std::string& value)
{
    BreakBeforeParagraph();
    // The value column is at least 400: a 500-wide label puts the values at 520.
    const int col = std::max(TextWidth(label) + 20, 400);
    const auto lines = WrapLines(value, UsableWidth() - col);
    const int lh = TextHeight("Wq");
    // Checks the page break for the label's line here, so the label and the value's first line
    // land on the same page.
    if (WritePos > 0 && WritePos + lh > UsableHeight())
        NewPage();
    TextOut(0, WritePos, label);
    return WriteLines(col, lines);
}

} // namespace vro::print
