// The band logic's rules on doubles, as pure functions: rows and crossings
// near the 32-bit limits, at the ends of double, for tiny values, -0 and
// subnormals, and for band limits with fractions; nothing overflows into a
// wrong place.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "plot/arith.h"
#include "plot/sample_kinds.h"
#include "plot/thinned/band.h"

namespace grafolin {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A band of 101 rows (0..100, the Above edge at 101) from bottom to top.
BasicBandGeometry<double> bandOf(double top, double bottom) {
    const ValueSpan span = valueSpan(top, bottom);
    return {top, bottom, 101, 100.0 / span.span, span.valueScale};
}

TEST(DoubleRows, FollowTheThirtyTwoBitRulesAndNeverOverflow) {
    struct Case {
        const char* why;
        double value, top, bottom;
        std::int32_t thinnedRow;  // the band logic's row of an inside value
        double peakRow;           // the peak mode's, unwrapped
    };
    const Case cases[] = {
        {"integral, as the 32-bit rule", 37, 100, 0, 37, 37},
        {"limits with fractions", 50.25, 100.5, 0.5, 50, 50},
        {"near the 32-bit limits, no wrap", 2147483647.0, 2147483647.0, -2147483648.0, 100, 100},
        {"-0 is 0", -0.0, 100, 0, 0, 0},
        {"a subnormal is 0", 4.9e-324, 100, 0, 0, 0},
        {"tiny values on a tiny band", 0.5e-300, 1e-300, 0, 50, 50},
        {"a band spanning the whole of double: the halves", 0, DBL_MAX, -DBL_MAX, 50, 50},
        {"its top", DBL_MAX, DBL_MAX, -DBL_MAX, 100, 100},
        {"a difference beyond double keeps its true row", DBL_MAX, 1, -DBL_MAX / 2, 0, 300},
        {"far above a narrow band: 2^62", DBL_MAX, 1, 0, 0, 4611686018427387904.0},
        {"far below it: -2^62", -DBL_MAX, 1, 0, 0, -4611686018427387904.0},
    };
    for (const Case& c : cases) {
        const auto band = bandOf(c.top, c.bottom);
        if (c.value >= c.bottom && c.value <= c.top) {
            EXPECT_EQ(band.rowOf(c.value), c.thinnedRow) << c.why;
        }
        EXPECT_EQ(exactRow(c.value, c.bottom, band.rowsPerValue, band.valueScale), c.peakRow) << c.why;
    }
    // Rows of integral values in a band whose differences fit are the
    // 32-bit rules' own.
    for (const std::int32_t v : {-1000000000, -5, 0, 7, 999999999, 1000000000}) {
        const double rows = 100.0 / differenceAsDouble(1000000000, -1000000000);
        EXPECT_EQ(wrappedRow(static_cast<double>(v), -1000000000.0, rows, 1.0), wrappedRow(v, -1000000000, rows)) << v;
        EXPECT_EQ(exactRow(static_cast<double>(v), -1000000000.0, rows, 1.0), exactRow(v, -1000000000, rows)) << v;
    }
}

TEST(DoubleCrossings, StayBetweenTheSamplesTheyLieBetween) {
    struct Case {
        const char* why;
        double top, bottom, q, p;  // the previous value, the current one
        BandState from, to;
        double moveColumn, lineColumn;  // whole columns, from column 10 to 11 (a step of 1)
    };
    const Case cases[] = {
        {"integral, as the 32-bit rule", 100, 0, 50, 150, BandState::Inside, BandState::Above, 0, 10},
        {"across the whole of double, both edges",
         1, 0, -DBL_MAX, DBL_MAX, BandState::Below, BandState::Above, 10, 10},
        {"from the top of double back in", 100, 0, DBL_MAX, 50, BandState::Above, BandState::Inside, 11, 11},
        {"beyond 32 bits either side", 1e10, -1e10, -3e10, 3e10, BandState::Below, BandState::Above, 10, 10},
    };
    for (const Case& c : cases) {
        const auto band = bandOf(c.top, c.bottom);
        const CrossingEmission e = crossEdges<Float64Samples>(band, c.from, c.to, c.p, c.q, 10.0, 11.0, 1.0);
        if (c.from != BandState::Inside) {
            EXPECT_TRUE(e.moves) << c.why;
            EXPECT_EQ(e.move.column, c.moveColumn) << c.why;
        }
        EXPECT_EQ(e.line.column, c.lineColumn) << c.why;
        EXPECT_GE(e.line.column, 10.0) << c.why;
        EXPECT_LE(e.line.column, 11.0) << c.why;
    }
}

TEST(DoubleValues, InfinitiesAreTheirTypesFiniteEnds) {
    EXPECT_EQ(Float64Samples::widen(kInf), DBL_MAX);
    EXPECT_EQ(Float64Samples::widen(-kInf), -DBL_MAX);
    EXPECT_EQ(Float32Samples::widen(std::numeric_limits<float>::infinity()), FLT_MAX);
    EXPECT_EQ(Float32Samples::widen(-std::numeric_limits<float>::infinity()), -FLT_MAX);
    EXPECT_TRUE(std::isnan(Float32Samples::widen(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(Float32Samples::widen(0.1f), static_cast<double>(0.1f));
}

}  // namespace
}  // namespace grafolin
