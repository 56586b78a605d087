/*
 * Checks that the min/max pyramid answers window queries exactly as PlainMinMax's straight pass
 * does, over random data with gaps, extreme values, windows partly or wholly outside the data,
 * growth by Extend, and a memory bound. The column tests split a window into pixel columns by
 * ColumnCounts and require ChannelColumns with the pyramid to equal the plain pass and GetValue,
 * with and without time shifts. Quantized queries may skip work but must land on the same step as
 * the exact extremes, and strokes drawn from them must match. TPyramidCache must notice rewritten
 * or grown data and keep references stable.
 */
#include "core/graph/graphrender.h"
#include "core/graph/minmaxpyramid.h"
#include "core/graph/pyramidcache.h"
#include "core/values/vro8utils.h"
#include "graph_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace vro;
using namespace vro::graph;

namespace {

// About one value in 41 is NoValue, the rest uniform in plus or minus 1000000; a run of 5000
// NoValue from n/3, cut at n, gives queries an all-empty stretch, and the fixed seeds make every
// run draw the same data.
std::vector<std::int32_t> RandomSamples(std::mt19937& rng, std::size_t n)
{
    std::uniform_int_distribution<std::int32_t> v(-1000000, 1000000);
    std::uniform_int_distribution<int> gap(0, 40);
    std::vector<std::int32_t> d(n);
    for (auto& x : d)
        x = gap(rng) == 0 ? NoValue : v(rng);
    // A long stretch without values, and the extremes of the value range.
    for (std::size_t i = n / 3; i < n / 3 + 5000 && i < n; ++i)
        d[i] = NoValue;
    // Below 11 samples the indices 7 and n - 2 are left alone, so the sizes 0 and 1 get neither; n
    // - 2 gets the value right above NoValue.
    if (n > 10) {
        d[7] = std::numeric_limits<std::int32_t>::max();
        d[n - 2] = NoValue + 1;
    }
    return d;
}

} // namespace

TEST(MinMaxPyramid, RandomWindowsEqualThePlainPass)
{
    std::mt19937 rng(42);
    for (std::size_t n :
         {std::size_t(0), std::size_t(1), std::size_t(63), std::size_t(64), std::size_t(4097), std::size_t(300000)}) {
        const auto d = RandomSamples(rng, n);
        TMinMaxPyramid p;
        p.Build(d);
        // Ends run from -5 to n + 5 and a may exceed b, so windows hanging off either end and
        // reversed ones are compared too; whatever PlainMinMax gives for them is the expected
        // result.
        std::uniform_int_distribution<std::int64_t> pos(-5, static_cast<std::int64_t>(n) + 5);
        for (int k = 0; k < 3000; ++k) {
            std::int64_t a = pos(rng), b = pos(rng);
            if (k % 3 == 0)
                b = a + (k % 200); // short windows inside one block
            const TMinMax plain = PlainMinMax(d, a, b);
            EXPECT_EQ(p.Query(d, a, b), plain) << n << " " << a << " " << b;
            // Asking only for Min checks emptiness and Min alone; Max is not compared.
            const TMinMax low = p.Query(d, a, b, nullptr, TMinMaxPyramid::EWant::Min);
            EXPECT_EQ(low.Empty(), plain.Empty());
            if (!plain.Empty()) {
                EXPECT_EQ(low.Min, plain.Min);
            }
        }
    }
}

TEST(MinMaxPyramid, ExtendingEqualsRebuilding)
{
    std::mt19937 rng(7);
    auto d = RandomSamples(rng, 100000);
    std::vector<std::int32_t> part(d.begin(), d.begin() + 5000);
    TMinMaxPyramid grown;
    grown.Build(part);
    // Each step extends the same pyramid with a longer prefix, including one-sample growth at 5001
    // and 70001, and the level count must match a fresh build as well as the answers.
    for (std::size_t n : {5001u, 5100u, 70000u, 70001u, 100000u}) {
        part.assign(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(n));
        grown.Extend(part);
        TMinMaxPyramid fresh;
        fresh.Build(part);
        ASSERT_EQ(grown.LevelCount(), fresh.LevelCount());
        std::uniform_int_distribution<std::int64_t> pos(0, static_cast<std::int64_t>(n));
        for (int k = 0; k < 500; ++k) {
            const std::int64_t a = pos(rng), b = pos(rng);
            ASSERT_EQ(grown.Query(part, a, b), PlainMinMax(part, a, b));
        }
    }
}

