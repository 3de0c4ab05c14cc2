// The 16-bit band logic beside the 32-bit one for the same samples: the zero
// rules, raw previous samples and fractional crossing columns.
#include <gtest/gtest.h>

#include <vector>

#include "plot/draw_trace.h"
#include "plot/sample_traits.h"
#include "recording_device.h"
#include "trace_cases.h"

namespace grafolin {
namespace {

using test::DeviceCall;
using test::line;
using test::move;

template <typename Traits, typename Sample>
std::string drawn(const test::TraceCase& c, const std::vector<Sample>& samples) {
    test::RecordingDevice device;
    drawTrace<Traits>(device, samples.data(), test::CaseTable(c).get(), c.request, c.settings);
    return test::toString(device.points());
}

TEST(BandClipping16, DiffersFrom32BitWhereTheRulesSay) {
    struct Case {
        const char* why;
        std::int32_t valueBottom;  // the band is valueBottom..valueBottom + 100 on 101 rows
        std::vector<std::uint16_t> samples;
        std::vector<DeviceCall> as16;
        std::vector<DeviceCall> as32;
    };
    const Case cases[] = {
        {"an excursion above keeps fractional crossing columns",
         0,
         {50, 150, 50},
         {move(0, 50), line(1, 101), move(2, 101), line(2, 50)},
         {move(0, 50), line(0, 101), move(1, 101), line(2, 50)}},
        {"a later 0 stands for a negative bottom and is drawn on row 0",
         -10,
         {40, 0, 40},
         {move(0, 50), line(1, 0), line(2, 50)},
         {move(0, 50), line(1, 10), line(2, 50)}},
        {"a 0 under a positive bottom is below, crossings rounded, not cut",
         5,
         {40, 0, 40},
         {move(0, 35), line(1, 0), move(1, 0), line(2, 35)},
         {move(0, 35), line(0, 0), move(1, 0), line(2, 35)}},
        {"a first 0 is below even on a bottom of 0",
         0,
         {0, 40},
         {move(0, 0), move(0, 0), line(1, 40)},
         {move(0, 0), line(1, 40)}},
        {"the crossing after a first 0 is computed from the raw 0",
         -10,
         {0, 40},
         {move(0, 0), move(0, 0), line(1, 50)},
         {move(0, 10), line(1, 50)}},
        {"two zeros on a bottom of 0 cross at the previous column, not column 0",
         0,
         {0, 0, 0},
         {move(0, 0), move(0, 0), line(1, 0), line(2, 0)},
         {move(0, 0), line(1, 0), line(2, 0)}},
        {"65535 is above, never -1",
         0,
         {50, 65535},
         {move(0, 50), line(0, 101)},
         {move(0, 50), line(0, 101)}},
    };
    for (const Case& c : cases) {
        auto trace = test::bandCase16(c.why, c.valueBottom, c.samples);
        const std::vector<std::int32_t> wide(c.samples.begin(), c.samples.end());
        EXPECT_EQ((drawn<UInt16Samples>(trace, c.samples)), test::toString(c.as16)) << c.why << " (16-bit)";
        EXPECT_EQ((drawn<Int32Samples>(trace, wide)), test::toString(c.as32)) << c.why << " (32-bit)";
    }
}

TEST(BandClipping16, TwoZerosAtAFractionalColumnMoveToThePreviousPoint) {
    // Step 1.5 on one position per column: the second 0 is at column 1.5,
    // so the move lands on the previous point's column 0 and the line runs
    // along the bottom edge to column 1.5 (device column 2).
    test::TraceCase c{"zeros", test::kDefaults, {0, 100, 100, 0, 101, 101, 0, kDirectScaleMode},
                      {}, {{1.5, 0, 1, 0, 2}}, 1};
    EXPECT_EQ((drawn<UInt16Samples>(c, std::vector<std::uint16_t>{0, 0})),
              test::toString({move(0, 0), move(0, 0), line(2, 0)}));
}

}  // namespace
}  // namespace grafolin
