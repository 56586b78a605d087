/*
 * Implements the test engine that turns each drawing call into a line of text in Calls, with fixed
 * metrics and no device. BeginDocument opens page 1 and NewPage each further page by noting where
 * in Calls the page starts, so PageCalls can slice Calls per page. Texts are also collected per
 * page for PageTexts. FailAtPage makes NewPage raise EPrint.
 */
#include "core/print/docengine.h"

#include <cstdio>

namespace vro::print {

namespace {

std::string Hex(TRgb c)
{
    char buf[8];
    // Six hex digits and the terminating zero fit in eight bytes; {255, 128, 0} gives "FF8000".
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.R, c.G, c.B);
    return buf;
}
std::string RectText(const TRect& r)
{
    return std::to_string(r.Left) + " " + std::to_string(r.Top) + " " + std::to_string(r.Right) + " " +
           std::to_string(r.Bottom);
}

} // namespace

void TRecordingEngine::Add(std::string call) { Calls.push_back(std::move(call)); }

void TRecordingEngine::BeginDocument()
{
    Began = true;
    Pages = 1;
    // Page 1 starts at the current end of Calls, so earlier calls belong to no page.
    pageStarts_ = {Calls.size()};
    pageTexts_.assign(1, {});
    Add("BeginDocument");
}

void TRecordingEngine::NewPage()
{
    // With FailAtPage 3 the second NewPage finds Pages + 1 == 3 and raises, leaving Pages at 2 and
    // adding no line.
    if (FailAtPage > 0 && Pages + 1 == FailAtPage)
        throw EPrint("injected failure");
    ++Pages;
    // Noted before the line is added, so "NewPage" is the new page's first call.
    pageStarts_.push_back(Calls.size());
    pageTexts_.emplace_back();
    Add("NewPage");
}

void TRecordingEngine::EndDocument(const TDocumentMarks& marks)
{
    Ended = true;
    Marks = marks;
    Add("EndDocument");
}

void TRecordingEngine::AbortDocument()
{
    Aborted = true;
    Add("AbortDocument");
}

int TRecordingEngine::TextWidth(const std::string& s)
{
    int n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n * Font.Size * 2;
}

void TRecordingEngine::SetPen(TRgb color, int width) { Add("Pen " + Hex(color) + " " + std::to_string(width)); }
void TRecordingEngine::SetBrush(TRgb color) { Add("Brush " + Hex(color)); }

void TRecordingEngine::Lines(std::span<const TSegment> lines)
{
    for (const auto& s : lines)
        Add("Line " + std::to_string(s.X1) + " " + std::to_string(s.Y1) + " " + std::to_string(s.X2) + " " +
            std::to_string(s.Y2));
}

void TRecordingEngine::Polyline(std::span<const TPagePoint> points)
{
    std::string s = "Polyline";
    for (const auto& p : points)
        s += " " + std::to_string(p.X) + "," + std::to_string(p.Y);
    Add(s);
}

void TRecordingEngine::Polygon(std::span<const TPagePoint> points)
{
    std::string s = "Polygon";
    for (const auto& p : points)
        s += " " + std::to_string(p.X) + "," + std::to_string(p.Y);
    Add(s);
}

void TRecordingEngine::FillRect(const TRect& r) { Add("Fill " + RectText(r)); }
void TRecordingEngine::FrameRect(const TRect& r) { Add("Frame " + RectText(r)); }
void TRecordingEngine::Ellipse(const TRect& r) { Add("Ellipse " + RectText(r)); }

void TRecordingEngine::Text(int x, int y, const std::string& s, int angle)
{
    Add("Text " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(Font.Size) +
        (Font.Bold ? "b" : "") + (angle ? " a" + std::to_string(angle) : "") + " " + s);
    // Texts drawn before BeginDocument reach Calls but no page.
    if (!pageTexts_.empty())
        pageTexts_.back().push_back(s);
}

void TRecordingEngine::TextClipped(const TRect& clip, int x, int y, const std::string& s)
{
    Add("TextClipped " + RectText(clip) + " " + std::to_string(x) + " " + std::to_string(y) + " " + s);
    if (!pageTexts_.empty())
        pageTexts_.back().push_back(s);
}

void TRecordingEngine::Picture(TPicture picture, const TRect& r)
{
    Add(std::string(picture == TPicture::Logo ? "Logo " : "LogoGrey ") + RectText(r));
}

std::vector<std::string> TRecordingEngine::PageTexts(int page) const
{
    if (page < 1 || page > static_cast<int>(pageTexts_.size()))
        return {};
    return pageTexts_[static_cast<std::size_t>(page - 1)];
}

std::vector<std::string> TRecordingEngine::PageCalls(int page) const
{
    if (page < 1 || page > static_cast<int>(pageStarts_.size()))
        return {};
    const std::size_t from = pageStarts_[static_cast<std::size_t>(page - 1)];
    // The last page runs to the end of Calls, so EndDocument or AbortDocument count as its calls.
    const std::size_t to =
        page < static_cast<int>(pageStarts_.size()) ? pageStarts_[static_cast<std::size_t>(page)] : Calls.size();
    return {Calls.begin() + static_cast<std::ptrdiff_t>(from), Calls.begin() + static_cast<std::ptrdiff_t>(to)};
}

} // namespace vro::print
