// The AVX2 scans of the peak-preserving walk: the same answers as the
// SSE2 ones (scan_sse2.h), faster where the processor has AVX2. Each
// function is compiled for AVX2 on its own, so the module still runs on a
// processor without it as long as none of these is called there.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <immintrin.h>

#include "plot/scan/scan_sse2.h"

#define GRAFOLIN_AVX2 __attribute__((target("avx2")))

namespace grafolin::simd {


GRAFOLIN_AVX2 inline SampleRange32 range32Avx2(const std::int32_t* p, std::size_t n) {
    if (n < 16) return range32Sse2(p, n);
    __m256i lo0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i hi0 = lo0, lo1 = lo0, hi1 = lo0;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 8));
        lo0 = _mm256_min_epi32(lo0, a);
        hi0 = _mm256_max_epi32(hi0, a);
        lo1 = _mm256_min_epi32(lo1, b);
        hi1 = _mm256_max_epi32(hi1, b);
    }
    // Across the lanes: the two halves, then the pairs, then the last two.
    const __m256i lo = _mm256_min_epi32(lo0, lo1), hi = _mm256_max_epi32(hi0, hi1);
    __m128i l = _mm_min_epi32(_mm256_castsi256_si128(lo), _mm256_extracti128_si256(lo, 1));
    __m128i h = _mm_max_epi32(_mm256_castsi256_si128(hi), _mm256_extracti128_si256(hi, 1));
    l = _mm_min_epi32(l, _mm_shuffle_epi32(l, _MM_SHUFFLE(1, 0, 3, 2)));
    h = _mm_max_epi32(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(1, 0, 3, 2)));
    l = _mm_min_epi32(l, _mm_shuffle_epi32(l, _MM_SHUFFLE(2, 3, 0, 1)));
    h = _mm_max_epi32(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(2, 3, 0, 1)));
    std::int32_t least = _mm_cvtsi128_si32(l), greatest = _mm_cvtsi128_si32(h);
    for (; i < n; ++i) {
        least = p[i] < least ? p[i] : least;
        greatest = p[i] > greatest ? p[i] : greatest;
    }
    return {least, greatest};
}

// The 16-bit minimum and maximum of each sample type's own order.
template <typename Sample16>
[[gnu::always_inline]] GRAFOLIN_AVX2 inline __m256i min16(__m256i a, __m256i b) {
    if constexpr (std::is_signed_v<Sample16>) return _mm256_min_epi16(a, b);
    return _mm256_min_epu16(a, b);
}
template <typename Sample16>
[[gnu::always_inline]] GRAFOLIN_AVX2 inline __m256i max16(__m256i a, __m256i b) {
    if constexpr (std::is_signed_v<Sample16>) return _mm256_max_epi16(a, b);
    return _mm256_max_epu16(a, b);
}

// The key under which SSE4.1's unsigned minimum of eight orders a sample
// type's values, and back: signed values with the sign bit flipped.
template <typename Sample16>
inline constexpr std::uint16_t kUnsignedKey = std::is_signed_v<Sample16> ? 0x8000 : 0;

template <typename Sample16>
GRAFOLIN_AVX2 inline SampleRange32 range16Avx2(const Sample16* p, std::size_t n) {
    if (n < 32) return range16Sse2(p, n);
    __m256i lo0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i hi0 = lo0, lo1 = lo0, hi1 = lo0;
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 16));
        lo0 = min16<Sample16>(lo0, a);
        hi0 = max16<Sample16>(hi0, a);
        lo1 = min16<Sample16>(lo1, b);
        hi1 = max16<Sample16>(hi1, b);
    }
    // Across the lanes: the two halves, then SSE4.1's minimum of eight
    // unsigned keys (of their complements, for the maximum).
    const __m128i key = _mm_set1_epi16(static_cast<short>(kUnsignedKey<Sample16>));
    const __m256i lo = min16<Sample16>(lo0, lo1), hi = max16<Sample16>(hi0, hi1);
    const __m128i lo8 = _mm_xor_si128(_mm256_castsi256_si128(lo), key);
    const __m128i lo8b = _mm_xor_si128(_mm256_extracti128_si256(lo, 1), key);
    const __m128i hi8 = _mm_xor_si128(_mm256_castsi256_si128(hi), key);
    const __m128i hi8b = _mm_xor_si128(_mm256_extracti128_si256(hi, 1), key);
    const __m128i ones = _mm_set1_epi16(-1);
    const auto leastKey = static_cast<std::uint16_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_min_epu16(lo8, lo8b))));
    const auto greatestKey = static_cast<std::uint16_t>(
        ~_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_xor_si128(_mm_max_epu16(hi8, hi8b), ones))));
    auto least = static_cast<Sample16>(leastKey ^ kUnsignedKey<Sample16>);
    auto greatest = static_cast<Sample16>(greatestKey ^ kUnsignedKey<Sample16>);
    for (; i < n; ++i) {
        least = p[i] < least ? p[i] : least;
        greatest = p[i] > greatest ? p[i] : greatest;
    }
    return {least, greatest};
}

