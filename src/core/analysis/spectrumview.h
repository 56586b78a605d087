// What the spectrum window shows, without Qt: its settings, the stretch of
// the recording it follows (the graph's visible window), and the plot's
// geometry (axis ticks, bins squeezed into pixel columns, the bin under the
// mouse and its readout).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/analysis/spectrum.h"
#include "core/config/inilist.h"
#include "core/recording/recording.h"

namespace vro::analysis {

// Section SpectrumSettings; a value out of range reads as the default.
TSpectrumOptions ReadSpectrumSettings(const TIniList& list);
void WriteSpectrumSettings(TIniList& list, const TSpectrumOptions& options);

// The stored samples of `channel` under the graph's visible window
// (FirstIndex..LastIndex); with the time shift on, the positions move back
// by the channel's TimeShift. Cut to the array; first > last when nothing
// of the channel is visible.
std::pair<std::int32_t, std::int32_t> VisibleSpectrumRange(const TRecording& recording, int channel);

// Ticks of a linear axis from lo to hi: multiples of 1, 2 or 5 × 10^e, at
// most `maxTicks` of them.
std::vector<double> SpectrumAxisTicks(double lo, double hi, int maxTicks);
// A tick's text: as few decimals as the step needs.
std::string SpectrumTickText(double value, double step);

// The value range the plot shows: 0 up to a bit above the largest value
// for linear values; for dB from 10 dB steps around the values, at most
// 160 dB deep.
std::pair<double, double> SpectrumValueRange(const std::vector<double>& values, bool decibel);

// The lowest and the highest value of the bins that fall on each of
// `columns` pixel columns spanning bins 0..size-1; a column between two
// bins takes the nearer one.
struct TColumnSpan {
    double Min = 0, Max = 0;
};
std::vector<TColumnSpan> SpectrumColumns(const std::vector<double>& values, int columns);

// The bin nearest to x on a plot `width` pixels wide showing bins
// 0..bins-1; -1 outside.
int SpectrumBinAt(int x, int width, int bins);
// "125 Hz: 2.5 bar" for the readout under the mouse.
std::string SpectrumBinText(const TSpectrum& s, int bin, const TDvxFormatSettings& fs = DvxFormatSettings());

} // namespace vro::analysis
