// Recordings made in memory and a canvas over the recording engine for the
// printout tests.
#pragma once

#include <memory>
#include <string>

#include "core/print/docengine.h"
#include "core/print/vxcanvas.h"
#include "core/recording/recording.h"

namespace vro::printtest {

// `channels` channels of `samples` samples, 1 decimal, unit "bar", values
// (10 × i + channel) mod 1000, ranges 0..1000, all on the left axis; sample rate 1.
std::unique_ptr<TRecording> MakeRecording(int channels, int samples);
// Adds `n` stored views "View 1".."View n", view k showing the k-th of n
// equal parts of the samples.
void AddSnapshots(TRecording& r, int n);

// A canvas over a recording engine, English texts, a fixed footer date.
struct TTestCanvas {
    TTestCanvas();
    print::TRecordingEngine* Engine; // owned by Canvas
    print::TVxCanvas Canvas;
};

// Calls of the engine starting with `prefix`.
int CountCalls(const print::TRecordingEngine& e, const std::string& prefix);

} // namespace vro::printtest
