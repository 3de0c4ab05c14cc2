// Records a drawing into an enhanced metafile and reads the drawing calls
// back out of its records, in the form the native recording device uses. A
// batched PolylineTo reads as a LineTo per point and a Polyline as a move
// and lines, so a drawing compares by its points whichever way it was sent.
#pragma once

#include <windows.h>

#include <cstring>
#include <utility>
#include <vector>

#include "device_call.h"

namespace hosted {

using grafolin::test::DeviceCall;
using grafolin::test::Op;
using grafolin::test::ClipRect;

// The points of a Polyline or PolylineTo record: after the bounds, a count
// and the points, as 32-bit pairs or, in the 16-bit forms, 16-bit pairs.
inline std::vector<std::pair<std::int32_t, std::int32_t>> polyPoints(const unsigned char* record, std::size_t length,
                                                                      bool narrow) {
    std::vector<std::pair<std::int32_t, std::int32_t>> points;
    if (length < 28) return points;
    DWORD count = 0;
    std::memcpy(&count, record + 24, 4);
    const std::size_t size = narrow ? 4 : 8;
    for (DWORD k = 0; k < count && 28 + size * (k + 1) <= length; ++k) {
        const unsigned char* at = record + 28 + size * k;
        if (narrow) {
            std::int16_t x = 0, y = 0;
            std::memcpy(&x, at, 2);
            std::memcpy(&y, at + 2, 2);
            points.emplace_back(x, y);
        } else {
            std::int32_t x = 0, y = 0;
            std::memcpy(&x, at, 4);
            std::memcpy(&y, at + 4, 4);
            points.emplace_back(x, y);
        }
    }
    return points;
}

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
            case EMR_INTERSECTCLIPRECT: {
                ClipRect clip{};
                if (length >= 24) std::memcpy(&clip, &bits[at + 8], 16);
                calls.push_back({Op::IntersectClipRect, 0, 0, clip});
                break;
            }
            case EMR_POLYLINETO:
            case EMR_POLYLINETO16:
                for (const auto& [x, y] : polyPoints(&bits[at], length, type == EMR_POLYLINETO16)) {
                    calls.push_back({Op::LineTo, x, y});
                }
                break;
            case EMR_POLYLINE:
            case EMR_POLYLINE16: {
                bool first = true;
                for (const auto& [x, y] : polyPoints(&bits[at], length, type == EMR_POLYLINE16)) {
                    calls.push_back({first ? Op::MoveTo : Op::LineTo, x, y});
                    first = false;
                }
                break;
            }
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
