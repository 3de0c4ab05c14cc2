// Records at both ends of the 32-bit index range: the visible run, both
// walks and all four drawings stay inside [firstIndex, lastIndex]. Each
// record's samples sit in an array of their own, reached through a samples
// pointer offset so that samples[firstIndex] is its first element; every
// sample holds its own index, so a read outside shows in the values handed
// to the band (and the sanitizer tree catches it in the peak walk's scans).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "plot/draw_trace.h"
#include "plot/sample_kinds.h"
#include "plot/thinned/segment_walk.h"
#include "plot/scan/scan_kernels.h"
#include "plot/visible_run.h"
#include "index_end_cases.h"
#include "peak_cases.h"
#include "recording_device.h"
#include "trace_cases.h"

namespace grafolin {
namespace {

// The record's samples, each its own index (the 16-bit ones its low half),
// and the pointers that put the first of them at firstIndex.
template <typename Sample>
struct WindowedSamples {
    explicit WindowedSamples(const SegmentRecord& r) {
        for (std::int64_t i = r.firstIndex; i <= r.lastIndex; ++i) values.push_back(static_cast<Sample>(i));
        // Formed as an integer: the pointer lies far outside the array, and
        // only indices inside the record are ever added to it.
        base = reinterpret_cast<const Sample*>(reinterpret_cast<std::uintptr_t>(values.data()) -
                                               static_cast<std::uintptr_t>(static_cast<std::intptr_t>(r.firstIndex)) *
                                                   sizeof(Sample));
    }
    std::vector<Sample> values;
    const Sample* base;
};

struct IndexRecorder {
    void start(std::int32_t value, double) { indices.push_back(value); }
    void step(std::int32_t value, std::int32_t, double, double, double) { indices.push_back(value); }
    std::vector<std::int32_t> indices;
};

TEST(IndexRange, EveryWalkStaysInsideTheRecordAtBothEnds) {
    for (const test::IndexEndCase& c : test::indexEndCases()) {
        const SegmentRecord& r = c.record;
        for (const std::int16_t width : {300, 40}) {
            const double posPerColumn = differenceAsDouble(c.viewEnd, c.viewStart) / (width - 1.0);
            const auto run = visibleRun(r, c.viewStart, c.viewEnd, posPerColumn);
            ASSERT_TRUE(run.has_value()) << c.why;
            EXPECT_GE(run->firstDrawn, r.firstIndex) << c.why;
            EXPECT_LE(run->firstDrawn, r.lastIndex) << c.why;
            EXPECT_GE(run->lastDrawn, static_cast<std::int64_t>(r.firstIndex) - 1) << c.why;
            EXPECT_LE(run->lastDrawn, r.lastIndex) << c.why;

            const WindowedSamples<std::int32_t> samples(r);
            IndexRecorder band;
            walkSegment<Int32Samples>(r, samples.base, c.viewStart, c.viewEnd, posPerColumn, band);
            ASSERT_FALSE(band.indices.empty()) << c.why;
            for (const std::int32_t i : band.indices) {
                EXPECT_GE(i, r.firstIndex) << c.why;
                EXPECT_LE(i, r.lastIndex) << c.why;
            }

            // All four drawings end, inside the saved state.
            const WindowedSamples<std::uint16_t> samples16(r);
            const test::CaseTable table({r}, 1);
            const SegmentTable* segments = table.get();
            const TraceRequest request{c.viewStart, c.viewEnd, 100, 0, width, 200, 0, kDirectScaleMode};
            test::RecordingDevice thinned, thinned16, peaks, peaks16;
            drawTrace<Int32Samples>(thinned, samples.base, segments, request, kInitialPlotSettings);
            drawTrace<UInt16Samples>(thinned16, samples16.base, segments, request, kInitialPlotSettings);
            drawPeaks<Int32Samples>(peaks, samples.base, segments, request, kInitialPlotSettings, kSse2Kernels);
            drawPeaks<UInt16Samples>(peaks16, samples16.base, segments, request, kInitialPlotSettings, kSse2Kernels);
            for (const auto* device : {&thinned, &thinned16, &peaks, &peaks16}) {
                EXPECT_EQ(device->calls.back().op, test::Op::RestoreDC) << c.why;
                EXPECT_LE(device->points().size(), 4u * r.lastIndex - 4u * r.firstIndex + 8u) << c.why;
            }
        }
    }
}

// The same peak-preserving drawing with the records' indices moved
// elsewhere in the index range (the samples pointer moved to match) makes
// the same calls: at negative indices, at the bottom of the range and at
// its top. (The thinning walk's pick truncates the index itself toward zero,
// so its picks, by its rule, do depend on where the indices lie.)
TEST(IndexRange, MovingTheIndicesChangesNoCall) {
    const auto cases = test::peakCases(48, 20000);
    for (const test::TraceCase& c : cases) {
        const auto count = static_cast<std::int64_t>(c.samples.size());
        for (const std::int64_t base : {-count, std::int64_t{INT32_MIN}, std::int64_t{INT32_MAX} - count + 1}) {
            test::TraceCase moved = c;
            for (SegmentRecord& r : moved.segments) {
                r.firstIndex = static_cast<std::int32_t>(r.firstIndex + base);
                r.lastIndex = static_cast<std::int32_t>(r.lastIndex + base);
            }
            auto shifted = [&](const auto* samples) {
                using Sample = std::remove_cv_t<std::remove_pointer_t<decltype(samples)>>;
                return reinterpret_cast<const Sample*>(reinterpret_cast<std::uintptr_t>(samples) -
                                                       static_cast<std::uintptr_t>(static_cast<std::intptr_t>(base)) *
                                                           sizeof(Sample));
            };
            const test::CaseTable table(c), movedTable(moved);
            test::RecordingDevice peaks, movedPeaks, peaks16, movedPeaks16;
            drawPeaks<Int32Samples>(peaks, c.samples.data(), table.get(), c.request, c.settings, kSse2Kernels);
            drawPeaks<Int32Samples>(movedPeaks, shifted(c.samples.data()), movedTable.get(), c.request, c.settings,
                                    kSse2Kernels);
            drawPeaks<UInt16Samples>(peaks16, c.samples16.data(), table.get(), c.request, c.settings, kSse2Kernels);
            drawPeaks<UInt16Samples>(movedPeaks16, shifted(c.samples16.data()), movedTable.get(), c.request,
                                     c.settings, kSse2Kernels);
            EXPECT_EQ(movedPeaks.calls, peaks.calls) << c.name << ", from index " << base;
            EXPECT_EQ(movedPeaks16.calls, peaks16.calls) << c.name << ", 16-bit, from index " << base;
        }
    }
}

TEST(IndexRange, APickPastTheRecordTakesItsLastSampleAndNoOtherPickChanges) {
    // Positions at or below -0.501 past an index truncate toward zero to the
    // index after them; only the one past lastIndex is held back.
    EXPECT_EQ(pickedSample(-1.0, -1), -1);
    EXPECT_EQ(pickedSample(-1.0, 0), 0);
    EXPECT_EQ(pickedSample(-1.6, -1), -1);
    EXPECT_EQ(pickedSample(-2.4, -1), -1);
    EXPECT_EQ(pickedSample(5.498, 9), 5);
    EXPECT_EQ(pickedSample(5.499, 9), 6);
    EXPECT_EQ(pickedSample(2147483647.0, INT32_MAX), INT32_MAX);
}

TEST(IndexRange, SampleCountsAreNotReducedTo32Bits) {
    EXPECT_EQ(truncToIndexCount(4294967296.5), 4294967296LL);
    EXPECT_EQ(truncToIndexCount(-3000000000.7), -3000000000LL);
    EXPECT_EQ(truncToIndexCount(1e300), 1LL << 40);
    EXPECT_EQ(truncToIndexCount(-1e300), -(1LL << 40));
    EXPECT_EQ(truncToIndexCount(std::numeric_limits<double>::quiet_NaN()), 0);
    // Every index of the 32-bit range, half a position apart: a view 1.5e9
    // positions in skips 3e9 samples, more than a 32-bit count holds.
    const SegmentRecord r{0.5, INT32_MIN, INT32_MAX, 0, INT32_MAX};
    const auto run = visibleRun(r, 1500000000, 1500000100, 1.0);
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->firstDrawn, INT32_MIN + 3000000000LL);
    EXPECT_EQ(run->startColumn, 0.0);
}

TEST(IndexRange, ClampIndexKeepsAWideIndexInsideTheRecord) {
    struct Case {
        const char* why;
        std::int64_t index;
        std::int32_t first, last, expected;
    };
    const Case cases[] = {
        {"inside", 5, 0, 9, 5},
        {"at either end", 0, 0, 9, 0},
        {"below the first", -3, 0, 9, 0},
        {"past the last", 12, 0, 9, 9},
        {"a sum past INT32_MAX, not wrapped", static_cast<std::int64_t>(INT_MAX) + 5, INT_MAX - 10, INT_MAX, INT_MAX},
        {"a sum below INT32_MIN, not wrapped", static_cast<std::int64_t>(INT_MIN) - 5, INT_MIN, INT_MIN + 10, INT_MIN},
        {"a record of one sample", 1LL << 40, 7, 7, 7},
    };
    for (const Case& c : cases) EXPECT_EQ(clampIndex(c.index, c.first, c.last), c.expected) << c.why;
}

}  // namespace
}  // namespace grafolin
