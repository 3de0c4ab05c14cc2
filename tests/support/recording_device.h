// A device that records every drawing operation instead of drawing. SaveDC
// answers with the next save level, as GDI does on a fresh context.
#pragma once

#include <vector>

#include "device_call.h"
#include "plot/device.h"

namespace grafolin::test {

class RecordingDevice {
public:
    int saveDC() {
        calls.push_back({Op::SaveDC});
        return ++level_;
    }
    void restoreDC(int saved) {
        calls.push_back({Op::RestoreDC, saved});
        level_ = saved - 1;
    }
    void setMapMode(int mode) { calls.push_back({Op::SetMapMode, mode}); }
    void setWindowExt(int cx, int cy) { calls.push_back({Op::SetWindowExt, cx, cy}); }
    void setViewportExt(int cx, int cy) { calls.push_back({Op::SetViewportExt, cx, cy}); }
    void setViewportOrg(int x, int y) { calls.push_back({Op::SetViewportOrg, x, y}); }
    void moveTo(int x, int y) { calls.push_back({Op::MoveTo, x, y}); }
    void lineTo(int x, int y) { calls.push_back({Op::LineTo, x, y}); }
    void polylineTo(const PlotPoint* points, int count) {
        ++polylines;
        for (int k = 0; k < count; ++k) calls.push_back({Op::LineTo, points[k].x, points[k].y});
    }
    // Read as a move to the first point and a line to each further one.
    void polyline(const PlotPoint* points, int count) {
        ++polylines;
        for (int k = 0; k < count; ++k) calls.push_back({k == 0 ? Op::MoveTo : Op::LineTo, points[k].x, points[k].y});
    }
    void intersectClipRect(int left, int top, int right, int bottom) {
        calls.push_back({Op::IntersectClipRect, 0, 0, {left, top, right, bottom}});
    }

    bool keepsDeviceColumns() const { return keepsColumns; }
    bool keepsCoordinates() const { return keepsPoints; }
    bool transformsCoordinates() const { return transforms || !keepsColumns; }
    bool runsRightToLeft() const { return rightToLeft; }

    // Only the MoveToEx/LineTo calls, in order.
    std::vector<DeviceCall> points() const {
        std::vector<DeviceCall> result;
        for (const DeviceCall& call : calls) {
            if (call.op == Op::MoveTo || call.op == Op::LineTo) result.push_back(call);
        }
        return result;
    }

    std::vector<DeviceCall> calls;
    int polylines = 0;  // how many PolylineTo calls the points came in
    bool keepsColumns = true;  // false: as under a rotated world transform
    bool keepsPoints = false;  // true: as a metafile
    bool transforms = false;   // true: as under a world transform that scales
    bool rightToLeft = false;  // true: as under a right-to-left layout

private:
    int level_ = 0;
};

}  // namespace grafolin::test
