#include "module_setup.h"

#include <windows.h>

namespace grafolin {
namespace {

const ScanKernels* chosenKernels = &kSse2Kernels;
// By ModuleLock's number: the file commits, the summary changes.
CRITICAL_SECTION sections[2];

// A diagnostic: GRAFOLIN_SIMD=sse2 holds the module to the baseline kernels
// on any processor, so that they can be tried where AVX2 runs.
bool baselineKernelsAsked() {
    char asked[8] = {};
    const DWORD length = GetEnvironmentVariableA("GRAFOLIN_SIMD", asked, sizeof asked);
    return length > 0 && length < sizeof asked && lstrcmpiA(asked, "sse2") == 0;
}

// The process's count of summary handles lives in memory named after the
// process, which every instance of the module maps; the instance that makes
// it keeps it open for the process's life, so a later load counts on. Where
// it cannot be had, an instance counts on its own from a number of its own.
HANDLE serialMemory = nullptr;
volatile LONG* sharedSerial = nullptr;
bool keepSerialMemory = false;
volatile LONG ownSerial = 0;

void openSerialCount() {
    wchar_t name[] = L"Local\\Grafolin.SummaryHandles.00000000";
    DWORD id = GetCurrentProcessId();
    for (int k = 0; k < 8; ++k, id >>= 4) name[sizeof name / sizeof name[0] - 2 - k] = L"0123456789abcdef"[id & 15];
    serialMemory = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG), name);
    keepSerialMemory = serialMemory != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
    if (serialMemory != nullptr) {
        sharedSerial = static_cast<volatile LONG*>(MapViewOfFile(serialMemory, FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    }
    if (sharedSerial == nullptr) {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        ownSerial = static_cast<LONG>(now.LowPart ^ GetTickCount() ^ reinterpret_cast<std::uintptr_t>(&ownSerial));
    }
}

void closeSerialCount() {
    if (sharedSerial != nullptr) UnmapViewOfFile(const_cast<LONG*>(sharedSerial));
    if (serialMemory != nullptr && !keepSerialMemory) CloseHandle(serialMemory);
    sharedSerial = nullptr;
    serialMemory = nullptr;
}

}  // namespace

void setUpModule() {
    for (CRITICAL_SECTION& section : sections) InitializeCriticalSection(&section);
    chosenKernels = &chooseScanKernels(baselineKernelsAsked());
    openSerialCount();
}

void tearDownModule(bool unloading) {
    if (unloading) releaseLiveSummaries();
    closeSerialCount();
    for (CRITICAL_SECTION& section : sections) DeleteCriticalSection(&section);
}

std::uint32_t nextSummarySerial() {
    return static_cast<std::uint32_t>(InterlockedIncrement(sharedSerial != nullptr ? sharedSerial : &ownSerial));
}

const ScanKernels& moduleScanKernels() { return *chosenKernels; }

void ModuleLock::lock() { EnterCriticalSection(&sections[which_]); }
void ModuleLock::unlock() { LeaveCriticalSection(&sections[which_]); }

ModuleLock& fileCommitLock() {
    static ModuleLock lock(0);
    return lock;
}

ModuleLock& summaryChangeLock() {
    static ModuleLock lock(1);
    return lock;
}

}  // namespace grafolin
