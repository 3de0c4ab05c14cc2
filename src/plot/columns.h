// The peak mode's device columns, written once for the walk that draws them
// and the view queries that answer for them, so that a readout never
// disagrees with the picture: which samples of a record a drawing meets,
// where each lands (its device x before truncation, and its column), and
// the search for where a run of samples in one column ends.
#pragma once

#include <cstdint>
#include <optional>

#include "plot/arith.h"
#include "plot/segment_table.h"
#include "plot/visible_run.h"

namespace grafolin {

// The samples of a record a drawing meets, first < last; nothing where it
// meets one at most (a single point draws nothing).
struct DrawnSamples {
    std::int32_t first;
    std::int32_t last;
};

inline std::optional<DrawnSamples> drawnSamples(const SegmentRecord& segment, std::int32_t viewStart,
                                                std::int32_t viewEnd, double posPerColumn) {
    const auto run = visibleRun(segment, viewStart, viewEnd, posPerColumn);
    if (!run || run->lastDrawn <= run->firstDrawn) return std::nullopt;
    // lastDrawn is above firstDrawn, so a 32-bit index.
    return DrawnSamples{run->firstDrawn, static_cast<std::int32_t>(run->lastDrawn)};
}

// Below every column a host can name: the column of a point that is not a
// number (an infinite step's first sample), which a drawing leaves out.
inline constexpr std::int64_t kNoColumn = INT64_MIN;

// The column of a device x: truncated toward zero, held to +-2^62 so that
// the columns of a record never decrease (or never increase) with the
// index however far its samples lie. columnWithin is the same for an x
// already known to lie within +-2^62 (the walk's reach), with no test.
inline constexpr double kFarColumn = kFarRow;  // 2^62: a column is held as far as a row is
inline std::int64_t columnWithin(double x) { return static_cast<std::int64_t>(x); }
inline std::int64_t columnOfX(double x) {
    if (x > -kFarColumn && x < kFarColumn) return columnWithin(x);
    if (x != x) return kNoColumn;
    return columnWithin(x > 0 ? kFarColumn : -kFarColumn);
}

// Where the samples of one record land, in the drawing's logical units
// before mirroring and the offset: sample i's grid column by the rule every
// walk follows, scaled to device units with the rounding bias by the
// geometry (the drawing's frame, or a query's column geometry: anything
// with unroundedDeviceX(column)).
template <typename Geometry>
class RecordColumns {
public:
    RecordColumns(const SegmentRecord& segment, std::int32_t viewStart, double posPerColumn, const Geometry& geometry)
        : segment_(segment), viewStart_(viewStart), posPerColumn_(posPerColumn), geometry_(geometry) {}

    double unroundedX(std::int64_t i) const {
        return geometry_.unroundedDeviceX(sampleColumn(segment_, i - segment_.firstIndex, viewStart_, posPerColumn_));
    }
    std::int64_t column(std::int64_t i) const { return columnOfX(unroundedX(i)); }

private:
    const SegmentRecord& segment_;
    std::int32_t viewStart_;
    double posPerColumn_;
    const Geometry& geometry_;
};

// The last index below bad where inRun holds, inRun(good) known to hold and
// inRun(bad) not (bad may lie one past the samples), inRun true and then
// false along the indices: halving, the one search both the walk's column
// end and a query's column come to.
template <typename InRun>
std::int32_t lastOfRun(std::int64_t good, std::int64_t bad, InRun inRun) {
    while (bad - good > 1) {
        const std::int64_t mid = good + (bad - good) / 2;
        if (inRun(mid)) {
            good = mid;
        } else {
            bad = mid;
        }
    }
    return static_cast<std::int32_t>(good);
}

// The last index of i0..last where inRun holds, inRun(i0) known to hold and
// inRun true and then false along the indices (a column's samples are one
// run, as columns only grow, or only shrink, with the index): near the
// guess first (columns of dense data differ by a sample at most, so the
// previous column's count is the guess), then doubling and halving. 64
// bits, so that a record ending at INT32_MAX ends the search.
template <typename InRun>
std::int32_t endOfRun(std::int32_t i0, std::int32_t last, std::int64_t guess, InRun inRun) {
    const std::int64_t end = last;
    std::int64_t good = i0;      // known to be in the run
    std::int64_t bad = end + 1;  // known to be past it
    const std::int64_t guessed = i0 + guess - 1;
    if (guessed > good && guessed <= end) {
        if (inRun(guessed)) {
            good = guessed;
            if (good == end || !inRun(good + 1)) return static_cast<std::int32_t>(good);
            ++good;
        } else {
            bad = guessed;
            if (inRun(bad - 1)) return static_cast<std::int32_t>(bad - 1);
            --bad;
        }
    }
    for (std::int64_t stride = 1; bad == end + 1;) {
        const std::int64_t j = good + stride > end ? end : good + stride;
        if (j == good) break;
        if (!inRun(j)) {
            bad = j;
            break;
        }
        good = j;
        stride *= 2;
    }
    return lastOfRun(good, bad, inRun);
}

// The samples first..last of a record (first <= last) whose column, by
// columnAt(i), is `column`: one run, as the columns are monotone; nothing
// when none is.
template <typename ColumnAt>
std::optional<DrawnSamples> samplesInColumn(ColumnAt columnAt, std::int32_t first, std::int32_t last,
                                            std::int64_t column) {
    const bool rising = columnAt(last) >= columnAt(first);
    // Whether sample i lies before the column, and whether it lies at or
    // before it, in the index order of this record.
    auto before = [&](std::int64_t i) { return rising ? columnAt(i) < column : columnAt(i) > column; };
    auto upTo = [&](std::int64_t i) { return rising ? columnAt(i) <= column : columnAt(i) >= column; };
    // The column may lie anywhere in the record: the search halves from the
    // start, past the last sample known to hold nothing.
    const std::int64_t end = std::int64_t{last} + 1;
    const std::int64_t from = before(first) ? std::int64_t{lastOfRun(first, end, before)} + 1 : first;
    if (from > last || !upTo(from)) return std::nullopt;
    const auto to = lastOfRun(from, end, upTo);
    return DrawnSamples{static_cast<std::int32_t>(from), to};
}

}  // namespace grafolin
