// The scans of the peak-preserving walk: the least and greatest sample of a
// range, and where each first occurs. SSE2 is
// the baseline; AVX2 kernels give identical answers faster where the
// processor has them. Which set runs is chosen once by the caller (the
// Windows binding asks cpuid at load) and passed in as plain function
// pointers: one indirect call per device column, none per sample.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>
#if defined(__GNUC__)
#include <immintrin.h>
#endif

namespace grafolin {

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

// Every kernel takes a non-empty range.
struct ScanKernels {
    SampleRange32 (*range32)(const std::int32_t* samples, std::size_t count);
    SampleRange32 (*range16)(const std::uint16_t* samples, std::size_t count);  // as 0..65535
    SampleExtremes (*extremes32)(const std::int32_t* samples, std::size_t count);
    SampleExtremes (*extremes16)(const std::uint16_t* samples, std::size_t count);
};

namespace simd {

// SSE2 has no 32-bit minimum or maximum: a compare and a masked exchange,
// three operations a bound, on two accumulators so they overlap.
inline __m128i select(__m128i mask, __m128i ifSet, __m128i otherwise) {
    return _mm_xor_si128(otherwise, _mm_and_si128(mask, _mm_xor_si128(ifSet, otherwise)));
}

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

// Unsigned 16-bit through SSE2's signed minimum and maximum, with the sign
// bit flipped on the way in and out.
inline SampleRange32 range16Sse2(const std::uint16_t* p, std::size_t n) {
    std::size_t i = 0;
    std::uint16_t least = p[0], greatest = p[0];
    if (n >= 16) {
        const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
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
        std::uint16_t l[8], h[8];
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

inline std::size_t firstOf32Sse2(const std::int32_t* p, std::size_t n, std::int32_t a, std::int32_t b) {
    std::size_t i = 0;
    const __m128i va = _mm_set1_epi32(a), vb = _mm_set1_epi32(b);
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(v, va), _mm_cmpeq_epi32(v, vb)));
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits))) / 4;
    }
    for (; i < n; ++i) {
        if (p[i] == a || p[i] == b) return i;
    }
    return n;
}

inline std::size_t firstOf16Sse2(const std::uint16_t* p, std::size_t n, std::uint16_t a, std::uint16_t b) {
    std::size_t i = 0;
    const __m128i va = _mm_set1_epi16(static_cast<short>(a)), vb = _mm_set1_epi16(static_cast<short>(b));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)));
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits))) / 2;
    }
    for (; i < n; ++i) {
        if (p[i] == a || p[i] == b) return i;
    }
    return n;
}

// The extremes with their first occurrences in one pass over the samples:
// the range is scanned in blocks of 256 samples, the block where each
// extreme first appears is remembered, and only those two blocks, still in
// the first-level cache, are searched again.
inline constexpr std::size_t kExtremesBlock = 256;

template <typename Sample, SampleRange32 (*Range)(const Sample*, std::size_t),
          std::size_t (*FirstOf)(const Sample*, std::size_t, Sample, Sample)>
SampleExtremes extremesByBlocks(const Sample* p, std::size_t n) {
    std::int32_t least = p[0], greatest = p[0];
    std::size_t leastBlock = 0, greatestBlock = 0;
    for (std::size_t b = 0; b < n; b += kExtremesBlock) {
        const SampleRange32 r = Range(p + b, n - b < kExtremesBlock ? n - b : kExtremesBlock);
        if (r.least < least) least = r.least, leastBlock = b;
        if (r.greatest > greatest) greatest = r.greatest, greatestBlock = b;
    }
    auto blockLength = [&](std::size_t b) { return n - b < kExtremesBlock ? n - b : kExtremesBlock; };
    const auto l = static_cast<Sample>(least), g = static_cast<Sample>(greatest);
    return {least, greatest, leastBlock + FirstOf(p + leastBlock, blockLength(leastBlock), l, l),
            greatestBlock + FirstOf(p + greatestBlock, blockLength(greatestBlock), g, g)};
}

inline SampleExtremes extremes32Sse2(const std::int32_t* p, std::size_t n) {
    return extremesByBlocks<std::int32_t, range32Sse2, firstOf32Sse2>(p, n);
}
inline SampleExtremes extremes16Sse2(const std::uint16_t* p, std::size_t n) {
    return extremesByBlocks<std::uint16_t, range16Sse2, firstOf16Sse2>(p, n);
}

#if defined(__GNUC__)
#define GRAFOLIN_AVX2 __attribute__((target("avx2")))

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

