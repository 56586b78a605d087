// Formula channels and the moving-average filter over 10,000,000 samples.
// The formula figure is compared with numpy evaluating the same expression on
// the same values in the same run (python3-numpy).
#include "core/calc/filter.h"
#include "core/calc/parser.h"
#include "figures.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kSamples = 10'000'000;
constexpr const char* kFormula = "(s1 + s2) * 0.5 + sqrt(abs(s3))";

// Three channels of 10,000,000 raw values each, with seed 3 so every run sees the same data: rng()
// % 2000001 gives 0..2000000, so after the shift each value lies in -1000000..1000000, which is
// -10000.00..10000.00 at two decimals.
struct TData {
    std::vector<std::int32_t> raw[3]; // three channels, 2 decimals
    TData()
    {
        std::mt19937 rng(3);
        for (auto& c : raw) {
            c.resize(kSamples);
            for (auto& v : c)
                v = static_cast<std::int32_t>(rng() % 2000001) - 1000000;
        }
    }
};

// Built once on the first call and shared by every benchmark and by NumpySeconds, so numpy reads
// exactly the values ours did; each benchmark calls it before its timed loop, so generating the
// data is never timed.
TData& Data()
{
    static TData d;
    return d;
}

void BM_FormulaBlocks(benchmark::State& state)
{
    auto& d = Data();
    vro::TVROMath math;
    // Both lambdas below take variable number n to raw[n - 2], which lines up with s1, s2, s3 at
    // positions 2, 3, 4 of this name list.
    if (math.Compile(kFormula, {"pi", "e", "s1", "s2", "s3"}) != 0)
        state.SkipWithError("formula does not compile");
    std::vector<double> out(kSamples);
    // As a formula channel reads its sources: raw values over 10^decimals.
    const auto source = [&](int n, std::int64_t first, int count, double* dst) {
        // The divisor 100.0 is 10^2 for the two decimals of TData.
        vro::RawToValues(d.raw[n - 2].data() + first, count, 100.0, dst);
    };
    for (auto _ : state) {
        // One call covers the whole range, and the values come through the source callback rather
        // than per-sample lookups.
        math.EvaluateRange(source, 0, kSamples, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
// Seven rounds of a few evaluations: the median round is the figure.
BENCHMARK(BM_FormulaBlocks)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(7);

void BM_FormulaPerSample(benchmark::State& state)
{
    auto& d = Data();
    vro::TVROMath math;
    math.Compile(kFormula, {"pi", "e", "s1", "s2", "s3"});
    std::vector<double> out(kSamples);
    // The loop below uses i as its counter, and the lambda captures it by reference, so each
    // Evaluate reads sample i; the factor 0.01 matches the 100.0 divisor of the block benchmark.
    std::int64_t i = 0;
    math.VariableValue = [&](int n) { return d.raw[n - 2][static_cast<std::size_t>(i)] * 0.01; };
    for (auto _ : state) {
        for (i = 0; i < kSamples; ++i)
            out[static_cast<std::size_t>(i)] = math.Evaluate();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
// One pass of 10,000,000 interpreted evaluations, with no repetitions: this figure is only
// printed, not compared.
BENCHMARK(BM_FormulaPerSample)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MovingAverage1000(benchmark::State& state)
{
    auto& d = Data();
    std::vector<std::int32_t> out(kSamples);
    for (auto _ : state) {
        vro::TFilter::Apply(d.raw[0], 1000, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_MovingAverage1000)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(7);

// numpy on the same values: the median of seven evaluations, in seconds
// (timed as ours are: the median round, not the luckiest).
double NumpySeconds()
{
    auto& d = Data();
    char path[] = "/tmp/vro_bench_calcXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return NAN;
    FILE* f = fdopen(fd, "wb");
    // The channels are written back to back so that reshape(3, -1) in the script splits them into
    // s1, s2 and s3 again.
    for (auto& c : d.raw)
        std::fwrite(c.data(), sizeof(std::int32_t), c.size(), f);
    std::fclose(f);
    // sorted(times)[3] is the median of the seven timings; stderr is dropped, so without python3
    // or numpy nothing is printed, fscanf fails and the result is NaN.
    const std::string cmd =
        "/usr/bin/python3 -c \"import numpy as np, time\n"
        "r = np.fromfile('" +
        std::string(path) +
        "', dtype='<i4').reshape(3, -1) * 0.01\n"
        "s1, s2, s3 = r[0], r[1], r[2]\n"
        "times = []\n"
        "for _ in range(7):\n"
        "    t = time.perf_counter(); x = (s1 + s2) * 0.5 + np.sqrt(np.abs(s3)); times.append(time.perf_counter() - t)\n"
        "print(sorted(times)[3])\" 2>/dev/null";
    double seconds = NAN;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        if (std::fscanf(p, "%lf", &seconds) != 1)
            seconds = NAN;
        pclose(p);
    }
    std::remove(path);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    auto c = vro::bench::RunAll(argc, argv);
    // The key must match the benchmark's registered name together with its iterations and
    // repetitions options.
    const double blocks = c.seconds["BM_FormulaBlocks/iterations:3/repeats:7"];
    const double numpy = NumpySeconds();
    std::fprintf(stderr, "formula: %.1f ms ours, %.1f ms numpy, %.1f ms per-sample interpreter\n", blocks * 1e3,
                 numpy * 1e3, c.seconds["BM_FormulaPerSample/iterations:1"] * 1e3);
    // For example, 0.05 s for the 10,000,000 samples gives 200 Msamples/s.
    vro::bench::Figure("formula_msamples_per_s", kSamples / blocks / 1e6, "Msamples/s");
    // Above 1 means ours is faster; the figure is NaN when numpy could not run.
    vro::bench::Figure("formula_speedup_vs_numpy", numpy / blocks, "x");
    vro::bench::Figure("movavg_msamples_per_s", kSamples / c.seconds["BM_MovingAverage1000/iterations:5/repeats:7"] / 1e6,
                       "Msamples/s");
    return 0;
}
