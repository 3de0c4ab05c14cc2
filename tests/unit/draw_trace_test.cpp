// A drawing call as a whole: set-up, points, tear-down, and what a careless
// host's arguments produce.
#include "plot/draw_trace.h"

#include <gtest/gtest.h>

#include "plot/sample_kinds.h"
#include "recording_device.h"
#include "trace_cases.h"

namespace grafolin {
namespace {

using test::DeviceCall;
using test::Op;

// Window extent 1, -1 against viewport extent 1, 1 turns the y axis over, so rows count upward,
// and the origin's 101 is the request's height, which puts row 0 at the bottom of the plot.
const std::vector<DeviceCall> kSetUpAndTearDownOnly = {{Op::SaveDC},
                                                       {Op::SetMapMode, 8},
                                                       {Op::SetWindowExt, 1, -1},
                                                       {Op::SetViewportExt, 1, 1},
                                                       {Op::SetViewportOrg, 0, 101},
                                                       {Op::RestoreDC, 1}};

TEST(DrawTrace, NothingToDrawStillSavesAndRestores) {
    const std::int32_t samples[] = {10, 20, 30};
    const TraceRequest request{0, 100, 100, 0, 101, 101, 0, kDirectScaleMode};
    struct Case {
        const char* why;
        bool nullSamples;
        bool nullTable;
        std::int32_t count;
    };
    const Case cases[] = {
        {"count 0", false, false, 0},
        {"negative count", false, false, -5},
        {"null segment table", false, true, 1},
        {"null samples", true, false, 1},
    };
    // Each case spoils one argument and leaves the others usable, so an empty drawing can be put
    // down to that argument alone.
    for (const Case& c : cases) {
        // The table holds a real segment even when the count is 0 or -5; drawing it would add
        // points to the log and fail the comparison.
        const test::CaseTable table({{1.0, 0, 2, 0, 2}}, c.count);
        test::RecordingDevice device;
        drawTrace<Int32Samples>(device, c.nullSamples ? nullptr : samples, c.nullTable ? nullptr : table.get(), request,
                                kInitialPlotSettings);
        EXPECT_EQ(test::toString(device.calls), test::toString(kSetUpAndTearDownOnly)) << c.why;
    }
}

TEST(DrawTrace, PointsComeBetweenSetUpAndTearDown) {
    const auto c = test::bandCase("inside", {10, 20, 30});
    test::RecordingDevice device;
    drawTrace<Int32Samples>(device, c.samples.data(), test::CaseTable(c).get(), c.request, c.settings);
    // Five set-up calls, one point for each of the three samples and the closing RestoreDC make 9;
    // the assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(device.calls.size(), 9u);
    EXPECT_EQ(device.calls[4].op, Op::SetViewportOrg);
    EXPECT_EQ(device.calls[5], test::move(0, 10));
    EXPECT_EQ(device.calls[8], (DeviceCall{Op::RestoreDC, 1}));
}

TEST(DrawTrace, LayoutModeComputesOnTheGridAndScalesOnTheWayOut) {
    // The same trace on a 1001-wide plot and on a 2001-wide one picks the same
    // samples: only the scale differs.
    std::vector<std::int32_t> samples(10000);
    // Values run from 0 to 96, exactly the request's band, so no edge crossing adds points to the
    // one per column.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int32_t>(i % 97);
    const test::CaseTable table({{1.0, 0, 9999, 0, 9999}}, 1);
    auto pointsFor = [&](std::int16_t width) {
        test::RecordingDevice device;
        drawTrace<Int32Samples>(device, samples.data(), table.get(), {0, 9999, 96, 0, width, 401, 0, 0},
                                kInitialPlotSettings);
        return device.points();
    };
    const auto narrow = pointsFor(1001);
    const auto wide = pointsFor(2001);
    ASSERT_EQ(narrow.size(), wide.size());
    EXPECT_EQ(narrow.size(), 501u) << "one point per column of the 501-column grid";
    // The grid's last column is 500: 500 * 1000 / 501 is 998.004, cut to 998, and at width 2001
    // 500 * 2000 / 501 gives 1996.
    EXPECT_EQ(narrow.back().a, 998) << "the last grid column ends short of width - 1";
    EXPECT_EQ(wide.back().a, 1996);
}

}  // namespace
}  // namespace grafolin
