/*
 * Builds the curve overlay from a recording and the open documents. OverlayCandidates and
 * OverlayRefusal decide, once in the TOverlayWizard constructor, which recordings may be overlaid
 * and whether the wizard may open at all. Next asks the document callbacks for an extract of the
 * active recording and builds a TCurveOverlay on it. That overlay appends copies of the second
 * recording's visible channels and fills them through SetPosition. Complete then keeps the target,
 * while Cancel (only after a build) closes it as saved.
 */
#include "core/graph/overlay.h"

#include <algorithm>
#include <utility>

#include "core/values/vro8utils.h"

namespace vro::graph {

// Null entries, the active recording itself, other sample rates and recordings with states are
// dropped; the order of `open` is kept.
std::vector<TRecording*> OverlayCandidates(const TRecording& active, const std::vector<TRecording*>& open)
{
    std::vector<TRecording*> out;
    for (TRecording* r : open)
        if (r && r != &active && r->SampleRate == active.SampleRate && !r->HasStates)
            out.push_back(r);
    return out;
}

int OverlayRefusal(const TRecording& active, int xAxisIndex, const std::vector<TRecording*>& open)
{
    if (active.HasStates)
        return 349;
    if (xAxisIndex != -1)
        return 350;
    if (OverlayCandidates(active, open).empty())
        return 351;
    return 0;
}

TOverlaySlider OverlaySliderFigures(const TRecording& target, const TRecording& second, int plotExtent)
{
    TOverlaySlider s;
    s.RangeLow = -second.RecordCount;
    s.RangeHigh = target.RecordCount;
    // The max with 1 guards a zero or negative extent. With 100000 records and an extent of 800
    // the step is 125; with extent 0 the step is 100000, clamped to 2000.
    s.SmallStep = std::clamp(target.RecordCount / std::max(plotExtent, 1), 1, 2000);
    s.LargeStep = std::clamp(target.RecordCount / 10, 1, 30000);
    // Without a time column the slider starts at 0.
    s.Start = second.Time ? -second.Time->FirstIndex : 0;
    return s;
}

// first_ takes the channel count before anything is appended, so appended channel k is target
// channel first_ + k.
TCurveOverlay::TCurveOverlay(TRecording& target, const TRecording& second, int plotExtent)
    : target_(target), second_(second), first_(target.ChannelCount)
{
    // Invisible channels are skipped, and appending stops once the target holds
    // kMaxOverlayChannels. sources_ records the source index of each appended channel, in order.
    for (int c = 0; c < second.ChannelCount && target.ChannelCount < kMaxOverlayChannels; ++c) {
        const auto& src = second.Channel(c);
        if (!src.Visible)
            continue;
        const int index = target.ChannelCount;
        auto ch = std::make_unique<TRecordingSensorWrapper>(target);
        ch->CopyFrom(src, 0);
        ch->NoOriginalSensor = true;
        // The slider places the copy; a time shift of the source would move it twice.
        ch->TimeShift = 0;
        target.Channels[static_cast<std::size_t>(index)] = std::move(ch);
        ++target.ChannelCount;
        target.AppendChannelToViews();
        sources_.push_back(c);
    }
    slider_ = OverlaySliderFigures(target, second, plotExtent);
    position_ = slider_.Start;
    SetPosition(slider_.Start);
    target.Saved = false;
}

void TCurveOverlay::SetPosition(std::int32_t p)
{
    // Clamping keeps p within -RecordCount(S)..RecordCount(T).
    position_ = std::clamp(p, slider_.RangeLow, slider_.RangeHigh);
    const std::int64_t n = target_.RecordCount;
    for (std::size_t k = 0; k < sources_.size(); ++k) {
        const auto& src = second_.Channel(sources_[k]);
        auto& dst = target_.Channel(first_ + static_cast<int>(k));
        const auto fill = [&](TSensorValues& d, const TSensorValues& s) {
            // An array shorter than the target's record count is left as it is.
            if (d.size() < static_cast<std::size_t>(n))
                return;
            // The target samples that have a source sample: 0 <= i - p < count.
            const std::int64_t count = std::min<std::int64_t>(second_.RecordCount, static_cast<std::int64_t>(s.size()));
            // Example: n = 1000, position -200, count 500 gives from 0 and to 300, so d[0, 300)
            // takes s[200, 500). Position 900 gives from 900 and to 1000.
            const std::int64_t from = std::clamp<std::int64_t>(position_, 0, n);
            const std::int64_t to = std::clamp<std::int64_t>(static_cast<std::int64_t>(position_) + count, from, n);
            std::fill(d.begin(), d.begin() + from, NoValue);
            for (std::int64_t i = from; i < to; ++i)
                d[static_cast<std::size_t>(i)] = s[static_cast<std::size_t>(i - position_)];
            std::fill(d.begin() + to, d.begin() + n, NoValue);
        };
        fill(dst.Values, src.Values);
        if (target_.HasMinMaxValues) {
            // Without min/max values in the source there is no spread: both
            // take the value itself.
            const bool spread = second_.HasMinMaxValues;
            fill(dst.MinValues, spread ? src.MinValues : src.Values);
            fill(dst.MaxValues, spread ? src.MaxValues : src.Values);
        }
    }
}

TOverlayWizard::TOverlayWizard(TRecording& active, int xAxisIndex, TOverlayDocuments documents)
    : active_(active), docs_(std::move(documents)), candidates_(OverlayCandidates(active, docs_.Open)),
      refusal_(OverlayRefusal(active, xAxisIndex, docs_.Open))
{}

std::vector<std::string> TOverlayWizard::CandidateNames() const
{
    std::vector<std::string> out;
    for (const TRecording* r : candidates_)
        out.push_back(docs_.Name ? docs_.Name(*r) : r->FileName);
    return out;
}

bool TOverlayWizard::Next(int plotExtent)
{
    // After a build, further calls return true without building again. A refusal or an
    // out-of-range selection returns false.
    if (overlay_ || refusal_ != 0 || Selected < 0 || Selected >= static_cast<int>(candidates_.size()))
        return overlay_ != nullptr;
    const TRecording& second = *candidates_[static_cast<std::size_t>(Selected)];
    target_ = docs_.Extract ? docs_.Extract() : nullptr;
    // No overlay is built when the extract returns nothing or returns the active recording itself.
    if (!target_ || target_ == &active_)
        return false;
    overlay_ = std::make_unique<TCurveOverlay>(*target_, second, plotExtent);
    if (docs_.Refresh)
        docs_.Refresh();
    return true;
}

// target_ stays set, so Target() still returns the kept recording.
void TOverlayWizard::Complete() { overlay_.reset(); }

void TOverlayWizard::Cancel()
{
    if (!overlay_)
        return;
    // The overlay refers to the target, so it is dropped before the target is closed.
    overlay_.reset();
    TRecording* t = target_;
    target_ = nullptr;
    t->Saved = true;
    if (docs_.Close)
        docs_.Close(*t);
}

} // namespace vro::graph
