// A device that draws nowhere and allocates nothing: it counts the points
// and folds their coordinates into a sum a compiler must keep.
#pragma once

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
    void point(int x, int y) {
        ++points;
        sum += static_cast<unsigned>(x) * 31u + static_cast<unsigned>(y);
    }
    long points = 0;
    unsigned sum = 0;
};

}  // namespace grafolin::test
