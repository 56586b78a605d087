/*
 * Caches one min/max pyramid per slot, plus a range-sum index built only when Sums asks for one.
 * For compares the array's address, length and sampled fingerprint against the last call, then
 * rebuilds, extends or reuses the pyramid. Sums always calls For first, so a rebuild also discards
 * the sums before they are built or extended again. Entries live behind unique_ptr, so returned
 * references survive growth of the slot vector.
 */
#include "core/graph/pyramidcache.h"

#include <algorithm>

#include "core/graph/fingerprint.h"

namespace vro::graph {

// These are the 64-bit FNV-1a offset basis and prime. An empty array returns the basis alone.
std::uint64_t SampleFingerprint(std::span<const std::int32_t> data)
{
    std::uint64_t h = 1469598103934665603ull;
    const std::size_t n = data.size();
    if (n == 0)
        return h;
    for (std::size_t k = 0; k < 64; ++k) {
        // Index k·(n−1)/63 runs from 0 (k = 0) to n−1 (k = 63). For n = 1 all 64 reads take sample
        // 0.
        h ^= static_cast<std::uint32_t>(data[k * (n - 1) / 63]);
        h *= 1099511628211ull;
    }
    return h;
}

const TMinMaxPyramid& TPyramidCache::For(int slot, std::span<const std::int32_t> data)
{
    if (slot < 0)
        slot = 0;
    if (entries_.size() <= static_cast<std::size_t>(slot))
        entries_.resize(static_cast<std::size_t>(slot) + 1);
    auto& slotEntry = entries_[static_cast<std::size_t>(slot)];
    if (!slotEntry)
        slotEntry = std::make_unique<TEntry>();
    TEntry& e = *slotEntry;
    const std::uint64_t print = SampleFingerprint(data);
    // A moved array, a shorter one, or one of equal length with a different fingerprint is
    // rebuilt. A longer array at the same address is extended.
    if (e.Data != data.data() || data.size() < e.Size || (data.size() == e.Size && print != e.Print)) {
        e.Pyramid.Build(data);
        e.HasSums = false;
        e.RangeSums = {};
    } else if (data.size() != e.Size) {
        e.Pyramid.Extend(data);
    }
    e.Data = data.data();
    e.Size = data.size();
    e.Print = print;
    return e.Pyramid;
}

const TRangeSumIndex& TPyramidCache::Sums(int slot, std::span<const std::int32_t> data)
{
    For(slot, data);
    // The slot is clamped exactly as For clamps it, so this is the entry For just prepared.
    TEntry& e = *entries_[static_cast<std::size_t>(std::max(slot, 0))];
    if (!e.HasSums) {
        e.RangeSums.Build(data);
        e.HasSums = true;
    } else if (e.RangeSums.SampleCount() != data.size()) {
        e.RangeSums.Extend(data);
    }
    return e.RangeSums;
}

std::size_t TPyramidCache::MemoryBytes() const
{
    std::size_t s = 0;
    for (const auto& e : entries_)
        if (e)
            s += e->Pyramid.MemoryBytes() + e->RangeSums.MemoryBytes();
    return s;
}

} // namespace vro::graph