GRAFOLIN_AVX2 inline std::size_t firstOf32Avx2(const std::int32_t* p, std::size_t n, std::int32_t a) {
    std::size_t i = 0;
    const __m256i va = _mm256_set1_epi32(a);
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const int hits = _mm256_movemask_epi8(_mm256_cmpeq_epi32(v, va));
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits))) / 4;
    }
    return i + firstOf32Sse2(p + i, n - i, a);
}

template <typename Sample16>
GRAFOLIN_AVX2 inline std::size_t firstOf16Avx2(const Sample16* p, std::size_t n, Sample16 a) {
    std::size_t i = 0;
    const __m256i va = _mm256_set1_epi16(static_cast<short>(a));
    for (; i + 16 <= n; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const int hits = _mm256_movemask_epi8(_mm256_cmpeq_epi16(v, va));
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits))) / 2;
    }
    return i + firstOf16Sse2(p + i, n - i, a);
}

// How long a column the one pass of extremes32Avx2 takes: with 16 vector registers (x64) it
// pays up to eight blocks; with the eight of 32-bit code its accumulators
// crowd the registers, and it pays for one block only.
inline constexpr std::size_t kOnePassLimit = sizeof(void*) == 8 ? 8 * kExtremesBlock : kExtremesBlock;

// Each lane's extremes so far and the indices where they first appeared.
struct LaneExtremes {
    __m256i least, greatest, leastAt, greatestAt;
};

[[gnu::always_inline]] GRAFOLIN_AVX2 inline void track(LaneExtremes& e, __m256i v, __m256i at) {
    e.leastAt = _mm256_blendv_epi8(e.leastAt, at, _mm256_cmpgt_epi32(e.least, v));
    e.least = _mm256_min_epi32(e.least, v);
    e.greatestAt = _mm256_blendv_epi8(e.greatestAt, at, _mm256_cmpgt_epi32(v, e.greatest));
    e.greatest = _mm256_max_epi32(e.greatest, v);
}

// The extreme across the lanes, and the least index among the lanes that
// hold it: shuffles, not a loop over the lanes.
template <bool Least>
[[gnu::always_inline]] GRAFOLIN_AVX2 inline __m128i extremeOf(__m128i a, __m128i b) {
    return Least ? _mm_min_epi32(a, b) : _mm_max_epi32(a, b);
}

