// The extremes every reader of samples answers with (the scans, the
// summaries' levels, their queries, the view queries), in plain types, and
// the one reduction they all fold values by: none of the SIMD headers is
// needed to use them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "plot/sample_kinds.h"

namespace grafolin {

// The least and greatest sample of a range, as 32-bit values.
struct SampleRange32 {
    std::int32_t least;
    std::int32_t greatest;
};

// The extremes of a range and the index of each one's first occurrence. A
// range of floating-point samples that holds a gap has a gap for both
// extremes (its other values are never asked for).
template <typename Value = std::int32_t>
struct ExtremesOf {
    Value least;
    Value greatest;
    std::size_t leastAt;
    std::size_t greatestAt;
};
using SampleExtremes = ExtremesOf<std::int32_t>;

template <typename Value>
constexpr bool holdsGap(const ExtremesOf<Value>& e) {
    return isGap(e.least);
}

// What a view query counts of a range: its gaps and infinities, and the
// extremes of its other samples (in the samples' own type) with the offset
// where each first occurs. A range of integers holds neither gaps nor
// infinities; one of no other sample has its extremes and offsets 0.
template <typename Sample>
struct TallyOf {
    Sample least, greatest;
    std::uint32_t leastAt, greatestAt;
    std::uint32_t gaps, infinite;
};

// A run of numbers among a range's samples: its first and last offsets and
// its extremes by the value rule (an infinity as its type's finite end), in
// the samples' own type.
template <typename Sample>
struct RunOf {
    std::uint32_t first, last;
    Sample least, greatest;
};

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

// How the reduction picks between the value it keeps and one met: the
// plain choice, which a compiler may turn into a branch (where the answer
// is mostly the same it is predicted, and measured faster: the scans'
// tails, the queries), or the choice by masks, with no branch (where which
// value wins is data: a summary's fold of children, whose mispredicted
// branches would cost more than its reads).
struct PlainChoice {
    template <typename T>
    static constexpr T pick(bool take, T a, T b) {
        return take ? a : b;
    }
};
struct MaskedChoice {
    template <typename T>
    static T pick(bool take, T a, T b) {
        using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
        static_assert(sizeof(T) == sizeof(Bits) || std::is_integral_v<T>);
        if constexpr (std::is_floating_point_v<T>) {
            return std::bit_cast<T>(pick(take, std::bit_cast<Bits>(a), std::bit_cast<Bits>(b)));
        } else {
            const Bits all = Bits{0} - static_cast<Bits>(take);
            return static_cast<T>((static_cast<Bits>(a) & all) | (static_cast<Bits>(b) & ~all));
        }
    }
};

// The one reduction every scan, summary level and query shares: values met
// in index order, each extreme kept where it first occurs, so a later value
// replaces it only when strictly beyond it. A gap counts as beyond every
// value and stays once met, so what holds a gap says so.
template <typename Choice = PlainChoice, typename Value, typename Index>
constexpr void keepLeast(Value& least, Index& leastAt, Value value, Index at) {
    const bool beyond = value < least || isGap(value);
    least = Choice::pick(beyond, value, least);
    leastAt = Choice::pick(beyond, at, leastAt);
}
template <typename Choice = PlainChoice, typename Value, typename Index>
constexpr void keepGreatest(Value& greatest, Index& greatestAt, Value value, Index at) {
    const bool beyond = value > greatest || isGap(value);
    greatest = Choice::pick(beyond, value, greatest);
    greatestAt = Choice::pick(beyond, at, greatestAt);
}

}  // namespace grafolin
