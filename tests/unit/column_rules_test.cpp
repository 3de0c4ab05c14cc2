// The peak walk's column rules as pure functions: where a column ends,
// which samples a column keeps, and which the segment's last column keeps,
// at ordinary indices and at both ends of the index range.
#include "plot/peaks/column_rules.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace grafolin {
namespace {

std::vector<std::int32_t> indices(const KeptSamples& kept) { return {kept.at, kept.at + kept.count}; }

TEST(ColumnRules, FindColumnEndFindsTheLastSampleOfTheColumnWhateverTheGuess) {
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
        const std::int32_t end = findColumnEnd(i0, last, c.guess, [&](std::int64_t j) {
            EXPECT_GE(j, c.base) << c.why;
            EXPECT_LE(j, last) << c.why;
            return c.columns[static_cast<std::size_t>(j - c.base)] == x;
        });
        EXPECT_EQ(static_cast<std::int64_t>(end) - c.base, c.end) << c.why;
    }
}

TEST(ColumnRules, AColumnKeepsItsEndsAndBothExtremesInOrder) {
    struct Case {
        const char* why;
        SampleExtremes extremes;  // offsets from a = 10; b = 20
        std::vector<std::int32_t> kept;
    };
    const Case cases[] = {
        {"least before greatest", {1, 9, 3, 7}, {10, 13, 17, 20}},
        {"greatest before least", {1, 9, 7, 3}, {10, 13, 17, 20}},
        {"the least is the first sample", {1, 9, 0, 7}, {10, 17, 20}},
        {"the greatest is the last sample", {1, 9, 3, 10}, {10, 13, 20}},
        {"both extremes at the ends", {1, 9, 10, 0}, {10, 20}},
        {"a flat column", {5, 5, 0, 0}, {10, 20}},
    };
    for (const Case& c : cases) EXPECT_EQ(indices(columnKept(10, 20, c.extremes)), c.kept) << c.why;
}

TEST(ColumnRules, TheLastColumnKeepsTheSampleThatDrawsTheRowItEndsOn) {
    struct Case {
        const char* why;
        std::vector<double> rows;            // each sample's row, from index a
        std::vector<std::int32_t> keptOffsets;  // from a
    };
    const Case cases[] = {
        {"one row throughout", {3, 3, 3}, {0, 2}},
        {"rising to the end", {0, 5, 10}, {0, 2}},
        {"down and back up: the first line draws the end row", {10, 0, 10}, {0, 1, 2}},
        // 5 -> 0 stops short of row 0 and 0 -> 0 draws nothing: the line
        // 0 -> 5 that leaves row 0 is kept so that its pixel is drawn.
        {"ends on the lowest row after leaving it", {5, 0, 5, 0}, {0, 1, 2, 3}},
        {"ends on the highest row after leaving it", {0, 10, 3, 10}, {0, 1, 2, 3}},
        {"the first line of the kept ones already draws the end row", {7, 7, 2, 7, 9, 7}, {0, 2, 4, 5}},
    };
    for (const std::int64_t base : {std::int64_t{0}, std::int64_t{-6}, std::int64_t{-3}, std::int64_t{INT32_MIN},
                                    std::int64_t{INT32_MAX} - 5}) {
        for (const Case& c : cases) {
            const auto a = static_cast<std::int32_t>(base);
            const auto b = static_cast<std::int32_t>(base + static_cast<std::int64_t>(c.rows.size()) - 1);
            const KeptSamples kept = lastColumnKept(a, b, [&](std::int32_t j) {
                return c.rows[static_cast<std::size_t>(static_cast<std::int64_t>(j) - base)];
            });
            std::vector<std::int32_t> expected;
            for (std::int32_t offset : c.keptOffsets) expected.push_back(static_cast<std::int32_t>(base + offset));
            EXPECT_EQ(indices(kept), expected) << c.why << ", from index " << base;
        }
    }
}

}  // namespace
}  // namespace grafolin
