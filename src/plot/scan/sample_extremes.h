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

// The one reduction every scan, summary level and query shares: values met
// in index order, each extreme kept where it first occurs, so a later value
// replaces it only when strictly beyond it. Chosen without branches, as
// which value wins is data.
template <typename Value, typename Index>
constexpr void keepLeast(Value& least, Index& leastAt, Value value, Index at) {
    const bool beyond = value < least;
    least = beyond ? value : least;
    leastAt = beyond ? at : leastAt;
}
template <typename Value, typename Index>
constexpr void keepGreatest(Value& greatest, Index& greatestAt, Value value, Index at) {
    const bool beyond = value > greatest;
    greatest = beyond ? value : greatest;
    greatestAt = beyond ? at : greatestAt;
}

}  // namespace grafolin
