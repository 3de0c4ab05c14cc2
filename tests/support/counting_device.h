// A device that draws nowhere and allocates nothing: it counts the points
// and folds their coordinates into a sum a compiler must keep.
#pragma once

#include "plot/device.h"

namespace grafolin::test {

struct CountingDevice {
    int saveDC() { return 1; }
    void restoreDC(int) {}
    void setMapMode(int) {}
    void setWindowExt(int, int) {}
    void setViewportExt(int, int) {}
    void setViewportOrg(int, int) {}
    void moveTo(int x, int y) { point(x, y); }
    void lineTo(int x, int y) { point(x, y); }
    void polylineTo(const PlotPoint* points, int count) {
        ++calls;
        for (int k = 0; k < count; ++k) point(points[k].x, points[k].y);
    }
    void polyline(const PlotPoint* points, int count) { polylineTo(points, count); }
    void intersectClipRect(int, int, int, int) {}
    bool keepsDeviceColumns() const { return true; }
    bool keepsCoordinates() const { return false; }
    bool transformsCoordinates() const { return false; }
    bool runsRightToLeft() const { return false; }
    void point(int x, int y) {
        ++points;
        sum += static_cast<unsigned>(x) * 31u + static_cast<unsigned>(y);
    }
    long points = 0;
    long calls = 0;  // polyline calls
    unsigned sum = 0;
};

}  // namespace grafolin::test
