// The peak walk's column rules as pure functions: which samples a column
// keeps, and which the segment's last column keeps, at ordinary indices and
// at both ends of the index range.
#include "plot/peaks/column_rules.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace grafolin {
namespace {

std::vector<std::int32_t> indices(const KeptSamples& kept) { return {kept.at, kept.at + kept.count}; }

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

// A vertical line draws its first row and every row up to its last, never
// the last itself, in either direction; a line of no length draws nothing.
TEST(ColumnRules, AVerticalLineDrawsFromItsFirstRowUpToButNotItsLast) {
    struct Case {
        const char* why;
        double from, to, row;
        bool draws;
    };
    const Case cases[] = {
        {"upward: the first row", 2, 5, 2, true},
        {"upward: a row between", 2, 5, 4, true},
        {"upward: not the last row", 2, 5, 5, false},
        {"upward: not below the first", 2, 5, 1, false},
        {"downward: the first row", 5, 2, 5, true},
        {"downward: a row between", 5, 2, 3, true},
        {"downward: not the last row", 5, 2, 2, false},
        {"downward: not above the first", 5, 2, 6, false},
        {"no length: not even its row", 3, 3, 3, false},
        {"one row long: its first", 3, 4, 3, true},
    };
    for (const Case& c : cases) EXPECT_EQ(drawsRow(c.from, c.to, c.row), c.draws) << c.why;
}

// Where the kept samples' lines leave the row a column ends on undrawn,
// the sample that leaves it goes in after the first kept sample on that
// row; where a kept line draws it, or no kept sample is on it, nothing is
// added.
TEST(ColumnRules, KeepLeavingAddsTheSampleThatDrawsTheEndRowOnlyWhereItIsUndrawn) {
    struct Case {
        const char* why;
        std::vector<std::int32_t> kept;  // sample indices; a sample's row is its index's value below
        double endRow;
        std::int32_t leaving;
        std::vector<std::int32_t> after;
    };
    // Rows by sample index: 0 -> 5, 1 -> 9, 2 -> 5, 3 -> 1, 4 -> 9.
    const std::vector<double> rows = {5, 9, 5, 1, 9};
    const Case cases[] = {
        {"drawn by a line leaving it upward", {0, 1, 3}, 5, 2, {0, 1, 3}},
        {"left by a line going down to it and one coming back: drawn", {1, 2, 4}, 5, 3, {1, 2, 4}},
        {"only reached, never left: the leaving sample goes after it", {1, 2}, 5, 3, {1, 2, 3}},
        {"reached as the last kept: after it", {3, 0}, 5, 4, {3, 0, 4}},
        {"no kept sample on the row: nothing", {1, 3}, 5, 2, {1, 3}},
    };
    for (const Case& c : cases) {
        KeptSamples kept;
        for (const std::int32_t j : c.kept) kept.add(j);
        keepLeaving(kept, c.endRow, c.leaving, [&](std::int32_t j) { return rows[static_cast<std::size_t>(j)]; });
        EXPECT_EQ(indices(kept), c.after) << c.why;
    }
}

}  // namespace
}  // namespace grafolin
