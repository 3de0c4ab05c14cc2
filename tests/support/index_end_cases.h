// Records at both ends of the 32-bit index range, each with a view: the
// cases every walk must handle without reading outside firstIndex..lastIndex.
// Shared by the native tests and the hosted ones, which put a no-access page
// beside the samples.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "plot/segment_table.h"

namespace grafolin::test {

struct IndexEndCase {
    const char* why;
    SegmentRecord record;
    std::int32_t viewStart, viewEnd;
};

inline std::vector<IndexEndCase> indexEndCases() {
    return {
        // Seven samples at 0 ... 0.6, endPos their rounded end: the sample
        // before the record is not a 32-bit index.
        {"firstIndex INT32_MIN, view ending before the second sample", {0.1, INT_MIN, INT_MIN + 6, 0, 1}, -100, 0},
        {"firstIndex INT32_MIN, the whole record in view", {0.1, INT_MIN, INT_MIN + 6, 0, 1}, -100, 5},
        {"firstIndex INT32_MIN, dense", {0.25, INT_MIN, INT_MIN + 999, 0, 250}, 0, 250},
        // Negative indices truncate toward zero: the last pick would be 0.
        {"negative indices ending at -1", {1.0, -100, -1, 0, 99}, 0, 99},
        {"negative indices, dense", {0.25, -10000, -1, 0, 2500}, 0, 2500},
        {"negative indices, sparse", {7.0, -10, -1, 0, 63}, 0, 63},
        {"indices crossing zero, dense", {0.25, -500, 499, 0, 250}, 0, 250},
        {"lastIndex INT32_MAX", {1.0, INT_MAX - 99, INT_MAX, 0, 99}, 0, 99},
        {"lastIndex INT32_MAX, dense, cut on both sides", {0.25, INT_MAX - 9999, INT_MAX, 0, 2500}, 10, 2000},
    };
}

}  // namespace grafolin::test
