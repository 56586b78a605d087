// Sample times in seconds, for the analyses that need a time axis in SI
// units (integrals, slopes, spectra) rather than the table's time texts.
#pragma once

#include <cstdint>
#include <optional>

#include "core/recording/recording.h"

namespace vro::analysis {

// The time between two samples in seconds: the sample-interval table's row,
// SampleRate × 0.1 ms for text imports, the common step of equidistant time
// stamps (with their sub-times); none when the recording has no constant
// interval that is known.
std::optional<double> SampleIntervalSeconds(const TRecording& recording);

// The time of sample i in seconds: its stamp (with the sub-time) with time
// stamps, otherwise i × the sample interval; none without either.
std::optional<double> SecondsAt(const TRecording& recording, std::int32_t i);

} // namespace vro::analysis