GRAFOLIN_AVX2 inline SampleRange32 range16Avx2(const std::uint16_t* p, std::size_t n) {
    if (n < 32) return range16Sse2(p, n);
    __m256i lo0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i hi0 = lo0, lo1 = lo0, hi1 = lo0;
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 16));
        lo0 = _mm256_min_epu16(lo0, a);
        hi0 = _mm256_max_epu16(hi0, a);
        lo1 = _mm256_min_epu16(lo1, b);
        hi1 = _mm256_max_epu16(hi1, b);
    }
    // Across the lanes: the two halves, then SSE4.1's minimum of eight
    // (of the complements, for the maximum).
    const __m256i lo = _mm256_min_epu16(lo0, lo1), hi = _mm256_max_epu16(hi0, hi1);
    const __m128i lo8 = _mm_min_epu16(_mm256_castsi256_si128(lo), _mm256_extracti128_si256(lo, 1));
    const __m128i hi8 = _mm_max_epu16(_mm256_castsi256_si128(hi), _mm256_extracti128_si256(hi, 1));
    const __m128i ones = _mm_set1_epi16(-1);
    std::uint16_t least = static_cast<std::uint16_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(lo8)));
    std::uint16_t greatest =
        static_cast<std::uint16_t>(~_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_xor_si128(hi8, ones))));
    for (; i < n; ++i) {
        least = p[i] < least ? p[i] : least;
        greatest = p[i] > greatest ? p[i] : greatest;
    }
    return {least, greatest};
}

GRAFOLIN_AVX2 inline std::size_t firstOf32Avx2(const std::int32_t* p, std::size_t n, std::int32_t a, std::int32_t b) {
    std::size_t i = 0;
    const __m256i va = _mm256_set1_epi32(a), vb = _mm256_set1_epi32(b);
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const int hits = _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi32(v, va), _mm256_cmpeq_epi32(v, vb)));
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits))) / 4;
    }
    return i + firstOf32Sse2(p + i, n - i, a, b);
}

GRAFOLIN_AVX2 inline std::size_t firstOf16Avx2(const std::uint16_t* p, std::size_t n, std::uint16_t a, std::uint16_t b) {
    std::size_t i = 0;
    const __m256i va = _mm256_set1_epi16(static_cast<short>(a)), vb = _mm256_set1_epi16(static_cast<short>(b));
    for (; i + 16 <= n; i += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const int hits = _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi16(v, va), _mm256_cmpeq_epi16(v, vb)));
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits))) / 2;
    }
    return i + firstOf16Sse2(p + i, n - i, a, b);
}

// With AVX2 the first occurrences of a short column come out of the one
// pass itself: each lane keeps the index where its extreme first appeared
// (a strict compare and a blend), and across the lanes the least index among
// those holding the extreme wins. In a short column a second search would
// cost as much as the scan.
// How long a column the one pass takes: with 16 vector registers (x64) it
// pays up to eight blocks; with the eight of 32-bit code its accumulators
// crowd the registers, and it pays for one block only.
inline constexpr std::size_t kOnePassLimit = sizeof(void*) == 8 ? 8 * kExtremesBlock : kExtremesBlock;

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
// all greater, so only a strictly better value replaces an extreme.
template <typename Sample>
inline void trackTail(SampleExtremes& r, const Sample* p, std::size_t from, std::size_t n) {
    for (std::size_t i = from; i < n; ++i) {
        const std::int32_t v = p[i];
        if (v < r.least) r.least = v, r.leastAt = i;
        if (v > r.greatest) r.greatest = v, r.greatestAt = i;
    }
}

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

// 16-bit samples of a column of one block at most widen to 32 bits, two
// vectors of eight from each load, for the same one pass; longer columns keep
// to blocks, where the minimum and maximum of 32 lanes at once is worth more.
GRAFOLIN_AVX2 inline SampleExtremes extremes16Avx2(const std::uint16_t* p, std::size_t n) {
    if (n < 16) return extremes16Sse2(p, n);
    if (n > kExtremesBlock) return extremesByBlocks<std::uint16_t, range16Avx2, firstOf16Avx2>(p, n);
    const __m256i sixteen = _mm256_set1_epi32(16);
    __m256i low = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i high = _mm256_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i both = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i a = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(both));
    LaneExtremes e{a, a, low, low};
    track(e, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(both, 1)), high);
    std::size_t i = 16;
    for (; i + 16 <= n; i += 16) {
        low = _mm256_add_epi32(low, sixteen);
        high = _mm256_add_epi32(high, sixteen);
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        track(e, _mm256_cvtepu16_epi32(_mm256_castsi256_si128(v)), low);
        track(e, _mm256_cvtepu16_epi32(_mm256_extracti128_si256(v, 1)), high);
    }
    SampleExtremes r = finish(e);
    trackTail(r, p, i, n);
    return r;
}
#undef GRAFOLIN_AVX2
#endif

}  // namespace simd

inline constexpr ScanKernels kSse2Kernels{simd::range32Sse2, simd::range16Sse2, simd::extremes32Sse2,
                                          simd::extremes16Sse2};
#if defined(__GNUC__)
inline constexpr ScanKernels kAvx2Kernels{simd::range32Avx2, simd::range16Avx2, simd::extremes32Avx2,
                                          simd::extremes16Avx2};
#endif

}  // namespace grafolin
