// A point in whole 32-bit units, laid out as the platform's POINT. The
// drawing core's logical points and the metafile writer's measurement are
// both this, and neither part depends on the other for it.
#pragma once

#include <cstdint>

namespace grafolin {

struct IntPoint {
    std::int32_t x;
    std::int32_t y;
};

}  // namespace grafolin
