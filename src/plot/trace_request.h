// The arguments of one drawing call, after the entry point has read the
// 16-bit ones out of their 32-bit slots. The band's limits are in the
// values the samples stand for: 32-bit integers, or doubles for
// floating-point samples.
#pragma once

#include <cstdint>

namespace grafolin {

template <typename Value>
struct BasicTraceRequest {
    std::int32_t viewStart;
    std::int32_t viewEnd;
    Value valueTop;
    Value valueBottom;
    std::int16_t width;
    std::int16_t height;
    std::int16_t mirror;     // nonzero: the position axis runs right to left
    std::int16_t scaleMode;  // kDirectScaleMode, or anything else for layout mode
};
using TraceRequest = BasicTraceRequest<std::int32_t>;

// The one scaleMode value that selects direct mode; every other value,
// 0 and negative ones included, selects layout mode.
inline constexpr std::int16_t kDirectScaleMode = 1;

}  // namespace grafolin
