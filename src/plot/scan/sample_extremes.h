// What the scans answer, in plain types: the rules that use the answers
// (the peak mode's columns, the summaries) need none of the SIMD headers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace grafolin {

// The least and greatest sample of a range, as 32-bit values.
struct SampleRange32 {
    std::int32_t least;
    std::int32_t greatest;
};

// The extremes of a range and the index of each one's first occurrence.
struct SampleExtremes {
    std::int32_t least;
    std::int32_t greatest;
    std::size_t leastAt;
    std::size_t greatestAt;
};

}  // namespace grafolin
