// The scans of floating-point samples (scan_float_scans.inc), for SSE2,
// which every processor the library runs on has, and for AVX2, compiled for
// it on their own so that the module still runs where it is missing as long
// as none of them is called there.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <emmintrin.h>
#include <immintrin.h>

#include "plot/extremes.h"

namespace grafolin::simd {

namespace sse2 {

// The lanes of one type's SSE2 registers.
template <typename Sample>
struct FloatLanes;

// Compares here give a mask in the lanes' own type, all ones or all zeros in a lane, so their
// results can go straight into either, mask, pairMask and select.
template <>
struct FloatLanes<double> {
    using V = __m128d;
    static constexpr std::size_t kLanes = 2;
    // Reads kLanes whole samples at any alignment, so the caller must have that many left in the
    // range.
    static V load(const double* p) { return _mm_loadu_pd(p); }
    using Sample = double;
    static V set(double v) { return _mm_set1_pd(v); }
    // Not symmetric: when either operand is NaN, or both are zeros, the instruction returns the
    // second. With the running extreme passed as b, a NaN in a leaves it as it was, while swapped
    // operands would let the NaN in.
    static V min(V a, V b) { return _mm_min_pd(a, b); }
    static V max(V a, V b) { return _mm_max_pd(a, b); }
    // Set where either operand is NaN; comparing a register with itself therefore finds its NaN
    // lanes.
    static V unordered(V a, V b) { return _mm_cmpunord_pd(a, b); }
    static V equal(V a, V b) { return _mm_cmpeq_pd(a, b); }
    static V either(V a, V b) { return _mm_or_pd(a, b); }
    static int mask(V a) { return _mm_movemask_pd(a); }
    static void store(double* to, V a) { _mm_storeu_pd(to, a); }
    // What the block scans add: compares, a choice by mask, sums (of
    // indices, kept as the lanes' own type), and every lane's extreme.
    static constexpr bool kGaps = true;
    // The lanes of b land above those of a, so the lowest set bit is the earliest hit. With a hit
    // in lane 1 of a and in lane 0 of b, the masks are 2 and 1, giving 2 | 1 << 2 = 6, whose
    // lowest set bit is 1.
    static std::uint32_t pairMask(V a, V b) { return static_cast<std::uint32_t>(mask(a) | mask(b) << kLanes); }
    // Works bit by bit, so m must be all ones or all zeros across a lane; a mere sign bit would
    // mix a and b.
    static V select(V m, V a, V b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    // Swaps the two lanes and compares: {3, 1} against {1, 3} leaves 1 in both, so lane0 can read
    // the result.
    static V foldMin(V a) { return min(_mm_shuffle_pd(a, a, 1), a); }
    static V foldMax(V a) { return max(_mm_shuffle_pd(a, a, 1), a); }
    static double lane0(V a) { return _mm_cvtsd_f64(a); }
    static double sample(V a) { return lane0(a); }
};

template <>
struct FloatLanes<float> {
    using V = __m128;
    static constexpr std::size_t kLanes = 4;
    static V load(const float* p) { return _mm_loadu_ps(p); }
    using Sample = float;
    static V set(float v) { return _mm_set1_ps(v); }
    static V min(V a, V b) { return _mm_min_ps(a, b); }
    static V max(V a, V b) { return _mm_max_ps(a, b); }
    static V unordered(V a, V b) { return _mm_cmpunord_ps(a, b); }
    static V equal(V a, V b) { return _mm_cmpeq_ps(a, b); }
    static V either(V a, V b) { return _mm_or_ps(a, b); }
    static int mask(V a) { return _mm_movemask_ps(a); }
    static void store(float* to, V a) { _mm_storeu_ps(to, a); }
    static constexpr bool kGaps = true;
    static std::uint32_t pairMask(V a, V b) { return static_cast<std::uint32_t>(mask(a) | mask(b) << kLanes); }
    static V select(V m, V a, V b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
    // Indices summed in float lanes stay exact only up to 2^24; 16777217 already rounds to
    // 16777216.
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V foldMin(V a) {
        // Halves first, then neighbours: {4, 2, 7, 5} meets {7, 5, 4, 2} and becomes {4, 2, 4, 2},
        // which the next step turns into 2 in every lane.
        a = min(_mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)), a);
        return min(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)), a);
    }
    static V foldMax(V a) {
        a = max(_mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 0, 3, 2)), a);
        return max(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)), a);
    }
    static float lane0(V a) { return _mm_cvtss_f32(a); }
    static float sample(V a) { return lane0(a); }
};

#include "plot/scan/scan_float_scans.inc"

}  // namespace sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace avx2 {

