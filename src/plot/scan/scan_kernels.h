// The kernel table of the peak-preserving walk and its choice. The walk
// asks for the extremes of one device column at a time through the table,
// one indirect call a column and none a sample, so the set of kernels is
// chosen once, when the module loads, and passed in. A row per kind, made
// from the one list of the kinds' stored types.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plot/sample_kinds.h"
#include "plot/scan/scan_sets.h"

namespace grafolin {

template <typename... Samples>
struct KernelTable : KindKernels<Samples>... {
    // Every kind's kernels of one instruction set.
    template <typename Set>
    static constexpr KernelTable from() {
        return {Set::template of<Samples>()...};
    }
};

using ScanKernels = WithEverySampleType<KernelTable>;

inline constexpr ScanKernels kSse2Kernels = ScanKernels::from<simd::sse2::Set>();
inline constexpr ScanKernels kAvx2Kernels = ScanKernels::from<simd::avx2::Set>();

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

template <typename Sample>
const KindKernels<Sample>& kernelsOf(const ScanKernels& kernels) {
    return kernels;
}

// A range's extremes with their first occurrences (at least one sample).
template <typename Sample>
ExtremesOf<ValueOf<Sample>> scanExtremes(const ScanKernels& kernels, const Sample* samples, std::size_t count) {
    return kernelsOf<Sample>(kernels).extremes(samples, count);
}

// The extremes of each of a run of whole blocks.
template <typename Sample>
void scanBlocks(const ScanKernels& kernels, const Sample* samples, std::size_t blocks, BlockExtremes<Sample>* out) {
    kernelsOf<Sample>(kernels).blocks(samples, blocks, out);
}

// A range's tally for a view query (at least one sample).
template <typename Sample>
TallyOf<Sample> scanTally(const ScanKernels& kernels, const Sample* samples, std::size_t count) {
    return kernelsOf<Sample>(kernels).tally(samples, count);
}

// The runs of numbers among count samples (at least one, at most a block),
// into out (room for count / 2 + 1): how many.
template <typename Sample>
std::size_t scanRuns(const ScanKernels& kernels, const Sample* samples, std::size_t count, RunOf<Sample>* out) {
    return kernelsOf<Sample>(kernels).runs(samples, count, out);
}

// The first gap among count samples, count when none is.
template <typename Sample>
std::size_t scanFirstGap(const ScanKernels& kernels, const Sample* samples, std::size_t count) {
    return kernelsOf<Sample>(kernels).firstGap(samples, count);
}

}  // namespace grafolin
