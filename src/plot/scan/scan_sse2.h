// The baseline scans of the peak-preserving walk, in SSE2, which every
// processor the library runs on has: the least and greatest sample of a
// range, and where each first occurs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <emmintrin.h>

#include "plot/extremes.h"

namespace grafolin {

namespace simd {

// Lanes of ifSet where mask is set, of otherwise elsewhere.
inline __m128i select(__m128i mask, __m128i ifSet, __m128i otherwise) {
    return _mm_xor_si128(otherwise, _mm_and_si128(mask, _mm_xor_si128(ifSet, otherwise)));
}

// SSE2 has no 32-bit minimum or maximum: a compare and a masked exchange,
// three operations a bound, on two accumulators so they overlap.
inline SampleRange32 range32Sse2(const std::int32_t* p, std::size_t n) {
    std::size_t i = 0;
    std::int32_t least = p[0], greatest = p[0];
    if (n >= 8) {
        __m128i lo0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hi0 = lo0, lo1 = lo0, hi1 = lo0;
        for (; i + 8 <= n; i += 8) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 4));
            lo0 = select(_mm_cmplt_epi32(a, lo0), a, lo0);
            hi0 = select(_mm_cmpgt_epi32(a, hi0), a, hi0);
            lo1 = select(_mm_cmplt_epi32(b, lo1), b, lo1);
            hi1 = select(_mm_cmpgt_epi32(b, hi1), b, hi1);
        }
        __m128i lo = select(_mm_cmplt_epi32(lo1, lo0), lo1, lo0);
        __m128i hi = select(_mm_cmpgt_epi32(hi1, hi0), hi1, hi0);
        // Across the lanes: the halves, then the quarters.
        __m128i l = _mm_shuffle_epi32(lo, _MM_SHUFFLE(1, 0, 3, 2));
        __m128i h = _mm_shuffle_epi32(hi, _MM_SHUFFLE(1, 0, 3, 2));
        lo = select(_mm_cmplt_epi32(l, lo), l, lo);
        hi = select(_mm_cmpgt_epi32(h, hi), h, hi);
        l = _mm_shuffle_epi32(lo, _MM_SHUFFLE(2, 3, 0, 1));
        h = _mm_shuffle_epi32(hi, _MM_SHUFFLE(2, 3, 0, 1));
        lo = select(_mm_cmplt_epi32(l, lo), l, lo);
        hi = select(_mm_cmpgt_epi32(h, hi), h, hi);
        least = _mm_cvtsi128_si32(lo);
        greatest = _mm_cvtsi128_si32(hi);
    }
    for (; i < n; ++i) {
        least = p[i] < least ? p[i] : least;
        greatest = p[i] > greatest ? p[i] : greatest;
    }
    return {least, greatest};
}

// 16-bit samples through SSE2's signed minimum and maximum; unsigned ones
// with the sign bit flipped on the way in and out, so that signed compares
// order them as unsigned.
template <typename Sample16>
inline constexpr short kSignFlip = std::is_signed_v<Sample16> ? 0 : static_cast<short>(0x8000);

template <typename Sample16>
inline SampleRange32 range16Sse2(const Sample16* p, std::size_t n) {
    static_assert(sizeof(Sample16) == 2);
    std::size_t i = 0;
    Sample16 least = p[0], greatest = p[0];
    if (n >= 16) {
        const __m128i flip = _mm_set1_epi16(kSignFlip<Sample16>);
        __m128i lo0 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), flip);
        __m128i hi0 = lo0, lo1 = lo0, hi1 = lo0;
        for (; i + 16 <= n; i += 16) {
            const __m128i a = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), flip);
            const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8)), flip);
            lo0 = _mm_min_epi16(lo0, a);
            hi0 = _mm_max_epi16(hi0, a);
            lo1 = _mm_min_epi16(lo1, b);
            hi1 = _mm_max_epi16(hi1, b);
        }
        Sample16 l[8], h[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(l), _mm_xor_si128(_mm_min_epi16(lo0, lo1), flip));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(h), _mm_xor_si128(_mm_max_epi16(hi0, hi1), flip));
        least = l[0];
        greatest = h[0];
        for (int k = 1; k < 8; ++k) {
            least = l[k] < least ? l[k] : least;
            greatest = h[k] > greatest ? h[k] : greatest;
        }
    }
    for (; i < n; ++i) {
        least = p[i] < least ? p[i] : least;
        greatest = p[i] > greatest ? p[i] : greatest;
    }
    return {least, greatest};
}

// The first index of a value in a range, n when it is not there.
inline std::size_t firstOf32Sse2(const std::int32_t* p, std::size_t n, std::int32_t a) {
    std::size_t i = 0;
    const __m128i va = _mm_set1_epi32(a);
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi32(v, va));
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits))) / 4;
    }
    for (; i < n; ++i) {
        if (p[i] == a) return i;
    }
    return n;
}

template <typename Sample16>
inline std::size_t firstOf16Sse2(const Sample16* p, std::size_t n, Sample16 a) {
    std::size_t i = 0;
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi16(v, va));
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits))) / 2;
    }
    for (; i < n; ++i) {
        if (p[i] == a) return i;
    }
    return n;
}

// The extremes with their first occurrences in one pass over the samples:
// the range is scanned in blocks of 256 samples, the block where each
// extreme first appears is remembered, and only those two blocks, still in
// the first-level cache, are searched again.
inline constexpr std::size_t kExtremesBlock = 256;

template <typename Sample, SampleRange32 (*Range)(const Sample*, std::size_t),
          std::size_t (*FirstOf)(const Sample*, std::size_t, Sample)>
SampleExtremes extremesByBlocks(const Sample* p, std::size_t n) {
    std::int32_t least = p[0], greatest = p[0];
    std::size_t leastBlock = 0, greatestBlock = 0;
    for (std::size_t b = 0; b < n; b += kExtremesBlock) {
        const SampleRange32 r = Range(p + b, n - b < kExtremesBlock ? n - b : kExtremesBlock);
        keepLeast(least, leastBlock, r.least, b);
        keepGreatest(greatest, greatestBlock, r.greatest, b);
    }
    auto blockLength = [&](std::size_t b) { return n - b < kExtremesBlock ? n - b : kExtremesBlock; };
    const auto l = static_cast<Sample>(least), g = static_cast<Sample>(greatest);
    return {least, greatest, leastBlock + FirstOf(p + leastBlock, blockLength(leastBlock), l),
            greatestBlock + FirstOf(p + greatestBlock, blockLength(greatestBlock), g)};
}

inline SampleExtremes extremes32Sse2(const std::int32_t* p, std::size_t n) {
    return extremesByBlocks<std::int32_t, range32Sse2, firstOf32Sse2>(p, n);
}
template <typename Sample16>
inline SampleExtremes extremes16Sse2(const Sample16* p, std::size_t n) {
    return extremesByBlocks<Sample16, range16Sse2<Sample16>, firstOf16Sse2<Sample16>>(p, n);
}

}  // namespace simd

}  // namespace grafolin
