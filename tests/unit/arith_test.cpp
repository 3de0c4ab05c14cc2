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
        EXPECT_EQ(truncToInt32Exact(c.value), c.expected) << c.why << " (the full rule alone)";
    }
}

TEST(WrappingArithmetic, WrapsInsteadOfOverflowing) {
    EXPECT_EQ(wrapSub(INT_MIN, 1), INT_MAX);
    EXPECT_EQ(wrapAdd(INT_MAX, 1), INT_MIN);
    EXPECT_EQ(differenceAsDouble(INT_MAX, INT_MIN), -1.0);
    EXPECT_EQ(differenceAsDouble(100, -50), 150.0);
}

TEST(Low16, ReadsTheLowHalfAsSigned) {
    EXPECT_EQ(low16(0x0001FFFF), -1);
    EXPECT_EQ(low16(0x7FFF), 32767);
    EXPECT_EQ(low16(70000), 4464);
    EXPECT_EQ(low16(-5), -5);
}

TEST(RoundingBiases, AreTheAddedConstants) {
    // The biases decide which sample and row a value lands on; truncation of
    // value + bias is the whole rounding rule.
    EXPECT_EQ(truncToInt32(2.499 + kSampleRoundingBias), 3);
    EXPECT_EQ(truncToInt32(2.498 + kSampleRoundingBias), 2);
    EXPECT_EQ(truncToInt32(0.51 + kRowRoundingBias), 1);
    EXPECT_EQ(truncToInt32(0.5 + kRowRoundingBias), 0);
    EXPECT_EQ(truncToInt32(0.5 + kDeviceRoundingBias), 1);
}

}  // namespace
}  // namespace grafolin
