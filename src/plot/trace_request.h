// The arguments of one drawing call, after the entry point has read the
// 16-bit ones out of their 32-bit slots.
#pragma once

#include <cstdint>

namespace grafolin {

struct TraceRequest {
    std::int32_t viewStart;
    std::int32_t viewEnd;
    std::int32_t valueTop;
    std::int32_t valueBottom;
    std::int16_t width;
    std::int16_t height;
    std::int16_t mirror;     // nonzero: the position axis runs right to left
    std::int16_t scaleMode;  // kDirectScaleMode, or anything else for layout mode
};

// The one scaleMode value that selects direct mode; every other value,
// 0 and negative ones included, selects layout mode.
inline constexpr std::int16_t kDirectScaleMode = 1;

}  // namespace grafolin
