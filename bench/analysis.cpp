// The analyses over long recordings, each against a baseline in the same
// run:
//  - range statistics of 32 × 10,000,000 samples: an update with the index
//    built against one plain min/max pass of one channel; the first update
//    (pyramids ready, index built on the way) against numpy computing the
//    same figures (python3-numpy); the index's build time and size against
//    the pyramid's;
//  - the Welch spectrum of 10,000,000 samples (Hann, L 4096, 50 %) and of
//    1,000,000 samples (L 65536) against numpy's strided segments and rfft on
//    the same values, both on one core.
// Timing is by the steady clock, medians of repeated runs; numpy's figure is
// its best of three.
#include "benchrecording.h"
#include "figures.h"

#include "core/analysis/rangestats.h"
#include "core/analysis/spectrum.h"
#include "core/graph/minmaxpyramid.h"
#include "core/graph/pyramidcache.h"
#include "core/graph/rangesums.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vro;
using Clock = std::chrono::steady_clock;

constexpr int kChannels = 32;
constexpr std::int64_t kSamples = 10'000'000;

template <typename F>
double Seconds(F&& f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

template <typename F>
double MedianSeconds(int runs, F&& f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i)
        t.push_back(Seconds(f));
    std::nth_element(t.begin(), t.begin() + runs / 2, t.end());
    return t[static_cast<std::size_t>(runs / 2)];
}

// Runs a numpy script on the raw values (one decimal) written to a
// temporary file; the script prints the seconds it measured. NaN without
// numpy.
double NumpySeconds(const std::vector<std::int32_t>& raw, const std::string& body)
{
    char path[] = "/tmp/vro-bench-analysis-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return NAN;
    FILE* f = fdopen(fd, "wb");
    std::fwrite(raw.data(), sizeof(std::int32_t), raw.size(), f);
    std::fclose(f);
    const std::string script = std::string(path) + ".py";
    f = std::fopen(script.c_str(), "w");
    std::fprintf(f,
                 "import numpy as np, time\n"
                 "x = np.fromfile('%s', dtype='<i4') * 0.1\n"
                 "best = 1e9\n"
                 "for _ in range(3):\n"
                 "    t0 = time.perf_counter()\n"
                 "%s"
                 "    best = min(best, time.perf_counter() - t0)\n"
                 "print(best)\n",
                 path, body.c_str());
    std::fclose(f);
    double seconds = NAN;
    const std::string cmd =
        "OMP_NUM_THREADS=1 OPENBLAS_NUM_THREADS=1 MKL_NUM_THREADS=1 /usr/bin/python3 " + script + " 2>/dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        if (std::fscanf(p, "%lf", &seconds) != 1)
            seconds = NAN;
        pclose(p);
    }
    std::remove(path);
    std::remove(script.c_str());
    return seconds;
}

