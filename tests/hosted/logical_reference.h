// The every-sample reference drawn in logical units: what a host's own
// Polyline of every sample sets, for comparison with a peak-mode drawing on
// any device (under a world transform, or recorded into a metafile); and
// where a logical point lands in a canvas drawn without one.
#pragma once

#include <windows.h>

#include <vector>

#include "peak_cases.h"

namespace hosted {

// Where a logical point of the drawing's mapping lands in the canvas.
struct Placement {
    const grafolin::test::TraceCase& c;
    POINT device(double x, double y) const {
        const auto lx = static_cast<LONG>(x), ly = static_cast<LONG>(y);
        const LONG sx = c.request.mirror ? lx - c.settings.offsetX : lx + c.settings.offsetX;
        const LONG sy = ly - c.settings.offsetY;
        return {c.request.mirror ? c.request.width - sx : sx, c.request.height - sy};
    }
};

// The every-sample polyline in logical units, drawn under the mapping the
// header documents (one unit per device unit, the vertical axis up, the
// position axis turned around when mirrored) and clipped with
// IntersectClipRect to the band's rows, so GDI itself applies whatever world
// transform the host has set.
inline void drawLogicalReference(HDC dc, const grafolin::test::TraceCase& c, const grafolin::test::ReferenceTrace& t) {
    const int saved = SaveDC(dc);
    const bool mirror = c.request.mirror != 0;
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, mirror ? -1 : 1, -1, nullptr);
    SetViewportExtEx(dc, 1, 1, nullptr);
    SetViewportOrgEx(dc, mirror ? c.request.width : 0, c.request.height, nullptr);
    auto shifted = [&](double x, double y) {
        const auto lx = static_cast<LONG>(x), ly = static_cast<LONG>(y);
        return POINT{mirror ? lx - c.settings.offsetX : lx + c.settings.offsetX, ly - c.settings.offsetY};
    };
    IntersectClipRect(dc, shifted(t.clipLeft, 0).x, shifted(0, t.bandLow).y - 1, shifted(t.clipRight, 0).x,
                      shifted(0, t.bandHigh).y);
    for (const auto& points : t.segments) {
        std::vector<POINT> line;
        for (const grafolin::test::ReferencePoint& p : points) line.push_back(shifted(p.x, p.y));
        if (line.size() >= 2) Polyline(dc, line.data(), static_cast<int>(line.size()));
    }
    RestoreDC(dc, saved);
}

}  // namespace hosted
