// The metafile writer's OS interface bound to the real user, GDI and kernel
// calls. Handles cross the seam as void*.
#pragma once

#include <windows.h>

#include "metafile/apm_writer.h"

namespace grafolin {

static_assert(kMapModeText == MM_TEXT && kMapModeLoEnglish == MM_LOENGLISH, "the writer's mapping modes must be GDI's");

class Win32Os {
public:
    OsHandle getScreenDC() { return GetDC(nullptr); }
    void releaseScreenDC(OsHandle screen) { ReleaseDC(nullptr, dc(screen)); }
    int setMapMode(OsHandle screen, int mode) { return SetMapMode(dc(screen), mode); }
    void logicalToDevice(OsHandle screen, DevicePoint& point) {
        POINT p{point.x, point.y};
        LPtoDP(dc(screen), &p, 1);
        point = {p.x, p.y};
    }
    std::uint32_t metafileBits(OsHandle metafile, std::uint32_t size, unsigned char* buffer, int mapMode,
                               OsHandle reference) {
        return GetWinMetaFileBits(static_cast<HENHMETAFILE>(metafile), size, buffer, mapMode, dc(reference));
    }

    OsHandle globalAlloc(std::uint32_t size) { return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size); }
    void* globalLock(OsHandle block) { return GlobalLock(block); }
    OsHandle globalHandle(const void* pointer) { return GlobalHandle(pointer); }
    void globalUnlock(OsHandle block) { GlobalUnlock(block); }
    void globalFree(OsHandle block) { GlobalFree(block); }

    // Create or truncate for writing. CreateFileA takes any name up to
    // MAX_PATH - 1 characters, where OpenFile stops at 127.
    OsHandle createFile(const char* name) {
        HANDLE file = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        return file == INVALID_HANDLE_VALUE ? nullptr : file;
    }
    bool writeFile(OsHandle file, const void* data, std::uint32_t size, std::uint32_t& written) {
        DWORD done = 0;
        const BOOL ok = WriteFile(file, data, size, &done, nullptr);
        written = done;
        return ok != FALSE;
    }
    void closeHandle(OsHandle handle) { CloseHandle(handle); }

private:
    static HDC dc(OsHandle handle) { return static_cast<HDC>(handle); }
};

static_assert(WriterOs<Win32Os>);

}  // namespace grafolin
