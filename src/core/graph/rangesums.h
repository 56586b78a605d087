// Cumulative sums of one sample array by blocks of 4096 samples, so that the
// count, sum, sum of squares and the least-squares and trapezoid sums of any
// index range come from two stored prefixes and at most two half blocks of
// samples (the nearer block boundary of each end).
//
// Everything is summed in integers, exactly: Σx fits 64 bits (2^31 samples
// of 2^31 at most), the sums of products need 128. So a mean or a standard
// deviation made from these sums is the exact value rounded once, whatever
// the length of the range.
//
// The no-value marker is skipped; a trapezoid pair counts only when both of
// its samples have a value. As with the min/max pyramid, every call takes
// the array the index was built from (or that array grown at its end), and
// the index keeps no reference to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vro::graph {

using TInt128 = __int128;

struct TRangeSums {
    std::int64_t Count = 0;       // samples with a value
    std::int64_t Sum = 0;         // Σx
    TInt128 SumSquares = 0;       // Σx²
    TInt128 SumIndexValue = 0;    // Σj·x (j the array index)
    std::int64_t SumIndex = 0;    // Σj
    TInt128 SumIndexSquares = 0;  // Σj²
    TInt128 PairSum = 0;          // Σ(x_j + x_j+1) over neighbour pairs that both have a value

    TRangeSums& operator+=(const TRangeSums& o);
    TRangeSums& operator-=(const TRangeSums& o);
    bool operator==(const TRangeSums&) const = default;
};

class TRangeSumIndex {
public:
    static constexpr int BlockShift = 12;
    static constexpr std::int64_t BlockSize = std::int64_t(1) << BlockShift; // 4096

    void Build(std::span<const std::int32_t> data);
    // `data` is the array the index was built for, grown at its end: the
    // block of the old last sample (whose pair now has a partner) and the
    // new blocks are summed.
    void Extend(std::span<const std::int32_t> data);
    // The sums of data[first, last) (clamped to the array); the pairs are
    // those with both samples inside the range.
    TRangeSums Query(std::span<const std::int32_t> data, std::int64_t first, std::int64_t last) const;

    std::size_t SampleCount() const { return count_; }
    std::size_t MemoryBytes() const { return prefix_.capacity() * sizeof(TRangeSums); }

private:
    // Sums of data[0, k), the pairs of every j < k (the pair (k - 1, k)
    // included when sample k exists).
    TRangeSums Prefix(std::span<const std::int32_t> data, std::int64_t k) const;
    void BuildFrom(std::span<const std::int32_t> data, std::size_t firstBlock);
    std::size_t count_ = 0;
    // prefix_[b]: sums of data[0, min(b × BlockSize, count_)), pairs as Prefix.
    std::vector<TRangeSums> prefix_;
};

// The sums of data[first, last) by a plain pass, with the pair of every j in
// [first, last) whose partner j + 1 lies before `end` (the array's length).
TRangeSums SumRun(const std::int32_t* data, std::int64_t first, std::int64_t last, std::int64_t end);

} // namespace vro::graph
