// Loads the real Grafolin.dll by file name, as any host does, and binds
// every export in the export list by the name a host of this architecture
// uses, typed by the public header's own declaration. For the demo, the
// hosted tests and the benchmarks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "grafolin.h"

namespace hosted {

// The name a host binds: the decorated _Name@N on 32-bit x86, the plain
// name on x64 (whose module also exports the decorated names as aliases).
#if defined(_WIN64)
#define GRAFOLIN_DECORATED_NAME(name, bytes) #name
#else
#define GRAFOLIN_DECORATED_NAME(name, bytes) "_" #name "@" #bytes
#endif

struct GrafolinDll {
    HMODULE module = nullptr;
#define GRAFOLIN_EXPORT(name, bytes) decltype(&::name) name = nullptr;
#include "export_list.h"
#undef GRAFOLIN_EXPORT

    // The entry point's address, or null when no export has that name.
    void* find(const char* name) const { return reinterpret_cast<void*>(GetProcAddress(module, name)); }
};

// The one loaded instance; exits the program when the DLL cannot be loaded
// or lacks an export, since no test could run.
inline GrafolinDll& dll() {
    static GrafolinDll dll = [] {
        GrafolinDll d;
        d.module = LoadLibraryA("Grafolin.dll");
        if (d.module == nullptr) {
            std::printf("cannot load Grafolin.dll (error %lu)\n", GetLastError());
            std::exit(2);
        }
#define GRAFOLIN_EXPORT(name, bytes)                                                     \
    d.name = reinterpret_cast<decltype(d.name)>(d.find(GRAFOLIN_DECORATED_NAME(name, bytes))); \
    if (d.name == nullptr) {                                                             \
        std::printf("Grafolin.dll lacks the export %s\n", GRAFOLIN_DECORATED_NAME(name, bytes)); \
        std::exit(2);                                                                    \
    }
#include "export_list.h"
#undef GRAFOLIN_EXPORT
        return d;
    }();
    return dll;
}

}  // namespace hosted
