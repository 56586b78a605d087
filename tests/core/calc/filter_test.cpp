#include "core/calc/filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace vro;

namespace {
constexpr std::int32_t NV = TFilter::kNoValue;

std::vector<std::int32_t> Filter(const std::vector<std::int32_t>& src, std::int32_t width)
{
    std::vector<std::int32_t> out(src.size());
    TFilter::Apply(src, width, out);
    return out;
}

// The window of sample i as the filter defines it, averaged directly.
std::vector<std::int32_t> Direct(const std::vector<std::int32_t>& src, std::int32_t width)
{
    const std::int64_t n = static_cast<std::int64_t>(src.size());
    const std::int64_t h = TFilter::EffectiveWidth(width, n) / 2;
    std::vector<std::int32_t> out(src.size());
    for (std::int64_t i = 0; i < n; ++i) {
        std::int64_t lo, hi;
        if (i < h) {
            lo = 0;
            hi = 2 * i + 1;
        } else if (i <= n - 1 - h) {
            lo = i - h + 1;
            hi = i + h;
        } else {
            lo = 2 * i - n + 2;
            hi = n - 1;
        }
        long double sum = 0;
        std::int64_t c = 0;
        for (std::int64_t k = lo; k <= hi; ++k)
            if (src[static_cast<std::size_t>(k)] != NV) {
                sum += src[static_cast<std::size_t>(k)];
                ++c;
            }
        out[static_cast<std::size_t>(i)] =
            c ? static_cast<std::int32_t>(std::nearbyint(static_cast<double>(sum / c))) : NV;
    }
    return out;
}
} // namespace

TEST(Filter, RampAndSpike)
{
    EXPECT_EQ(Filter({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 5),
              (std::vector<std::int32_t>{15, 25, 35, 45, 55, 65, 75, 85, 95, NV}));
    EXPECT_EQ(Filter({0, 0, 0, 100, 0, 0, 0, 0, 0, 0}, 5),
              (std::vector<std::int32_t>{0, 25, 25, 25, 25, 0, 0, 0, 0, NV}));
}

TEST(Filter, ShortRecordingsAndWidths)
{
    EXPECT_EQ(Filter({1, 2, 3}, 5), (std::vector<std::int32_t>{NV, NV, NV}));
    EXPECT_EQ(Filter({1}, 5), (std::vector<std::int32_t>{NV}));
    EXPECT_TRUE(Filter({}, 5).empty());
    EXPECT_EQ(TFilter::EffectiveWidth(1, 100), 5);
    EXPECT_EQ(TFilter::EffectiveWidth(1000, 100), 98);
    EXPECT_EQ(TFilter::EffectiveWidth(99, 100), 98);
    EXPECT_EQ(TFilter::SliderWidth(7), 0); // made 5 by EffectiveWidth
    EXPECT_EQ(TFilter::SliderWidth(13), 14);
    EXPECT_EQ(TFilter::SliderWidth(20), 1024);
    EXPECT_EQ(TFilter::SliderWidth(25), 9537);
    EXPECT_EQ(TFilter::SliderWidth(40), 1048576);
}

TEST(Filter, RunningSumEqualsDirectAverageOnRandomData)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        const std::size_t n = 1 + rng() % 600;
        std::vector<std::int32_t> src(n);
        for (auto& v : src) {
            const unsigned r = rng() % 20;
            v = r == 0   ? NV
                : r == 1 ? 1000000000
                : r == 2 ? -1000000000
                         : static_cast<std::int32_t>(rng() % 20001) - 10000;
        }
        for (std::int32_t w : {1, 5, 6, 7, 14, 99, 100, 257, 1000, 1048576})
            ASSERT_EQ(Filter(src, w), Direct(src, w)) << "n=" << n << " w=" << w;
    }
}

TEST(Filter, AllEmptyWindowGivesNoValue)
{
    std::vector<std::int32_t> src(20, NV);
    src[0] = 5;
    const auto out = Filter(src, 5);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[10], NV);
}

