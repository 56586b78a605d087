#include "core/graph/rangesums.h"

#include <algorithm>
#include <limits>

namespace vro::graph {

namespace {

constexpr std::int32_t kNoValue = std::numeric_limits<std::int32_t>::min();

// Squares of values below 2^26 sum to less than 2^63 over a block of 4096
// samples: such runs (all 16-bit channels, most 32-bit ones) add in 64 bits,
// in vector code; wider values in 128. Indices count from the run's start,
// so their products fit 64 bits too; the caller moves them to the array's.
struct TLocalSums {
    std::int64_t Count = 0, Sum = 0, SumRel = 0, SumRelSquares = 0, SumRelValue = 0, Pairs = 0;
    TInt128 SumSquares = 0;
};

// The sums of a run in 64 bits and the largest magnitude of its values, in
// one pass: the sums hold when that magnitude is below 2^26 (the squares are
// added as unsigned numbers, so a wider run only gives sums the caller
// throws away).
#if defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
std::uint32_t
NarrowSums(const std::int32_t* p, std::int64_t n, TLocalSums& s)
{
    std::int64_t count = 0, sum = 0, rel = 0, relSq = 0, relValue = 0;
    std::uint64_t sq = 0;
    std::uint32_t m = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int32_t v = p[i];
        const std::int64_t ok = v != kNoValue;
        const std::int64_t x = ok ? v : 0;
        const std::uint32_t a = static_cast<std::uint32_t>(x < 0 ? -x : x);
        m = a > m ? a : m;
        count += ok;
        sum += x;
        sq += static_cast<std::uint64_t>(x * x);
        rel += ok * i;
        relSq += ok * i * i;
        relValue += i * x;
    }
    s.Count = count;
    s.Sum = sum;
    s.SumSquares = static_cast<TInt128>(sq);
    s.SumRel = rel;
    s.SumRelSquares = relSq;
    s.SumRelValue = relValue;
    return m;
}

void WideSums(const std::int32_t* p, std::int64_t n, TLocalSums& s)
{
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int32_t v = p[i];
        if (v == kNoValue)
            continue;
        const std::int64_t x = v;
        ++s.Count;
        s.Sum += x;
        s.SumSquares += static_cast<TInt128>(x * x);
        s.SumRel += i;
        s.SumRelSquares += i * i;
        s.SumRelValue += i * x;
    }
}

// Σ(x_j + x_j+1) over j in [0, n) with both values present; p[n] is read
// only when `partner` says that it exists.
std::int64_t PairSums(const std::int32_t* p, std::int64_t n, bool partner)
{
    std::int64_t s = 0;
    const std::int64_t inner = partner ? n : n - 1;
    for (std::int64_t i = 0; i < inner; ++i) {
        const std::int32_t a = p[i], b = p[i + 1];
        const bool both = a != kNoValue && b != kNoValue;
        s += both ? static_cast<std::int64_t>(a) + b : 0;
    }
    return s;
}

// PairSums of a run without a gap, from its sum: every value counts twice
// but the two ends; the pair across the run's end counts when its partner
// has a value.
std::int64_t GapFreePairSums(const std::int32_t* p, std::int64_t n, std::int64_t sum, bool partner)
{
    std::int64_t s = 2 * sum - p[0] - p[n - 1];
    if (partner && p[n] != kNoValue)
        s += static_cast<std::int64_t>(p[n - 1]) + p[n];
    return s;
}

} // namespace

TRangeSums& TRangeSums::operator+=(const TRangeSums& o)
{
    Count += o.Count;
    Sum += o.Sum;
    SumSquares += o.SumSquares;
    SumIndexValue += o.SumIndexValue;
    SumIndex += o.SumIndex;
    SumIndexSquares += o.SumIndexSquares;
    PairSum += o.PairSum;
    return *this;
}

TRangeSums& TRangeSums::operator-=(const TRangeSums& o)
{
    Count -= o.Count;
    Sum -= o.Sum;
    SumSquares -= o.SumSquares;
    SumIndexValue -= o.SumIndexValue;
    SumIndex -= o.SumIndex;
    SumIndexSquares -= o.SumIndexSquares;
    PairSum -= o.PairSum;
    return *this;
}