TEST(MinMaxPyramid, CostsUnderFivePercentOfTheSamples)
{
    std::vector<std::int32_t> d(1 << 20, 1);
    TMinMaxPyramid p;
    p.Build(d);
    // 2^20 samples of four bytes are 4194304 bytes, so the pyramid must stay under about 209715
    // bytes.
    EXPECT_LT(static_cast<double>(p.MemoryBytes()), 0.05 * d.size() * sizeof(std::int32_t));
}

TEST(Columns, CountsFollowTheAccumulatorRule)
{
    // 250 samples over 100 columns average 2.5 and come as 2, 2, 3, 2, 3; the counts total 249, as
    // 10 over 3 totals 9, while the even split of 1000 over 100 gives 10 in every column.
    auto k = ColumnCounts(0, 250, 100);
    EXPECT_EQ(std::vector<std::int32_t>(k.begin(), k.begin() + 5), (std::vector<std::int32_t>{2, 2, 3, 2, 3}));
    std::int64_t sum = 0;
    for (auto n : k)
        sum += n;
    EXPECT_EQ(sum, 249);
    EXPECT_EQ(ColumnCounts(0, 10, 3), (std::vector<std::int32_t>{3, 3, 3}));
    for (auto n : ColumnCounts(0, 1000, 100))
        EXPECT_EQ(n, 10);
}

TEST(Columns, PyramidColumnsEqualPlainColumnsOnRandomWindowsAndShifts)
{
    std::mt19937 rng(3);
    auto r = graphtest::MakeRecording(1, 200000);
    auto& ch = r->Channel(0);
    ch.Values = RandomSamples(rng, 200000);
    TMinMaxPyramid p;
    p.Build(ch.Values);
    std::uniform_int_distribution<std::int32_t> pos(0, 199999);
    std::uniform_int_distribution<std::int32_t> width(1, 2000);
    for (int k = 0; k < 200; ++k) {
        std::int32_t a = pos(rng), b = pos(rng);
        if (a > b)
            std::swap(a, b);
        // Three rounds of four shift the channel by up to 100000 samples either way, and every
        // fifth round turns time shifting off, so both paths must apply the shift alike.
        ch.TimeShift = (k % 4 == 0) ? 0 : pos(rng) - 100000;
        r->TimeShiftActive = k % 5 != 0;
        const std::int32_t w = width(rng);
        const TColumns fast = ChannelColumns(ch, ch.Values, a, b, w, &p);
        const TColumns plain = ChannelColumns(ch, ch.Values, a, b, w, nullptr);
        ASSERT_EQ(fast, plain);
        // And the plain columns are those of GetValue.
        if (k < 20) {
            const auto counts = ColumnCounts(a, b, w);
            // The reference columns walk GetValue from a through the counts in turn, skipping
            // NoValue, so GetValue's handling of the shift is what both paths must reproduce.
            std::int32_t i = a;
            for (std::size_t c = 0; c < counts.size(); ++c) {
                TMinMax m;
                for (std::int32_t j = 0; j < counts[c]; ++j, ++i) {
                    const auto v = ch.GetValue(i);
                    if (v != NoValue)
                        m.Add({v, v});
                }
                ASSERT_EQ(plain[c], m);
            }
        }
    }
}

namespace {

// Values onto buckets of a fixed width: the coarse steps make queries skip
// nearly every partial block, so a wrong skip would show.
struct TBuckets : TQuantizer {
    std::int32_t Width;
    explicit TBuckets(std::int32_t w) : Width(w) {}
    std::int64_t Step(std::int32_t v) const
    {
        // Floor division: for v = -8 and Width 7, (-8 - 6) / 7 = -2, where -8 / 7 alone would
        // truncate to -1; the 64-bit copy keeps x - Width + 1 from overflowing near the lowest
        // int32.
        const std::int64_t x = v;
        return x >= 0 ? x / Width : (x - Width + 1) / Width;
    }
    bool Same(std::int32_t a, std::int32_t b) const override { return Step(a) == Step(b); }
};

} // namespace

