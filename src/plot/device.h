// The device seam: the drawing operations the core may ask of a device
// context. The Windows binding forwards each to one GDI call; the tests
// record or count them. Being a template parameter, no point costs a dynamic
// dispatch.
#pragma once

#include <concepts>

namespace grafolin {

// GDI's MM_ANISOTROPIC; the Windows binding checks the value.
inline constexpr int kMapModeAnisotropic = 8;

template <typename D>
concept DrawingDevice = requires(D device, int a, int b) {
    { device.saveDC() } -> std::convertible_to<int>;  // the saved state's id
    device.restoreDC(a);
    device.setMapMode(a);
    device.setWindowExt(a, b);
    device.setViewportExt(a, b);
    device.setViewportOrg(a, b);
    device.moveTo(a, b);
    device.lineTo(a, b);
};

}  // namespace grafolin
