// The segment walk: for each segment that reaches into the view window it
// steps through the visible run, one point per grid column for dense data
// and one per sample for sparse data, reads each picked sample and hands it
// with the previous one to the band logic.
#pragma once

#include <cstdint>

#include "plot/arith.h"
#include "plot/thinned/band.h"
#include "plot/sample_kinds.h"
#include "plot/segment_table.h"
#include "plot/visible_run.h"

namespace grafolin {

// A hint only: the address is formed as an integer and never read here, so
// an index beyond the array is harmless.
template <typename Sample>
void prefetchSample(const Sample* samples, std::int32_t index) {
    const auto address = reinterpret_cast<std::uintptr_t>(samples) +
                         static_cast<std::uintptr_t>(static_cast<std::intptr_t>(index)) * sizeof(Sample);
    __builtin_prefetch(reinterpret_cast<const void*>(address));
}

// The sample a fractional position picks: the next one once the position is
// 0.499 past an index. Truncation is toward zero, so at a negative position
// the pick is the sample after it, which for the walk's last position can
// be one past the record: there the record's last sample is taken instead.
// Every pick inside the record is left as it is.
inline std::int32_t pickedSample(double pos, std::int32_t lastIndex) {
    const std::int32_t picked = truncToInt32(pos + kSampleRoundingBias);
    return picked > lastIndex ? lastIndex : picked;
}

// One segment. pos and col advance by repeated addition, never by
// multiplication: the last bits of pos decide, through the 0.501 bias, which
// sample is picked, and every build must pick the same one.
template <SampleTraits Traits, TraceBand<typename Traits::Value> Band>
void walkSegment(const SegmentRecord& segment, const typename Traits::Sample* samples, std::int32_t viewStart,
                 std::int32_t viewEnd, double posPerColumn, Band& band) {
    const auto run = visibleRun(segment, viewStart, viewEnd, posPerColumn);
    if (!run) return;

    typename Traits::Value previousValue = Traits::widen(samples[run->firstDrawn]);
    band.start(previousValue, run->startColumn);

    // With step > 0 the index step is 1 (sparse), at least 1 (dense), or not
    // a number (no view), so the loop always ends.
    double indexStep = 1.0;
    double columnStep = 1.0;
    if (posPerColumn < segment.step) {
        columnStep = segment.step / posPerColumn;
    } else {
        indexStep = posPerColumn / segment.step;
    }

    // Each step also works out the next sample to read and asks for it
    // early: in dense data the samples lie far apart, and the fetch then
    // overlaps the device call of the current point. The values are those of
    // the plain loop; only their order of computing differs.
    const double last = static_cast<double>(run->lastDrawn);
    double pos = static_cast<double>(run->firstDrawn) + indexStep;
    double col = run->startColumn;
    std::int32_t current = pickedSample(pos, segment.lastIndex);
    while (pos <= last) {
        col = col + columnStep;
        const double nextPos = pos + indexStep;
        const std::int32_t next = pickedSample(nextPos, segment.lastIndex);
        prefetchSample(samples, next);
        const typename Traits::Value value = Traits::widen(samples[current]);
        // The previous point's column is taken back from this one, not kept:
        // the crossing is defined from col - columnStep.
        band.step(value, previousValue, col - columnStep, col, columnStep);
        previousValue = value;
        current = next;
        pos = nextPos;
    }
}

// Every record in table order; each visible one starts with a move, so no
// line joins one segment to the next.
template <SampleTraits Traits, TraceBand<typename Traits::Value> Band>
void walkSegments(const SegmentTableView& table, const typename Traits::Sample* samples, std::int32_t viewStart,
                  std::int32_t viewEnd, double posPerColumn, Band& band) {
    const std::int32_t count = table.count();
    for (std::int32_t k = 0; k < count; ++k) {
        walkSegment<Traits>(table.record(k), samples, viewStart, viewEnd, posPerColumn, band);
    }
}

}  // namespace grafolin
