// The plot surface: set-up and tear-down calls, grid choice, scaling and the
// offset emitters.
#include "plot/frame.h"

#include <gtest/gtest.h>

#include "recording_device.h"

namespace grafolin {
namespace {

using test::DeviceCall;
using test::Op;
using test::RecordingDevice;

// Runs PlotFrame against a device that records its calls, then compares either the recorded calls
// or the numbers the frame reports with values worked out by hand. Two small builders make the
// requests, and both show positions 0 to 1000 and values 0 to 100, so a scale can be checked by
// dividing by round spans. Constructing a frame issues the set-up calls, restore() issues the
// tear-down, and the conversions and emitters are called in between.
TraceRequest direct(std::int16_t width, std::int16_t height, std::int16_t mirror = 0) {
    return {0, 1000, 100, 0, width, height, mirror, kDirectScaleMode};
}

TraceRequest layout(std::int16_t width, std::int16_t height, std::int16_t scaleMode = 0) {
    return {0, 1000, 100, 0, width, height, 0, scaleMode};
}

TEST(PlotFrame, SetsUpAndRestoresTheContextInOrder) {
    struct Case {
        const char* why;
        TraceRequest request;
        std::vector<DeviceCall> expected;
    };
    const Case cases[] = {
        {"not mirrored: y up, origin at the bottom left",
         direct(500, 300),
         {{Op::SaveDC}, {Op::SetMapMode, 8}, {Op::SetWindowExt, 1, -1}, {Op::SetViewportExt, 1, 1},
          {Op::SetViewportOrg, 0, 300}, {Op::RestoreDC, 1}}},
        {"mirrored: x reversed, origin at the bottom right",
         direct(500, 300, 1),
         {{Op::SaveDC}, {Op::SetMapMode, 8}, {Op::SetWindowExt, -1, -1}, {Op::SetViewportExt, 1, 1},
          {Op::SetViewportOrg, 500, 300}, {Op::RestoreDC, 1}}},
        {"any nonzero mirror value mirrors",
         direct(500, 300, -2),
         {{Op::SaveDC}, {Op::SetMapMode, 8}, {Op::SetWindowExt, -1, -1}, {Op::SetViewportExt, 1, 1},
          {Op::SetViewportOrg, 500, 300}, {Op::RestoreDC, 1}}},
        {"layout mode still uses the real width and height for the origin",
         layout(1001, 401),
         {{Op::SaveDC}, {Op::SetMapMode, 8}, {Op::SetWindowExt, 1, -1}, {Op::SetViewportExt, 1, 1},
          {Op::SetViewportOrg, 0, 401}, {Op::RestoreDC, 1}}},
    };
    for (const Case& c : cases) {
        // A new device for each case starts the save levels afresh, which is why every expected
        // list ends by restoring level 1.
        RecordingDevice device;
        PlotFrame<RecordingDevice> frame(device, c.request, kInitialPlotSettings);
        // The calls are compared while the frame is still alive, so the closing RestoreDC has to
        // come from this call and not from a destructor.
        frame.restore();
        EXPECT_EQ(test::toString(device.calls), test::toString(c.expected)) << c.why;
    }
}

// Two saves made beforehand push the frame's own save to level 3. A frame that always restored
// level 1 would pass the cases above and fail here.
TEST(PlotFrame, RestoresTheLevelItSaved) {
    RecordingDevice device;
    device.saveDC();
    device.saveDC();
    PlotFrame<RecordingDevice> frame(device, direct(10, 10), kInitialPlotSettings);
    frame.restore();
    EXPECT_EQ(device.calls.back(), (DeviceCall{Op::RestoreDC, 3}));
}

TEST(PlotFrame, ChoosesTheGridByScaleMode) {
    struct Case {
        const char* why;
        TraceRequest request;
        PlotSettings settings;
        double posPerColumn;
        double rowsPerValue;
        std::int16_t gridHeight;
    };
    // The scales count the gaps between grid lines, not the lines: 501 columns give 1000 / 500 =
    // 2.0 positions per column, and 201 rows give 200 / 100 = 2.0 rows per value. All cases share
    // one plot size, so the differences come from the mode and the resolution alone.
    const Case cases[] = {
        {"direct mode: the plot area is the grid", direct(1001, 101), kInitialPlotSettings, 1.0, 1.0, 101},
        {"layout mode right after load: 501 x 201", layout(1001, 101), kInitialPlotSettings, 2.0, 2.0, 201},
        {"layout mode after DrawSetReso(640, 480)", layout(1001, 101), {640, 480, 0, 0}, 1000.0 / 639, 479.0 / 100, 480},
        {"scaleMode 0 is layout mode", layout(1001, 101, 0), kInitialPlotSettings, 2.0, 2.0, 201},
        {"scaleMode 2 is layout mode", layout(1001, 101, 2), kInitialPlotSettings, 2.0, 2.0, 201},
        {"scaleMode -1 is layout mode", layout(1001, 101, -1), kInitialPlotSettings, 2.0, 2.0, 201},
        {"the grid takes the low 16 bits of the resolution, signed", layout(1001, 101), {65536 + 501, 65536 + 201, 0, 0},
         2.0, 2.0, 201},
    };
    for (const Case& c : cases) {
        RecordingDevice device;
        PlotFrame<RecordingDevice> frame(device, c.request, c.settings);
        // The doubles are compared exactly, so the frame must reach 1000.0 / 639 without any extra
        // rounding step.
        EXPECT_EQ(frame.posPerColumn(), c.posPerColumn) << c.why;
        EXPECT_EQ(frame.rowsPerValue(), c.rowsPerValue) << c.why;
        EXPECT_EQ(frame.gridHeight(), c.gridHeight) << c.why;
    }
}

// The scale divides the last device column by the full number of grid columns. Dividing by 500
// instead of 501 would put column 500 on 1000, not 998.
TEST(PlotFrame, LayoutScaleEndsShortOfTheLastDeviceColumn) {
    RecordingDevice device;
    PlotFrame<RecordingDevice> frame(device, layout(1001, 401), kInitialPlotSettings);
    // scaleX is 1000 / 501, so the grid's last column 500 lands on 998.
    EXPECT_EQ(frame.toDeviceX(500.0), 998);
    EXPECT_EQ(frame.toDeviceX(0.0), 0);
    // scaleY is 400 / 201: the top row 201 lands on 400 - a hair, 200 on 398.
    EXPECT_EQ(frame.toDeviceY(201.0), 400);
    EXPECT_EQ(frame.toDeviceY(200.0), 398);
}

// Half is added before the cut: 2.5 becomes 3.0 and gives 3, 2.49 becomes 2.99 and gives 2. Below
// zero the cut goes upward, so -1.6 becomes -1.1 and gives -1, where a floor would give -2.
TEST(PlotFrame, DeviceConversionTruncatesTowardZero) {
    RecordingDevice device;
    PlotFrame<RecordingDevice> frame(device, direct(100, 100), kInitialPlotSettings);
    EXPECT_EQ(frame.toDeviceX(-0.7), 0);  // -0.2, not -1
    EXPECT_EQ(frame.toDeviceX(-1.6), -1);
    EXPECT_EQ(frame.toDeviceX(2.5), 3);
    EXPECT_EQ(frame.toDeviceX(2.49), 2);
    EXPECT_EQ(frame.toDeviceY(7.0), 7);
}

// The settings right after load, but for the offset (direct mode reads
// no grid).
PlotSettings offsetBy(std::int32_t x, std::int32_t y) { return {kInitialPlotSettings.resoX, kInitialPlotSettings.resoY, x, y}; }

TEST(PlotFrame, OffsetMovesRightAndDownInBothOrientations) {
    struct Case {
        const char* why;
        std::int16_t mirror;
        PlotSettings settings;
        DeviceCall expected;
    };
    // Logical y grows upward, so a move down is subtracted: 20 - 5 = 15. In the wrapping case the
    // expected sums are ordered so that they never overflow themselves: 10 + INT32_MIN comes
    // before the - 1.
    const Case cases[] = {
        {"no offset", 0, offsetBy(0, 0), {Op::MoveTo, 10, 20}},
        {"right 7, down 5", 0, offsetBy(7, 5), {Op::MoveTo, 17, 15}},
        {"DrawSetOffset(-10, 5): left 10, down 5", 0, offsetBy(-10, 5), {Op::MoveTo, 0, 15}},
        // The mirrored mapping turns x around: logical 10 lands on device
        // 500 - 10 = 490, and 3 logical units less on device 497.
        {"mirrored, right 7", 1, offsetBy(7, 0), {Op::MoveTo, 3, 20}},
        {"offsets wrap in 32 bits", 0, offsetBy(INT32_MAX, INT32_MIN), {Op::MoveTo, 10 + INT32_MIN - 1, 20 + INT32_MIN}},
    };
    for (const Case& c : cases) {
        RecordingDevice device;
        PlotFrame<RecordingDevice> frame(device, direct(500, 300, c.mirror), c.settings);
        frame.emitMove(10, 20);
        frame.emitLine(10, 20);
        const auto points = device.points();
        // Stops the test here if a point is missing, since both are indexed next.
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(points[0], c.expected) << c.why;
        // A line must shift exactly as a move does, or a trace would part from its starting point.
        EXPECT_EQ(points[1], (DeviceCall{Op::LineTo, c.expected.a, c.expected.b})) << c.why;
    }
}

}  // namespace
}  // namespace grafolin
