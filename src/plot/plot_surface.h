// What the walks draw through: the plot surface of one call (frame.h is
// the one the product uses; tests bring their own), named per stage by what
// each stage asks of it.
#pragma once

#include <concepts>
#include <cstdint>

#include "plot/device.h"

namespace grafolin {

// The band logic: the grid's height and scale, the device conversions, and
// a move or a line to a device point.
template <typename F>
concept BandSurface = requires(F& surface, const F& view, double d, std::int32_t i) {
    { view.gridHeight() } -> std::convertible_to<std::int32_t>;
    { view.rowsPerValue() } -> std::same_as<double>;
    { view.valueScale() } -> std::same_as<double>;  // what a band of doubles scales its differences by
    { view.toDeviceX(d) } -> std::same_as<std::int32_t>;
    { view.toDeviceY(d) } -> std::same_as<std::int32_t>;
    surface.emitMove(i, i);
    surface.emitLine(i, i);
};

// The peak mode's polyline: the shift, batches of shifted points (lines
// from the current point through them, or through all of them from the
// first), and a move to a shifted point.
template <typename F>
concept PolylineSurface = requires(F& surface, const F& view, std::int32_t i, const PlotPoint* points, int count,
                                   const PlotPoint& point) {
    { view.shifted(i, i) } -> std::same_as<PlotPoint>;
    surface.emitPolyline(points, count);
    surface.emitWholePolyline(points, count);
    surface.emitShiftedMove(point);
};

// The peak walk: the polyline's, and the scales and device conversions
// before truncation.
template <typename F>
concept PeakSurface = PolylineSurface<F> && requires(const F& view, double d) {
    { view.posPerColumn() } -> std::same_as<double>;
    { view.rowsPerValue() } -> std::same_as<double>;
    { view.valueScale() } -> std::same_as<double>;
    { view.unroundedDeviceX(d) } -> std::same_as<double>;
    { view.unroundedDeviceY(d) } -> std::same_as<double>;
};

}  // namespace grafolin
