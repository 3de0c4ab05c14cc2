// The segment walk: for each segment that reaches into the view window it
// finds the first and last sample to draw and steps through them, one point
// per grid column for dense data and one per sample for sparse data, handing
// each point to the band logic.
//
// Band is any type with startTrace(firstDrawn, startColumn) and
// continueTrace(current, previousIndex, col, columnStep), and optionally
// prefetch(index), a hint that the sample at index is read soon.
#pragma once

#include <cstdint>

#include "plot/arith.h"
#include "plot/segment_table.h"

namespace grafolin {

// An index limited to first..last. (A record whose lastIndex lies below its
// firstIndex holds no sample and is skipped before this is reached.)
constexpr std::int32_t clampIndex(std::int32_t index, std::int32_t first, std::int32_t last) {
    return index < first ? first : index > last ? last : index;
}

// One segment. pos and col advance by repeated addition, never by
// multiplication: the last bits of pos decide, through the 0.501 bias, which
// sample is picked, and every build must pick the same one.
template <typename Band>
void walkSegment(const SegmentRecord& segment, std::int32_t viewStart, std::int32_t viewEnd, double posPerColumn,
                 Band& band) {
    // A step of 0, below 0 or not a number places no sample anywhere, and it
    // would leave the loop below without progress.
    if (!(segment.step > 0.0)) return;
    if (segment.lastIndex < segment.firstIndex) return;
    if (segment.startPos > viewEnd || segment.endPos < viewStart) return;

    // The first drawn sample is the last one at or before viewStart, so its
    // column is 0 or a little less; the last is the first at or after viewEnd.
    //
    // Both stay inside the record. Positions are whole numbers, so a host's
    // endPos is the last sample's position rounded, and with a fractional
    // step a view starting at endPos would put the first drawn sample one
    // past lastIndex; a record spanning more than 2^31 positions makes the
    // 32-bit differences wrap and would put either end anywhere. For every
    // other record the limits change nothing.
    std::int32_t firstDrawn = segment.firstIndex;
    double startColumn;
    if (segment.startPos < viewStart) {
        std::int32_t skipped = truncToInt32(differenceAsDouble(viewStart, segment.startPos) / segment.step);
        firstDrawn = clampIndex(wrapAdd(segment.firstIndex, skipped), segment.firstIndex, segment.lastIndex);
        skipped = wrapSub(firstDrawn, segment.firstIndex);
        startColumn = ((static_cast<double>(skipped) * segment.step + static_cast<double>(segment.startPos)) -
                       static_cast<double>(viewStart)) /
                      posPerColumn;
    } else {
        startColumn = differenceAsDouble(segment.startPos, viewStart) / posPerColumn;
    }
    std::int32_t lastDrawn = segment.lastIndex;
    if (segment.endPos > viewEnd) {
        const std::int32_t cut = truncToInt32(differenceAsDouble(segment.endPos, viewEnd) / segment.step);
        lastDrawn = cut > 0 ? wrapSub(segment.lastIndex, cut) : segment.lastIndex;
    }

    band.startTrace(firstDrawn, startColumn);

    // With step > 0 the index step is 1 (sparse), at least 1 (dense), or not
    // a number (no view), so the loop always ends.
    double indexStep = 1.0;
    double columnStep = 1.0;
    if (posPerColumn < segment.step) {
        columnStep = segment.step / posPerColumn;
    } else {
        indexStep = posPerColumn / segment.step;
    }

    // Each step also works out the next sample to read and lets the band ask
    // for it early: in dense data the samples lie far apart, and the fetch
    // then overlaps the device call of the current point. The values are
    // those of the plain loop; only their order of computing differs.
    const double last = static_cast<double>(lastDrawn);
    double pos = static_cast<double>(firstDrawn) + indexStep;
    double col = startColumn;
    std::int32_t previousIndex = firstDrawn;
    std::int32_t current = truncToInt32(pos + kSampleRoundingBias);
    while (pos <= last) {
        col = col + columnStep;
        const double nextPos = pos + indexStep;
        const std::int32_t next = truncToInt32(nextPos + kSampleRoundingBias);
        if constexpr (requires { band.prefetch(next); }) band.prefetch(next);
        band.continueTrace(current, previousIndex, col, columnStep);
        previousIndex = current;
        current = next;
        pos = nextPos;
    }
}

// Every record in table order; each visible one starts with a move, so no
// line joins one segment to the next.
template <typename Band>
void walkSegments(const SegmentTableView& table, std::int32_t viewStart, std::int32_t viewEnd, double posPerColumn,
                  Band& band) {
    const std::int32_t count = table.count();
    for (std::int32_t k = 0; k < count; ++k) {
        walkSegment(table.record(k), viewStart, viewEnd, posPerColumn, band);
    }
}

}  // namespace grafolin
