// The module's entry routine. The MinGW start-up code around it sets the
// runtime up on process attach and tears it down on detach; the library's
// settings are initialised data, and the one thing it works out at load is
// which SIMD kernels this processor runs.
#include <windows.h>

#include "scan_kernels.h"

namespace {

const grafolin::ScanKernels* chosen = &grafolin::kSse2Kernels;

}  // namespace

namespace grafolin {

void chooseScanKernels() {
    // cpuid, and the system's saving of the AVX registers (XGETBV), both.
    __builtin_cpu_init();
    chosen = __builtin_cpu_supports("avx2") ? &kAvx2Kernels : &kSse2Kernels;
}

const ScanKernels& scanKernels() { return *chosen; }

}  // namespace grafolin

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) grafolin::chooseScanKernels();
    return TRUE;
}
