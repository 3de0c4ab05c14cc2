// Allocation failures for a loaded module, without a test hook in it: the
// module's import slots for HeapAlloc and HeapFree are pointed at counting
// stand-ins (the loader's own binding, swapped in memory), so the n-th
// allocation the module asks for fails and every block it holds is counted.
// Only the module's direct calls pass through; the host's own allocations
// do not.
#pragma once

#include <windows.h>

#include <cstring>

namespace hosted {

// The import slot of `function` from `library` in a loaded module; null
// when the module imports no such function by name.
inline void** importSlot(HMODULE module, const char* library, const char* function) {
    auto* base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), library) != 0) continue;
        const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
                return reinterpret_cast<void**>(&slots->u1.Function);
            }
        }
    }
    return nullptr;
}

// While one lives, the module's n-th HeapAlloc from now (1 for the next)
// returns null, and the blocks it holds are counted. One at a time.
class FailingHeap {
public:
    FailingHeap(HMODULE module, long failAt)
        : alloc_(importSlot(module, "KERNEL32.dll", "HeapAlloc")), free_(importSlot(module, "KERNEL32.dll", "HeapFree")) {
        state().failAt = failAt;
        state().calls = 0;
        state().live = 0;
        if (alloc_ != nullptr && free_ != nullptr) {
            state().realAlloc = reinterpret_cast<Alloc>(swap(alloc_, reinterpret_cast<void*>(&failingAlloc)));
            state().realFree = reinterpret_cast<Free>(swap(free_, reinterpret_cast<void*>(&countingFree)));
        }
    }
    ~FailingHeap() {
        if (alloc_ != nullptr && free_ != nullptr) {
            swap(alloc_, reinterpret_cast<void*>(state().realAlloc));
            swap(free_, reinterpret_cast<void*>(state().realFree));
        }
    }
    FailingHeap(const FailingHeap&) = delete;
    FailingHeap& operator=(const FailingHeap&) = delete;

    bool patched() const { return alloc_ != nullptr && free_ != nullptr; }
    long calls() const { return state().calls; }  // allocations asked for so far, the failed one included
    long live() const { return state().live; }    // blocks allocated and not yet freed, since this began
    void stopFailing() { state().failAt = 0; }

private:
    using Alloc = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
    using Free = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
    struct State {
        Alloc realAlloc;
        Free realFree;
        long failAt, calls, live;
    };
    static State& state() {
        static State s{};
        return s;
    }

    static LPVOID WINAPI failingAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
        if (++state().calls == state().failAt) return nullptr;
        LPVOID block = state().realAlloc(heap, flags, bytes);
        if (block != nullptr) ++state().live;
        return block;
    }
    static BOOL WINAPI countingFree(HANDLE heap, DWORD flags, LPVOID block) {
        if (block != nullptr) --state().live;
        return state().realFree(heap, flags, block);
    }

    static void* swap(void** slot, void* to) {
        DWORD was = 0;
        VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &was);
        void* old = *slot;
        *slot = to;
        VirtualProtect(slot, sizeof(void*), was, &was);
        return old;
    }

    void** alloc_;
    void** free_;
};

}  // namespace hosted
