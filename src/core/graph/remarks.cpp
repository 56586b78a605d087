/*
 * Places, edits and lists text remarks on a recording's graph view. Free helpers turn a remark's
 * stored position into pixel points and rectangles; that position is thousandths of the view's
 * extent, with Y counted up from the bottom, and it is an offset from the anchor sample's point
 * when the remark is anchored. TGraphicView methods do the reverse, write changes into the
 * recording's Remarks vector and mostly clear Saved. TRemarkToolLogic is a mouse state machine:
 * MouseMove finds the hot remark and the part under the pointer, MouseDown chooses a drag mode or
 * asks for the editor, and MouseUp commits the drag and clears the mode, while the outline getters
 * report what to draw in between. TRemarkEditorLogic works on a copy of one remark, validates it
 * in Ok and stores it back; TRemarkListLogic mirrors the visibility flags until WriteChecks.
 */
#include "core/graph/remarks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/text/texts.h"
#include "core/util/numeric.h"
#include "core/values/vro8utils.h"

namespace vro::graph {

namespace {

// Position points are held here for drawing, far inside int32 so that the
// frame arithmetic (width, margins) cannot overflow.
constexpr double kPointLimit = 536870912.0; // 2^29

// Non-finite input maps to 0; anything else is clamped to ±2^29 before rounding half to even, so
// the int result cannot overflow.
int HoldPoint(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(RoundHalfEven(std::clamp(v, -kPointLimit, kPointLimit)));
}

// Rounds half to even and saturates to the int32 range; NaN and infinities, such as a ratio over a
// zero extent, give 0.
std::int32_t Clamp32(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double r = RoundHalfEven(v);
    return static_cast<std::int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

// Callers pass int values, whose sum always fits in 64 bits.
std::int64_t Add64(std::int64_t a, std::int64_t b) { return a + b; }

// Copies non-overlapping matches from left to right into a fresh string, so text inserted from
// `with` is never searched again: replacing "\n" with "\r\n" in "a\nb" gives "a\r\nb" once.
void ReplaceAll(std::string& s, const std::string& what, const std::string& with)
{
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t k = s.find(what, pos);
        if (k == std::string::npos)
            break;
        out.append(s, pos, k - pos);
        out += with;
        pos = k + what.size();
    }
    out.append(s, pos, std::string::npos);
    s = std::move(out);
}

// Strips spaces, tabs, CR and LF from both ends; an all-blank string gives an empty one.
std::string TrimBlanks(const std::string& s)
{
    const auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    const auto b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// A remark is shown only while the view uses the X axis the remark was made on.
bool SameAxis(const TCommonView& v, const TRemarkData& r) { return v.Recording && r.XAxisIndex == v.XAxisIndex(); }

// An out-of-range channel index gives false before any channel is read.
bool ChannelVisible(const TCommonView& v, int c)
{
    return v.Recording && c >= 0 && c < v.Recording->ChannelCount && v.Recording->Channel(c).Visible;
}

} // namespace

// ---- placement

std::optional<TPoint> RemarkAnchorPoint(const TCommonView& view, const TRemarkData& remark)
{
    // Gives nullopt when there is no recording, the anchor channel is missing, or either
    // coordinate is NoValue at the sample GetRemarkIndex gives.
    if (!view.Recording || !view.Recording->HasAnchorChannel(remark))
        return std::nullopt;
    const std::int32_t i = view.Recording->GetRemarkIndex(remark);
    const std::int32_t x = view.SampleToX(i);
    const std::int32_t y = view.SampleToY(remark.AnchorChannel, i);
    if (x == NoValue || y == NoValue)
        return std::nullopt;
    return TPoint{HoldPoint(x), HoldPoint(y)};
}

// An anchored remark also needs a visible anchor channel and a drawable anchor point; PlaceRemark
// and RemarkAnchorHit dereference RemarkAnchorPoint on the strength of this check.
bool RemarkShown(const TCommonView& view, const TRemarkData& remark)
{
    if (!SameAxis(view, remark) || !remark.Visible)
        return false;
    if (!remark.IsAnchored)
        return true;
    return ChannelVisible(view, remark.AnchorChannel) && RemarkAnchorPoint(view, remark).has_value();
}

// A remark that is unanchored or has lost its anchor channel keeps %T and %V as literal text.
std::string RemarkShownText(const TCommonView& view, const TRemarkData& remark)
{
    std::string s = remark.Comment;
    if (!remark.IsAnchored || !view.Recording || !view.Recording->HasAnchorChannel(remark))
        return s;
    // The time of the stored sample; the value where the sample is shown.
    ReplaceAll(s, "%T", view.SampleText(-1, remark.AnchorIndex) + " " + view.AxisUnit(-1));
    const std::int32_t shown = view.Recording->GetRemarkIndex(remark);
    ReplaceAll(s, "%V", view.SampleText(remark.AnchorChannel, shown) + " " + view.AxisUnit(remark.AnchorChannel));
    return s;
}

TRemarkPlacement PlaceRemark(const TCommonView& view, const TRemarkData& remark)
{
    TRemarkPlacement p;
    // These fields are filled even when the remark is not drawn, so callers always get a font size
    // from 6 to 60, a box width of at least 5 and a wrap width of box width less 4, at least 1.
    p.FontSize = std::clamp(remark.FontSize, 6, 60);
    p.BoxWidth = std::max(remark.BoxWidth, 5);
    p.WrapWidth = std::max(p.BoxWidth - 4, 1);
    if (!RemarkShown(view, remark))
        return p;
    p.Drawn = true;
    // With XExtent 800, YExtent 600 and position (250, 250), px = 200 and py = 0.75 × 600 = 450.
    double px = static_cast<double>(view.XExtent) * remark.XPosition / 1000.0;
    double py = (1.0 - remark.YPosition / 1000.0) * view.YExtent;
    px = RoundHalfEven(px);
    py = RoundHalfEven(py);
    // The point holds a value here because RemarkShown has checked it for anchored remarks.
    if (remark.IsAnchored) {
        const TPoint a = *RemarkAnchorPoint(view, remark);
        p.HasAnchor = true;
        p.Ax = a.X;
        p.Ay = a.Y;
        px += a.X;
        py += a.Y;
    }
    p.Px = HoldPoint(px);
    p.Py = HoldPoint(py);
    p.Text = RemarkShownText(view, remark);
    return p;
}

TRect RemarkTextRect(const TRemarkPlacement& p, int textHeight)
{
    // Text starts 4 pixels right of the placement point and is BoxWidth wide; a negative text
    // height counts as 0.
    return {p.Px + 4, p.Py, p.Px + 4 + p.BoxWidth, p.Py + std::max(textHeight, 0)};
}

TRect RemarkFrame(const TRemarkPlacement& p, int textHeight)
{
    // Adds 4 pixels on each side, so the frame's left is Px and its top is Py - 4: Px 100, Py 50,
    // BoxWidth 80 and height 30 give text {104, 50, 184, 80} and frame {100, 46, 188, 84}.
    const TRect t = RemarkTextRect(p, textHeight);
    return {t.Left - 4, t.Top - 4, t.Right + 4, t.Bottom + 4};
}

TPoint LeaderCorner(const TRect& frame, TPoint anchor)
{
    // The corner is chosen per axis against the frame's centre, computed in double so that adding
    // two edges cannot overflow; an anchor exactly on the centre line picks the left or top side.
    const double midX = (static_cast<double>(frame.Left) + frame.Right) / 2.0;
    const double midY = (static_cast<double>(frame.Top) + frame.Bottom) / 2.0;
    return {anchor.X <= midX ? frame.Left : frame.Right, anchor.Y <= midY ? frame.Top : frame.Bottom};
}

// A 4 × 4 square centred on the anchor.
TRect AnchorSquare(TPoint a) { return {a.X - 2, a.Y - 2, a.X + 2, a.Y + 2}; }

// The grip is the 20 × 15 corner at the frame's bottom right.
TRect GripRect(const TRect& f) { return {f.Right - 20, f.Bottom - 15, f.Right, f.Bottom}; }

TRgb RemarkColor(std::int32_t c)
{
    // The lowest byte goes to the first component and the next two bytes to the second and third;
    // the top byte is ignored.
    const auto u = static_cast<std::uint32_t>(c);
    return {static_cast<std::uint8_t>(u & 0xFF), static_cast<std::uint8_t>(u >> 8 & 0xFF),
            static_cast<std::uint8_t>(u >> 16 & 0xFF)};
}

// ---- editor texts

std::string RemarkTextForEditor(const std::string& stored)
{
    // Stored CRLF pairs become single LFs for the editor control.
    std::string s = stored;
    ReplaceAll(s, "\r\n", "\n");
    return s;
}

std::string RemarkTextFromEditor(const std::string& edited, const std::string& stored)
{
    // Unedited text returns the stored string byte for byte, so line ends stored in another form
    // survive an OK with no changes.
    if (edited == RemarkTextForEditor(stored))
        return stored;
    std::string s = edited;
    // CRLF is folded to LF first so that the next step cannot turn an existing CRLF into CR CR LF:
    // "a\r\nb\nc" becomes "a\r\nb\r\nc".
    ReplaceAll(s, "\r\n", "\n");
    ReplaceAll(s, "\n", "\r\n");
    return s;
}

std::optional<std::int64_t> ParseRemarkSize(const std::string& text)
{
    // Accepts only an optional sign followed by digits once blanks are trimmed from the ends; an
    // empty string, a lone sign or any other character gives nullopt.
    const std::string t = TrimBlanks(text);
    std::size_t k = 0;
    bool negative = false;
    if (k < t.size() && (t[k] == '+' || t[k] == '-'))
        negative = t[k++] == '-';
    if (k == t.size())
        return std::nullopt;
    std::int64_t v = 0;
    for (; k < t.size(); ++k) {
        if (t[k] < '0' || t[k] > '9')
            return std::nullopt;
        // The value saturates at 2^31, so a long digit string cannot overflow and still fails the
        // caller's range checks: "99999999999" gives 2147483648.
        v = std::min<std::int64_t>(v * 10 + (t[k] - '0'), std::int64_t(1) << 31);
    }
    return negative ? -v : v;
}

int PreviewFontSize(const std::string& text)
{
    const auto n = ParseRemarkSize(text);
    // Unparsable text previews at size 8; numbers are clamped, so "-3" gives 6 and "100" gives 60.
    return n ? static_cast<int>(std::clamp<std::int64_t>(*n, 6, 60)) : 8;
}

// ---- the view's remark operations

int TGraphicView::RemarkCount() const { return Recording ? static_cast<int>(Recording->Remarks.size()) : 0; }

// A negative index appends; an index in range replaces that remark; any other index changes
// nothing and leaves Saved as it was.
void TGraphicView::StoreRemark(const TRemarkData& remark, int index)
{
    if (!Recording)
        return;
    if (index < 0)
        Recording->Remarks.push_back(remark);
    else if (index < RemarkCount())
        Recording->Remarks[static_cast<std::size_t>(index)] = remark;
    else
        return;
    Recording->Saved = false;
}

void TGraphicView::DeleteRemark(int index)
{
    if (Recording)
        Recording->DeleteRemark(index);
}

std::int32_t TGraphicView::AnchorX(const TRemarkData& r) const
{
    // NoValue when the remark has no drawable anchor point, as in AnchorY.
    const auto a = RemarkAnchorPoint(*this, r);
    return a ? a->X : NoValue;
}

std::int32_t TGraphicView::AnchorY(const TRemarkData& r) const
{
    const auto a = RemarkAnchorPoint(*this, r);
    return a ? a->Y : NoValue;
}

void TGraphicView::SetRemarkPosition(TRemarkData& r, double x, double y) const
{
    // This inverts PlaceRemark; x and y are taken as absolute when the remark is unanchored or its
    // anchor point does not exist.
    if (r.IsAnchored) {
        if (const auto a = RemarkAnchorPoint(*this, r)) {
            x -= a->X;
            y -= a->Y;
        }
    }
    r.XPosition = Clamp32(x * 1000.0 / XExtent);
    // The Y ratio is rounded before it is subtracted from 1000: y 450 with YExtent 600 gives 750,
    // stored as 250, which PlaceRemark maps back to 450.
    r.YPosition = Clamp32(1000.0 - RoundHalfEven(y * 1000.0 / YExtent));
}

void TGraphicView::MoveRemarkAnchor(int index, int x)
{
    // Moves the anchor to the sample under pixel x and shifts the offsets so that the box keeps
    // its place on screen; nothing changes when there is no anchor point or the channel has no
    // value at the new sample.
    if (index < 0 || index >= RemarkCount())
        return;
    TRemarkData& r = Recording->Remarks[static_cast<std::size_t>(index)];
    const auto a = RemarkAnchorPoint(*this, r);
    if (!a || !Recording->HasAnchorChannel(r))
        return;
    const std::int32_t s = SampleAtX(x);
    const std::int32_t g = SampleToY(r.AnchorChannel, s);
    if (g == NoValue)
        return;
    // The box sits at anchor plus offset, so the offset grows by the old anchor minus the new one:
    // with XExtent 1000, old anchor X 300 and x 400, XPosition drops by 100. Y offsets count
    // upward, hence the opposite sign.
    r.XPosition = Clamp32(r.XPosition + RoundHalfEven((static_cast<double>(a->X) - x) * 1000.0 / XExtent));
    r.YPosition = Clamp32(r.YPosition - RoundHalfEven((static_cast<double>(a->Y) - g) * 1000.0 / YExtent));
    // The sample is stored last because the offsets above came from the old sample's anchor point.
    Recording->SetRemarkIndex(s, r);
    Recording->Saved = false;
}

void TGraphicView::SetRemarkRight(int index, int x)
{
    if (index < 0 || index >= RemarkCount())
        return;
    TRemarkData& r = Recording->Remarks[static_cast<std::size_t>(index)];
    // The subtraction is done in 64 bits and saturated to int32; a small or negative width is
    // raised to 5 only when PlaceRemark reads it.
    r.BoxWidth = static_cast<std::int32_t>(std::clamp<std::int64_t>(Add64(x, -std::int64_t(r.BoxRect.Left)),
                                                                    std::numeric_limits<std::int32_t>::min(),
                                                                    std::numeric_limits<std::int32_t>::max()));
    Recording->Saved = false;
}

void TGraphicView::SetRemarkRect(int index, const TRect& rect)
{
    if (index < 0 || index >= RemarkCount())
        return;
    // Only records the given rect; unlike the other setters it leaves Saved alone.
    Recording->Remarks[static_cast<std::size_t>(index)].BoxRect = {rect.Left, rect.Top, rect.Right, rect.Bottom};
}

TRect TGraphicView::GetRemarkRect(int index) const
{
    // An out-of-range index gives an empty rect.
    if (index < 0 || index >= RemarkCount())
        return {};
    const auto& b = Recording->Remarks[static_cast<std::size_t>(index)].BoxRect;
    return {b.Left, b.Top, b.Right, b.Bottom};
}

bool TGraphicView::RemarkBoxHit(int index, int x, int y) const
{
    if (index < 0 || index >= RemarkCount())
        return false;
    // Hidden remarks are never hit; the rect is half-open, so its right and bottom edges are
    // excluded.
    if (!RemarkShown(*this, Recording->Remarks[static_cast<std::size_t>(index)]))
        return false;
    const TRect b = GetRemarkRect(index);
    return b.Left <= x && x < b.Right && b.Top <= y && y < b.Bottom;
}

bool TGraphicView::RemarkAnchorHit(int index, int x, int y) const
{
    if (index < 0 || index >= RemarkCount())
        return false;
    const TRemarkData& r = Recording->Remarks[static_cast<std::size_t>(index)];
    if (!r.IsAnchored || !RemarkShown(*this, r))
        return false;
    const TPoint a = *RemarkAnchorPoint(*this, r);
    // A hit is within 4 pixels of the anchor on both axes, a 9 × 9 square; the differences are
    // taken in 64 bits so that extreme coordinates cannot overflow.
    return std::abs(std::int64_t(x) - a.X) < 5 && std::abs(std::int64_t(y) - a.Y) < 5;
}

bool TGraphicView::RemarkGripHit(int index, int x, int y) const
{
    const TRect b = GetRemarkRect(index);
    // The grip zone stops 5 pixels short of the right edge, which leaves that strip to
    // RemarkResizeHit.
    return std::int64_t(b.Right) - 20 <= x && x < std::int64_t(b.Right) - 5 && std::int64_t(b.Bottom) - 15 <= y &&
           y < b.Bottom;
}

bool TGraphicView::RemarkResizeHit(int index, int x, int y) const
{
    const TRect b = GetRemarkRect(index);
    // The rightmost 5 pixels over the box's full height.
    return std::int64_t(b.Right) - 5 <= x && x < b.Right && b.Top <= y && y < b.Bottom;
}

int TGraphicView::RemarkHitTest(int x, int y, bool& onAnchor) const
{
    onAnchor = false;
    // Remarks are tried in index order, each anchor before its box, and the first hit wins, so a
    // lower index takes precedence where remarks overlap; -1 with onAnchor false means nothing was
    // hit.
    for (int i = 0; i < RemarkCount(); ++i) {
        if (RemarkAnchorHit(i, x, y)) {
            onAnchor = true;
            return i;
        }
        if (RemarkBoxHit(i, x, y))
            return i;
    }
    return -1;
}

std::int32_t TGraphicView::SampleAtX(int x) const
{
    if (!Recording || !Recording->Time)
        return 0;
    // Returns 0 without a recording or time data; otherwise passes x as a fraction of the width to
    // the time wrapper.
    return Recording->Time->RelativeToIndex(static_cast<double>(x) / XExtent);
}

bool TGraphicView::ValidAnchorTarget(const TRemarkData& r, int x) const
{
    if (!Recording || !Recording->HasAnchorChannel(r))
        return false;
    const std::int32_t g = SampleToY(r.AnchorChannel, SampleAtX(x));
    // A target is valid only when the channel has a value at the sample under x and its pixel Y
    // lies strictly inside the view.
    return g != NoValue && 0 < g && g < YExtent;
}

// ---- the remark tool

bool TRemarkToolLogic::ComputeOutside(int x, int y) const
{
    // Points on the view's edges count as inside.
    return x < 0 || y < 0 || x > view_.XExtent || y > view_.YExtent;
}

TRemarkData* TRemarkToolLogic::Hot()
{
    // The pointer points into Remarks, so it must not be kept across a change that can reallocate
    // that vector.
    if (!view_.Recording || HotIndex < 0 || HotIndex >= view_.RemarkCount())
        return nullptr;
    return &view_.Recording->Remarks[static_cast<std::size_t>(HotIndex)];
}

// Reuses the non-const lookup; the result is exposed only as const.
const TRemarkData* TRemarkToolLogic::Hot() const { return const_cast<TRemarkToolLogic*>(this)->Hot(); }

TRect TRemarkToolLogic::HotRect() const { return view_.GetRemarkRect(HotIndex); }

bool TRemarkToolLogic::ValidTarget() const
{
    const TRemarkData* r = Hot();
    return r && view_.ValidAnchorTarget(*r, MouseX);
}

TRemarkToolAnswer TRemarkToolLogic::MouseMove(int x, int y)
{
    TRemarkToolAnswer a;
    Outside = ComputeOutside(x, y);
    // While a button is held only the active drag is tracked, resizing before moving before anchor
    // dragging; otherwise the pointer is hit-tested and the highlight flags and cursor are
    // recomputed.
    if (Pressed && Resizing) {
        const TRect b = HotRect();
        // The width outline cannot get narrower than 30 pixels: left of that point X is pinned at
        // Left + 30 and Y is not updated.
        if (std::int64_t(x) < std::int64_t(b.Left) + 30) {
            MouseX = b.Left + 30;
        } else {
            MouseX = x;
            MouseY = y;
        }
        a.Repaint = true;
        return a;
    }
    if (Pressed && OverlayShown) {
        MouseX = x;
        MouseY = y;
        a.Repaint = true;
        return a;
    }
    if (Pressed && DraggingAnchor) {
        MouseX = x;
        MouseY = y;
        // The line to the target is shown only while the sample under the pointer is a valid
        // target.
        AnchorLineShown = ValidTarget();
        a.Repaint = true;
        return a;
    }
    const bool hadHighlight = BoxHot || GripHot || AnchorHot;
    HotIndex = view_.RemarkHitTest(x, y, OnAnchor);
    if (HotIndex < 0) {
        a.Cursor = TRemarkCursor::Remark;
        AnchorHot = GripHot = BoxHot = false;
        OnRightEdge = false;
        // With nothing under the pointer, a repaint is needed only to remove a highlight that was
        // there.
        a.Repaint = hadHighlight;
        return a;
    }
    const bool before[3] = {BoxHot, GripHot, AnchorHot};
    // A different remark under the pointer starts with clean flags, and `moved` forces a repaint
    // even if the flags end up equal.
    if (HotIndex != LastHotIndex)
        AnchorHot = GripHot = BoxHot = false;
    const bool moved = HotIndex != LastHotIndex;
    LastHotIndex = HotIndex;
    if (OnAnchor) {
        AnchorHot = true;
    } else {
        BoxHot = true;
        // The right-edge strip is tested first, then the grip, then the rest of the box; the
        // cursor shows which drag MouseDown will start.
        if (view_.RemarkResizeHit(HotIndex, x, y)) {
            a.Cursor = TRemarkCursor::SizeWE;
            OnRightEdge = true;
        } else {
            OnRightEdge = false;
            if (view_.RemarkGripHit(HotIndex, x, y)) {
                GripHot = true;
                a.Cursor = TRemarkCursor::HandPoint;
            } else {
                GripHot = false;
                a.Cursor = TRemarkCursor::Hand;
            }
        }
        OverlayShown = false;
    }
    a.Repaint = moved || before[0] != BoxHot || before[1] != GripHot || before[2] != AnchorHot;
    return a;
}

TRemarkToolAnswer TRemarkToolLogic::MouseDown(int x, int y)
{
    TRemarkToolAnswer a;
    Pressed = true;
    Outside = ComputeOutside(x, y);
    MouseX = x;
    MouseY = y;
    // Acts on what the last MouseMove found. With nothing hot, the click asks for the editor to
    // create a remark at the click point, unless the list is full; then the press is dropped with
    // code 261, the same code Ok gives.
    TRemarkData* r = Hot();
    if (!r) {
        HotIndex = -1;
        if (view_.RemarkCount() >= kMaxRemarks) {
            Pressed = false;
            a.ErrorText = 261;
            return a;
        }
        a.OpenEditor = true;
        a.EditIndex = -1;
        a.EditX = x;
        a.EditY = y;
        return a;
    }
    const TRect b = HotRect();
    // On a hot remark the part under the pointer sets the mode: anchor drag; right-edge resize,
    // where GrabDX keeps the distance to the right edge; editing through the grip, opened at the
    // box's left and 4 below its top; or a move that keeps the grab offset and start rect for
    // MoveOutline.
    if (OnAnchor) {
        AnchorHot = false;
        DraggingAnchor = true;
        AnchorLineShown = true;
    } else if (OnRightEdge) {
        GrabDX = b.Right - MouseX;
        Resizing = true;
    } else if (GripHot) {
        GripHot = BoxHot = false;
        a.OpenEditor = true;
        a.EditIndex = HotIndex;
        a.EditX = b.Left;
        a.EditY = b.Top + 4;
    } else {
        StartRect = b;
        GrabDX = MouseX - b.Left;
        GrabDY = MouseY - b.Top;
        OverlayShown = true;
    }
    a.Repaint = true;
    return a;
}

TRemarkToolAnswer TRemarkToolLogic::MouseUp(int x, int y)
{
    // A release with no recorded press does nothing.
    if (!Pressed)
        return {};
    if (TRemarkData* r = Hot()) {
        const TRect b = HotRect();
        // Each mode is committed only when released inside the view; an anchor drop also needs a
        // valid target.
        if (Resizing && !Outside) {
            // The stored width is x + GrabDX - 8 minus the rect's left: left 100, GrabDX 2 and a
            // release at 348 give 242. Below Left + 30 it is fixed at 22, the width a release at
            // exactly Left + 30 with GrabDX 0 gives.
            if (std::int64_t(x) < std::int64_t(b.Left) + 30)
                view_.SetRemarkRight(HotIndex, b.Left + 22);
            else
                view_.SetRemarkRight(HotIndex, x + GrabDX - 8);
            GrabDX = 0;
        } else if (OverlayShown && !Outside) {
            // RemarkFrame puts the frame's top 4 above Py, so adding 4 maps the outline's top back
            // to the placement point.
            view_.SetRemarkPosition(*r, static_cast<double>(x) - GrabDX, static_cast<double>(y) - GrabDY + 4);
            view_.Recording->Saved = false;
            GrabDX = GrabDY = 0;
        } else if (DraggingAnchor && !Outside && view_.ValidAnchorTarget(*r, x)) {
            view_.MoveRemarkAnchor(HotIndex, x);
        }
    }
    // HotIndex, LastHotIndex and StartRect are kept; the MouseMove below recomputes hover and
    // cursor at the release point, and the answer always asks for a repaint.
    Pressed = Resizing = BoxHot = GripHot = OverlayShown = OnAnchor = AnchorHot = AnchorLineShown = DraggingAnchor =
        false;
    TRemarkToolAnswer a = MouseMove(x, y);
    a.Repaint = true;
    if (!a.Cursor)
        a.Cursor = TRemarkCursor::Remark;
    return a;
}

TRemarkToolAnswer TRemarkToolLogic::EditorClosed(bool changed)
{
    // Also clears the press that MouseDown left set when it asked for the editor.
    Reset();
    TRemarkToolAnswer a;
    a.Repaint = true;
    (void)changed;
    a.Cursor = TRemarkCursor::Remark;
    return a;
}

TRemarkToolAnswer TRemarkToolLogic::Leave()
{
    TRemarkToolAnswer a;
    // Only box and grip highlights are dropped, and no repaint is asked for while a button is
    // held.
    const bool had = BoxHot || GripHot;
    BoxHot = GripHot = false;
    a.Repaint = had && !Pressed;
    return a;
}

void TRemarkToolLogic::Reset()
{
    Pressed = OverlayShown = Outside = BoxHot = GripHot = Resizing = OnRightEdge = OnAnchor = AnchorHot =
        AnchorLineShown = DraggingAnchor = false;
    HotIndex = LastHotIndex = -1;
    GrabDX = GrabDY = 0;
}

std::optional<TRect> TRemarkToolLogic::HotFrame() const
{
    // These highlight getters read LastHotIndex and give nullopt when their flag is off or that
    // index no longer exists.
    if (!BoxHot || LastHotIndex < 0 || LastHotIndex >= view_.RemarkCount())
        return std::nullopt;
    return view_.GetRemarkRect(LastHotIndex);
}

std::optional<TRect> TRemarkToolLogic::HotGrip() const
{
    if (!GripHot || LastHotIndex < 0 || LastHotIndex >= view_.RemarkCount())
        return std::nullopt;
    return GripRect(view_.GetRemarkRect(LastHotIndex));
}

std::optional<TRect> TRemarkToolLogic::AnchorHighlight() const
{
    if (!AnchorHot || LastHotIndex < 0 || LastHotIndex >= view_.RemarkCount())
        return std::nullopt;
    const auto a = RemarkAnchorPoint(view_, view_.Recording->Remarks[static_cast<std::size_t>(LastHotIndex)]);
    if (!a)
        return std::nullopt;
    // 10 × 10, covering the zone RemarkAnchorHit accepts.
    return TRect{a->X - 5, a->Y - 5, a->X + 5, a->Y + 5};
}

std::optional<TRect> TRemarkToolLogic::MoveOutline() const
{
    if (!Pressed || !OverlayShown)
        return std::nullopt;
    // The start rect's size, placed at the pointer minus the grab offset.
    const int left = MouseX - GrabDX, top = MouseY - GrabDY;
    return TRect{left, top, left + StartRect.Width(), top + StartRect.Height()};
}

std::optional<TRect> TRemarkToolLogic::WidthOutline() const
{
    if (!Pressed || !Resizing)
        return std::nullopt;
    const TRect b = HotRect();
    // The right edge follows the pointer plus GrabDX; the pin in MouseMove keeps it at least 30 +
    // GrabDX right of the left edge.
    return TRect{b.Left, b.Top, MouseX + GrabDX, b.Bottom};
}

std::optional<TAnchorDragMarker> TRemarkToolLogic::DragMarker() const
{
    const TRemarkData* r = Hot();
    if (!Pressed || !DraggingAnchor || !AnchorLineShown || !r || !view_.ValidAnchorTarget(*r, MouseX))
        return std::nullopt;
    // The target is the drawn point of the sample under the pointer. The line starts on the box's
    // left or right side by where the target lies against the box centre, and at the bottom when
    // the target is at or below the centre, otherwise at the top.
    const std::int32_t s = view_.SampleAtX(MouseX);
    TAnchorDragMarker m;
    m.Channel = r->AnchorChannel;
    m.Target = {view_.SampleToX(s), view_.SampleToY(r->AnchorChannel, s)};
    const TRect b = HotRect();
    m.LineStart.X = m.Target.X < b.Right - b.Width() / 2 ? b.Left : b.Right;
    m.LineStart.Y = m.Target.Y >= b.Bottom - b.Height() / 2 ? b.Bottom : b.Top;
    return m;
}

// ---- the remark editor

TRemarkEditorLogic::TRemarkEditorLogic(TGraphicView& view, int index, int x, int y)
    : view_(view), index_(index), x_(x), y_(y)
{
    // view.Recording must be set, as it is dereferenced here. A channel can take an anchor only
    // when it is visible and is not the X axis; first_ is the first such channel.
    TRecording& rec = *view.Recording;
    for (int c = 0; c < rec.ChannelCount; ++c) {
        TRemarkChannelEntry e;
        e.Name = rec.Channel(c).GetName();
        e.Enabled = rec.Channel(c).Visible && c != rec.XAxisIndex;
        if (e.Enabled && first_ < 0)
            first_ = c;
        Channels.push_back(std::move(e));
    }
    // An index outside the list means a new remark: it takes the view's default style, an id from
    // the recording and the sample under x, and it is anchored to first_ only when such a channel
    // exists and XAxisIndex is negative.
    if (index < 0 || index >= view.RemarkCount()) {
        index_ = -1;
        copy_.RemarkId = rec.NewRemarkId();
        copy_.Visible = true;
        copy_.FontSize = view.FontSize;
        copy_.FontColor = view.FontColor;
        copy_.IsBold = view.IsBold;
        copy_.IsItalic = view.IsItalic;
        copy_.IsUnderlined = view.IsUnderlined;
        copy_.XAxisIndex = rec.XAxisIndex;
        copy_.AnchorChannel = first_;
        copy_.IsAnchored = first_ >= 0 && copy_.XAxisIndex < 0;
        if (copy_.IsAnchored)
            copy_.Comment = kAnchoredRemarkText;
        rec.SetRemarkIndex(view.SampleAtX(x), copy_);
        copy_.BoxWidth = 100;
    } else {
        copy_ = rec.Remarks[static_cast<std::size_t>(index)];
    }
    VisibleBox = copy_.Visible;
    Text = RemarkTextForEditor(copy_.Comment);
    editorOriginal_ = copy_.Comment;
    AnchorBox = copy_.IsAnchored;
    Bold = copy_.IsBold;
    Italic = copy_.IsItalic;
    Underline = copy_.IsUnderlined;
    Color = copy_.FontColor;
    SizeText = std::to_string(copy_.FontSize);
    const int ac = copy_.AnchorChannel;
    // Only an enabled anchor channel is checked; a hidden one leaves the list unchecked and
    // Selected unchanged.
    if (ac >= 0 && ac < static_cast<int>(Channels.size()) && Channels[static_cast<std::size_t>(ac)].Enabled) {
        Channels[static_cast<std::size_t>(ac)].Checked = true;
        Selected = ac;
    }
    // The box can be toggled only under the condition that decides a new remark's anchoring.
    AnchorBoxEnabled = first_ >= 0 && copy_.XAxisIndex < 0;
    ApplyAnchorRule();
}

void TRemarkEditorLogic::SetAnchorBox(bool checked)
{
    AnchorBox = checked;
    ApplyAnchorRule();
}

void TRemarkEditorLogic::ApplyAnchorRule()
{
    const bool a = AnchorBoxEnabled && AnchorBox;
    ChannelListEnabled = a;
    // A disabled box keeps its remark's anchoring (its channel is hidden
    // for now); its text is left alone.
    if (!AnchorBoxEnabled)
        return;
    // Checking the box fills an empty text with the anchored default, and unchecking it clears
    // that default, so toggling swaps the placeholder and leaves typed text alone.
    if (a && Text.empty())
        Text = kAnchoredRemarkText;
    else if (!a && Text == kAnchoredRemarkText)
        Text.clear();
}

void TRemarkEditorLogic::CheckChannel(int i, bool checked)
{
    // After any call with a valid index exactly one channel is checked: checking a second one
    // unchecks the rest, and unchecking the only one checks it again.
    if (i < 0 || i >= static_cast<int>(Channels.size()))
        return;
    Channels[static_cast<std::size_t>(i)].Checked = checked;
    Selected = i;
    if (CheckedCount() > 1) {
        for (auto& e : Channels)
            e.Checked = false;
        Channels[static_cast<std::size_t>(i)].Checked = true;
    } else if (CheckedCount() == 0) {
        Channels[static_cast<std::size_t>(i)].Checked = true;
    }
}

int TRemarkEditorLogic::CheckedChannel() const
{
    // The highest checked index, or -1 when none is checked.
    for (int i = static_cast<int>(Channels.size()) - 1; i >= 0; --i)
        if (Channels[static_cast<std::size_t>(i)].Checked)
            return i;
    return -1;
}

int TRemarkEditorLogic::CheckedCount() const
{
    return static_cast<int>(std::count_if(Channels.begin(), Channels.end(), [](const auto& e) { return e.Checked; }));
}

std::int32_t TRemarkEditorLogic::ShownSample() const
{
    const TRecordingTimeWrapper& t = *view_.Recording->Time;
    const std::int32_t k = view_.Recording->GetRemarkIndex(copy_);
    // std::max keeps the upper bound at or above the lower one, as std::clamp requires, when
    // LastIndex is below FirstIndex.
    return std::clamp(k, t.FirstIndex, std::max(t.FirstIndex, t.LastIndex));
}

std::string TRemarkEditorLogic::ValueLine() const
{
    // Empty without a recording or time data; otherwise the time of the shown sample with its
    // unit, then the checked channel's value there.
    if (!view_.Recording || !view_.Recording->Time)
        return {};
    const std::int32_t k = ShownSample();
    std::string s = view_.SampleText(-1, k) + " " + view_.AxisUnit(-1);
    if (const int c = CheckedChannel(); c >= 0)
        s += ": " + view_.SampleText(c, k) + " " + view_.AxisUnit(c);
    return s;
}

bool TRemarkEditorLogic::Anchored() const
{
    // Never anchored while XAxisIndex is set; otherwise an enabled box decides, and a disabled box
    // keeps the stored state.
    if (copy_.XAxisIndex >= 0)
        return false;
    return AnchorBoxEnabled ? AnchorBox : copy_.IsAnchored;
}

int TRemarkEditorLogic::Ok()
{
    // Returns 0 after storing the remark, or the code of the first failed check: 259 no value or
    // 260 outside the channel's current range at the anchor sample, 255 blank text, 256 not
    // exactly one checked channel, 257 size below 6 or unparsable, 258 size above 60, 261 full
    // list for a new remark. A failed check changes nothing.
    TRecording& rec = *view_.Recording;
    const bool checking = AnchorBoxEnabled && AnchorBox;
    const int n = checking ? CheckedCount() : 1;
    if (checking && n == 1) {
        const int c = CheckedChannel();
        const auto& ch = rec.Channel(c);
        const std::int32_t v = ch.GetValue(rec.GetRemarkIndex(copy_));
        if (v == NoValue)
            return 259;
        if (v > ch.CurrentHiRange || v < ch.CurrentLoRange)
            return 260;
    }
    if (TrimBlanks(Text).empty())
        return 255;
    if (n != 1)
        return 256;
    const std::int64_t size = ParseRemarkSize(SizeText).value_or(0);
    if (size < 6)
        return 257;
    if (size > 60)
        return 258;
    if (index_ < 0 && view_.RemarkCount() >= kMaxRemarks)
        return 261;

    // The old state is captured before copy_ is overwritten, because the drawn placement and the
    // shown sample are needed below.
    const TRemarkData before = copy_;
    const bool wasShown = index_ >= 0 && RemarkShown(view_, rec.Remarks[static_cast<std::size_t>(index_)]);
    const TRemarkPlacement old = PlaceRemark(view_, before);
    const std::int32_t shown = rec.GetRemarkIndex(before);

    copy_.Visible = VisibleBox;
    copy_.Comment = RemarkTextFromEditor(Text, editorOriginal_);
    copy_.IsBold = Bold;
    copy_.IsItalic = Italic;
    copy_.IsUnderlined = Underline;
    copy_.FontColor = Color;
    copy_.FontSize = static_cast<std::int32_t>(size);
    copy_.IsAnchored = Anchored();
    if (copy_.IsAnchored && checking) {
        const int c = CheckedChannel();
        if (c != copy_.AnchorChannel) {
            // The sample shown stays the anchored one under the new
            // channel's time shift.
            copy_.AnchorChannel = c;
            rec.SetRemarkIndex(shown, copy_);
        }
    }
    // A click position given to the editor wins; otherwise the position is recomputed only when
    // the anchoring changed on a remark that was drawn.
    if (x_ >= 0 && y_ >= 0) {
        view_.SetRemarkPosition(copy_, x_, y_);
    } else if (copy_.IsAnchored != before.IsAnchored && wasShown && old.Drawn) {
        // The position numbers change meaning with the anchoring: the box
        // stays where it was drawn.
        view_.SetRemarkPosition(copy_, old.Px, old.Py);
    }
    // With index_ at -1 the new remark is appended.
    view_.StoreRemark(copy_, index_);
    return 0;
}

void TRemarkEditorLogic::Delete()
{
    if (index_ >= 0)
        view_.DeleteRemark(index_);
}

void TRemarkEditorLogic::SetDefault()
{
    // The editor's style becomes the view's default for new remarks; the size goes through
    // PreviewFontSize, so bad text stores 8 and out-of-range values are clamped.
    view_.IsBold = Bold;
    view_.IsItalic = Italic;
    view_.IsUnderlined = Underline;
    view_.FontColor = Color;
    view_.FontSize = PreviewFontSize(SizeText);
}

// ---- the remark list

void TRemarkListLogic::Fill()
{
    // Checks holds a snapshot of each remark's Visible flag; toggles stay local until WriteChecks.
    Checks.clear();
    for (int i = 0; i < view_.RemarkCount(); ++i)
        Checks.push_back(view_.Recording->Remarks[static_cast<std::size_t>(i)].Visible);
    Selected = Checks.empty() ? -1 : 0;
}

TRemarkRow TRemarkListLogic::Row(int i) const
{
    TRemarkRow row;
    if (Placeholder()) {
        row.Text = text(271); // 271: No remarks exist
        return row;
    }
    // An index outside Checks gives an empty row.
    if (i < 0 || i >= static_cast<int>(Checks.size()))
        return row;
    const TRemarkData& r = view_.Recording->Remarks[static_cast<std::size_t>(i)];
    row.Number = std::to_string(i);
    row.XAxis = view_.AxisName(r.XAxisIndex);
    if (r.IsAnchored && view_.Recording->HasAnchorChannel(r))
        row.Anchor = view_.AxisName(r.AnchorChannel);
    else
        row.Anchor = "-";
    // Anchored remarks show the time of their anchor sample; free ones show their X position in
    // percent by integer division, so 255 gives "25 %".
    if (r.IsAnchored)
        row.Position = view_.SampleText(-1, r.AnchorIndex) + " " + view_.AxisUnit(-1);
    else
        row.Position = std::to_string(r.XPosition / 10) + " %";
    row.Text = r.Comment;
    return row;
}

void TRemarkListLogic::WriteChecks()
{
    // The loop is bounded by both lengths, and Saved is cleared only when a flag really changes.
    for (std::size_t i = 0; i < Checks.size() && i < view_.Recording->Remarks.size(); ++i) {
        TRemarkData& r = view_.Recording->Remarks[i];
        if (r.Visible != Checks[i]) {
            r.Visible = Checks[i];
            view_.Recording->Saved = false;
        }
    }
}

bool TRemarkListLogic::BeginEdit()
{
    if (Placeholder() || Selected < 0)
        return false;
    // The checks are written first, so the editor sees the remark with the visibility the user
    // set.
    WriteChecks();
    return true;
}

} // namespace vro::graph
