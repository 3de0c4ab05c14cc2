// The scan kernel sets a native test runs with: SSE2 always, AVX2 where
// this processor runs it.
#pragma once

#include <vector>

#include "plot/scan/scan_kernels.h"

namespace grafolin::test {

inline std::vector<const ScanKernels*> kernelSets() {
    std::vector<const ScanKernels*> sets = {&kSse2Kernels};
    if (avx2Runs()) sets.push_back(&kAvx2Kernels);
    return sets;
}

}  // namespace grafolin::test
