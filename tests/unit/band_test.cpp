// The band logic, drawn end to end through the core into a recording device:
// which points each sample type emits for each kind of excursion.
#include <gtest/gtest.h>

#include <vector>

#include "plot/thinned/band.h"
#include "plot/draw_trace.h"
#include "plot/sample_kinds.h"
#include "band_examples.h"
#include "recording_device.h"
#include "trace_cases.h"

namespace grafolin {
namespace {

using test::DeviceCall;
using test::line;
using test::move;

template <typename Traits, typename Sample>
std::vector<DeviceCall> drawnPoints(const test::TraceCase& c, const std::vector<Sample>& samples) {
    test::RecordingDevice device;
    drawTrace<Traits>(device, samples.data(), test::CaseTable(c).get(), c.request, c.settings);
    return device.points();
}
std::vector<DeviceCall> drawnPoints(const test::TraceCase& c) { return drawnPoints<Int32Samples>(c, c.samples); }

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

// The band examples, each drawn with 32-bit samples and, where they fit,
// with 16-bit ones: the points of each, and where they differ, as the
// rules say.
TEST(BandClipping, TheExamplesDrawTheirPointsWithEitherSampleType) {
    for (const test::BandExample& e : test::bandExamples()) {
        test::TraceCase c = test::bandCase(e.why, e.samples);
        c.request.valueBottom = e.valueBottom;
        c.request.valueTop = e.valueBottom + 100;
        EXPECT_EQ(test::toString(drawnPoints<Int32Samples>(c, e.samples)), test::toString(e.as32)) << e.why << " (32-bit)";
        if (!e.as16) continue;
        const std::vector<std::uint16_t> narrow(e.samples.begin(), e.samples.end());
        EXPECT_EQ(test::toString(drawnPoints<UInt16Samples>(c, narrow)), test::toString(*e.as16)) << e.why << " (16-bit)";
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

TEST(BandClipping16, TwoZerosAtAFractionalColumnMoveToThePreviousPoint) {
    // Step 1.5 on one position per column: the second 0 is at column 1.5,
    // so the move lands on the previous point's column 0 and the line runs
    // along the bottom edge to column 1.5 (device column 2).
    test::TraceCase c{"zeros", test::kDefaults, {0, 100, 100, 0, 101, 101, 0, kDirectScaleMode},
                      {}, {{1.5, 0, 1, 0, 2}}, 1};
    EXPECT_EQ(test::toString(drawnPoints<UInt16Samples>(c, std::vector<std::uint16_t>{0, 0})),
              test::toString({move(0, 0), move(0, 0), line(2, 0)}));
}

}  // namespace
}  // namespace grafolin
