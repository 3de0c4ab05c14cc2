// The rules in which the sample types differ, read by the one band-logic
// algorithm in band.h:
//   widen                       how a stored sample becomes a 32-bit value
//   isBelowAtStart              a first sample that counts as Below whatever the band
//   standIn                     what a current sample stands for in the band logic
//   kWholeColumnCrossings       crossing columns truncated to whole grid columns
//   kWholeColumnAfterExcursion  an Inside point right after an excursion drawn
//                               at its column truncated, not at its own column
#pragma once

#include <cstdint>

namespace grafolin {

struct Int32Samples {
    using Sample = std::int32_t;
    static constexpr std::int32_t widen(Sample s) { return s; }
    static constexpr bool isBelowAtStart(std::int32_t) { return false; }
    static constexpr std::int32_t standIn(std::int32_t value, std::int32_t) { return value; }
    static constexpr bool kWholeColumnCrossings = true;
    static constexpr bool kWholeColumnAfterExcursion = true;
};

}  // namespace grafolin
