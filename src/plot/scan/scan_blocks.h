// The block scans (scan_blocks.inc) of every sample type, for SSE2 and,
// compiled for it on their own, for AVX2: the integer lanes they need are
// here, the floating-point ones are scan_float.h's. SSE2 keeps unsigned
// 16-bit samples with the sign bit flipped, so that its signed compares
// order them; group numbers share the lanes, unflipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include <emmintrin.h>
#include <immintrin.h>

#include "plot/extremes.h"
#include "plot/scan/scan_float.h"
#include "plot/scan/scan_sse2.h"

namespace grafolin::simd {

namespace sse2 {

struct Int32Lanes {
    using Sample = std::int32_t;
    using V = __m128i;
    static constexpr std::size_t kLanes = 4;
    static constexpr bool kGaps = false;
    static V load(const Sample* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static V set(std::int32_t v) { return _mm_set1_epi32(v); }
    static V select(V m, V a, V b) { return simd::select(m, a, b); }
    // SSE2 has no 32-bit minimum or maximum: a compare and a choice.
    static V min(V a, V b) { return select(_mm_cmplt_epi32(a, b), a, b); }
    static V max(V a, V b) { return select(_mm_cmpgt_epi32(a, b), a, b); }
    static V equal(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V add(V a, V b) { return _mm_add_epi32(a, b); }
    // Two compares' results, a bit a lane, a's lanes first.
    static std::uint32_t pairMask(V a, V b) {
        return static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(a)) |
                                          _mm_movemask_ps(_mm_castsi128_ps(b)) << 4);
    }
    static V foldMin(V a) {
        a = min(_mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2)), a);
        return min(_mm_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)), a);
    }
    static V foldMax(V a) {
        a = max(_mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2)), a);
        return max(_mm_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)), a);
    }
    static std::int32_t lane0(V a) { return _mm_cvtsi128_si32(a); }
    static Sample sample(V a) { return lane0(a); }
};

// The 16-bit lanes' operations, the same for either sample type; each
// type's lanes add its loads and its samples. Written without a template,
// so that every function here is compiled for this namespace's instruction
// set.
struct Int16Ops {
    using V = __m128i;
    static constexpr std::size_t kLanes = 8;
    static constexpr bool kGaps = false;
    static V flipped(const void* p, short flip) {
        return _mm_xor_si128(_mm_loadu_si128(static_cast<const __m128i*>(p)), _mm_set1_epi16(flip));
    }
    static V set(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
    static V select(V m, V a, V b) { return simd::select(m, a, b); }
    static V min(V a, V b) { return _mm_min_epi16(a, b); }
    static V max(V a, V b) { return _mm_max_epi16(a, b); }
    static V equal(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static V add(V a, V b) { return _mm_add_epi16(a, b); }
    // Two compares' results, a bit a lane, a's lanes first: narrowed to
    // bytes together.
    static std::uint32_t pairMask(V a, V b) { return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b))); }
    static V pairs(V a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1)); }
    static V foldMin(V a) {
        a = min(_mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2)), a);
        a = min(_mm_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)), a);
        return min(pairs(a), a);
    }
    static V foldMax(V a) {
        a = max(_mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2)), a);
        a = max(_mm_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)), a);
        return max(pairs(a), a);
    }
    static std::int16_t lane0(V a) { return static_cast<std::int16_t>(_mm_cvtsi128_si32(a)); }
};

template <typename Sample16>
struct Int16Lanes;
template <>
struct Int16Lanes<std::uint16_t> : Int16Ops {
    using Sample = std::uint16_t;
    static V load(const Sample* p) { return flipped(p, kSignFlip<Sample>); }
    static Sample sample(V a) { return static_cast<Sample>(lane0(a) ^ kSignFlip<Sample>); }
};
template <>
struct Int16Lanes<std::int16_t> : Int16Ops {
    using Sample = std::int16_t;
    static V load(const Sample* p) { return flipped(p, 0); }
    static Sample sample(V a) { return lane0(a); }
};

#include "plot/scan/scan_blocks.inc"

// The scans the kernel table holds, as plain functions of this instruction
// set, so that nothing is instantiated outside it.
inline void blocks32(const std::int32_t* p, std::size_t n, BlockExtremes<std::int32_t>* out) {
    blockExtremes<Int32Lanes>(p, n, out);
}
inline void blocks16(const std::uint16_t* p, std::size_t n, BlockExtremes<std::uint16_t>* out) {
    blockExtremes<Int16Lanes<std::uint16_t>>(p, n, out);
}
inline void blocks16s(const std::int16_t* p, std::size_t n, BlockExtremes<std::int16_t>* out) {
    blockExtremes<Int16Lanes<std::int16_t>>(p, n, out);
}
inline void blocks32f(const float* p, std::size_t n, BlockExtremes<float>* out) {
    blockExtremes<FloatLanes<float>>(p, n, out);
}
inline void blocks64f(const double* p, std::size_t n, BlockExtremes<double>* out) {
    blockExtremes<FloatLanes<double>>(p, n, out);
}
inline ExtremesOf<double> extremes32f(const float* p, std::size_t n) { return floatExtremes(p, n); }
inline ExtremesOf<double> extremes64f(const double* p, std::size_t n) { return floatExtremes(p, n); }

}  // namespace sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace avx2 {

