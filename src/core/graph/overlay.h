// The curve overlay wizard without a screen: a new recording T made from
// the active recording's visible window, with the visible channels of a
// second recording S appended, which a slider moves along T's time axis.
// The wizard (app/graph/overlayform.h) and `vro overlay` both drive it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/recording/recording.h"

namespace vro::graph {

// A recording holds at most this many channels.
inline constexpr int kMaxOverlayChannels = 32;

// The open recordings (in `open`'s order) other than `active` with the same
// sample rate and no state column.
std::vector<TRecording*> OverlayCandidates(const TRecording& active, const std::vector<TRecording*>& open);

// The refusal of the wizard, in order: 349 the active recording has a state
// column, 350 time is not the X axis (the view's XAxisIndex), 351 no
// candidate; 0 when it may open.
int OverlayRefusal(const TRecording& active, int xAxisIndex, const std::vector<TRecording*>& open);

// The slider's figures of an overlay of `target` (after the build) with `second`.
struct TOverlaySlider {
    std::int32_t RangeLow = 0, RangeHigh = 0;
    std::int32_t SmallStep = 1, LargeStep = 1;
    std::int32_t Start = 0;
};
// Range -RecordCount(S)..RecordCount(T); small step RecordCount(T) div W
// limited to 1..2000; large step RecordCount(T) div 10 limited to
// 1..30000; start -FirstIndex(S).
TOverlaySlider OverlaySliderFigures(const TRecording& target, const TRecording& second, int plotExtent);

class TCurveOverlay {
public:
    // Appends a copy of every visible channel of `second` to `target` (the
    // extract of the active recording) while it has fewer than 32 channels,
    // marked as not from a sensor; then places them at the slider's start.
    TCurveOverlay(TRecording& target, const TRecording& second, int plotExtent);

    // Sample i of each appended channel takes sample i - p of its source
    // (no time shift), no value outside the second recording; min and max
    // values alike when the target has them (the copied value when the
    // second recording has none).
    void SetPosition(std::int32_t p);

    std::int32_t Position() const { return position_; }
    const TOverlaySlider& Slider() const { return slider_; }
    // The target's channel count before the build.
    int FirstAppended() const { return first_; }
    int AppendedCount() const { return static_cast<int>(sources_.size()); }
    TRecording& Target() const { return target_; }

private:
    TRecording& target_;
    const TRecording& second_;
    std::vector<int> sources_;
    int first_ = 0;
    TOverlaySlider slider_;
    std::int32_t position_ = 0;
};

// What the wizard asks of the open documents (the recording manager).
struct TOverlayDocuments {
    // The open recordings in the manager's order.
    std::vector<TRecording*> Open;
    // The name the selection list shows (relative to the current folder).
    std::function<std::string(const TRecording&)> Name;
    // Adds the extract of the active recording's visible window as the
    // active document and returns it (nullptr when nothing was made).
    std::function<TRecording*()> Extract;
    // Closes a document without a question (it is marked saved first).
    std::function<void(TRecording&)> Close;
    // The document list after the build.
    std::function<void()> Refresh;
};

// The wizard's course: the refusal before it opens, the selection page,
// the build on Next, the slider on page 2, Complete and Cancel.
class TOverlayWizard {
public:
    TOverlayWizard(TRecording& active, int xAxisIndex, TOverlayDocuments documents);

    // 349, 350, 351 or 0 (see OverlayRefusal).
    int Refusal() const { return refusal_; }
    const std::vector<TRecording*>& Candidates() const { return candidates_; }
    std::vector<std::string> CandidateNames() const;
    // The selected candidate (the first at the start).
    int Selected = 0;

    // Next: builds T from the selected candidate; false when the extract
    // made nothing (the wizard stays on page 1).
    bool Next(int plotExtent);
    bool Built() const { return overlay_ != nullptr; }
    TCurveOverlay* Overlay() const { return overlay_.get(); }
    TRecording* Target() const { return target_; }
    // Complete keeps T; Cancel closes T (after a build) as saved.
    void Complete();
    void Cancel();

private:
    TRecording& active_;
    TOverlayDocuments docs_;
    std::vector<TRecording*> candidates_;
    int refusal_ = 0;
    TRecording* target_ = nullptr;
    std::unique_ptr<TCurveOverlay> overlay_;
};

} // namespace vro::graph
