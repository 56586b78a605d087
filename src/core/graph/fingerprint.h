// A cheap identity of a sample array's contents: whether an array computed
// anew in place (filter, formula) still holds what a cached result was made
// from.
#pragma once

#include <cstdint>
#include <span>

namespace vro::graph {

// A hash of 64 samples spread evenly over the array (its first and last
// included).
std::uint64_t SampleFingerprint(std::span<const std::int32_t> data);

} // namespace vro::graph
