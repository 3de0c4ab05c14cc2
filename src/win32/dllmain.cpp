// The module's entry routine. The MinGW start-up code around it sets the
// runtime up on process attach and tears it down on detach; the library's
// settings are initialised data. At load it works out which SIMD kernels
// this processor runs and sets up the lock that lets one process's saves
// commit one at a time.
#include <windows.h>

#include "scan_kernels.h"
#include "win32_os.h"

namespace {

const grafolin::ScanKernels* chosen = &grafolin::kSse2Kernels;
CRITICAL_SECTION fileCommits;

}  // namespace

namespace grafolin {

void chooseScanKernels() {
    // A diagnostic: GRAFOLIN_SIMD=sse2 holds the module to the baseline
    // kernels on any processor, so that they can be tried where AVX2 runs.
    char forced[8] = {};
    const DWORD length = GetEnvironmentVariableA("GRAFOLIN_SIMD", forced, sizeof forced);
    if (length > 0 && length < sizeof forced && lstrcmpiA(forced, "sse2") == 0) {
        chosen = &kSse2Kernels;
        return;
    }
    // cpuid, and the system's saving of the AVX registers (XGETBV), both.
    __builtin_cpu_init();
    chosen = __builtin_cpu_supports("avx2") ? &kAvx2Kernels : &kSse2Kernels;
}

const ScanKernels& scanKernels() { return *chosen; }

void lockFileCommits() { EnterCriticalSection(&fileCommits); }
void unlockFileCommits() { LeaveCriticalSection(&fileCommits); }

}  // namespace grafolin

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        InitializeCriticalSection(&fileCommits);
        grafolin::chooseScanKernels();
    } else if (reason == DLL_PROCESS_DETACH) {
        DeleteCriticalSection(&fileCommits);
    }
    return TRUE;
}