TEST(MinMaxPyramid, QuantizedQueriesLandOnThePlainPassSteps)
{
    std::mt19937 rng(11);
    // Noise over a slow ramp: the extremes of a window sit near its ends,
    // in the partial blocks, which is where skipping could go wrong.
    std::vector<std::int32_t> d(400000);
    std::uniform_int_distribution<std::int32_t> noise(-300, 300);
    // A ramp of one per 50 samples under noise of plus or minus 300, then a NoValue every 997
    // samples from 1000 on.
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = static_cast<std::int32_t>(i / 50) + noise(rng);
    for (std::size_t i = 1000; i < d.size(); i += 997)
        d[i] = NoValue;
    TMinMaxPyramid p;
    p.Build(d);
    std::uniform_int_distribution<std::int64_t> pos(0, static_cast<std::int64_t>(d.size()));
    for (std::int32_t width : {1, 7, 100, 5000}) {
        const TBuckets q(width);
        for (int k = 0; k < 2000; ++k) {
            std::int64_t a = pos(rng), b = pos(rng);
            if (a > b)
                std::swap(a, b);
            const TMinMax plain = PlainMinMax(d, a, b);
            // fast goes through the quantizer q; emptiness must agree before the steps can be
            // compared.
            const TMinMax fast = p.Query(d, a, b, &q);
            ASSERT_EQ(fast.Empty(), plain.Empty());
            if (plain.Empty())
                continue;
            ASSERT_TRUE(q.Same(fast.Min, plain.Min)) << width << " " << a << " " << b;
            ASSERT_TRUE(q.Same(fast.Max, plain.Max)) << width << " " << a << " " << b;
            // Never outside the true range: the skipped part only narrows it.
            ASSERT_GE(fast.Min, plain.Min);
            ASSERT_LE(fast.Max, plain.Max);
            // One end alone lands on the same step, the other end copying it.
            const TMinMax low = p.Query(d, a, b, &q, TMinMaxPyramid::EWant::Min);
            const TMinMax high = p.Query(d, a, b, &q, TMinMaxPyramid::EWant::Max);
            ASSERT_TRUE(q.Same(low.Min, plain.Min) && low.Max == low.Min);
            ASSERT_TRUE(q.Same(high.Max, plain.Max) && high.Min == high.Max);
        }
        if (width == 1) // steps of one value: exactly the plain pass
            for (int k = 0; k < 200; ++k) {
                // a runs up to the data length, so b can reach 70000 past the end of d.
                const std::int64_t a = pos(rng), b = a + 70000;
                const TMinMax exact = PlainMinMax(d, a, b);
                ASSERT_EQ(p.Query(d, a, b, &q), exact);
                ASSERT_EQ(p.Query(d, a, b, nullptr, TMinMaxPyramid::EWant::Max).Max, exact.Max);
            }
    }
}

// With rows skipped through TColumnRows the pyramid columns need not equal the plain ones, so only
// the strokes drawn from them are compared, at plot heights 99 and 1079 and widths from 300 up to
// 1587.
TEST(Columns, StrokesWithPixelRowSkippingEqualThePlainStrokes)
{
    std::mt19937 rng(5);
    auto r = graphtest::MakeRecording(1, 300000);
    auto& ch = r->Channel(0);
    ch.CurrentLoRange = -2000;
    ch.CurrentHiRange = 8000;
    std::uniform_int_distribution<std::int32_t> noise(-150, 150);
    for (std::size_t i = 0; i < ch.Values.size(); ++i)
        ch.Values[i] = static_cast<std::int32_t>(3000 * std::sin(i * 2e-5)) + noise(rng);
    TMinMaxPyramid p;
    p.Build(ch.Values);
    std::uniform_int_distribution<std::int32_t> pos(0, 299999);
    for (int k = 0; k < 100; ++k) {
        std::int32_t a = pos(rng), b = pos(rng);
        if (a > b)
            std::swap(a, b);
        for (std::int32_t h : {99, 1079}) {
            const TColumnRows rows(ch, h);
            const std::int32_t w = 300 + k * 13;
            const TColumns fast = ChannelColumns(ch, ch.Values, a, b, w, &p, &rows);
            const TColumns plain = ChannelColumns(ch, ch.Values, a, b, w, nullptr);
            ASSERT_EQ(ColumnStrokes(ch, fast, h, h + 1), ColumnStrokes(ch, plain, h, h + 1)) << a << " " << b;
        }
    }
}

