// Loads the real Grafolin.dll by file name, as any host does, and binds its
// entry points by their decorated export names.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "grafolin.h"

namespace hosted {

using DrawGraphFn = short(__stdcall*)(void*, const int32_t*, const SegmentTable*, int32_t, int32_t, int32_t, int32_t,
                                      short, short, short, short);
using DrawGraph2Fn = short(__stdcall*)(void*, const uint16_t*, const SegmentTable*, int32_t, int32_t, int32_t, int32_t,
                                       short, short, short, short);
using DrawSetFn = int32_t(__stdcall*)(int32_t, int32_t);

struct GrafolinDll {
    HMODULE module = nullptr;
    DrawGraphFn drawGraph = nullptr;
    DrawGraph2Fn drawGraph2 = nullptr;
    DrawSetFn drawSetReso = nullptr;
    DrawSetFn drawSetOffset = nullptr;

    // The entry point's address, or null when no export has that name.
    void* find(const char* name) const { return reinterpret_cast<void*>(GetProcAddress(module, name)); }
};

// The one loaded instance; exits the program when the DLL cannot be loaded,
// since no test could run.
inline GrafolinDll& dll() {
    static GrafolinDll dll = [] {
        GrafolinDll d;
        d.module = LoadLibraryA("Grafolin.dll");
        if (d.module == nullptr) {
            std::printf("cannot load Grafolin.dll (error %lu)\n", GetLastError());
            std::exit(2);
        }
        d.drawGraph = reinterpret_cast<DrawGraphFn>(d.find("_DrawGraph@44"));
        d.drawGraph2 = reinterpret_cast<DrawGraph2Fn>(d.find("_DrawGraph2@44"));
        d.drawSetReso = reinterpret_cast<DrawSetFn>(d.find("_DrawSetReso@8"));
        d.drawSetOffset = reinterpret_cast<DrawSetFn>(d.find("_DrawSetOffset@8"));
        if (!d.drawGraph || !d.drawGraph2 || !d.drawSetReso || !d.drawSetOffset) {
            std::printf("Grafolin.dll lacks a decorated export\n");
            std::exit(2);
        }
        return d;
    }();
    return dll;
}

}  // namespace hosted
