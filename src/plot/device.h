// The device seam: the drawing operations the core may ask of a device
// context. The Windows binding forwards each to one GDI call; the tests
// record or count them. Being a template parameter, no point costs a dynamic
// dispatch.
#pragma once

#include <concepts>
#include <cstdint>

#include "common/int_point.h"

namespace grafolin {

// GDI's MM_ANISOTROPIC; the Windows binding checks the value.
inline constexpr int kMapModeAnisotropic = 8;

// A point in logical units, laid out as GDI's POINT.
using PlotPoint = IntPoint;

template <typename D>
concept DrawingDevice = requires(D device, int a, int b, const PlotPoint* points) {
    { device.saveDC() } -> std::convertible_to<int>;  // the saved state's id
    device.restoreDC(a);
    device.setMapMode(a);
    device.setWindowExt(a, b);
    device.setViewportExt(a, b);
    device.setViewportOrg(a, b);
    device.moveTo(a, b);
    device.lineTo(a, b);
    device.polylineTo(points, a);                // lines from the current position through a points
    device.polyline(points, a);                  // lines through a points, from the first
    device.intersectClipRect(a, b, a, b);        // left, top, right, bottom in logical units
    // Whether a line vertical in logical units lands on one column (or one
    // row) of device pixels: false under a rotated or sheared world transform.
    { device.keepsDeviceColumns() } -> std::same_as<bool>;
    // Whether the device keeps every coordinate it is sent, in its own
    // pixels: a metafile without a world transform, whose bounds take in
    // every point and whose placeable form holds 16 bits.
    { device.keepsCoordinates() } -> std::same_as<bool>;
    // Whether a world transform other than the identity (a shift aside)
    // acts on what is sent: scaled, a coordinate far beyond the band could
    // pass what the platform's GDI places right.
    { device.transformsCoordinates() } -> std::same_as<bool>;
    // Whether device x runs right to left in the device's own pixels (a
    // right-to-left layout), which turns the way a line's ties fall.
    { device.runsRightToLeft() } -> std::same_as<bool>;
};

}  // namespace grafolin