// The least of eight small whole numbers that are never negative (a block
// scan's group numbers): narrowed to words, then the processor's own search
// of them.
inline std::size_t leastOfEight(__m256i whole) {
    // Packing saturates to 0..65535, so a larger number would come out as 65535. Taking the two
    // halves as separate 128-bit operands keeps the lanes in order without a further permute.
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1));
    // The search leaves the least word in bits 0 to 15 and its position just above, so the cast to
    // 16 bits drops the position: a least of 4 at position 1 reads as 0x00010004 and returns 4.
    return static_cast<std::uint16_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(words)));
}

// The lanes of one type's AVX2 registers: twice SSE2's.
template <typename Sample>
struct FloatLanes;

template <>
struct FloatLanes<double> {
    using V = __m256d;
    static constexpr std::size_t kLanes = 4;
    static V load(const double* p) { return _mm256_loadu_pd(p); }
    using Sample = double;
    static V set(double v) { return _mm256_set1_pd(v); }
    static V min(V a, V b) { return _mm256_min_pd(a, b); }
    static V max(V a, V b) { return _mm256_max_pd(a, b); }
    static V unordered(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_UNORD_Q); }
    // Ordered and quiet: a NaN equals nothing, itself included, and a quiet one raises no
    // invalid-operation flag.
    static V equal(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    static V either(V a, V b) { return _mm256_or_pd(a, b); }
    static int mask(V a) { return _mm256_movemask_pd(a); }
    static void store(double* to, V a) { _mm256_storeu_pd(to, a); }
    static constexpr bool kGaps = true;
    static std::uint32_t pairMask(V a, V b) { return static_cast<std::uint32_t>(mask(a) | mask(b) << kLanes); }
    // The blend takes its second operand where the mask's sign bit is set, hence b before a.
    static V select(V m, V a, V b) { return _mm256_blendv_pd(b, a, m); }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V foldMin(V a) {
        // In-lane permutes cannot cross the 128-bit halves, so these are swapped first; the
        // control 5 then swaps the neighbours within each half.
        a = min(_mm256_permute2f128_pd(a, a, 1), a);
        return min(_mm256_permute_pd(a, 5), a);
    }
    static V foldMax(V a) {
        a = max(_mm256_permute2f128_pd(a, a, 1), a);
        return max(_mm256_permute_pd(a, 5), a);
    }
    static double lane0(V a) { return _mm256_cvtsd_f64(a); }
    static double sample(V a) { return lane0(a); }
};

template <>
struct FloatLanes<float> {
    using V = __m256;
    static constexpr std::size_t kLanes = 8;
    static V load(const float* p) { return _mm256_loadu_ps(p); }
    using Sample = float;
    static V set(float v) { return _mm256_set1_ps(v); }
    static V min(V a, V b) { return _mm256_min_ps(a, b); }
    static V max(V a, V b) { return _mm256_max_ps(a, b); }
    static V unordered(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_UNORD_Q); }
    static V equal(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
    static V either(V a, V b) { return _mm256_or_ps(a, b); }
    static int mask(V a) { return _mm256_movemask_ps(a); }
    static void store(float* to, V a) { _mm256_storeu_ps(to, a); }
    static constexpr bool kGaps = true;
    // Sixteen bits in all: a's lanes in bits 0 to 7, b's in bits 8 to 15.
    static std::uint32_t pairMask(V a, V b) { return static_cast<std::uint32_t>(mask(a) | mask(b) << kLanes); }
    static V select(V m, V a, V b) { return _mm256_blendv_ps(b, a, m); }
    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V foldMin(V a) {
        // Eight lanes take three rounds: the 128-bit halves, the pairs within each, then the
        // neighbours.
        a = min(_mm256_permute2f128_ps(a, a, 1), a);
        a = min(_mm256_permute_ps(a, _MM_SHUFFLE(1, 0, 3, 2)), a);
        return min(_mm256_permute_ps(a, _MM_SHUFFLE(2, 3, 0, 1)), a);
    }
    static V foldMax(V a) {
        a = max(_mm256_permute2f128_ps(a, a, 1), a);
        a = max(_mm256_permute_ps(a, _MM_SHUFFLE(1, 0, 3, 2)), a);
        return max(_mm256_permute_ps(a, _MM_SHUFFLE(2, 3, 0, 1)), a);
    }
    static float lane0(V a) { return _mm256_cvtss_f32(a); }
    static float sample(V a) { return lane0(a); }
    // Group numbers are kept as floats here, and being whole they convert without loss; they must
    // also fit in 16 bits for leastOfEight.
    static std::size_t leastGroup(V groups) { return leastOfEight(_mm256_cvttps_epi32(groups)); }
};

#include "plot/scan/scan_float_scans.inc"

}  // namespace avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// The first gap: SSE2 serves every processor.
template <typename Sample>
std::size_t firstGapFloat(const Sample* p, std::size_t n) {
    // The namespace must be spelled out: unqualified, the name would find this template itself and
    // recurse. No AVX2 code is reached, so no processor check is needed before calling.
    return sse2::firstGapFloat(p, n);
}

}  // namespace grafolin::simd
