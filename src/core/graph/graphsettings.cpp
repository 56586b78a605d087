/*
 * Backs the settings dialog with a working copy of the recording. The constructor copies each
 * channel's fields, the axis choices and the time window (as texts made with the date on) out of
 * the recording. Each LeaveChannelPage or LeaveGeneralPage call checks one page's texts and stores
 * them in the copy only when they pass. WriteBack then moves the copy into the recording, limits
 * the full ranges, parses the time texts and notifies the view. Outside the constructor's brief
 * date-flag switch, nothing writes the recording before WriteBack, so dropping the object earlier
 * leaves it as it was.
 */
#include "core/graph/graphsettings.h"

#include <algorithm>
#include <stdexcept>

#include "core/text/texts.h"
#include "core/values/dvxdatautils.h"
#include "core/values/vro8utils.h"

namespace vro::graph {

namespace {

// Raw channel ranges are checked against ±1000000000, and fixed-point or span time texts against
// the 32-bit signed range.
constexpr std::int64_t kRangeLimit = 1000000000;
constexpr std::int64_t kTimeLimit = 2147483647;
constexpr double kFirstDate = 36526.0;          // 2000-01-01
constexpr double kLastDate = 61381.13480324074; // 2000-01-01 plus 2^31 - 1 seconds

// TimeStampHasDate on while the block runs (the time texts are made and
// parsed with the date), restored afterwards.
class TWithDate {
public:
    // Copying is deleted, so the saved flag is restored exactly once, at scope end, even when
    // ParseTime throws.
    explicit TWithDate(TRecordingTimeWrapper& time) : time_(time), was_(time.TimeStampHasDate)
    {
        time_.TimeStampHasDate = true;
    }
    ~TWithDate() { time_.TimeStampHasDate = was_; }
    TWithDate(const TWithDate&) = delete;
    TWithDate& operator=(const TWithDate&) = delete;

private:
    TRecordingTimeWrapper& time_;
    bool was_;
};

// Stamps count as absolute only when present with a non-zero first stamp. Otherwise TimeCheck
// treats them as a time span.
bool AbsoluteStamps(const TRecording& r)
{
    return r.HasTimeStamps && r.Time && !r.Time->TimeStamps.empty() && r.Time->TimeStamps[0] != 0;
}

} // namespace

// Example: lo = 2000000000 and hi = 5 give 999999990..1000000000, while lo = 0 and hi = 3 give
// 0..10. High always ends at least 10 above low.
std::pair<std::int64_t, std::int64_t> LimitFullRange(std::int64_t lo, std::int64_t hi)
{
    const std::int64_t low = std::clamp<std::int64_t>(lo, -kRangeLimit, kRangeLimit - 10);
    return {low, std::clamp<std::int64_t>(hi, low + 10, kRangeLimit)};
}

TSettingsLogic::TSettingsLogic(TGraphicView& view) : view_(view), rec_(*view.Recording)
{
    // Throws before anything is copied, since the time texts below and every later time check need
    // the time base.
    if (!rec_.Time)
        throw std::logic_error("settings of a recording without a time base");
    for (int c = 0; c < rec_.ChannelCount; ++c) {
        const auto& ch = rec_.Channel(c);
        TSensorSettings s;
        s.Name = ch.GetName();
        s.CustomName = ch.CustomName;
        s.Comment = ch.Comment;
        s.UnitText = ch.MeasureUnit;
        s.Decimals = ch.Decimals;
        s.DeviceLoRange = ch.DeviceLoRange;
        s.DeviceHiRange = ch.DeviceHiRange;
        s.CurrentLoRange = ch.CurrentLoRange;
        s.CurrentHiRange = ch.CurrentHiRange;
        s.FullLoRange = ch.FullLoRange;
        s.FullHiRange = ch.FullHiRange;
        s.ColorIndex = ch.ColorIndex;
        s.Style = ch.Style;
        s.Visible = ch.Visible;
        s.ShowMinMax = ch.ShowMinMax;
        channels_.push_back(std::move(s));
    }
    leftYAxis_ = rec_.LeftYAxis;
    rightYAxis_ = rec_.RightYAxis;
    xAxisIndex_ = rec_.XAxisIndex;
    showTableMinMax_ = rec_.ShowTableMinMax;
    withDate_ = rec_.Time->TimeStampHasDate;
    // The date flag is forced on while the four time texts are made and restored when the
    // constructor returns. The texts include the date whatever the recording currently shows.
    TWithDate date(*rec_.Time);
    TimeFullLoText = rec_.Time->TimeToText(rec_.Time->GetTime(0));
    TimeFullHiText = rec_.Time->TimeToText(rec_.Time->GetTime(rec_.RecordCount));
    timeLo_ = rec_.Time->TimeToText(rec_.Time->LoRange);
    timeHi_ = rec_.Time->TimeToText(rec_.Time->HiRange);
}

int TSettingsLogic::PageFor(int n) const { return n >= 0 && n < ChannelCount() ? n + 1 : 0; }

std::string TSettingsLogic::PageCaption(int page) const
{
    // Page 0, or any page outside 1..ChannelCount(), gets text 193 in the current language.
    // Channel pages show the device name.
    if (page <= 0 || page > ChannelCount())
        return text(TextLanguage(), 193);
    return rec_.Channel(page - 1).DeviceName;
}

TChannelPage TSettingsLogic::ChannelTexts(int c) const
{
    const TSensorSettings& s = Channel(c);
    TChannelPage p;
    p.CustomName = s.CustomName;
    p.Comment = s.Comment;
    // Raw ranges are held in 64 bits but formatted as 32-bit values with the channel's decimals.
    const auto raw = [&](std::int64_t v) { return RawToText(static_cast<std::int32_t>(v), s.Decimals); };
    p.FullLoRange = raw(s.FullLoRange);
    p.FullHiRange = raw(s.FullHiRange);
    p.CurrentLoRange = raw(s.CurrentLoRange);
    p.CurrentHiRange = raw(s.CurrentHiRange);
    p.ColorIndex = s.ColorIndex;
    p.Style = s.Style;
    p.Visible = s.Visible;
    p.ShowMinMax = s.ShowMinMax;
    return p;
}

std::string TSettingsLogic::DeviceRangeText(int c, bool high) const
{
    const TSensorSettings& s = Channel(c);
    return RawToText(static_cast<std::int32_t>(high ? s.DeviceHiRange : s.DeviceLoRange), s.Decimals);
}

std::string TSettingsLogic::TimeTitle() const { return rec_.Time->GetTitle(); }
std::string TSettingsLogic::TimeUnitText() const { return rec_.Time->GetUnitText(); }

TGeneralPage TSettingsLogic::GeneralTexts() const
{
    TGeneralPage g;
    g.LeftYAxis = leftYAxis_;
    g.RightYAxis = rightYAxis_;
    g.XAxisIndex = xAxisIndex_;
    g.ShowTableMinMax = showTableMinMax_;
    g.WithDate = withDate_;
    g.TimeCurrentLoRange = timeLo_;
    g.TimeCurrentHiRange = timeHi_;
    return g;
}

TTimeCheck TSettingsLogic::TimeCheck() const
{
    if (!rec_.HasTimeStamps)
        return TTimeCheck::FixedPoint;
    return AbsoluteStamps(rec_) ? TTimeCheck::DateTime : TTimeCheck::TimeSpan;
}

bool TSettingsLogic::ShowsWithDate() const { return AbsoluteStamps(rec_); }
bool TSettingsLogic::ShowsMinMax() const { return rec_.HasMinMaxValues; }

bool TSettingsLogic::AxisEntryEnabled(int c, int xAxisIndex) const
{
    return c >= 0 && c < ChannelCount() && Channel(c).Visible && c != xAxisIndex;
}

TPageVerdict TSettingsLogic::LeaveChannelPage(int c, TChannelPage& page)
{
    // at() throws std::out_of_range for a channel index outside the copy.
    TSensorSettings& s = channels_.at(static_cast<std::size_t>(c));
    const std::pair<const char*, std::string*> fields[] = {{"FullLoRange", &page.FullLoRange},
                                                           {"FullHiRange", &page.FullHiRange},
                                                           {"CurrentLoRange", &page.CurrentLoRange},
                                                           {"CurrentHiRange", &page.CurrentHiRange}};
    // The four range texts are checked in this order, and the first failure is returned with its
    // field's name. Nothing is taken into the copy unless all four pass.
    for (auto& [name, t] : fields) {
        std::string m = CheckFixValueText(*t, s.Decimals, -kRangeLimit, kRangeLimit);
        if (!m.empty())
            return {name, m};
    }
    s.CustomName = page.CustomName;
    s.Comment = page.Comment;
    s.FullLoRange = TextToRaw(page.FullLoRange, s.Decimals);
    s.FullHiRange = TextToRaw(page.FullHiRange, s.Decimals);
    s.CurrentLoRange = TextToRaw(page.CurrentLoRange, s.Decimals);
    s.CurrentHiRange = TextToRaw(page.CurrentHiRange, s.Decimals);
    // The colour index is kept within 0..9 and the style within 0..2, whatever the page sent.
    s.ColorIndex = std::clamp(page.ColorIndex, 0, 9);
    s.Style = std::clamp(page.Style, 0, 2);
    s.Visible = page.Visible;
    s.ShowMinMax = page.ShowMinMax;
    return {};
}

TPageVerdict TSettingsLogic::LeaveGeneralPage(TGeneralPage& page)
{
    leftYAxis_ = page.LeftYAxis;
    rightYAxis_ = page.RightYAxis;
    // An X-axis index outside -1..ChannelCount()-1 becomes -1, the list's first entry (the time).
    xAxisIndex_ = page.XAxisIndex >= -1 && page.XAxisIndex < ChannelCount() ? page.XAxisIndex : -1;
    const std::pair<const char*, std::string*> fields[] = {{"TimeCurrentLoRange", &page.TimeCurrentLoRange},
                                                           {"TimeCurrentHiRange", &page.TimeCurrentHiRange}};
    for (auto& [name, t] : fields) {
        std::string m;
        switch (TimeCheck()) {
        case TTimeCheck::FixedPoint:
            // A fixed-point time uses the time's decimals cut to 0..8.
            m = CheckFixValueText(*t, std::clamp(rec_.Time->TimeDecimals, 0, 8), -kTimeLimit, kTimeLimit);
            break;
        case TTimeCheck::TimeSpan: m = CheckTimeSpanText(*t, -kTimeLimit, kTimeLimit); break;
        case TTimeCheck::DateTime: m = CheckDateTimeText(*t, kFirstDate, kLastDate); break;
        }
        if (!m.empty())
            return {name, m};
        // A text inside the check's limits may still be outside the times
        // of this recording (a fine time step): parse it as the write-back will.
        try {
            // ParseTime reports errors as exceptions, and the message becomes the verdict.
            // TWithDate restores the flag as the exception leaves the block.
            TWithDate date(*rec_.Time);
            (void)rec_.Time->ParseTime(*t);
        } catch (const std::exception& e) {
            return {name, e.what()};
        }
    }
    // The page's date choice is taken only when it is offered (absolute stamps). Otherwise the
    // recording's current flag is kept.
    withDate_ = ShowsWithDate() ? page.WithDate : rec_.Time->TimeStampHasDate;
    // The table min/max mode is kept within 0..2.
    showTableMinMax_ = std::clamp(page.ShowTableMinMax, 0, 2);
    timeLo_ = page.TimeCurrentLoRange;
    timeHi_ = page.TimeCurrentHiRange;
    return {};
}

int TSettingsLogic::OkCheck() const
{
    // Hidden channels and the X-axis channel do not count, so a one-channel recording whose
    // channel is the X axis always yields 213.
    for (int c = 0; c < ChannelCount(); ++c)
        if (Channel(c).Visible && c != xAxisIndex_)
            return 0;
    return 213;
}

void TSettingsLogic::WriteBack()
{
    for (int c = 0; c < ChannelCount(); ++c) {
        const TSensorSettings& s = Channel(c);
        auto& ch = rec_.Channel(c);
        ch.Comment = s.Comment;
        ch.CustomName = s.CustomName;
        // Full ranges are limited here and not when the page is left, so the copy may hold values
        // the recording will not. Example: 5..8 is written as 5..15.
        const auto [lo, hi] = LimitFullRange(s.FullLoRange, s.FullHiRange);
        ch.FullLoRange = static_cast<std::int32_t>(lo);
        ch.FullHiRange = static_cast<std::int32_t>(hi);
        // The current range, colour and style go through the channel's setters instead of plain
        // field writes.
        ch.SetCurrentRange(s.CurrentLoRange, s.CurrentHiRange);
        ch.SetColorIndex(s.ColorIndex);
        ch.SetStyle(s.Style);
        ch.Visible = s.Visible;
        ch.ShowMinMax = s.ShowMinMax;
    }
    rec_.LeftYAxis = leftYAxis_;
    rec_.RightYAxis = rightYAxis_;
    rec_.XAxisIndex = xAxisIndex_;
    {
        // Both texts are parsed with the date on, the same way the constructor made them and
        // LeaveGeneralPage checked them.
        TWithDate date(*rec_.Time);
        const std::int32_t lo = rec_.Time->ParseTime(timeLo_);
        const std::int32_t hi = rec_.Time->ParseTime(timeHi_);
        rec_.Time->SetRange(lo, hi);
    }
    // The block above has already ended, so TWithDate restored the old flag first and withDate_
    // then overwrites it. Set inside the block, this value would be undone by the restore.
    rec_.Time->TimeStampHasDate = withDate_;
    rec_.ShowTableMinMax = static_cast<std::uint8_t>(showTableMinMax_);
    view_.MarkChanged();
    view_.SetTool(0);
    view_.RebuildDrawList();
}

} // namespace vro::graph
