// The range-sum index and the first-index search of the min/max pyramid
// against plain passes, at block edges and across gaps.
#include "core/graph/minmaxpyramid.h"
#include "core/graph/pyramidcache.h"
#include "core/graph/rangesums.h"
#include "core/values/vro8utils.h"

#include <gtest/gtest.h>

#include <random>

using namespace vro;
using namespace vro::graph;

namespace {

// Reference pass over [first, last) that skips NoValue samples and adds the rest into the same
// fields the index fills. A pair is counted only when both samples are present and the partner
// still lies inside the range. Example: d = {1, NoValue, 3, 4} over [0, 4) gives Count 3, Sum 8,
// SumIndex 0 + 2 + 3 = 5 and PairSum 3 + 4 = 7; index 0 has no partner because index 1 is absent.
TRangeSums Plain(const std::vector<std::int32_t>& d, std::int64_t first, std::int64_t last)
{
    TRangeSums s;
    for (std::int64_t j = first; j < last; ++j) {
        const std::int32_t v = d[static_cast<std::size_t>(j)];
        if (v == NoValue)
            continue;
        ++s.Count;
        s.Sum += v;
        // One square of a value near 2^31 is close to 2^62, so a sum of a few would overflow 64
        // bits; squares and index products are therefore taken in TInt128.
        s.SumSquares += TInt128(v) * v;
        s.SumIndexValue += TInt128(j) * v;
        s.SumIndex += j;
        s.SumIndexSquares += TInt128(j) * j;
        // The j + 1 < last test keeps a pair from reaching past the range end, so [0, 3) of {1, 2,
        // 3, 4} counts 1+2 and 2+3 but not 3+4.
        if (j + 1 < last && d[static_cast<std::size_t>(j + 1)] != NoValue)
            s.PairSum += std::int64_t(v) + d[static_cast<std::size_t>(j + 1)];
    }
    return s;
}

// Wide values (beyond 2^26, the 128-bit path) in some blocks, gaps that
// start and end at block edges, runs of equal extremes; without scattered
// gaps the blocks on both sides of the long gap have none (their pair sums
// come from their plain sums).
std::vector<std::int32_t> Samples(std::mt19937& rng, std::size_t n, bool wide, bool scattered = true)
{
    std::uniform_int_distribution<std::int32_t> narrow(-30000, 30000);
    std::uniform_int_distribution<std::int32_t> big(-2147483647, 2147483647);
    std::uniform_int_distribution<int> gap(0, 30);
    std::vector<std::int32_t> d(n);
    // With scattered gaps, one draw in 31 of gap gives NoValue; otherwise wide arrays draw
    // full-range values in the odd blocks of 4096 and narrow values elsewhere.
    for (std::size_t i = 0; i < n; ++i)
        d[i] = scattered && gap(rng) == 0 ? NoValue : (wide && (i / 4096) % 2 ? big(rng) : narrow(rng));
    // Indices 4096 through 8192 inclusive are cleared, a whole block plus the first sample of the
    // next; for n of 4096 or less this loop does nothing.
    for (std::size_t i = 4096; i < 8192 + 1 && i < n; ++i)
        d[i] = NoValue;
    return d;
}

// Each boundary b gives b - 1, b and b + 1, kept only inside [0, n]; duplicates stay. For n = 1
// only 0 and 1 survive, each several times.
std::vector<std::int64_t> Edges(std::int64_t n)
{
    std::vector<std::int64_t> e;
    for (std::int64_t b : {std::int64_t(0), std::int64_t(64), std::int64_t(512), std::int64_t(2048),
                           std::int64_t(4096), std::int64_t(8192), std::int64_t(12288), n / 2, n})
        for (std::int64_t k : {b - 1, b, b + 1})
            if (k >= 0 && k <= n)
                e.push_back(k);
    return e;
}

} // namespace

// The generator runs on across all sixteen shape and length cases, so every case sees different
// data; ranges are every ordered pair of edges with a < b.
TEST(RangeSumIndex, EveryRangeBetweenBlockEdgesEqualsThePlainPass)
{
    std::mt19937 rng(7);
    for (const auto& [wide, scattered] : {std::pair{false, true}, {true, true}, {false, false}, {true, false}}) {
        for (std::size_t n : {std::size_t(1), std::size_t(4095), std::size_t(4096), std::size_t(20000)}) {
            const auto d = Samples(rng, n, wide, scattered);
            TRangeSumIndex index;
            index.Build(d);
            const auto edges = Edges(static_cast<std::int64_t>(n));
            for (std::int64_t a : edges)
                for (std::int64_t b : edges)
                    if (a < b) {
                        ASSERT_EQ(index.Query(d, a, b), Plain(d, a, b)) << wide << " " << n << " " << a << " " << b;
                    }
            // One sample, and ranges inside one block.
            for (std::int64_t a = 0; a + 1 < static_cast<std::int64_t>(n); a += 997) {
                ASSERT_EQ(index.Query(d, a, a + 1), Plain(d, a, a + 1));
                const std::int64_t b = std::min<std::int64_t>(a + 300, static_cast<std::int64_t>(n));
                ASSERT_EQ(index.Query(d, a, b), Plain(d, a, b));
            }
        }
    }
}

