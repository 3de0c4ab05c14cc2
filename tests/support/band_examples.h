// The band examples: short traces on the band valueBottom .. valueBottom +
// 100 over 101 rows, one column per sample, with the points each sample
// type draws. Where the samples fit 16 bits, the 16-bit entry points draw
// them too, and where they differ the rules say why (zeros set apart, raw
// previous samples, fractional crossing columns).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "device_call.h"

namespace grafolin::test {

struct BandExample {
    const char* why;
    std::int32_t valueBottom;
    std::vector<std::int32_t> samples;
    std::vector<DeviceCall> as32;
    std::optional<std::vector<DeviceCall>> as16;  // for samples that fit 16 bits
};

inline std::vector<BandExample> bandExamples() {
    return {
        {"inside: a move and two lines", 0, {10, 20, 30}, {move(0, 10), line(1, 20), line(2, 30)},
         std::vector<DeviceCall>{move(0, 10), line(1, 20), line(2, 30)}},
        {"an excursion above and back: crossings on whole columns (32-bit), fractional ones (16-bit)",
         0,
         {50, 150, 50},
         {move(0, 50), line(0, 101), move(1, 101), line(2, 50)},
         std::vector<DeviceCall>{move(0, 50), line(1, 101), move(2, 101), line(2, 50)}},
        {"all above: a move to the top edge and nothing else", 0, {150, 160, 170}, {move(0, 101)}, std::nullopt},
        {"jumps across the whole band draw the part between the edges",
         0,
         {150, -50, 150},
         {move(0, 101), move(0, 101), line(0, 0), move(1, 0), line(1, 101)},
         std::nullopt},
        {"from below into the band", 0, {-20, 40}, {move(0, 0), move(0, 0), line(1, 40)}, std::nullopt},
        {"valueTop is inside on the row under the clip row, one above is clipped",
         0,
         {100, 101, 100},
         {move(0, 100), line(0, 101), move(2, 101), line(2, 100)},
         std::nullopt},
        {"below and back", 0, {50, -50, 50}, {move(0, 50), line(0, 0), move(1, 0), line(2, 50)}, std::nullopt},
        {"a later 0 stands for a negative bottom and is drawn on row 0 (16-bit)",
         -10,
         {40, 0, 40},
         {move(0, 50), line(1, 10), line(2, 50)},
         std::vector<DeviceCall>{move(0, 50), line(1, 0), line(2, 50)}},
        {"a 0 under a positive bottom is below, crossings rounded (32-bit), not cut (16-bit)",
         5,
         {40, 0, 40},
         {move(0, 35), line(0, 0), move(1, 0), line(2, 35)},
         std::vector<DeviceCall>{move(0, 35), line(1, 0), move(1, 0), line(2, 35)}},
        {"a first 0 is below even on a bottom of 0 (16-bit)",
         0,
         {0, 40},
         {move(0, 0), line(1, 40)},
         std::vector<DeviceCall>{move(0, 0), move(0, 0), line(1, 40)}},
        {"the crossing after a first 0 is computed from the raw 0 (16-bit)",
         -10,
         {0, 40},
         {move(0, 10), line(1, 50)},
         std::vector<DeviceCall>{move(0, 0), move(0, 0), line(1, 50)}},
        {"two zeros on a bottom of 0 cross at the previous column, not column 0 (16-bit)",
         0,
         {0, 0, 0},
         {move(0, 0), line(1, 0), line(2, 0)},
         std::vector<DeviceCall>{move(0, 0), move(0, 0), line(1, 0), line(2, 0)}},
        {"65535 is above, never -1", 0, {50, 65535}, {move(0, 50), line(0, 101)},
         std::vector<DeviceCall>{move(0, 50), line(0, 101)}},
    };
}

}  // namespace grafolin::test
