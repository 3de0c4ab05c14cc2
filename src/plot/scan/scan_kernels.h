// The kernel table of the peak-preserving walk and its choice. The walk
// asks for the extremes of one device column at a time through the table,
// one indirect call a column and none a sample, so the set of kernels is
// chosen once, when the module loads, and passed in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plot/scan/scan_avx2.h"
#include "plot/scan/scan_blocks.h"
#include "plot/scan/scan_float.h"
#include "plot/scan/scan_sse2.h"

namespace grafolin {

// The extremes kernels take a non-empty range and give its extremes with
// their first occurrences (the walk's columns, a summary's partial blocks);
// the block kernels give the same for each of a run of whole blocks (a
// summary's create, append and update).
struct ScanKernels {
    SampleExtremes (*extremes32)(const std::int32_t* samples, std::size_t count);
    SampleExtremes (*extremes16)(const std::uint16_t* samples, std::size_t count);
    SampleExtremes (*extremes16s)(const std::int16_t* samples, std::size_t count);
    ExtremesOf<double> (*extremes32f)(const float* samples, std::size_t count);
    ExtremesOf<double> (*extremes64f)(const double* samples, std::size_t count);
    template <typename Sample>
    using Blocks = void (*)(const Sample* samples, std::size_t blocks, BlockExtremes<Sample>* out);
    Blocks<std::int32_t> blocks32;
    Blocks<std::uint16_t> blocks16;
    Blocks<std::int16_t> blocks16s;
    Blocks<float> blocks32f;
    Blocks<double> blocks64f;
};

inline constexpr ScanKernels kSse2Kernels{simd::extremes32Sse2,
                                          simd::extremes16Sse2<std::uint16_t>,
                                          simd::extremes16Sse2<std::int16_t>,
                                          simd::sse2::extremes32f,
                                          simd::sse2::extremes64f,
                                          simd::sse2::blocks32,
                                          simd::sse2::blocks16,
                                          simd::sse2::blocks16s,
                                          simd::sse2::blocks32f,
                                          simd::sse2::blocks64f};
inline constexpr ScanKernels kAvx2Kernels{simd::extremes32Avx2,
                                          simd::extremes16Avx2<std::uint16_t>,
                                          simd::extremes16Avx2<std::int16_t>,
                                          simd::avx2::extremes32f,
                                          simd::avx2::extremes64f,
                                          simd::avx2::blocks32,
                                          simd::avx2::blocks16,
                                          simd::avx2::blocks16s,
                                          simd::avx2::blocks32f,
                                          simd::avx2::blocks64f};

// Whether this processor runs the AVX2 kernels: both the processor (cpuid)
// and the system, which must save the AVX registers (XGETBV), support them.
inline bool avx2Runs() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// The kernels this processor runs: AVX2 where it can, SSE2 otherwise, or
// whenever the baseline is asked for.
inline const ScanKernels& chooseScanKernels(bool baselineOnly) {
    return !baselineOnly && avx2Runs() ? kAvx2Kernels : kSse2Kernels;
}

// The extremes of a column of each sample type.
inline SampleExtremes scanExtremes(const ScanKernels& kernels, const std::int32_t* samples, std::size_t count) {
    return kernels.extremes32(samples, count);
}
inline SampleExtremes scanExtremes(const ScanKernels& kernels, const std::uint16_t* samples, std::size_t count) {
    return kernels.extremes16(samples, count);
}
inline SampleExtremes scanExtremes(const ScanKernels& kernels, const std::int16_t* samples, std::size_t count) {
    return kernels.extremes16s(samples, count);
}
inline ExtremesOf<double> scanExtremes(const ScanKernels& kernels, const float* samples, std::size_t count) {
    return kernels.extremes32f(samples, count);
}
inline ExtremesOf<double> scanExtremes(const ScanKernels& kernels, const double* samples, std::size_t count) {
    return kernels.extremes64f(samples, count);
}

// The extremes of each of a run of whole blocks of each sample type.
inline void scanBlocks(const ScanKernels& k, const std::int32_t* p, std::size_t n, BlockExtremes<std::int32_t>* out) {
    k.blocks32(p, n, out);
}
inline void scanBlocks(const ScanKernels& k, const std::uint16_t* p, std::size_t n, BlockExtremes<std::uint16_t>* out) {
    k.blocks16(p, n, out);
}
inline void scanBlocks(const ScanKernels& k, const std::int16_t* p, std::size_t n, BlockExtremes<std::int16_t>* out) {
    k.blocks16s(p, n, out);
}
inline void scanBlocks(const ScanKernels& k, const float* p, std::size_t n, BlockExtremes<float>* out) {
    k.blocks32f(p, n, out);
}
inline void scanBlocks(const ScanKernels& k, const double* p, std::size_t n, BlockExtremes<double>* out) {
    k.blocks64f(p, n, out);
}

}  // namespace grafolin
