// The peak-preserving walk: every sample in view counts. Per segment it
// steps from device column to device column: each column's samples are one
// contiguous index range (endOfRun), reduced to the few samples whose
// lines give the pixels of all of them (columnKept, and lastColumnKept in
// the segment's last column, where no line leaves the last point), from the
// extremes an ExtremesSource gives. The lines between columns are kept as
// they are; every kept sample goes to the polyline.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "plot/arith.h"
#include "plot/columns.h"
#include "plot/peaks/column_rules.h"
#include "plot/peaks/extremes_source.h"
#include "plot/peaks/peak_polyline.h"
#include "plot/peaks/row_set.h"
#include "plot/peaks/run_fold.h"
#include "plot/plot_surface.h"
#include "plot/record_bound.h"
#include "plot/sample_kinds.h"
#include "plot/segment_table.h"
#include "plot/visible_run.h"

namespace grafolin {

// How a peak walk reduces the samples: to at most five points per device
// column (a column holding a gap: a vertical line a piece of its runs'
// union, and the lines joining it), or not at all.
enum class PeakReduction { PerDeviceColumn, EverySample };

// The device columns of one segment's samples, as columns.h places them,
// within reach. The last answer is kept: the probe that finds where a
// column ends has already worked out the next column's first sample.
template <PeakSurface Frame>
class SampleColumns {
public:
    SampleColumns(const SegmentRecord& segment, std::int32_t viewStart, const Frame& frame,
                  const ReachRectangle& reach)
        : columns_(segment, viewStart, frame.posPerColumn(), frame), reach_(reach) {}

    // Sample i's device x before truncation.
    double unroundedX(std::int32_t i) const { return columns_.unroundedX(i); }

    // Sample i's device column within reach; nothing for one beyond.
    std::optional<std::int32_t> columnOf(std::int32_t i) {
        if (remembered_ != i) {
            const double x = columns_.unroundedX(i);
            remembered_ = i;
            rememberedColumn_ = x >= reach_.left && x <= reach_.right
                                    ? std::optional<std::int32_t>(static_cast<std::int32_t>(columnWithin(x)))
                                    : std::nullopt;
        }
        return rememberedColumn_;
    }

    // Sample i's device x: its column within reach, unrounded beyond.
    double deviceX(std::int32_t i) {
        const std::optional<std::int32_t> column = columnOf(i);
        return column ? static_cast<double>(*column) : unroundedX(i);
    }

private:
    RecordColumns<Frame> columns_;
    const ReachRectangle& reach_;
    std::int64_t remembered_ = INT64_MIN;  // the sample columnOf answered for last (none yet: no index)
    std::optional<std::int32_t> rememberedColumn_;
};

template <SampleTraits Traits, PeakSurface Frame>
class PeakWalk {
public:
    using Sample = typename Traits::Sample;
    using Value = typename Traits::Value;
    using Extremes = ExtremesOf<Value>;

    PeakWalk(const Sample* samples, Frame& frame, Value valueBottom, const ReachRectangle& reach,
             const LineEnds& ends, PeakReduction reduction = PeakReduction::PerDeviceColumn)
        : samples_(samples), frame_(frame), valueBottom_(valueBottom), reach_(reach), reduction_(reduction),
          polyline_(frame, reach, ends), rows_(ends.box.bottom - 1, ends.box.top + 1),
          finiteRows_(std::isfinite(frame.rowsPerValue()) && std::isfinite(frame.unroundedDeviceY(1.0))) {}