TRangeSums SumRun(const std::int32_t* data, std::int64_t first, std::int64_t last, std::int64_t end)
{
    TRangeSums r;
    // Runs longer than a block go block by block, so that the 64-bit local
    // sums never overflow.
    for (std::int64_t a = first; a < last; a += TRangeSumIndex::BlockSize) {
        const std::int64_t n = std::min(last - a, TRangeSumIndex::BlockSize);
        const std::int32_t* p = data + a;
        TLocalSums s;
        if (NarrowSums(p, n, s) >= (std::uint32_t(1) << 26)) {
            s = {};
            WideSums(p, n, s);
        }
        const TInt128 j0 = a;
        r.Count += s.Count;
        r.Sum += s.Sum;
        r.SumSquares += s.SumSquares;
        r.SumIndex += s.SumRel + a * s.Count;
        r.SumIndexValue += s.SumRelValue + j0 * s.Sum;
        r.SumIndexSquares += s.SumRelSquares + 2 * j0 * s.SumRel + j0 * j0 * s.Count;
        r.PairSum += s.Count == n ? GapFreePairSums(p, n, s.Sum, a + n < end) : PairSums(p, n, a + n < end);
    }
    return r;
}

void TRangeSumIndex::Build(std::span<const std::int32_t> data)
{
    prefix_.assign(1, TRangeSums{});
    count_ = 0;
    BuildFrom(data, 0);
}

void TRangeSumIndex::Extend(std::span<const std::int32_t> data)
{
    if (data.size() < count_ || prefix_.empty()) {
        Build(data);
        return;
    }
    // The old last sample's pair changes once it has a partner.
    BuildFrom(data, count_ == 0 ? 0 : (count_ - 1) / BlockSize);
}

void TRangeSumIndex::BuildFrom(std::span<const std::int32_t> data, std::size_t firstBlock)
{
    const auto n = static_cast<std::int64_t>(data.size());
    count_ = data.size();
    const auto blocks = static_cast<std::size_t>((n + BlockSize - 1) / BlockSize);
    prefix_.resize(blocks + 1);
    for (std::size_t b = firstBlock; b < blocks; ++b) {
        const auto a = static_cast<std::int64_t>(b) * BlockSize;
        TRangeSums s = prefix_[b];
        s += SumRun(data.data(), a, std::min(a + BlockSize, n), n);
        prefix_[b + 1] = s;
    }
}

TRangeSums TRangeSumIndex::Prefix(std::span<const std::int32_t> data, std::int64_t k) const
{
    const auto n = static_cast<std::int64_t>(count_);
    const std::int64_t b = k / BlockSize;
    const std::int64_t lo = b * BlockSize, hi = std::min(lo + BlockSize, n);
    // From the nearer of the two stored prefixes.
    if (k - lo <= hi - k || k >= n) {
        TRangeSums s = prefix_[static_cast<std::size_t>(b)];
        s += SumRun(data.data(), lo, k, n);
        return s;
    }
    TRangeSums s = prefix_[static_cast<std::size_t>(b + 1)];
    s -= SumRun(data.data(), k, hi, n);
    return s;
}

TRangeSums TRangeSumIndex::Query(std::span<const std::int32_t> data, std::int64_t first, std::int64_t last) const
{
    const auto n = static_cast<std::int64_t>(std::min(count_, data.size()));
    first = std::max<std::int64_t>(first, 0);
    last = std::min(last, n);
    if (first >= last)
        return {};
    TRangeSums s = Prefix(data, last);
    s -= Prefix(data, first);
    // The pair that leaves the range at its end is not part of it.
    if (last < static_cast<std::int64_t>(count_)) {
        const std::int32_t a = data[static_cast<std::size_t>(last - 1)], b = data[static_cast<std::size_t>(last)];
        if (a != kNoValue && b != kNoValue)
            s.PairSum -= static_cast<std::int64_t>(a) + b;
    }
    return s;
}

} // namespace vro::graph
