// The segment walk, seen through a band that records what it is handed,
// over samples whose values are their own indices; and the visible run it
// starts from.
#include "plot/thinned/segment_walk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

#include "plot/sample_kinds.h"
#include "plot/visible_run.h"

namespace grafolin {
namespace {

struct Visit {
    bool start;
    std::int32_t index;  // the value handed over, which is the sample's index
    std::int32_t previousIndex;
    double col;
    double columnStep;
};

struct VisitRecorder {
    void start(std::int32_t value, double column) { visits.push_back({true, value, -1, column, 0}); }
    void step(std::int32_t value, std::int32_t previousValue, double, double column, double columnStep) {
        visits.push_back({false, value, previousValue, column, columnStep});
    }
    std::vector<std::int32_t> indices() const {
        std::vector<std::int32_t> result;
        for (const Visit& v : visits) result.push_back(v.index);
        return result;
    }
    std::vector<Visit> visits;
};

// Samples 0, 1, 2, ...: each value names the sample it was read from, so a
// read outside the record shows (and the sanitizer tree catches it).
const std::vector<std::int32_t>& identitySamples() {
    static const std::vector<std::int32_t> samples = [] {
        std::vector<std::int32_t> v(2001);
        std::iota(v.begin(), v.end(), 0);
        return v;
    }();
    return samples;
}

std::vector<Visit> walk(const SegmentRecord& segment, std::int32_t viewStart, std::int32_t viewEnd, double posPerColumn) {
    VisitRecorder band;
    walkSegment<Int32Samples>(segment, identitySamples().data(), viewStart, viewEnd, posPerColumn, band);
    return band.visits;
}

TEST(SegmentWalk, SkipsOnlySegmentsWhollyOutsideTheView) {
    struct Case {
        const char* why;
        SegmentRecord segment;
        bool walked;
    };
    // View 100..200.
    const Case cases[] = {
        {"ends exactly at viewStart", {1.0, 0, 100, 0, 100}, true},
        {"ends one position before viewStart", {1.0, 0, 99, 0, 99}, false},
        {"starts exactly at viewEnd", {1.0, 0, 100, 200, 300}, true},
        {"starts one position after viewEnd", {1.0, 0, 100, 201, 301}, false},
        {"covers the view", {1.0, 0, 1000, 0, 1000}, true},
        {"step 0 draws nothing", {0.0, 0, 100, 100, 200}, false},
        {"negative step draws nothing", {-1.0, 0, 100, 100, 200}, false},
        {"step not a number draws nothing", {std::nan(""), 0, 100, 100, 200}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(!walk(c.segment, 100, 200, 1.0).empty(), c.walked) << c.why;
}

TEST(VisibleRun, FindsTheFirstAndLastDrawnSamples) {
    struct Case {
        const char* why;
        SegmentRecord segment;
        std::int32_t firstDrawn;
        double startColumn;
        std::int32_t lastDrawn;
    };
    // View 100..200 with 2.5 positions per column; step 10 is sparse.
    const Case cases[] = {
        {"the last sample at or before viewStart, n = 0", {10.0, 7, 17, 95, 195}, 7, -5 / 2.5, 17},
        {"two samples skipped before viewStart", {10.0, 7, 20, 75, 205}, 9, -5 / 2.5, 20},
        {"the first sample at or after viewEnd", {10.0, 0, 12, 95, 215}, 0, -5 / 2.5, 11},
        {"starts inside the view", {10.0, 3, 5, 120, 140}, 3, 20 / 2.5, 5},
    };
    for (const Case& c : cases) {
        const auto run = visibleRun(c.segment, 100, 200, 2.5);
        ASSERT_TRUE(run.has_value()) << c.why;
        EXPECT_EQ(run->firstDrawn, c.firstDrawn) << c.why;
        EXPECT_EQ(run->startColumn, c.startColumn) << c.why;
        EXPECT_EQ(run->lastDrawn, c.lastDrawn) << c.why;
        // The walk starts there and, stepping one sample a column, ends there.
        const auto visits = walk(c.segment, 100, 200, 2.5);
        ASSERT_FALSE(visits.empty()) << c.why;
        EXPECT_EQ(visits.front().index, c.firstDrawn) << c.why;
        EXPECT_EQ(visits.front().col, c.startColumn) << c.why;
        EXPECT_EQ(visits.back().index, c.lastDrawn) << c.why;
    }
}

TEST(SegmentWalk, DenseDataPicksOneSamplePerColumnWithTheBias) {
    // posPerColumn 2.5, step 1: index step 2.5, picked at pos + 0.501.
    const auto visits = walk({1.0, 0, 14, 0, 14}, 0, 1000, 2.5);
    const std::vector<std::int32_t> expected = {0, 3, 5, 8, 10, 13};
    VisitRecorder band{visits};
    EXPECT_EQ(band.indices(), expected);
    for (std::size_t k = 1; k < visits.size(); ++k) {
        EXPECT_EQ(visits[k].previousIndex, visits[k - 1].index) << "the previous point's own sample";
        EXPECT_EQ(visits[k].col, static_cast<double>(k)) << "one column per point";
        EXPECT_EQ(visits[k].columnStep, 1.0);
    }
}

TEST(SegmentWalk, SparseDataReadsEverySample) {
    // posPerColumn 0.25, step 1: every sample, four columns apart.
    const auto visits = walk({1.0, 0, 3, 0, 3}, 0, 1000, 0.25);
    VisitRecorder band{visits};
    EXPECT_EQ(band.indices(), (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(visits.back().col, 12.0);
    EXPECT_EQ(visits.back().columnStep, 4.0);
}

// The running position is a sum: 0.352495 / 0.1 added k times drifts from
// k times it, and at the columns where the drift moves a pick across a
// sample (the 20th here) the walk picks as the sum does.
TEST(SegmentWalk, PicksByTheRunningSumWhereItDriftsFromTheProduct) {
    const double posPerColumn = 0.352495;
    const double indexStep = posPerColumn / 0.1;
    const auto visits = walk({0.1, 0, 400, 0, 40}, 0, 40, posPerColumn);
    ASSERT_GT(visits.size(), 50u);
    double sum = indexStep;
    int drifted = 0;
    for (std::size_t k = 1; k < visits.size(); ++k) {
        const std::int32_t bySum = static_cast<std::int32_t>(sum + 0.501);
        const std::int32_t byProduct = static_cast<std::int32_t>(static_cast<double>(k) * indexStep + 0.501);
        if (bySum != byProduct) {
            ++drifted;
            EXPECT_EQ(visits[k].index, bySum) << "column " << k;
        }
        sum = sum + indexStep;
    }
    EXPECT_GT(drifted, 0) << "no column where the two differ: the case shows nothing";
}

TEST(SegmentWalk, OneSampleInViewGivesOnlyTheFirstPoint) {
    const auto visits = walk({1.0, 5, 5, 100, 100}, 0, 1000, 2.0);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_TRUE(visits[0].start);
}

TEST(SegmentWalk, EndsForDegenerateViews) {
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[] = {0.0, -2.0, inf, -inf, std::nan("")};
    for (double posPerColumn : cases) {
        const auto visits = walk({1.0, 0, 10, 0, 10}, 0, 10, posPerColumn);
        EXPECT_LE(visits.size(), 11u) << posPerColumn;
    }
    // An infinite step places every sample at one column.
    EXPECT_EQ(walk({inf, 0, 3, 0, 3}, 0, 10, 1.0).size(), 4u);
}

TEST(SegmentWalk, NeverReadsOutsideTheRecord) {
    struct Case {
        const char* why;
        SegmentRecord segment;
        std::int32_t viewStart, viewEnd;
        std::int32_t firstDrawn;
    };
    const Case cases[] = {
        // Positions 0, 0.5, 1, 1.5: the host rounds the last one to 2. A view
        // from 2 would skip four samples of three.
        {"a view starting at a rounded endPos stays on the last sample", {0.5, 0, 3, 0, 2}, 2, 10, 3},
        // Fourteen samples 3e8 apart from -2e9: viewStart - startPos wraps.
        {"a record longer than 2^31 positions, first sample", {3e8, 0, 13, -2000000000, 1900000000}, 1500000000,
         1600000000, 0},
        {"a record longer than 2^31 positions, last sample", {3e8, 0, 13, -2000000000, 1900000000}, -2100000000,
         -300000000, 0},
        {"an inverted record holds no sample", {1.0, 10, 5, 0, 100}, 0, 100, -1},
    };
    for (const Case& c : cases) {
        const auto run = visibleRun(c.segment, c.viewStart, c.viewEnd, 1.0);
        const auto visits = walk(c.segment, c.viewStart, c.viewEnd, 1.0);
        if (c.firstDrawn < 0) {
            EXPECT_FALSE(run.has_value()) << c.why;
            EXPECT_TRUE(visits.empty()) << c.why;
            continue;
        }
        ASSERT_TRUE(run.has_value()) << c.why;
        EXPECT_EQ(run->firstDrawn, c.firstDrawn) << c.why;
        ASSERT_FALSE(visits.empty()) << c.why;
        EXPECT_EQ(visits.front().index, c.firstDrawn) << c.why;
        for (const Visit& v : visits) {
            EXPECT_GE(v.index, c.segment.firstIndex) << c.why;
            EXPECT_LE(v.index, c.segment.lastIndex) << c.why;
        }
    }
}

TEST(VisibleRun, KeepsTheLastDrawnSampleInsideTheRecordWhateverWraps) {
    // lastIndex minus a cut of about 2^31 would wrap above lastIndex.
    const SegmentRecord wrapping{1.0, INT32_MIN + 1, INT32_MIN + 3, 0, 2000000000};
    const auto run = visibleRun(wrapping, 0, 10, 1.0);
    ASSERT_TRUE(run.has_value());
    EXPECT_LE(run->lastDrawn, wrapping.lastIndex);
    EXPECT_GE(run->lastDrawn, wrapping.firstIndex - 1);
}

TEST(SegmentWalk, WalksEveryRecordOfTheTableInOrder) {
    const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> b(8 + 24 * 2, 0);
        const std::int32_t count = 2;
        std::memcpy(b.data(), &count, 4);
        const SegmentRecord records[] = {{1.0, 0, 2, 0, 2}, {1.0, 10, 11, 5, 6}};
        for (int k = 0; k < 2; ++k) std::memcpy(b.data() + 8 + 24 * k, &records[k], 24);
        return b;
    }();
    VisitRecorder band;
    walkSegments<Int32Samples>(SegmentTableView(reinterpret_cast<const SegmentTable*>(bytes.data())),
                               identitySamples().data(), 0, 100, 1.0, band);
    EXPECT_EQ(band.indices(), (std::vector<std::int32_t>{0, 1, 2, 10, 11}));
    EXPECT_TRUE(band.visits[3].start) << "each segment begins anew";
}

}  // namespace
}  // namespace grafolin