    // Flattened: every call a column makes is inlined here, so the column
    // end search, the points' arithmetic and the polyline run as one body
    // (a fifth off a drawing of short columns). The last column, once a
    // segment, and a summary's query stay calls.
    template <ExtremesSource Source>
    [[gnu::flatten]] void segment(const SegmentRecord& s, std::int32_t viewStart, std::int32_t viewEnd,
                                  const Source& anySource) {
        const auto drawn = drawnSamples(s, viewStart, viewEnd, frame_.posPerColumn());
        if (!drawn) return;
        const std::int32_t first = drawn->first, last = drawn->last;
        const auto source = withinRecord(anySource, RecordBound::through(last));
        lastInRecord_ = last;
        SampleColumns<Frame> columns(s, viewStart, frame_, reach_);

        resume_ = true;  // the segment's first point starts its polyline
        if (reduction_ == PeakReduction::EverySample) {
            for (std::int64_t i = first; i <= last; ++i) {
                to(static_cast<std::int32_t>(i), columns.deviceX(static_cast<std::int32_t>(i)));
            }
            return;
        }
        std::int64_t width = 1;  // the previous column's sample count: the guess for the next
        // 64 bits, so that a record ending at INT32_MAX ends the loop.
        for (std::int64_t next = first; next <= last;) {
            const auto i = static_cast<std::int32_t>(next);
            const std::optional<std::int32_t> x = columns.columnOf(i);
            std::int32_t end = i;
            if (!x) {
                to(i, columns.unroundedX(i));  // beyond reach: a column of its own
            } else {
                end = endOfRun(i, last, width, [&](std::int64_t j) {
                    const auto c = columns.columnOf(static_cast<std::int32_t>(j));
                    return c && *c == *x;
                });
                // Where the trace breaks after the column (a gap next), no
                // line leaves its last point: it keeps what a segment's last
                // column keeps.
                const bool ends = end == last || gapAt(end + 1);
                // For the column's extremes; a last column asks only to
                // learn whether it holds a gap. Both made where they stay,
                // not copied there: a copy of a record just written piece by
                // piece waits for the pieces.
                const bool asks = end != i && (!ends || Traits::kHasGaps);
                const Extremes e = asks ? source.extremes(i, end) : Extremes{};
                if (asks && holdsGap(e)) {
                    columnWithGaps(i, end, ends, static_cast<double>(*x), source);
                } else {
                    const KeptSamples kept = ends       ? lastColumn(i, end, source)
                                             : end != i ? columnKept(i, end, e)
                                                        : KeptSamples{{i}, 1};
                    const Extremes* given = asks && !ends ? &e : nullptr;
                    for (int k = 0; k < kept.count; ++k) point(static_cast<double>(*x), keptValue(kept.at[k], i, given));
                }
            }
            width = static_cast<std::int64_t>(end) - i + 1;
            next = static_cast<std::int64_t>(end) + 1;
        }
    }

    void finish() { polyline_.flush(); }

private:
    // The device y of the value a sample stands for.
    double deviceY(Value value) const {
        const double row = rowOf(Traits::standIn(value, valueBottom_));
        const double y = frame_.unroundedDeviceY(row);
        return y >= reach_.bottom && y <= reach_.top ? static_cast<double>(truncToInt32(y)) : y;
    }

    double rowOf(Value value) const {
        return Traits::row(value, valueBottom_, frame_.rowsPerValue(), frame_.valueScale());
    }

    Value valueAt(std::int32_t i) const { return Traits::widen(samples_[i]); }

    // Whether sample i (at most one past the record's last) is a gap; never
    // for integer samples, and never read for them.
    bool gapAt(std::int64_t i) const {
        if constexpr (Traits::kHasGaps) {
            return i <= lastInRecord_ && isGap(valueAt(static_cast<std::int32_t>(i)));
        } else {
            return false;
        }
    }

    // The next point of the trace at device x: a line to it, a move where
    // the trace starts or resumes after a gap, nothing for a gap.
    void point(double x, Value value) {
        if (isGap(value)) {
            resume_ = true;
            return;
        }
        if (resume_) {
            polyline_.start({x, deviceY(value)});
            resume_ = false;
        } else {
            polyline_.lineTo({x, deviceY(value)});
        }
    }

    // Sample i at device x (every sample of a column has the column's).
    void to(std::int32_t i, double x) { point(x, valueAt(i)); }

