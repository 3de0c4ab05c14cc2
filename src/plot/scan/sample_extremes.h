// What the scans answer, in plain types: the rules that use the answers
// (the peak mode's columns, the summaries) need none of the SIMD headers.
// Also the one place a stored sample becomes the value every rule works on.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace grafolin {

// The value a stored sample stands for: integers as 32-bit values, floating
// point as a double, an infinity as the greatest or least finite value of
// its own type (so its line runs off the band's edge, cut like any far
// point), not a number kept as it is: a gap.
template <typename Sample>
struct SampleValue {
    using Value = std::int32_t;
    static constexpr Value of(Sample s) { return static_cast<Value>(s); }
};
template <>
struct SampleValue<float> {
    using Value = double;
    static constexpr Value of(float s) { return s > FLT_MAX ? FLT_MAX : s < -FLT_MAX ? -FLT_MAX : s; }
};
template <>
struct SampleValue<double> {
    using Value = double;
    static constexpr Value of(double s) { return s > DBL_MAX ? DBL_MAX : s < -DBL_MAX ? -DBL_MAX : s; }
};

template <typename Sample>
using ValueOf = typename SampleValue<Sample>::Value;

// Whether a value is a gap: never for integers.
template <typename Value>
constexpr bool isGap(Value v) {
    if constexpr (std::is_floating_point_v<Value>) {
        return v != v;
    } else {
        return false;
    }
}

// The least and greatest sample of a range, as 32-bit values.
struct SampleRange32 {
    std::int32_t least;
    std::int32_t greatest;
};

// The extremes of a range and the index of each one's first occurrence. A
// range of floating-point samples that holds a gap has a gap for both
// extremes (its other values are never asked for: a column with a gap is
// drawn sample by sample).
template <typename Value = std::int32_t>
struct ExtremesOf {
    Value least;
    Value greatest;
    std::size_t leastAt;
    std::size_t greatestAt;
};
using SampleExtremes = ExtremesOf<std::int32_t>;

// The samples of one block: what the block scans take whole, and what an
// entry of a summary's first level covers.
inline constexpr std::size_t kScanBlock = 256;

// A block's extremes in the samples' own type and the offsets in the block
// where each first occurs; a block of floating-point samples that holds a
// gap has gaps for both extremes and offsets 0. Packed: a summary's create
// writes one a block into memory it has just taken, where every page's
// first touch costs a fault that lasts as long as reading tens of kilobytes
// of samples; padding would add a fifth more pages for 32-bit samples and a
// third more for doubles.
template <typename Sample>
struct [[gnu::packed]] BlockExtremes {
    Sample least;
    Sample greatest;
    std::uint8_t leastAt;
    std::uint8_t greatestAt;
};
static_assert(kScanBlock - 1 <= 0xFF, "a block's offsets fit a byte");
static_assert(sizeof(BlockExtremes<double>) == 18, "no padding between a summary's blocks");

template <typename Value>
constexpr bool holdsGap(const ExtremesOf<Value>& e) {
    return isGap(e.least);
}

// The one reduction every scan, summary level and query shares: values met
// in index order, each extreme kept where it first occurs, so a later value
// replaces it only when strictly beyond it. A gap counts as beyond every
// value and stays once met, so what holds a gap says so. Chosen without
// branches, as which value wins is data.
template <typename Value, typename Index>
constexpr void keepLeast(Value& least, Index& leastAt, Value value, Index at) {
    const bool beyond = value < least || isGap(value);
    least = beyond ? value : least;
    leastAt = beyond ? at : leastAt;
}
template <typename Value, typename Index>
constexpr void keepGreatest(Value& greatest, Index& greatestAt, Value value, Index at) {
    const bool beyond = value > greatest || isGap(value);
    greatest = beyond ? value : greatest;
    greatestAt = beyond ? at : greatestAt;
}

}  // namespace grafolin
