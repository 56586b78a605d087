// The graph settings dialog and the scale settings dialog without a screen.
//
// The graph settings edit a working copy of every channel (one page each)
// and of the general settings (axes, min/max display, the time window);
// leaving a page checks its fields and takes them into the working copy,
// and only OK writes the copy back into the recording. The dialog
// (app/graph/settingsforms.h) and `vro graph settings` both drive this
// class, so a field refused in one is refused in the other.
//
// The time window's texts are checked by the kind of time stamps the
// recording has: none, a fixed-point time in the time's decimals; relative
// stamps, a time span; absolute stamps, a date-time. Each text is also
// parsed as the write-back will parse it, so that the write-back cannot fail
// after the channels were written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/graph/graphview.h"

namespace vro::graph {

// The working copy of one channel.
struct TSensorSettings {
    std::string Name, CustomName, Comment, UnitText;
    int Decimals = 0;
    std::int64_t DeviceLoRange = 0, DeviceHiRange = 0;
    std::int64_t CurrentLoRange = 0, CurrentHiRange = 0;
    std::int64_t FullLoRange = 0, FullHiRange = 0;
    int ColorIndex = 0, Style = 0;
    bool Visible = true, ShowMinMax = false;
};

// The fields of a channel page as texts and choices.
struct TChannelPage {
    std::string CustomName, Comment;
    std::string FullLoRange, FullHiRange, CurrentLoRange, CurrentHiRange;
    int ColorIndex = 0, Style = 0;
    bool Visible = true, ShowMinMax = false;
};

// The fields of the General page.
struct TGeneralPage {
    std::int32_t LeftYAxis = 0, RightYAxis = 0;
    int XAxisIndex = -1; // the X-axis entry minus one
    int ShowTableMinMax = 0;
    bool WithDate = true;
    std::string TimeCurrentLoRange, TimeCurrentHiRange;
};

// Which check the time texts of the General page pass.
enum class TTimeCheck { FixedPoint, TimeSpan, DateTime };

// A page check's verdict: empty Field when it passed, else the failing
// field's name (as `vro graph settings` spells it) and the message.
struct TPageVerdict {
    std::string Field, Message;
    bool Ok() const { return Field.empty(); }
};

class TSettingsLogic {
public:
    // The working copy of the view's recording (which must exist).
    explicit TSettingsLogic(TGraphicView& view);

    int ChannelCount() const { return static_cast<int>(channels_.size()); }
    // Page 0 is General, page c + 1 channel c.
    int PageCount() const { return ChannelCount() + 1; }
    // The page OpenSettings(n) opens: General for -2, -1 and an n naming no
    // channel, else n + 1.
    int PageFor(int n) const;
    std::string PageCaption(int page) const;

    const TSensorSettings& Channel(int c) const { return channels_.at(static_cast<std::size_t>(c)); }
    TChannelPage ChannelTexts(int c) const;
    TGeneralPage GeneralTexts() const;
    // The recording time, shown only.
    std::string TimeFullLoText, TimeFullHiText;
    // The measurement range of channel c as shown (never read back).
    std::string DeviceRangeText(int c, bool high) const;
    // The X-axis list's first entry and the time fields' unit.
    std::string TimeTitle() const;
    std::string TimeUnitText() const;

    TTimeCheck TimeCheck() const;
    // "With date" is offered for absolute time stamps.
    bool ShowsWithDate() const;
    bool ShowsMinMax() const;
    // Channel c's entries in the axis lists: enabled while it is visible in
    // the working copy and not the X-axis choice.
    bool AxisEntryEnabled(int c, int xAxisIndex) const;

    // Leaving a page (tab change or OK): checks it and, when it passes,
    // takes it into the working copy. The texts are trimmed in place. The
    // General page takes the axis choices before its checks.
    TPageVerdict LeaveChannelPage(int c, TChannelPage& page);
    TPageVerdict LeaveGeneralPage(TGeneralPage& page);
    // After the current page was left: 0, or 213 when no channel other than
    // the X-axis channel is visible.
    int OkCheck() const;
    // Writes the working copy into the recording; the view becomes
    // Changed, the tool goes off and the draw list is rebuilt.
    void WriteBack();

private:
    TGraphicView& view_;
    TRecording& rec_;
    std::vector<TSensorSettings> channels_;
    std::int32_t leftYAxis_ = 0, rightYAxis_ = 0;
    int xAxisIndex_ = -1;
    int showTableMinMax_ = 0;
    bool withDate_ = true;
    std::string timeLo_, timeHi_;
};

// The full-range limits of the write-back: low within -1000000000..999999990,
// high within (limited low + 10)..1000000000.
std::pair<std::int64_t, std::int64_t> LimitFullRange(std::int64_t lo, std::int64_t hi);

// The scale settings dialog: raster 0..4 and "scale together".
struct TScaleSettings {
    int Raster = 0;
    bool Together = false;
    static TScaleSettings From(const TGraphicView& view) { return {view.ScaleRaster, view.ScaleTogether}; }
    // OK: stores both into the view (the dialog does not rescale).
    void Store(TGraphicView& view) const
    {
        view.SetScaleRaster(Raster);
        view.ScaleTogether = Together;
    }
};

} // namespace vro::graph