template <bool Least>
[[gnu::always_inline]] GRAFOLIN_AVX2 inline std::int32_t acrossLanes(const __m256i& value, const __m256i& at,
                                                                      std::size_t& index) {
    __m128i v = extremeOf<Least>(_mm256_castsi256_si128(value), _mm256_extracti128_si256(value, 1));
    v = extremeOf<Least>(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = extremeOf<Least>(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    const std::int32_t extreme = _mm_cvtsi128_si32(v);
    // Lanes not holding the extreme offer no index.
    const __m256i holds = _mm256_cmpeq_epi32(value, _mm256_set1_epi32(extreme));
    const __m256i offered = _mm256_blendv_epi8(_mm256_set1_epi32(INT32_MAX), at, holds);
    __m128i i = _mm_min_epi32(_mm256_castsi256_si128(offered), _mm256_extracti128_si256(offered, 1));
    i = _mm_min_epi32(i, _mm_shuffle_epi32(i, _MM_SHUFFLE(1, 0, 3, 2)));
    i = _mm_min_epi32(i, _mm_shuffle_epi32(i, _MM_SHUFFLE(2, 3, 0, 1)));
    index = static_cast<std::size_t>(_mm_cvtsi128_si32(i));
    return extreme;
}

[[gnu::always_inline]] GRAFOLIN_AVX2 inline SampleExtremes finish(const LaneExtremes& e) {
    SampleExtremes r{};
    r.least = acrossLanes<true>(e.least, e.leastAt, r.leastAt);
    r.greatest = acrossLanes<false>(e.greatest, e.greatestAt, r.greatestAt);
    return r;
}

// The samples from `from` on, one by one, after the lanes: their indices are
// all greater, so the one reduction applies.
template <typename Sample>
inline void trackTail(SampleExtremes& r, const Sample* p, std::size_t from, std::size_t n) {
    for (std::size_t i = from; i < n; ++i) {
        const std::int32_t v = p[i];
        keepLeast(r.least, r.leastAt, v, i);
        keepGreatest(r.greatest, r.greatestAt, v, i);
    }
}

// With AVX2 the first occurrences of a short column come out of the one
// pass itself: each lane keeps the index where its extreme first appeared
// (a strict compare and a blend), and across the lanes the least index among
// those holding the extreme wins. In a short column a second search would
// cost as much as the scan.
GRAFOLIN_AVX2 inline SampleExtremes extremes32Avx2(const std::int32_t* p, std::size_t n) {
    if (n < 8) return extremes32Sse2(p, n);
    // Long columns stream from memory, where the plain scan in blocks is
    // leaner and searching two blocks again costs next to nothing.
    if (n > kOnePassLimit) return extremesByBlocks<std::int32_t, range32Avx2, firstOf32Avx2>(p, n);
    const __m256i eight = _mm256_set1_epi32(8);
    __m256i at = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    LaneExtremes e{first, first, at, at};
    std::size_t i = 8;
    for (; i + 8 <= n; i += 8) {
        at = _mm256_add_epi32(at, eight);
        track(e, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), at);
    }
    SampleExtremes r = finish(e);
    trackTail(r, p, i, n);
    return r;
}

// How long a 16-bit column the one pass of extremes16Avx2 takes: each lane
// counts its loads in 16 bits, and beyond a few blocks the blocked scan,
// 32 samples a load, is cheaper.
inline constexpr std::size_t kOnePass16Limit = 8 * kExtremesBlock;
// Every index load * 16 + lane must stay below 0xFFFF, the reduction's "no
// index" for lanes that do not hold the extreme.
static_assert(kOnePass16Limit < 0xFFFF, "16-bit lane indices would overflow");

// The extreme of one 16-bit lane set (kept with the sign flip of
// range16Sse2, for signed compares) and the least index among the lanes
// that hold it, index = load * 16 + lane, all in 16 bits: minpos finds the
// least of eight unsigned keys.
template <typename Sample16, bool Least>
[[gnu::always_inline]] GRAFOLIN_AVX2 inline std::int32_t acrossLanes16(const __m256i& flipped, const __m256i& loadAt,
                                                                        std::size_t& index) {
    const __m256i ones = _mm256_set1_epi16(-1);
    // Flipped values are in signed order; with the sign bit flipped once
    // more, in unsigned order.
    const __m256i ordered = _mm256_xor_si256(flipped, _mm256_set1_epi16(static_cast<short>(0x8000)));
    // The least of the keys, or of their complements for the greatest.
    const __m256i keyed = Least ? ordered : _mm256_xor_si256(ordered, ones);
    const __m128i key8 = _mm_min_epu16(_mm256_castsi256_si128(keyed), _mm256_extracti128_si256(keyed, 1));
    const auto key = static_cast<std::uint16_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(key8)));
    const auto extreme = static_cast<std::uint16_t>(Least ? key : static_cast<std::uint16_t>(~key));
    const __m256i holds = _mm256_cmpeq_epi16(ordered, _mm256_set1_epi16(static_cast<short>(extreme)));
    const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i at = _mm256_add_epi16(_mm256_slli_epi16(loadAt, 4), lanes);
    const __m256i offered = _mm256_blendv_epi8(ones, at, holds);
    const __m128i offered8 = _mm_min_epu16(_mm256_castsi256_si128(offered), _mm256_extracti128_si256(offered, 1));
    index = static_cast<std::uint16_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(offered8)));
    return static_cast<Sample16>(static_cast<std::uint16_t>(extreme ^ kUnsignedKey<Sample16>));
}

// 16-bit samples of a column of a few blocks at most in one pass of 16-bit
// lanes: with the sign bit flipped, signed compares order them as unsigned
// ones, and each lane keeps the load at which its extreme first appeared.
// Longer columns keep to blocks, where the minimum and maximum of 32 lanes
// at once is worth more.
template <typename Sample16>
GRAFOLIN_AVX2 inline SampleExtremes extremes16Avx2(const Sample16* p, std::size_t n) {
    if (n < 16) return extremes16Sse2(p, n);
    if (n > kOnePass16Limit) return extremesByBlocks<Sample16, range16Avx2<Sample16>, firstOf16Avx2<Sample16>>(p, n);
    const __m256i flip = _mm256_set1_epi16(kSignFlip<Sample16>);
    const __m256i one = _mm256_set1_epi16(1);
    __m256i least = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), flip);
    __m256i greatest = least;
    __m256i load = _mm256_setzero_si256();
    __m256i leastAt = load, greatestAt = load;
    std::size_t i = 16;
    for (; i + 16 <= n; i += 16) {
        load = _mm256_add_epi16(load, one);
        const __m256i v = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), flip);
        leastAt = _mm256_blendv_epi8(leastAt, load, _mm256_cmpgt_epi16(least, v));
        least = _mm256_min_epi16(least, v);
        greatestAt = _mm256_blendv_epi8(greatestAt, load, _mm256_cmpgt_epi16(v, greatest));
        greatest = _mm256_max_epi16(greatest, v);
    }
    SampleExtremes r{};
    r.least = acrossLanes16<Sample16, true>(least, leastAt, r.leastAt);
    r.greatest = acrossLanes16<Sample16, false>(greatest, greatestAt, r.greatestAt);
    trackTail(r, p, i, n);
    return r;
}
}  // namespace grafolin::simd

#undef GRAFOLIN_AVX2
