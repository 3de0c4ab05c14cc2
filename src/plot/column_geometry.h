// Where a drawing puts its columns: the grid's width, the positions per grid
// column and the device units per grid column, from the view, the width and
// the mode asked for and the layout's resolution. The frame a drawing draws
// through and the view queries, which answer for the drawing's columns
// without drawing, both take them from here.
#pragma once

#include <cstdint>

#include "plot/arith.h"
#include "plot/settings.h"
#include "plot/trace_request.h"

namespace grafolin {

struct ColumnGeometry {
    std::int16_t gridWidth;
    double posPerColumn;
    double scaleX;  // device units per grid column: 1 in the direct mode

    // A grid column's device x before truncation: scaled, with the rounding
    // bias.
    double unroundedDeviceX(double column) const { return column * scaleX + kDeviceRoundingBias; }
};

inline ColumnGeometry columnGeometry(std::int32_t viewStart, std::int32_t viewEnd, std::int16_t width,
                                     std::int16_t scaleMode, const PlotSettings& settings) {
    const bool direct = scaleMode == kDirectScaleMode;
    ColumnGeometry g{};
    // Layout mode divides by resoX, not by the grid's last column, so a
    // scaled trace ends a little short of width - 1.
    g.scaleX = direct ? 1.0 : differenceAsDouble(width, 1) / static_cast<double>(settings.resoX);
    g.gridWidth = direct ? width : low16(settings.resoX);
    g.posPerColumn = differenceAsDouble(viewEnd, viewStart) / differenceAsDouble(g.gridWidth, 1);
    return g;
}

}  // namespace grafolin