void StatsFigures()
{
    auto r = bench::MakeBenchRecording({.Channels = kChannels, .Samples = static_cast<int>(kSamples)});
    std::vector<int> channels(kChannels);
    for (int c = 0; c < kChannels; ++c)
        channels[static_cast<std::size_t>(c)] = c;
    std::mt19937_64 rng(99);
    std::uniform_int_distribution<std::int64_t> startAt(0, kSamples - 9'000'000);
    auto range = [&] {
        const std::int64_t a = startAt(rng);
        std::uniform_int_distribution<std::int64_t> endAt(a + 9'000'000 - 1, kSamples - 1);
        return std::pair{static_cast<std::int32_t>(a), static_cast<std::int32_t>(endAt(rng))};
    };
    auto update = [&](graph::TPyramidCache& cache, std::pair<std::int32_t, std::int32_t> ab) {
        double sink = 0;
        for (int c : channels) {
            const auto s = analysis::ComputeRangeStats(*r, c, ab.first, ab.second, false, &cache);
            sink += s.Mean.value_or(0);
        }
        benchmark::DoNotOptimize(sink);
    };

    // The first update: the pyramids are there (the graph drew), the index not.
    graph::TPyramidCache cache;
    for (int c = 0; c < kChannels; ++c)
        cache.For(c * 3, r->Channel(c).Values);
    const double cold = Seconds([&] { update(cache, range()); });

    // Updates with the index built: the median of 1,000 random ranges.
    std::vector<double> times;
    for (int i = 0; i < 1000; ++i) {
        const auto ab = range();
        times.push_back(Seconds([&] { update(cache, ab); }));
    }
    std::nth_element(times.begin(), times.begin() + 500, times.end());
    const double query = times[500];
    const auto& data = r->Channel(0).Values;
    const double pass = MedianSeconds(21, [&] {
        const auto ab = range();
        benchmark::DoNotOptimize(graph::PlainMinMax(data, ab.first, ab.second + 1));
    });

    // numpy: the same figures of one channel, times the 32 channels.
    const double numpy = NumpySeconds(data, "    a, b = x.min(), x.max(); i, j = x.argmin(), x.argmax()\n"
                                            "    m = x.mean(); rms = np.sqrt(np.mean(x * x)); sd = x.std()\n"
                                            "    t = np.arange(x.size) * 1e-4\n"
                                            "    tr = np.trapz(x, dx=1e-4); k = np.polyfit(t, x, 1)\n") *
                         kChannels;

    // The index against the pyramid of one 10M channel.
    const double pyramid = MedianSeconds(5, [&] {
        graph::TMinMaxPyramid p;
        p.Build(data);
        benchmark::DoNotOptimize(p);
    });
    std::size_t indexBytes = 0;
    const double index = MedianSeconds(5, [&] {
        graph::TRangeSumIndex s;
        s.Build(data);
        indexBytes = s.MemoryBytes();
        benchmark::DoNotOptimize(s);
    });

    std::fprintf(stderr,
                 "stats: update %.3f ms (index built), first update %.1f ms, plain min/max pass %.3f ms, "
                 "numpy %.1f ms for 32 channels; index %.1f ms, pyramid %.1f ms, index %.2f MB\n",
                 query * 1e3, cold * 1e3, pass * 1e3, numpy * 1e3, index * 1e3, pyramid * 1e3, indexBytes / 1e6);
    bench::Figure("stats_query_vs_pass_32x10m", query / pass, "ratio");
    bench::Figure("stats_query_us_32x10m", query * 1e6, "us");
    bench::Figure("stats_cold_vs_numpy_32x10m", cold / numpy, "ratio");
    bench::Figure("stats_index_vs_pyramid_10m", index / pyramid, "ratio");
    bench::Figure("stats_index_memory_pct",
                  100.0 * static_cast<double>(indexBytes) / static_cast<double>(kSamples * sizeof(std::int32_t)), "%");
}

// numpy's Welch sum: strided segments, mean removed, Hann, rfft, mean |X|².
std::string NumpyWelch(int length, int step)
{
    return "    L, S = " + std::to_string(length) + ", " + std::to_string(step) +
           "\n"
           "    w = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(L) / L)\n"
           "    K = (x.size - L) // S + 1\n"
           "    seg = np.lib.stride_tricks.as_strided(x, shape=(K, L), strides=(S * 8, 8))\n"
           "    seg = (seg - seg.mean(axis=1, keepdims=True)) * w\n"
           "    X = np.fft.rfft(seg, axis=1)\n"
           "    p = (X.real ** 2 + X.imag ** 2).mean(axis=0)\n";
}

void SpectrumFigures()
{
    auto r = bench::MakeBenchRecording({.Channels = 1, .Samples = static_cast<int>(kSamples)});
    const auto& data = r->Channel(0).Values;
    auto ours = [&](std::int64_t n, int length) {
        analysis::TSpectrumInput in;
        in.Raw = std::span<const std::int32_t>(data.data(), static_cast<std::size_t>(n));
        in.Decimals = 1;
        in.SampleInterval = 1e-3;
        analysis::TSpectrumOptions o;
        o.Segment = length;
        return MedianSeconds(5, [&] { benchmark::DoNotOptimize(analysis::ComputeSpectrum(in, o)); });
    };
    const double big = ours(kSamples, 4096);
    const double bigNumpy = NumpySeconds(data, NumpyWelch(4096, 2048));
    const std::vector<std::int32_t> first(data.begin(), data.begin() + 1'000'000);
    const double small = ours(1'000'000, 65536);
    const double smallNumpy = NumpySeconds(first, NumpyWelch(65536, 32768));
    std::fprintf(stderr, "spectrum: 10M L 4096 %.1f ms (numpy %.1f ms), 1M L 65536 %.1f ms (numpy %.1f ms)\n",
                 big * 1e3, bigNumpy * 1e3, small * 1e3, smallNumpy * 1e3);
    bench::Figure("spectrum_vs_numpy_10m", big / bigNumpy, "ratio");
    bench::Figure("spectrum_ms_10m", big * 1e3, "ms");
    bench::Figure("spectrum_vs_numpy_1m_65536", small / smallNumpy, "ratio");
}

} // namespace

int main(int argc, char** argv)
{
    // Only the spectrum or only the statistics: "spectrum" or "stats".
    const std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "stats")
        StatsFigures();
    if (only.empty() || only == "spectrum")
        SpectrumFigures();
    return 0;
}
