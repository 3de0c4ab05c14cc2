// The kernel table of the peak-preserving walk and its choice. The walk
// asks for the extremes of one device column at a time through the table,
// one indirect call a column and none a sample, so the set of kernels is
// chosen once, when the module loads, and passed in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plot/scan/scan_avx2.h"
#include "plot/scan/scan_float.h"
#include "plot/scan/scan_sse2.h"

namespace grafolin {

// Every kernel takes a non-empty range and gives its extremes with their
// first occurrences: the walk's columns and a summary's blocks alike.
struct ScanKernels {
    SampleExtremes (*extremes32)(const std::int32_t* samples, std::size_t count);
    SampleExtremes (*extremes16)(const std::uint16_t* samples, std::size_t count);
    SampleExtremes (*extremes16s)(const std::int16_t* samples, std::size_t count);
    ExtremesOf<double> (*extremes32f)(const float* samples, std::size_t count);
    ExtremesOf<double> (*extremes64f)(const double* samples, std::size_t count);
};

inline constexpr ScanKernels kSse2Kernels{simd::extremes32Sse2, simd::extremes16Sse2<std::uint16_t>,
                                          simd::extremes16Sse2<std::int16_t>, simd::extremes32fSse2,
                                          simd::extremes64fSse2};
inline constexpr ScanKernels kAvx2Kernels{simd::extremes32Avx2, simd::extremes16Avx2<std::uint16_t>,
                                          simd::extremes16Avx2<std::int16_t>, simd::extremes32fAvx2,
                                          simd::extremes64fAvx2};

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

}  // namespace grafolin
