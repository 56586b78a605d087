// Shared by the benchmark programs: a recording built in memory with a
// reproducible picture, so every figure measures the same kind of data.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "core/recording/recording.h"

namespace vro::bench {

struct TBenchRecordingShape {
    int Channels = 32;
    int Samples = 100000;
    bool MinMax = false;         // envelope arrays at value ± 100
    std::uint32_t Seed = 12345;  // start of the noise generator
    double PeriodsPerChannel = 0.25; // channel c makes (c + 1) times this many sine periods
    std::string Unit = "bar";
};

// Channel c holds 5000 + 3000·sin(2π·(c + 1)·periods·i/n) plus noise of
// ±128 from a linear congruential generator, range 0..10000 with one decimal,
// so the picture at full view is the same for every sample count.
inline std::unique_ptr<TRecording> MakeBenchRecording(const TBenchRecordingShape& shape)
{
    constexpr double kTwoPi = 6.283185307179586;
    auto r = std::make_unique<TRecording>();
    r->ChannelCount = shape.Channels;
    r->RecordCount = shape.Samples;
    r->HasMinMaxValues = shape.MinMax;
    r->SampleRate = 1;
    r->CreateChannelObjects();
    std::uint32_t seed = shape.Seed;
    for (int c = 0; c < shape.Channels; ++c) {
        auto& ch = r->Channel(c);
        ch.DeviceName = "C" + std::to_string(c);
        ch.MeasureUnit = shape.Unit;
        ch.Decimals = 1;
        ch.FullLoRange = ch.CurrentLoRange = 0;
        ch.FullHiRange = ch.CurrentHiRange = 10000;
        ch.ColorIndex = c % 10;
        const double periods = (c + 1) * shape.PeriodsPerChannel;
        for (int i = 0; i < shape.Samples; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double slow = std::sin(kTwoPi * periods * i / shape.Samples);
            const int v = 5000 + static_cast<int>(3000 * slow) + static_cast<int>(seed >> 24) - 128;
            const auto at = static_cast<std::size_t>(i);
            ch.Values[at] = v;
            if (shape.MinMax) {
                ch.MinValues[at] = v - 100;
                ch.MaxValues[at] = v + 100;
            }
        }
    }
    r->Time->ResetRange();
    return r;
}

} // namespace vro::bench
