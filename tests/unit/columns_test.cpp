// Where samples land in device columns, as the walk and the view queries
// both ask it: the end of a column's run of samples whatever the guess,
// the run of one named column in either direction, and the column of a
// device x at the far ends and for a point that is not a number.
#include "plot/columns.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace grafolin {
namespace {

TEST(Columns, EndOfRunFindsTheLastSampleOfTheColumnWhateverTheGuess) {
    struct Case {
        const char* why;
        std::int64_t base;                 // the index of columns[0]
        std::vector<std::int32_t> columns;  // each sample's device column
        std::int32_t start;                 // offset of the column's first sample
        std::int64_t guess;
        std::int32_t end;                   // offset of its last
    };
    const std::vector<std::int32_t> steps = {0, 0, 0, 1, 1, 1, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4};
    const Case cases[] = {
        {"the guess is the width", 0, steps, 3, 4, 6},
        {"the guess is one short", 0, steps, 3, 3, 6},
        {"the guess is one long", 0, steps, 3, 5, 6},
        {"the guess is far too long", 0, steps, 0, 100, 2},
        {"a column of one sample", 0, steps, 7, 4, 7},
        {"a long column after a short guess", 0, steps, 8, 1, 16},
        {"the column reaches the last sample", 0, steps, 17, 3, 17},
        {"at the end of the index range", INT32_MAX - 17, steps, 8, 2, 16},
        {"at the start of the index range", INT32_MIN, steps, 0, 1, 2},
    };
    for (const Case& c : cases) {
        const auto last = static_cast<std::int32_t>(c.base + static_cast<std::int64_t>(c.columns.size()) - 1);
        const auto i0 = static_cast<std::int32_t>(c.base + c.start);
        const std::int32_t x = c.columns[static_cast<std::size_t>(c.start)];
        const std::int32_t end = endOfRun(i0, last, c.guess, [&](std::int64_t j) {
            EXPECT_GE(j, c.base) << c.why;
            EXPECT_LE(j, last) << c.why;
            return c.columns[static_cast<std::size_t>(j - c.base)] == x;
        });
        EXPECT_EQ(static_cast<std::int64_t>(end) - c.base, c.end) << c.why;
    }
}

TEST(Columns, SamplesInColumnFindTheRunOfOneColumnInEitherDirection) {
    struct Case {
        const char* why;
        std::vector<std::int64_t> columns;  // each sample's device column, from index 0
        std::int64_t column;
        std::optional<std::pair<std::int32_t, std::int32_t>> run;
    };
    const std::vector<std::int64_t> rising = {0, 0, 1, 1, 1, 2, 4, 4, 5};
    const std::vector<std::int64_t> falling = {5, 4, 4, 2, 1, 1, 1, 0, 0};
    const Case cases[] = {
        {"a run in the middle", rising, 1, {{2, 4}}},
        {"the first column", rising, 0, {{0, 1}}},
        {"the last column", rising, 5, {{8, 8}}},
        {"a column no sample lies in", rising, 3, std::nullopt},
        {"before every sample", rising, -1, std::nullopt},
        {"past every sample", rising, 6, std::nullopt},
        {"mirrored: a run in the middle", falling, 1, {{4, 6}}},
        {"mirrored: the first sample's column", falling, 5, {{0, 0}}},
        {"mirrored: a column no sample lies in", falling, 3, std::nullopt},
        {"a first point that is not a number", {kNoColumn, 3, 3, 4}, 3, {{1, 2}}},
    };
    for (const Case& c : cases) {
        const auto last = static_cast<std::int32_t>(c.columns.size()) - 1;
        const auto in = samplesInColumn([&](std::int64_t i) { return c.columns[static_cast<std::size_t>(i)]; }, 0, last,
                                        c.column);
        ASSERT_EQ(in.has_value(), c.run.has_value()) << c.why;
        if (!in) continue;
        EXPECT_EQ(in->first, c.run->first) << c.why;
        EXPECT_EQ(in->last, c.run->second) << c.why;
    }
}

TEST(Columns, TheColumnOfADeviceXIsTruncatedAndHeldTo2To62) {
    const double far = 4611686018427387904.0;  // 2^62
    const struct {
        double x;
        std::int64_t column;
    } cases[] = {
        {0.7, 0},
        {-0.7, 0},
        {12.99, 12},
        {-12.99, -12},
        {far * 4, std::int64_t{1} << 62},
        {-far * 4, -(std::int64_t{1} << 62)},
        {std::numeric_limits<double>::infinity(), std::int64_t{1} << 62},
        {std::numeric_limits<double>::quiet_NaN(), kNoColumn},
    };
    for (const auto& c : cases) EXPECT_EQ(columnOfX(c.x), c.column) << c.x;
}

}  // namespace
}  // namespace grafolin
