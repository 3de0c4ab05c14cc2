// The visible run of a segment: which of its samples a drawing reaches and
// where the first of them lies. Every walk starts from it, so the rules that
// keep a hostile record's run inside the record live here once.
#pragma once

#include <cstdint>
#include <optional>

#include "plot/arith.h"
#include "plot/segment_table.h"

namespace grafolin {

// lastDrawn is 64 bits wide: a run with nothing after its first sample ends
// one short of firstIndex, which for a record starting at INT32_MIN is not a
// 32-bit index (narrowed, it would become INT32_MAX and send the walk over
// the whole index range).
struct VisibleRun {
    std::int32_t firstDrawn;  // the last sample at or before viewStart (or the first sample)
    std::int64_t lastDrawn;   // the first sample at or after viewEnd (or the last sample)
    double startColumn;       // the grid column of firstDrawn: 0 or a little less when cut
};

// The grid column of the sample k steps after the record's first, by the
// rule every walk follows: ((k * step + startPos) - viewStart) /
// posPerColumn, each operand a double, left to right.
inline double sampleColumn(const SegmentRecord& segment, std::int64_t k, std::int32_t viewStart,
                           double posPerColumn) {
    return ((static_cast<double>(k) * segment.step + static_cast<double>(segment.startPos)) -
            static_cast<double>(viewStart)) /
           posPerColumn;
}

// An index limited to first..last (first <= last), worked out in 64 bits so
// that no sum near either end of the 32-bit range wraps before it is known
// to fit.
constexpr std::int32_t clampIndex(std::int64_t index, std::int32_t first, std::int32_t last) {
    return static_cast<std::int32_t>(index < first ? first : index > last ? last : index);
}

// Nothing when the segment draws nothing: a step of 0, below 0 or not a
// number places no sample anywhere, a record whose lastIndex lies below its
// firstIndex holds none, and a segment may lie wholly outside the view.
//
// firstDrawn stays inside the record, and lastDrawn too (or one short of
// firstIndex when nothing follows the first sample). Positions are whole numbers, so a
// host's endPos is the last sample's position rounded, and with a fractional
// step a view starting at endPos would put the first drawn sample one past
// lastIndex; a record spanning more than 2^31 positions makes the 32-bit
// differences wrap and would put it anywhere. For every other record the
// limit changes nothing, and the start column follows the limited index.
inline std::optional<VisibleRun> visibleRun(const SegmentRecord& segment, std::int32_t viewStart,
                                            std::int32_t viewEnd, double posPerColumn) {
    if (!(segment.step > 0.0)) return std::nullopt;
    if (segment.lastIndex < segment.firstIndex) return std::nullopt;
    if (segment.startPos > viewEnd || segment.endPos < viewStart) return std::nullopt;

    VisibleRun run{segment.firstIndex, segment.lastIndex, 0.0};
    if (segment.startPos < viewStart) {
        const std::int64_t skipped = truncToIndexCount(differenceAsDouble(viewStart, segment.startPos) / segment.step);
        run.firstDrawn = clampIndex(segment.firstIndex + skipped, segment.firstIndex, segment.lastIndex);
        run.startColumn = sampleColumn(segment, static_cast<std::int64_t>(run.firstDrawn) - segment.firstIndex,
                                       viewStart, posPerColumn);
    } else {
        run.startColumn = differenceAsDouble(segment.startPos, viewStart) / posPerColumn;
    }
    if (segment.endPos > viewEnd) {
        const std::int64_t cut = truncToIndexCount(differenceAsDouble(segment.endPos, viewEnd) / segment.step);
        // Never past lastIndex, and at most one short of firstIndex (a run
        // with nothing after its first sample), however the record wraps.
        if (cut > 0) {
            const std::int64_t last = static_cast<std::int64_t>(segment.lastIndex) - cut;
            const std::int64_t floor = static_cast<std::int64_t>(segment.firstIndex) - 1;
            run.lastDrawn = last < floor ? floor : last;
        }
    }
    return run;
}

}  // namespace grafolin
