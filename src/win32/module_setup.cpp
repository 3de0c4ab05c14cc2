#include "module_setup.h"

#include <windows.h>

namespace grafolin {
namespace {

const ScanKernels* chosenKernels = &kSse2Kernels;
CRITICAL_SECTION fileCommits;
CRITICAL_SECTION summaryChanges;

// A diagnostic: GRAFOLIN_SIMD=sse2 holds the module to the baseline kernels
// on any processor, so that they can be tried where AVX2 runs.
bool baselineKernelsAsked() {
    char asked[8] = {};
    const DWORD length = GetEnvironmentVariableA("GRAFOLIN_SIMD", asked, sizeof asked);
    return length > 0 && length < sizeof asked && lstrcmpiA(asked, "sse2") == 0;
}

}  // namespace

void setUpModule() {
    InitializeCriticalSection(&fileCommits);
    InitializeCriticalSection(&summaryChanges);
    chosenKernels = &chooseScanKernels(baselineKernelsAsked());
}

void tearDownModule() {
    DeleteCriticalSection(&summaryChanges);
    DeleteCriticalSection(&fileCommits);
}

const ScanKernels& moduleScanKernels() { return *chosenKernels; }

void lockFileCommits() { EnterCriticalSection(&fileCommits); }
void unlockFileCommits() { LeaveCriticalSection(&fileCommits); }

void lockSummaryChanges() { EnterCriticalSection(&summaryChanges); }
void unlockSummaryChanges() { LeaveCriticalSection(&summaryChanges); }

}  // namespace grafolin
