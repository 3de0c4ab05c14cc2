// The SIMD kernels of the peak-preserving traces, chosen once when the
// module loads: AVX2 where the processor and the system support it, SSE2
// otherwise. Both give identical results.
#pragma once

#include "plot/simd_minmax.h"

namespace grafolin {

// Called from the entry routine on process attach, before any export runs.
void chooseScanKernels();
const ScanKernels& scanKernels();

}  // namespace grafolin
