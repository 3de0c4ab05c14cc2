// The two process-wide settings a drawing call reads: the layout grid and the
// offset added to every emitted point. They are the only state the library
// keeps between calls; the module owns the one instance.
#pragma once

#include <cstdint>

namespace grafolin {

struct PlotSettings {
    std::int32_t resoX;    // layout grid columns
    std::int32_t resoY;    // layout grid rows
    std::int32_t offsetX;  // device units to the right
    std::int32_t offsetY;  // device units down
};

// Constant, so the module's instance lives in initialised data and is valid
// before any code of the module has run.
inline constexpr PlotSettings kInitialPlotSettings{501, 201, 0, 0};

}  // namespace grafolin
