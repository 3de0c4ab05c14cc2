// Records a drawing into an enhanced metafile and reads the drawing calls
// back out of its records, in the form the native recording device uses.
#pragma once

#include <windows.h>

#include <cstring>
#include <vector>

#include "device_call.h"

namespace hosted {

using grafolin::test::DeviceCall;
using grafolin::test::Op;

// Metafile records hold RestoreDC as a level relative to the current one;
// tracking the save level turns it back into the absolute level the caller
// passed, which is what the recording device keeps.
inline std::vector<DeviceCall> callsInMetafile(HENHMETAFILE metafile) {
    std::vector<DeviceCall> calls;
    const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
    std::vector<unsigned char> bits(size);
    GetEnhMetaFileBits(metafile, size, bits.data());
    int level = 0;
    for (std::size_t at = 0; at + 8 <= bits.size();) {
        DWORD type = 0, length = 0;
        std::memcpy(&type, &bits[at], 4);
        std::memcpy(&length, &bits[at + 4], 4);
        if (length < 8 || at + length > bits.size()) break;
        std::int32_t p[2] = {0, 0};
        std::memcpy(p, &bits[at + 8], length >= 16 ? 8 : length - 8);
        switch (type) {
            case EMR_HEADER:
            case EMR_EOF: break;
            case EMR_SAVEDC: calls.push_back({Op::SaveDC}); ++level; break;
            case EMR_RESTOREDC: {
                const int absolute = p[0] < 0 ? level + 1 + p[0] : p[0];
                calls.push_back({Op::RestoreDC, absolute});
                level = absolute - 1;
                break;
            }
            case EMR_SETMAPMODE: calls.push_back({Op::SetMapMode, p[0]}); break;
            case EMR_SETWINDOWEXTEX: calls.push_back({Op::SetWindowExt, p[0], p[1]}); break;
            case EMR_SETVIEWPORTEXTEX: calls.push_back({Op::SetViewportExt, p[0], p[1]}); break;
            case EMR_SETVIEWPORTORGEX: calls.push_back({Op::SetViewportOrg, p[0], p[1]}); break;
            case EMR_MOVETOEX: calls.push_back({Op::MoveTo, p[0], p[1]}); break;
            case EMR_LINETO: calls.push_back({Op::LineTo, p[0], p[1]}); break;
            // Kept, so that a stray call shows as a mismatch.
            default: calls.push_back({Op::OtherRecord, static_cast<std::int32_t>(type)}); break;
        }
        at += length;
    }
    return calls;
}

// Runs draw(dc) on a fresh metafile context and returns the calls recorded.
template <typename Draw>
std::vector<DeviceCall> recordCalls(Draw draw) {
    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    draw(dc);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    std::vector<DeviceCall> calls = callsInMetafile(metafile);
    DeleteEnhMetaFile(metafile);
    return calls;
}

}  // namespace hosted
