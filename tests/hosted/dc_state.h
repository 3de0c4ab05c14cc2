// What a drawing call must give back: a device context's mapping mode,
// extents, origins and save level.
#pragma once

#include <windows.h>

#include <ostream>

namespace hosted {

struct DcState {
    int mapMode;
    SIZE windowExt, viewportExt;
    POINT windowOrg, viewportOrg;
    int saveLevel;

    bool operator==(const DcState& o) const {
        return mapMode == o.mapMode && windowExt.cx == o.windowExt.cx && windowExt.cy == o.windowExt.cy &&
               viewportExt.cx == o.viewportExt.cx && viewportExt.cy == o.viewportExt.cy &&
               windowOrg.x == o.windowOrg.x && windowOrg.y == o.windowOrg.y && viewportOrg.x == o.viewportOrg.x &&
               viewportOrg.y == o.viewportOrg.y && saveLevel == o.saveLevel;
    }
};

inline std::ostream& operator<<(std::ostream& out, const DcState& s) {
    return out << "mode " << s.mapMode << " wext " << s.windowExt.cx << "," << s.windowExt.cy << " vext "
               << s.viewportExt.cx << "," << s.viewportExt.cy << " worg " << s.windowOrg.x << "," << s.windowOrg.y
               << " vorg " << s.viewportOrg.x << "," << s.viewportOrg.y << " level " << s.saveLevel;
}

inline DcState stateOf(HDC dc) {
    DcState s{};
    s.mapMode = GetMapMode(dc);
    GetWindowExtEx(dc, &s.windowExt);
    GetViewportExtEx(dc, &s.viewportExt);
    GetWindowOrgEx(dc, &s.windowOrg);
    GetViewportOrgEx(dc, &s.viewportOrg);
    // SaveDC answers with the new level; undo it at once.
    s.saveLevel = SaveDC(dc) - 1;
    RestoreDC(dc, -1);
    return s;
}

// A memory context with a small bitmap and a caller's own anisotropic
// mapping, two levels saved: a state no drawing call may disturb.
class CallerContext {
public:
    CallerContext() {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(dc_, 64, 64);
        old_ = SelectObject(dc_, bitmap_);
        SetMapMode(dc_, MM_ANISOTROPIC);
        SetWindowExtEx(dc_, 3, 7, nullptr);
        SetViewportExtEx(dc_, 5, -2, nullptr);
        SetWindowOrgEx(dc_, 11, 13, nullptr);
        SetViewportOrgEx(dc_, 17, 19, nullptr);
        SaveDC(dc_);
        SaveDC(dc_);
    }
    ~CallerContext() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

}  // namespace hosted
