// The scans of every kind for each instruction set: the lanes of SSE2, which
// every processor the library runs on has, and of AVX2, each with the scans
// (scan_algorithms.inc) written once over them. One mechanism compiles a
// set for its instruction set: AVX2's lanes and scans lie in one region
// compiled for AVX2, so the module still runs on a processor without it as
// long as none of them is called there. Every header is included before the
// region, so that nothing outside the AVX2 namespace is compiled for AVX2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include <emmintrin.h>
#include <immintrin.h>

#include "plot/extremes.h"
#include "plot/sample_kinds.h"

namespace grafolin {

// One kind's kernels in a table: a range's extremes with their first
// occurrences, each of a run of whole blocks' extremes, and the first gap
// of a range.
template <typename Sample>
struct KindKernels {
    ExtremesOf<ValueOf<Sample>> (*extremes)(const Sample* samples, std::size_t count);
    void (*blocks)(const Sample* samples, std::size_t blocks, BlockExtremes<Sample>* out);
    std::size_t (*firstGap)(const Sample* samples, std::size_t count);
    TallyOf<Sample> (*tally)(const Sample* samples, std::size_t count);
    std::size_t (*runs)(const Sample* samples, std::size_t count, RunOf<Sample>* out);
};

namespace simd {

// The sign bit of a 16-bit word, flipped to order one signedness's words as
// the other's: unsigned words in signed order (SSE2 has only the signed
// 16-bit minimum), signed words in unsigned order (the processor's search
// of eight words is unsigned).
inline constexpr std::uint16_t kSignBit = 0x8000;
template <typename Sample16>
inline constexpr std::uint16_t unsignedInSignedOrder = std::is_signed_v<Sample16> ? 0 : kSignBit;
template <typename Sample16>
inline constexpr std::uint16_t signedInUnsignedOrder = std::is_signed_v<Sample16> ? kSignBit : 0;

// Long ranges are searched by blocks: each block's extremes without
// indices, then the block where each first appears searched again while it
// is still in the cache. Integer lanes take blocks of 256 samples: longer
// ones, re-searched from further down the cache, cost an eighth more at the
// speed of memory (measured). Floating-point lanes take blocks of 2048
// (16 KB of doubles, within the first-level cache), as each block pays for
// its accumulators and their reduction, which in 32-bit code cost as much
// as reading a block of 256; and they keep as many accumulators as the
// registers hold (eight of them in 32-bit code, sixteen in x64).
inline constexpr std::size_t kIntegerSearchBlock = 256;
inline constexpr std::size_t kFloatSearchBlock = 2048;
inline constexpr std::size_t kFloatWays = sizeof(void*) == 8 ? 4 : 3;

// How long a range the groups' one pass takes: up to a few blocks; longer
// ones stream from memory, where the search by blocks is leaner (and in
// 32-bit code, whose eight vector registers the groups' accumulators crowd,
// by far). Ranges of fewer than two groups of four vectors are taken a
// vector a group: measured, single vectors keeping their indices beat groups
// of four below eight vectors and lose to them from sixteen. SSE2's 16-bit
// lanes, whose loads flip the sign bit of unsigned samples, hand over to the
// search by blocks from half as long a range: at 2048 samples it is 1.15 to
// 1.2 times faster there (measured).
inline constexpr std::size_t kGroupedRange = 2048;
inline constexpr std::size_t kFlippedGroupedRange = 1024;

namespace sse2 {
#include "plot/scan/lanes_sse2.inc"
#include "plot/scan/scan_algorithms.inc"
}  // namespace sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace avx2 {
#include "plot/scan/lanes_avx2.inc"
#include "plot/scan/scan_algorithms.inc"
}  // namespace avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}  // namespace simd
}  // namespace grafolin