// Long recordings slide through several blocks of the vector quotients,
// with a last block that is not full and windows that hold no value at all
// (a stretch of markers wider than the window) in the middle of a block.
TEST(Filter, LongRecordingsWithEmptyWindowsEqualDirectAverage)
{
    std::mt19937 rng(5);
    for (const std::size_t n : {std::size_t(1029), std::size_t(5000)}) {
        std::vector<std::int32_t> src(n);
        for (auto& v : src)
            v = static_cast<std::int32_t>(rng() % 2000001) - 1000000;
        for (std::size_t k = 700; k < 800; ++k)
            src[k] = NV;
        src[3] = 2147483647;
        src[4] = -2147483647;
        for (std::int32_t w : {5, 14, 99, 1000})
            ASSERT_EQ(Filter(src, w), Direct(src, w)) << "n=" << n << " w=" << w;
        // Halves exactly between two integers round to the even one.
        std::vector<std::int32_t> halves(n);
        for (std::size_t k = 0; k < n; ++k)
            halves[k] = static_cast<std::int32_t>(k % 2);
        ASSERT_EQ(Filter(halves, 6), Direct(halves, 6));
    }
}

namespace {

// The filter by exact integers: running sums of the window and the quotient
// rounded half to even by its remainder.
std::vector<std::int32_t> Exact(const std::vector<std::int32_t>& src, std::int32_t width)
{
    const std::int64_t n = static_cast<std::int64_t>(src.size());
    const std::int64_t h = TFilter::EffectiveWidth(width, n) / 2;
    std::vector<std::int64_t> sums(src.size() + 1, 0), counts(src.size() + 1, 0);
    for (std::size_t k = 0; k < src.size(); ++k) {
        sums[k + 1] = sums[k] + (src[k] != NV ? src[k] : 0);
        counts[k + 1] = counts[k] + (src[k] != NV ? 1 : 0);
    }
    std::vector<std::int32_t> out(src.size());
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t lo = i < h ? 0 : i <= n - 1 - h ? i - h + 1 : 2 * i - n + 2;
        const std::int64_t hi = i < h ? 2 * i + 1 : i <= n - 1 - h ? i + h : n - 1;
        const std::int64_t s = sums[static_cast<std::size_t>(hi + 1)] - sums[static_cast<std::size_t>(lo)];
        const std::int64_t c = counts[static_cast<std::size_t>(hi + 1)] - counts[static_cast<std::size_t>(lo)];
        if (c == 0) {
            out[static_cast<std::size_t>(i)] = NV;
            continue;
        }
        std::int64_t q = s / c;
        const std::int64_t r2 = 2 * (s % c < 0 ? -(s % c) : s % c);
        if (r2 > c || (r2 == c && q % 2 != 0))
            q += s < 0 ? -1 : 1;
        out[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(q);
    }
    return out;
}

} // namespace

// Long stretches where every sample has a value slide with one count, eight
// samples at a time through the reciprocal: extreme values, data full of
// exact halves far from zero (where the reciprocal's product misses the half
// by a little either way), a missing value now and then, and lengths that
// leave a short tail.
TEST(Filter, StretchesWithoutGapsEqualExactIntegerAverage)
{
    std::mt19937 rng(23);
    const std::int32_t kMax = 2147483647;
    auto fill = [&](std::vector<std::int32_t>& v, int kind) {
        for (auto& x : v) {
            switch (kind) {
            case 0: x = static_cast<std::int32_t>(rng() % 2000001) - 1000000; break;
            case 1: x = 1000000 + static_cast<std::int32_t>(rng() % 2); break;
            case 2: x = -1000000 - static_cast<std::int32_t>(rng() % 2); break;
            case 3: x = rng() % 2 ? kMax : -kMax; break;
            case 4: x = rng() % 2 ? kMax - static_cast<std::int32_t>(rng() % 3) : kMax - 1000; break;
            default: x = static_cast<std::int32_t>(rng() % 7) * 1000 - 3000 + static_cast<std::int32_t>(rng() % 3);
            }
        }
    };
    for (int kind = 0; kind < 6; ++kind)
        for (const std::size_t n : {std::size_t(3000), std::size_t(20011)}) {
            std::vector<std::int32_t> src(n);
            fill(src, kind);
            if (kind == 5)
                src[n / 2] = NV; // one block goes the general way
            for (std::int32_t w : {6, 7, 14, 99, 100, 1000, 4096})
                ASSERT_EQ(Filter(src, w), Exact(src, w)) << "kind " << kind << " n=" << n << " w=" << w;
        }
}
