#include "module_setup.h"

#include <windows.h>

#include <cstdint>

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

// The process's count of summary handles: a few bytes of the process heap
// that the first instance of the module takes and no instance gives back
// (so a later load counts on), found by every instance through a variable
// of the process's own environment, which no other process can reach. The
// variable names the process and the block's address; a child process
// inherits it, and a value of another process, or any value that does not
// lead to a block that names itself and this process, is replaced by a new
// block. Where none can be had, an instance counts on its own from a
// number of its own.
constexpr wchar_t kSerialVariable[] = L"GRAFOLIN_SUMMARY_HANDLES";

struct SerialBlock {
    volatile LONG count;
    DWORD process;
    const SerialBlock* self;
};

volatile LONG* sharedSerial = nullptr;
volatile LONG ownSerial = 0;

// The variable's value: the process id and the block's address in hex.
void formatSerialVariable(wchar_t* out, DWORD process, std::uintptr_t address) {
    auto hex = [&](std::uint64_t v, int digits) {
        for (int k = digits - 1; k >= 0; --k, v >>= 4) out[k] = L"0123456789abcdef"[v & 15];
        out += digits;
    };
    hex(process, 8);
    *out++ = L':';
    hex(address, 2 * sizeof address);
    *out = L'\0';
}

// The block the variable leads to, if it is readable memory of this
// process's that names itself and this process.
const SerialBlock* publishedSerialBlock() {
    wchar_t value[64] = {};
    const DWORD length = GetEnvironmentVariableW(kSerialVariable, value, 64);
    constexpr DWORD kLength = 8 + 1 + 2 * sizeof(std::uintptr_t);
    if (length != kLength) return nullptr;
    std::uint64_t process = 0, address = 0;
    for (DWORD k = 0; k < kLength; ++k) {
        const wchar_t c = value[k];
        const int digit = c >= L'0' && c <= L'9' ? c - L'0' : c >= L'a' && c <= L'f' ? c - L'a' + 10 : -1;
        if (k == 8) {
            if (c != L':') return nullptr;
            continue;
        }
        if (digit < 0) return nullptr;
        std::uint64_t& into = k < 8 ? process : address;
        into = into * 16 + static_cast<std::uint64_t>(digit);
    }
    if (process != GetCurrentProcessId() || address == 0 || address % alignof(SerialBlock) != 0) return nullptr;
    const auto* block = reinterpret_cast<const SerialBlock*>(static_cast<std::uintptr_t>(address));
    MEMORY_BASIC_INFORMATION memory{};
    if (VirtualQuery(block, &memory, sizeof memory) != sizeof memory) return nullptr;
    const auto regionEnd = reinterpret_cast<std::uintptr_t>(memory.BaseAddress) + memory.RegionSize;
    const bool writable = (memory.Protect & (PAGE_READWRITE | PAGE_EXECUTE_READWRITE)) != 0 &&
                          (memory.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0;
    if (memory.State != MEM_COMMIT || !writable || regionEnd - address < sizeof(SerialBlock)) return nullptr;
    return block->self == block && block->process == process ? block : nullptr;
}

// A number to count from where no count could be found: the clock's and
// an address's bits.
LONG clockSeed() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<LONG>(now.LowPart ^ GetTickCount() ^ reinterpret_cast<std::uintptr_t>(&ownSerial));
}

// Runs under the loader's lock, so the instances of one process look for
// the block and publish it one at a time. A block made counts from the
// clock: should the variable be lost within the process while an instance
// counts from an earlier block, the new count is unlikely to meet its
// handles.
void openSerialCount() {
    const SerialBlock* block = publishedSerialBlock();
    if (block == nullptr) {
        auto* made = static_cast<SerialBlock*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(SerialBlock)));
        if (made != nullptr) {
            made->count = clockSeed();
            made->process = GetCurrentProcessId();
            made->self = made;
            wchar_t value[64];
            formatSerialVariable(value, made->process, reinterpret_cast<std::uintptr_t>(made));
            if (SetEnvironmentVariableW(kSerialVariable, value)) {
                block = made;
            } else {
                HeapFree(GetProcessHeap(), 0, made);
            }
        }
    }
    if (block != nullptr) {
        sharedSerial = &const_cast<SerialBlock*>(block)->count;
        return;
    }
    ownSerial = clockSeed();
}

// The block stays: later instances count on from it.
void closeSerialCount() { sharedSerial = nullptr; }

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