    // A column a..b that holds a gap, at device x, by the gap rule: each
    // run of two or more numbers in it sets every row from its least to
    // its greatest sample, and the column is drawn as the vertical lines of
    // the union of those rows, lowest first; the line into its first run
    // (where the trace comes in from the column before) and the line out of
    // its last (where the trace goes on) are drawn as in any column, and no
    // line crosses a gap. The runs come from the source (a summary's
    // entries give them a few at a time, whatever their number): the calls
    // follow the union's pieces, not the runs.
    template <ExtremesSource Source>
    [[gnu::noinline]] void columnWithGaps(std::int32_t a, std::int32_t b, bool ends, double x, const Source& source) {
        if (!resume_ && !isGap(valueAt(a))) point(x, valueAt(a));  // the line in, which ends at the first sample
        if constexpr (Traits::kHasGaps) {
            // Rows that are not finite numbers (a band of no height) set
            // none, as a column's point with such a row is left out.
            if (finiteRows_) {
                RunFold<Value, SpanRows> runs(SpanRows{*this});
                source.runs(a, b, runs);
                runs.finish();
                rows_.drawAll([&](double lo, double hi) {
                    polyline_.start({x, lo});
                    polyline_.lineTo({x, hi + 1});  // the end row is left for the next line: one beyond the span's
                });
            }
        }
        // The trace goes on from the last sample, unless it ends here.
        resume_ = true;
        if (!ends && !isGap(valueAt(b))) point(x, valueAt(b));
    }

    // A run's values to the rows it sets.
    struct SpanRows {
        PeakWalk& walk;
        void operator()(Value least, Value greatest) const {
            walk.rows_.add(walk.deviceY(least), walk.deviceY(greatest));
        }
    };

    // The value of sample j, kept in the column that starts at a: an extreme
    // the source gave (e, when the column asked for them) is not read
    // again, which spares a summarised column the reads of samples far from
    // any it touched.
    Value keptValue(std::int32_t j, std::int32_t a, const Extremes* e) const {
        if (e) {
            if (j == a + static_cast<std::int64_t>(e->leastAt)) return e->least;
            if (j == a + static_cast<std::int64_t>(e->greatestAt)) return e->greatest;
        }
        return valueAt(j);
    }

    // The clamped device row of a value within its column: a vertical line
    // cut at the reach is the line to the clamped point. Monotone in the
    // value, and finite wherever the scales are.
    double rowOfValue(Value value) const { return withinReach(deviceY(value)); }
    double withinReach(double y) const { return y < reach_.bottom ? reach_.bottom : y > reach_.top ? reach_.top : y; }
    double rowInColumn(std::int32_t i) const { return rowOfValue(valueAt(i)); }

    // The segment's last column, sample by sample; where its first or last
    // row is not a finite number, just those two. A long last column of a
    // summarised record is answered from the summary instead.
    template <ExtremesSource Source>
    [[gnu::noinline]] KeptSamples lastColumn(std::int32_t a, std::int32_t b, const Source& source) const {
        if (a == b) return {{a}, 1};
        if (!std::isfinite(rowInColumn(b)) || !std::isfinite(rowInColumn(a))) return {{a, b}, 2};
        if constexpr (requires { source.covers(a, b); }) {
            const bool finiteRows = std::isfinite(frame_.rowsPerValue()) && std::isfinite(frame_.unroundedDeviceY(1.0));
            if (finiteRows && static_cast<std::int64_t>(b) - a >= kLongLastColumn && source.covers(a, b)) {
                return lastColumnKeptByQueries(
                    a, b, source.extremes(a, b), [&](Value v) { return rowOfValue(v); },
                    [&](std::int32_t j) { return valueAt(j); },
                    [&](std::int32_t from, std::int32_t to, auto holds, auto mayHold) {
                        return source.firstWhere(from, to, holds, mayHold);
                    });
            }
        }
        return lastColumnKept(a, b, [&](std::int32_t j) { return rowInColumn(j); });
    }

    // From how many samples a summarised last column is answered by queries.
    static constexpr std::int64_t kLongLastColumn = kSummaryBlock;

    const Sample* samples_;
    Frame& frame_;
    Value valueBottom_;
    ReachRectangle reach_;
    PeakReduction reduction_;
    PeakPolyline<Frame> polyline_;
    RowSet rows_;                   // a column holding a gap: the rows its runs set
    bool finiteRows_;               // whether rows are finite numbers
    bool resume_ = true;            // the next point starts a polyline
    std::int64_t lastInRecord_ = 0;  // the segment's last drawn sample
};

}  // namespace grafolin