struct Int32Lanes {
    using Sample = std::int32_t;
    using V = __m256i;
    static constexpr std::size_t kLanes = 8;
    static constexpr bool kGaps = false;
    static V load(const Sample* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static V set(std::int32_t v) { return _mm256_set1_epi32(v); }
    static V select(V m, V a, V b) { return _mm256_blendv_epi8(b, a, m); }
    static V min(V a, V b) { return _mm256_min_epi32(a, b); }
    static V max(V a, V b) { return _mm256_max_epi32(a, b); }
    static V equal(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V add(V a, V b) { return _mm256_add_epi32(a, b); }
    static std::uint32_t pairMask(V a, V b) {
        return static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(a)) |
                                          _mm256_movemask_ps(_mm256_castsi256_ps(b)) << 8);
    }
    static V foldMin(V a) {
        a = min(_mm256_permute2x128_si256(a, a, 1), a);
        a = min(_mm256_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2)), a);
        return min(_mm256_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)), a);
    }
    static V foldMax(V a) {
        a = max(_mm256_permute2x128_si256(a, a, 1), a);
        a = max(_mm256_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 3, 2)), a);
        return max(_mm256_shuffle_epi32(a, _MM_SHUFFLE(2, 3, 0, 1)), a);
    }
    static std::int32_t lane0(V a) { return _mm_cvtsi128_si32(_mm256_castsi256_si128(a)); }
    static Sample sample(V a) { return lane0(a); }
    static std::size_t leastGroup(V groups) { return leastOfEight(groups); }
};

// The 16-bit lanes' operations but the order, the same for either sample
// type. AVX2 has the unsigned minimum and maximum as well as the signed
// ones, so no sign is flipped.
struct Int16Ops {
    using V = __m256i;
    static constexpr std::size_t kLanes = 16;
    static constexpr bool kGaps = false;
    static V loadWords(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static V set(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static V select(V m, V a, V b) { return _mm256_blendv_epi8(b, a, m); }
    static V equal(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V add(V a, V b) { return _mm256_add_epi16(a, b); }
    // Narrowing packs each half of a beside the same half of b; the
    // permute puts a's lanes first.
    static std::uint32_t pairMask(V a, V b) {
        return static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(a, b), _MM_SHUFFLE(3, 1, 2, 0))));
    }
    static __m128i low(V a) { return _mm256_castsi256_si128(a); }
    static __m128i high(V a) { return _mm256_extracti128_si256(a, 1); }
    // The least of eight unsigned words in every lane: the processor's own
    // search of them, in place of three rounds of shuffles.
    static V everyLaneLeast(__m128i a) { return _mm256_broadcastw_epi16(_mm_minpos_epu16(a)); }
    // The extreme of eight words that `order` puts first, in every lane:
    // the words flipped by it (0x8000 orders signed words as unsigned ones,
    // all ones reverses the order, 0x7FFF does both), searched for the
    // least, and flipped back.
    static V everyLaneFirst(__m128i a, short order) {
        const __m128i flip = _mm_set1_epi16(order);
        return _mm256_xor_si256(everyLaneLeast(_mm_xor_si128(a, flip)), _mm256_set1_epi16(order));
    }
    static std::uint16_t lane0(V a) { return static_cast<std::uint16_t>(_mm_cvtsi128_si32(low(a))); }
    static std::size_t leastGroup(V groups) {
        return static_cast<std::uint16_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_min_epu16(low(groups), high(groups)))));
    }
};

template <typename Sample16>
struct Int16Lanes;
template <>
struct Int16Lanes<std::uint16_t> : Int16Ops {
    using Sample = std::uint16_t;
    static V load(const Sample* p) { return loadWords(p); }
    static V min(V a, V b) { return _mm256_min_epu16(a, b); }
    static V max(V a, V b) { return _mm256_max_epu16(a, b); }
    static V foldMin(V a) { return everyLaneLeast(_mm_min_epu16(low(a), high(a))); }
    static V foldMax(V a) { return everyLaneFirst(_mm_max_epu16(low(a), high(a)), -1); }
    static Sample sample(V a) { return lane0(a); }
};
template <>
struct Int16Lanes<std::int16_t> : Int16Ops {
    using Sample = std::int16_t;
    static V load(const Sample* p) { return loadWords(p); }
    static V min(V a, V b) { return _mm256_min_epi16(a, b); }
    static V max(V a, V b) { return _mm256_max_epi16(a, b); }
    static V foldMin(V a) { return everyLaneFirst(_mm_min_epi16(low(a), high(a)), static_cast<short>(0x8000)); }
    static V foldMax(V a) { return everyLaneFirst(_mm_max_epi16(low(a), high(a)), 0x7FFF); }
    static Sample sample(V a) { return static_cast<Sample>(lane0(a)); }
};

#include "plot/scan/scan_blocks.inc"

// The scans the kernel table holds, as plain functions of this instruction
// set, so that nothing is instantiated outside it.
inline void blocks32(const std::int32_t* p, std::size_t n, BlockExtremes<std::int32_t>* out) {
    blockExtremes<Int32Lanes>(p, n, out);
}
inline void blocks16(const std::uint16_t* p, std::size_t n, BlockExtremes<std::uint16_t>* out) {
    blockExtremes<Int16Lanes<std::uint16_t>>(p, n, out);
}
inline void blocks16s(const std::int16_t* p, std::size_t n, BlockExtremes<std::int16_t>* out) {
    blockExtremes<Int16Lanes<std::int16_t>>(p, n, out);
}
inline void blocks32f(const float* p, std::size_t n, BlockExtremes<float>* out) {
    blockExtremes<FloatLanes<float>>(p, n, out);
}
inline void blocks64f(const double* p, std::size_t n, BlockExtremes<double>* out) {
    blockExtremes<FloatLanes<double>>(p, n, out);
}
inline ExtremesOf<double> extremes32f(const float* p, std::size_t n) { return floatExtremes(p, n); }
inline ExtremesOf<double> extremes64f(const double* p, std::size_t n) { return floatExtremes(p, n); }

}  // namespace avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

}  // namespace grafolin::simd
