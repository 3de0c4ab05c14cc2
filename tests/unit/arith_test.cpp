/*
 * Checks the number rules the plotting code builds on: truncation of doubles to 32 bits, wrapping
 * sums and differences, the signed low half of an integer, and the row a value falls on. The rules
 * meet in the last test, where a 32-bit difference that wraps sends the two row functions to
 * different results. Expected values are written out as literals, so a change in rounding or
 * overflow behaviour shows up as a failed case with its reason.
 */
#include "plot/arith.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace grafolin {
namespace {

struct TruncCase {
    const char* why;
    double value;
    std::int32_t expected;
};

TEST(TruncToInt32, FollowsTheTruncationRuleAtEveryEdge) {
    const double inf = std::numeric_limits<double>::infinity();
    const TruncCase cases[] = {
        {"zero", 0.0, 0},
        {"negative zero", -0.0, 0},
        {"toward zero, not floor", -0.7, 0},
        {"toward zero, not rounding", 2.9, 2},
        {"negative toward zero", -2.9, -2},
        {"largest that fits", 2147483647.9, INT_MAX},
        {"smallest that fits", -2147483648.9, INT_MIN},
        {"exactly INT_MIN, where the fast conversion is ambiguous", -2147483648.0, INT_MIN},
        {"2^31 keeps its low 32 bits", 2147483648.0, INT_MIN},
        {"-2^31 - 1 keeps its low 32 bits", -2147483649.0, INT_MAX},
        {"2^32 + 5.5 keeps its low 32 bits", 4294967301.5, 5},
        {"a negative wide value keeps its low 32 bits", -4294967301.5, -5},
        {"just below 2^63 keeps its low 32 bits", 9223372036854774784.0, -1024},
        {"2^63 gives 0", 9223372036854775808.0, 0},
        {"-2^63 gives 0", -9223372036854775808.0, 0},
        {"beyond 2^63 gives 0", 1e300, 0},
        {"infinity gives 0", inf, 0},
        {"minus infinity gives 0", -inf, 0},
        {"not a number gives 0", std::nan(""), 0},
    };
    for (const TruncCase& c : cases) {
        EXPECT_EQ(truncToInt32(c.value), c.expected) << c.why;
        // Both functions run over the same table, so truncToInt32 may take a quicker way only
        // where it agrees with the full rule. For 4294967301.5, which is 2^32 + 5.5, both must
        // drop the fraction, keep the low 32 bits and give 5.
        EXPECT_EQ(truncToInt32Exact(c.value), c.expected) << c.why << " (the full rule alone)";
    }
}

TEST(WrappingArithmetic, WrapsInsteadOfOverflowing) {
    EXPECT_EQ(wrapSub(INT_MIN, 1), INT_MAX);
    EXPECT_EQ(wrapAdd(INT_MAX, 1), INT_MIN);
    // The subtraction wraps before the conversion to double: the true difference 4294967295 has
    // all 32 low bits set, which reads as -1.
    EXPECT_EQ(differenceAsDouble(INT_MAX, INT_MIN), -1.0);
    EXPECT_EQ(differenceAsDouble(100, -50), 150.0);
}

TEST(Low16, ReadsTheLowHalfAsSigned) {
    EXPECT_EQ(low16(0x0001FFFF), -1);
    EXPECT_EQ(low16(0x7FFF), 32767);
    // 70000 - 65536 = 4464, which is below 32768 and so stays positive.
    EXPECT_EQ(low16(70000), 4464);
    EXPECT_EQ(low16(-5), -5);
}

// The row of a value in both modes: where rows round (a value 0.51 of a row
// above another lands on the next, 0.5 does not), and where the two rules
// must differ, which is only where v - valueBottom leaves 32 bits: the
// thinning mode wraps it, the peak mode keeps it far outside the band.
TEST(RowOfAValue, RoundsAlikeInsideAndDiffersOnlyWhereTheDifferenceWraps) {
    struct Case {
        const char* why;
        std::int32_t value, valueBottom;
        double rowsPerValue;
        std::int32_t wrapped;
        // A double because the unwrapped row can lie outside 32 bits. INT_MAX over a bottom of -10
        // is 2147483657 rows up; in 32 bits that difference wraps to -2147483639, and rounding
        // then moves it toward zero to the -2147483638 expected of wrappedRow.
        double exact;
    };
    const Case cases[] = {
        {"on the bottom", 0, 0, 1.0, 0, 0.0},
        {"0.51 of a row up: the next row", 51, 0, 0.01, 1, 1.0},
        {"half a row up: still the first", 50, 0, 0.01, 0, 0.0},
        {"0.99 of a row below the bottom: toward zero", -99, 0, 0.01, 0, 0.0},
        {"1.6 rows below: row -1", -160, 0, 0.01, -1, -1.0},
        {"an inverted band", 5, 10, -2.0, 10, 10.0},
        {"the band's top of 200 rows over 600 values", 300, -300, 200.0 / 600.0, 200, 200.0},
        {"INT32_MAX over a negative bottom: the difference wraps in 32 bits", INT_MAX, -10, 1.0, -2147483638, 2147483657.0},
        {"INT32_MIN over a positive bottom: toward zero", INT_MIN, 10, 1.0, 2147483638, -2147483657.0},
        {"far above, scaled: the thinning row wraps, the exact one stays far", INT_MAX, INT_MIN, 0.5, 0, 2147483647.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrappedRow(c.value, c.valueBottom, c.rowsPerValue), c.wrapped) << c.why;
        EXPECT_EQ(exactRow(c.value, c.valueBottom, c.rowsPerValue), c.exact) << c.why;
    }
}

}  // namespace
}  // namespace grafolin