TEST(PyramidCache, SeesAChannelComputedAnewInPlaceAndGrowth)
{
    std::vector<std::int32_t> d(10000, 5);
    TPyramidCache cache;
    EXPECT_EQ(cache.For(0, d).Query(d, 0, 10000), (TMinMax{5, 5}));
    for (auto& v : d)
        v = 7; // e.g. a filter written over the same array
    // The same slot and the same array, rewritten in place, must give 7, so the cache must notice
    // content changed under an unchanged address.
    EXPECT_EQ(cache.For(0, d).Query(d, 0, 10000), (TMinMax{7, 7}));
    d.reserve(20000);
    const auto* before = d.data();
    d.push_back(9);
    // reserve runs before the address is taken, so the check concerns push_back alone; within the
    // reserved capacity it stays in place, and the window across the old end must show the new 9.
    if (d.data() == before) { // grown in place: extended, not rebuilt
        EXPECT_EQ(cache.For(0, d).Query(d, 9990, 10001), (TMinMax{7, 9}));
    }
    cache.Clear();
    // After Clear the pyramid is built afresh and must give the same answer.
    EXPECT_EQ(cache.For(0, d).Query(d, 0, 10001), (TMinMax{7, 9}));
}

TEST(PyramidCache, ReferencesSurviveRequestsForOtherSlots)
{
    std::vector<std::int32_t> a(5000, 1), b(5000, 2);
    TPyramidCache cache;
    // The reference to slot 1 must stay valid while 98 more slots are filled, so the cache may not
    // move stored pyramids as it grows.
    const TMinMaxPyramid& pa = cache.For(1, a);
    for (int slot = 2; slot < 100; ++slot)
        cache.For(slot, b);
    EXPECT_EQ(pa.Query(a, 0, 5000), (TMinMax{1, 1}));
}

TEST(Columns, PixelRowQuantizersAgreeWithTheChannelsOwnScaling)
{
    std::mt19937 rng(9);
    auto r = graphtest::MakeRecording(1, 10);
    auto& ch = r->Channel(0);
    std::uniform_int_distribution<std::int32_t> any(-2000000000, 2000000000), small(-30000, 30000);
    for (int k = 0; k < 50; ++k) {
        ch.CurrentLoRange = small(rng);
        // Every tenth round has an empty range, lo equal to hi, and the random ones are reversed
        // about as often as not.
        ch.CurrentHiRange = k % 10 == 0 ? ch.CurrentLoRange : small(rng); // empty and reversed ranges too
        for (std::int32_t h : {1, 99, 1079}) {
            const TColumnRows rows(ch, h);
            const TEnvelopeRows envelope(ch, h);
            for (int i = 0; i < 200; ++i) {
                const std::int32_t a = i % 2 ? any(rng) : small(rng), b = a + small(rng) % 50;
                const double f = ch.ValueToRelative(a);
                // The expected row is h + nearbyint(-f h): for h = 99 and f = 0.5,
                // nearbyint(-49.5) rounds half to even to -50, so row 49.
                const double y = std::nearbyint(-f * h);
                if (std::abs(y) <= 536870912.0) // 2^29
                    ASSERT_EQ(rows.Row(a), h + static_cast<std::int32_t>(y));
                else // far off the plot: held beyond the edge on the right side
                    ASSERT_TRUE(y < 0 ? rows.Row(a) < -1000000 : rows.Row(a) > 1000000);
                // Same only has to be sound: values it calls alike must scale to the same pixel;
                // values it calls different are not checked.
                if (envelope.Same(a, b)) {
                    ASSERT_EQ(ch.ScaleValue(a, 0, h), ch.ScaleValue(b, 0, h)) << a << " " << b;
                }
            }
        }
    }
}

TEST(Columns, BoundedRoundingIsHalfToEven)
{
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> wide(-1e15, 1e15), narrow(-3000, 3000);
    for (int i = 0; i < 100000; ++i) {
        // Every third x is an exact half, the case where rounding half to even differs from
        // rounding half away from zero.
        const double x = i % 3 == 0 ? wide(rng) : i % 3 == 1 ? narrow(rng) : std::floor(narrow(rng)) + 0.5;
        ASSERT_EQ(RoundEvenBounded(x), std::nearbyint(x)) << x;
    }
    EXPECT_EQ(RoundEvenBounded(2.5), 2.0);
    EXPECT_EQ(RoundEvenBounded(-3.5), -4.0);
    EXPECT_EQ(RoundEvenBounded(1e300), 1125899906842624.0); // held at 2^50
}
