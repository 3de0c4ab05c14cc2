// The scans of floating-point samples, in SSE2: the least and the greatest
// value of a range (an infinity counting as its type's greatest or least
// finite value) with their first occurrences, or a gap when the range holds
// a sample that is not a number. A gap ends the scan: a column that holds
// one is drawn sample by sample, and a summary's entry that holds one is
// never asked for its values.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <emmintrin.h>

#include "plot/scan/sample_extremes.h"

namespace grafolin::simd {

// The lanes of one type's SSE2 registers.
template <typename Sample>
struct FloatLanes;

template <>
struct FloatLanes<double> {
    using V = __m128d;
    static constexpr std::size_t kLanes = 2;
    static V load(const double* p) { return _mm_loadu_pd(p); }
    static V set(double v) { return _mm_set1_pd(v); }
    static V min(V a, V b) { return _mm_min_pd(a, b); }
    static V max(V a, V b) { return _mm_max_pd(a, b); }
    static V unordered(V a, V b) { return _mm_cmpunord_pd(a, b); }
    static V equal(V a, V b) { return _mm_cmpeq_pd(a, b); }
    static V either(V a, V b) { return _mm_or_pd(a, b); }
    static int mask(V a) { return _mm_movemask_pd(a); }
    static void store(double* to, V a) { _mm_storeu_pd(to, a); }
};

template <>
struct FloatLanes<float> {
    using V = __m128;
    static constexpr std::size_t kLanes = 4;
    static V load(const float* p) { return _mm_loadu_ps(p); }
    static V set(float v) { return _mm_set1_ps(v); }
    static V min(V a, V b) { return _mm_min_ps(a, b); }
    static V max(V a, V b) { return _mm_max_ps(a, b); }
    static V unordered(V a, V b) { return _mm_cmpunord_ps(a, b); }
    static V equal(V a, V b) { return _mm_cmpeq_ps(a, b); }
    static V either(V a, V b) { return _mm_or_ps(a, b); }
    static int mask(V a) { return _mm_movemask_ps(a); }
    static void store(float* to, V a) { _mm_storeu_ps(to, a); }
};

// The least and the greatest of a range in its own type, each clamped to
// the type's finite values; false for a range with a gap. SSE2's minimum
// answers its second operand when either is not a number, so a gap never
// enters the accumulators; it is caught by its own compare.
template <typename Sample>
bool floatRange(const Sample* p, std::size_t n, Sample& least, Sample& greatest) {
    using L = FloatLanes<Sample>;
    using V = typename L::V;
    constexpr Sample kMax = std::numeric_limits<Sample>::max();
    // Independent accumulators, so that the minimum's latency is paid once
    // for several loads: as many as the registers hold (eight of them in
    // 32-bit code, sixteen in x64).
    constexpr std::size_t kWays = sizeof(void*) == 8 ? 4 : 3;
    constexpr std::size_t kStride = kWays * L::kLanes;
    std::size_t i = 0;
    Sample lo = kMax, hi = -kMax;
    if (n >= kStride) {
        V low[kWays], high[kWays];
        for (std::size_t k = 0; k < kWays; ++k) low[k] = L::set(kMax), high[k] = L::set(-kMax);
        V gaps = L::unordered(low[0], low[0]);
        for (; i + kStride <= n; i += kStride) {
#pragma GCC unroll 4
            for (std::size_t k = 0; k < kWays; ++k) {
                const V v = L::load(p + i + k * L::kLanes);
                gaps = L::either(gaps, L::unordered(v, v));
                low[k] = L::min(v, low[k]);
                high[k] = L::max(v, high[k]);
            }
        }
        if (L::mask(gaps) != 0) return false;
        for (std::size_t k = 1; k < kWays; ++k) low[0] = L::min(low[k], low[0]), high[0] = L::max(high[k], high[0]);
        Sample l[L::kLanes], h[L::kLanes];
        L::store(l, low[0]);
        L::store(h, high[0]);
        for (std::size_t k = 0; k < L::kLanes; ++k) {
            lo = l[k] < lo ? l[k] : lo;
            hi = h[k] > hi ? h[k] : hi;
        }
    }
    for (; i < n; ++i) {
        const Sample v = p[i];
        if (v != v) return false;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    least = lo < -kMax ? -kMax : lo;
    greatest = hi > kMax ? kMax : hi;
    return true;
}

// The first index whose sample, clamped to its type's finite values, is v
// (itself finite), n when there is none.
template <typename Sample>
std::size_t firstOfFloat(const Sample* p, std::size_t n, Sample v) {
    using L = FloatLanes<Sample>;
    constexpr Sample kMax = std::numeric_limits<Sample>::max();
    const typename L::V target = L::set(v), top = L::set(kMax), bottom = L::set(-kMax);
    std::size_t i = 0;
    if (v != kMax && v != -kMax) {
        // Only the value itself clamps to a value inside the finite ends.
        for (; i + L::kLanes <= n; i += L::kLanes) {
            const int hits = L::mask(L::equal(L::load(p + i), target));
            if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
        }
    }
    for (; i + L::kLanes <= n; i += L::kLanes) {
        const typename L::V clamped = L::max(L::min(L::load(p + i), top), bottom);
        const int hits = L::mask(L::equal(clamped, target));
        if (hits != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
    }
    for (; i < n; ++i) {
        const Sample s = p[i] > kMax ? kMax : p[i] < -kMax ? -kMax : p[i];
        if (s == v) return i;
    }
    return n;
}

// The index of the first gap in a range, n when it holds none.
template <typename Sample>
std::size_t firstGapFloat(const Sample* p, std::size_t n) {
    using L = FloatLanes<Sample>;
    std::size_t i = 0;
    for (; i + L::kLanes <= n; i += L::kLanes) {
        const typename L::V v = L::load(p + i);
        const int gaps = L::mask(L::unordered(v, v));
        if (gaps != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(gaps)));
    }
    for (; i < n; ++i) {
        if (p[i] != p[i]) return i;
    }
    return n;
}

// The extremes as values with their first occurrences, by blocks as the
// integer scans go: the block where each extreme first appears is
// remembered and searched again while it is still in the cache.
template <typename Sample>
ExtremesOf<double> extremesFloat(const Sample* p, std::size_t n) {
    constexpr std::size_t kBlock = 256;
    constexpr double kGap = std::numeric_limits<double>::quiet_NaN();
    Sample least = p[0], greatest = p[0];
    std::size_t leastBlock = 0, greatestBlock = 0;
    for (std::size_t b = 0; b < n; b += kBlock) {
        Sample lo, hi;
        if (!floatRange(p + b, n - b < kBlock ? n - b : kBlock, lo, hi)) return {kGap, kGap, b, b};
        if (b == 0) least = lo, greatest = hi;
        keepLeast(least, leastBlock, lo, b);
        keepGreatest(greatest, greatestBlock, hi, b);
    }
    auto blockLength = [&](std::size_t b) { return n - b < kBlock ? n - b : kBlock; };
    return {static_cast<double>(least), static_cast<double>(greatest),
            leastBlock + firstOfFloat(p + leastBlock, blockLength(leastBlock), least),
            greatestBlock + firstOfFloat(p + greatestBlock, blockLength(greatestBlock), greatest)};
}

inline ExtremesOf<double> extremes32fSse2(const float* p, std::size_t n) { return extremesFloat(p, n); }
inline ExtremesOf<double> extremes64fSse2(const double* p, std::size_t n) { return extremesFloat(p, n); }

}  // namespace grafolin::simd
