// The device interface bound to a real GDI device context: each operation is
// one GDI call, its result ignored, as drawing calls examine no GDI result.
#pragma once

#include <windows.h>

#include <cmath>
#include <cstddef>

#include "plot/device.h"

namespace grafolin {

static_assert(kMapModeAnisotropic == MM_ANISOTROPIC, "the core's anisotropic mapping mode must be GDI's");

class GdiDevice {
public:
    explicit GdiDevice(HDC dc) : dc_(dc) {}

    int saveDC() { return SaveDC(dc_); }
    void restoreDC(int saved) { RestoreDC(dc_, saved); }
    void setMapMode(int mode) { SetMapMode(dc_, mode); }
    void setWindowExt(int cx, int cy) { SetWindowExtEx(dc_, cx, cy, nullptr); }
    void setViewportExt(int cx, int cy) { SetViewportExtEx(dc_, cx, cy, nullptr); }
    void setViewportOrg(int x, int y) { SetViewportOrgEx(dc_, x, y, nullptr); }
    void moveTo(int x, int y) { MoveToEx(dc_, x, y, nullptr); }
    void lineTo(int x, int y) { LineTo(dc_, x, y); }
    void polylineTo(const PlotPoint* points, int count) {
        PolylineTo(dc_, reinterpret_cast<const POINT*>(points), static_cast<DWORD>(count));
    }
    void polyline(const PlotPoint* points, int count) {
        Polyline(dc_, reinterpret_cast<const POINT*>(points), count);
    }
    void intersectClipRect(int left, int top, int right, int bottom) { IntersectClipRect(dc_, left, top, right, bottom); }
    // The world transform acts only in the advanced graphics mode. The
    // reduction per column holds where it scales each axis on its own or
    // swaps them, and does not shrink the axis the rows lie along: rows
    // merged into one pixel would make a line of the reduced trace vanish.
    bool keepsDeviceColumns() {
        if (GetGraphicsMode(dc_) != GM_ADVANCED) return true;
        XFORM form{};
        if (!GetWorldTransform(dc_, &form)) return true;
        if (form.eM12 == 0.0f && form.eM21 == 0.0f) return std::fabs(form.eM22) >= 1.0f;
        if (form.eM11 == 0.0f && form.eM22 == 0.0f) return std::fabs(form.eM21) >= 1.0f;
        return false;
    }

    // A metafile keeps every point it is sent; the pieces cut at the clip
    // box set a line's pixels exactly only in the device's own pixels, so
    // under a world transform that is not the identity (a shift aside) the
    // lines are sent as they are.
    bool keepsCoordinates() {
        const DWORD type = GetObjectType(dc_);
        if (type != OBJ_ENHMETADC && type != OBJ_METADC) return false;
        if (GetGraphicsMode(dc_) != GM_ADVANCED) return true;
        XFORM form{};
        if (!GetWorldTransform(dc_, &form)) return true;
        return isIdentity(form);
    }

    // A transform that cannot be read is taken as one that scales: the far
    // margin that holds under a scaling of 64 is the safe one.
    bool transformsCoordinates() {
        if (GetGraphicsMode(dc_) != GM_ADVANCED) return false;
        XFORM form{};
        if (!GetWorldTransform(dc_, &form)) return true;
        return !isIdentity(form);
    }

    // GDI_ERROR (all bits set) where the layout cannot be read: taken as
    // left to right, the platform's default.
    bool runsRightToLeft() {
        const DWORD layout = GetLayout(dc_);
        return layout != static_cast<DWORD>(GDI_ERROR) && (layout & LAYOUT_RTL) != 0;
    }

private:
    // The identity, a shift aside.
    static bool isIdentity(const XFORM& form) {
        return form.eM11 == 1.0f && form.eM12 == 0.0f && form.eM21 == 0.0f && form.eM22 == 1.0f;
    }

    HDC dc_;
};

static_assert(DrawingDevice<GdiDevice>);
static_assert(sizeof(PlotPoint) == sizeof(POINT) && offsetof(POINT, x) == offsetof(PlotPoint, x) &&
                  offsetof(POINT, y) == offsetof(PlotPoint, y),
              "the core's points must be GDI's");

}  // namespace grafolin
