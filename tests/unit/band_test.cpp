// The band logic for 32-bit samples, drawn end to end through the core into a
// recording device: which points are emitted for each kind of excursion.
#include <gtest/gtest.h>

#include <vector>

#include "plot/thinned/band.h"
#include "plot/draw_trace.h"
#include "plot/sample_traits.h"
#include "recording_device.h"
#include "trace_cases.h"

namespace grafolin {
namespace {

using test::DeviceCall;
using test::line;
using test::move;

std::vector<DeviceCall> drawnPoints(const test::TraceCase& c) {
    test::RecordingDevice device;
    drawTrace<Int32Samples>(device, c.samples.data(), test::CaseTable(c).get(), c.request, c.settings);
    return device.points();
}

TEST(BandClassification, TestsTheEdgesInTheWrittenOrder) {
    struct Case {
        std::int32_t value, top, bottom;
        BandState belowFirst, aboveFirst;
    };
    const Case cases[] = {
        {50, 100, 0, BandState::Inside, BandState::Inside},
        {100, 100, 0, BandState::Inside, BandState::Inside},
        {0, 100, 0, BandState::Inside, BandState::Inside},
        {101, 100, 0, BandState::Above, BandState::Above},
        {-1, 100, 0, BandState::Below, BandState::Below},
        // Inverted band: a value between the limits is both over the top and
        // under the bottom, and the order decides.
        {50, 0, 100, BandState::Below, BandState::Above},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifyBelowFirst(c.value, c.top, c.bottom), c.belowFirst) << c.value;
        EXPECT_EQ(classifyAboveFirst(c.value, c.top, c.bottom), c.aboveFirst) << c.value;
    }
}

TEST(BandClipping32, DrawsInsideAndCutsExcursionsAtTheEdges) {
    struct Case {
        const char* why;
        std::vector<std::int32_t> samples;
        std::vector<DeviceCall> expected;
    };
    // Direct mode, band 0..100 on 101 rows: one grid row per value and one
    // column per sample; the clip row over the band is 101.
    const Case cases[] = {
        {"inside: a move and two lines", {10, 20, 30}, {move(0, 10), line(1, 20), line(2, 30)}},
        {"an excursion above and back, crossings on whole columns",
         {50, 150, 50},
         {move(0, 50), line(0, 101), move(1, 101), line(2, 50)}},
        {"all above: a move to the top edge and nothing else", {150, 160, 170}, {move(0, 101)}},
        {"jumps across the whole band draw the part between the edges",
         {150, -50, 150},
         {move(0, 101), move(0, 101), line(0, 0), move(1, 0), line(1, 101)}},
        {"from below into the band", {-20, 40}, {move(0, 0), move(0, 0), line(1, 40)}},
        {"valueTop is inside on the row under the clip row, one above is clipped",
         {100, 101, 100},
         {move(0, 100), line(0, 101), move(2, 101), line(2, 100)}},
        {"below and back", {50, -50, 50}, {move(0, 50), line(0, 0), move(1, 0), line(2, 50)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test::toString(drawnPoints(test::bandCase(c.why, c.samples))), test::toString(c.expected)) << c.why;
    }
}

TEST(BandClipping32, InsideAfterAnExcursionLandsOnItsWholeColumn) {
    // Step 1.5 on a one-position-per-column grid: columns 0, 1.5, 3, 4.5.
    test::TraceCase c{"fractional columns", test::kDefaults, {0, 100, 100, 0, 101, 101, 0, kDirectScaleMode},
                      {50, 50, 150, 50}, {{1.5, 0, 3, 0, 4}}, 1};
    // Reached directly, 1.5 rounds to device column 2; after the excursion
    // 4.5 is first cut to column 4.
    EXPECT_EQ(test::toString(drawnPoints(c)),
              test::toString({move(0, 50), line(2, 50), line(2, 101), move(3, 101), line(4, 50)}));
}

TEST(BandClipping32, InvertedBandCrossesAtThePreviousColumn) {
    // Top 0, bottom 100: 50 starts Below (Below is tested first) and the next
    // 50 is Above; with no slope the crossing stays at the previous column
    // instead of jumping to column 0.
    test::TraceCase c{"inverted", test::kDefaults, {0, 10, 0, 100, 101, 101, 0, kDirectScaleMode},
                      {50, 50, 50, 50, 50, 50, 50}, {{1.0, 0, 6, 4, 10}}, 1};
    // View 0..10 over 100 columns: the segment starts at column 40, and its
    // samples lie ten columns apart.
    EXPECT_EQ(test::toString(drawnPoints(c)), test::toString({move(40, 0), move(40, 0), line(40, 101)}));
}

}  // namespace
}  // namespace grafolin