// Three appends of 1, 4095 and 5000 samples take the array from 8192 to 8193, 12288 and 17288
// samples, and after each one the extended index must agree with a fresh build over all edge
// ranges.
TEST(RangeSumIndex, ExtendingEqualsAFreshBuildAndTheCacheFollowsTheArray)
{
    std::mt19937 rng(11);
    auto d = Samples(rng, 8192, true);
    d.back() = 5; // the last sample's pair gets a partner when the array grows
    TRangeSumIndex grown;
    grown.Build(d);
    for (std::size_t add : {std::size_t(1), std::size_t(4095), std::size_t(5000)}) {
        auto more = Samples(rng, add, false);
        // Forcing the first appended sample to be present makes it the partner of the old last
        // sample, so a pair that crosses the old end must be added by Extend.
        more[0] = 9;
        d.insert(d.end(), more.begin(), more.end());
        grown.Extend(d);
        TRangeSumIndex fresh;
        fresh.Build(d);
        const auto n = static_cast<std::int64_t>(d.size());
        for (std::int64_t a : Edges(n))
            for (std::int64_t b : Edges(n))
                if (a < b) {
                    ASSERT_EQ(grown.Query(d, a, b), fresh.Query(d, a, b)) << a << " " << b;
                }
    }
    // The cache extends a grown array and rebuilds one changed in place
    // once cleared.
    TPyramidCache cache;
    // The reserve lets the push_back below grow the array without moving its storage.
    d.reserve(d.size() + 100);
    const auto n0 = static_cast<std::int64_t>(d.size());
    // Builds the cached index for key 0 at n0 samples; the next call sees one more sample and the
    // query covers that new one.
    cache.Sums(0, d);
    d.push_back(123);
    EXPECT_EQ(cache.Sums(0, d).Query(d, 0, n0 + 1), Plain(d, 0, n0 + 1));
    d[10] = 77777;
    // Index 10 was changed without growing the array; after Clear the next Sums call builds again,
    // and the range [0, 20) covers the changed sample.
    cache.Clear();
    EXPECT_EQ(cache.Sums(0, d).Query(d, 0, 20), Plain(d, 0, 20));
}

// Values are drawn from -5 to 5 with NoValue about one time in 21, so the minimum and maximum
// usually occur several times and the first occurrence has to be found.
TEST(MinMaxPyramid, FindFirstEqualsAScan)
{
    std::mt19937 rng(3);
    for (std::size_t n : {std::size_t(5), std::size_t(64), std::size_t(4097), std::size_t(300000)}) {
        // Few distinct values, so extremes repeat and the first one counts.
        std::uniform_int_distribution<std::int32_t> v(-5, 5);
        std::uniform_int_distribution<int> gap(0, 20);
        std::vector<std::int32_t> d(n);
        for (auto& x : d)
            x = gap(rng) == 0 ? NoValue : v(rng);
        TMinMaxPyramid p;
        p.Build(d);
        // Positions include n, so a == b occurs and gives an empty range; the swap keeps a <= b.
        std::uniform_int_distribution<std::int64_t> pos(0, static_cast<std::int64_t>(n));
        for (int k = 0; k < 2000; ++k) {
            std::int64_t a = pos(rng), b = pos(rng);
            if (a > b)
                std::swap(a, b);
            const TMinMax mm = p.Query(d, a, b);
            // A range that is empty or holds only NoValue has no extremes, and FindFirst must then
            // return -1.
            if (mm.Empty()) {
                EXPECT_EQ(p.FindFirst(d, a, b, 0, TMinMaxPyramid::EWant::Min), -1);
                continue;
            }
            auto scan = [&](std::int32_t value) {
                for (std::int64_t i = a; i < b; ++i)
                    if (d[static_cast<std::size_t>(i)] == value)
                        return i;
                return std::int64_t(-1);
            };
            ASSERT_EQ(p.FindFirst(d, a, b, mm.Min, TMinMaxPyramid::EWant::Min), scan(mm.Min)) << n << " " << a << " " << b;
            ASSERT_EQ(p.FindFirst(d, a, b, mm.Max, TMinMaxPyramid::EWant::Max), scan(mm.Max)) << n << " " << a << " " << b;
        }
    }
}
