// The peak-preserving walk: every sample in view counts. Within one device
// column every line of the trace is vertical, so the first point, the
// lowest, the highest and the last give the pixels of all of them; a
// column's samples are one contiguous index range, found from the exact
// column of the samples at its boundary, and scanned with a SIMD minimum
// and maximum. The lines between columns are kept as they are. In a
// segment's last column, where no line leaves the last point, the column
// is reduced sample by sample instead, and a trace that ends on its extreme
// after leaving it keeps one more point so the extreme's pixel is drawn.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "plot/arith.h"
#include "plot/peak_polyline.h"
#include "plot/plot_surface.h"
#include "plot/sample_traits.h"
#include "plot/segment_table.h"
#include "plot/scan_kernels.h"
#include "plot/visible_run.h"

namespace grafolin {

// How a peak walk reduces the samples: to at most five points per device
// column, or not at all.
enum class PeakReduction { PerDeviceColumn, EverySample };

template <SampleTraits Traits, PeakSurface Frame>
class PeakWalk {
public:
    using Sample = typename Traits::Sample;

    PeakWalk(const Sample* samples, Frame& frame, std::int32_t valueBottom, const ScanKernels& kernels,
             const ReachRectangle& reach, PeakReduction reduction = PeakReduction::PerDeviceColumn)
        : samples_(samples), frame_(frame), valueBottom_(valueBottom), kernels_(kernels), reach_(reach),
          reduction_(reduction), polyline_(frame, reach) {}

    void segment(const SegmentRecord& s, std::int32_t viewStart, std::int32_t viewEnd) {
        const auto run = visibleRun(s, viewStart, viewEnd, frame_.posPerColumn());
        if (!run || run->lastDrawn <= run->firstDrawn) return;  // a single point draws nothing
        segment_ = &s;
        viewStart_ = viewStart;
        remembering_ = false;
        first_ = run->firstDrawn;
        last_ = static_cast<std::int32_t>(run->lastDrawn);  // above firstDrawn, so a 32-bit index

        polyline_.start(point(first_));
        if (reduction_ == PeakReduction::EverySample) {
            for (std::int64_t i = static_cast<std::int64_t>(first_) + 1; i <= last_; ++i) {
                to(static_cast<std::int32_t>(i), deviceX(static_cast<std::int32_t>(i)));
            }
            return;
        }
        std::int64_t width = 1;  // the previous column's sample count: the guess for the next
        // 64 bits, so that a record ending at INT32_MAX ends the loop.
        for (std::int64_t next = first_; next <= last_;) {
            const auto i = static_cast<std::int32_t>(next);
            const std::optional<std::int32_t> x = columnOf(i);
            std::int32_t end = i;
            if (!x) {
                to(i, frame_.unroundedDeviceX(gridColumn(i)));  // beyond reach: a column of its own
            } else {
                end = columnEnd(i, *x, width);
                if (end == last_) {
                    lastColumn(i, end, *x);
                } else {
                    column(i, end, *x);
                }
            }
            width = static_cast<std::int64_t>(end) - i + 1;
            next = static_cast<std::int64_t>(end) + 1;
        }
    }

    void finish() { polyline_.flush(); }

private:
    // Sample i's grid column, by the rule every sample follows.
    double gridColumn(std::int32_t i) const {
        return sampleColumn(*segment_, static_cast<std::int64_t>(i) - segment_->firstIndex, viewStart_,
                            frame_.posPerColumn());
    }

    // The device column of a sample within reach; nothing for one beyond.
    // The last answer is kept: the probe that finds where a column ends has
    // already worked out the next column's first sample.
    std::optional<std::int32_t> columnOf(std::int32_t i) const {
        if (remembering_ && i == remembered_) return rememberedColumn_;
        const double x = frame_.unroundedDeviceX(gridColumn(i));
        remembering_ = true;
        remembered_ = i;
        rememberedColumn_ = x >= reach_.left && x <= reach_.right ? std::optional<std::int32_t>(truncToInt32(x))
                                                                    : std::nullopt;
        return rememberedColumn_;
    }

    // Sample i's device x: its column within reach, unrounded beyond.
    double deviceX(std::int32_t i) const {
        const std::optional<std::int32_t> column = columnOf(i);
        return column ? static_cast<double>(*column) : frame_.unroundedDeviceX(gridColumn(i));
    }

    // The device y of the value a sample stands for.
    double deviceY(std::int32_t value) const {
        const double row = exactRow(Traits::standIn(value, valueBottom_), valueBottom_, frame_.rowsPerValue());
        const double y = frame_.unroundedDeviceY(row);
        return y >= reach_.bottom && y <= reach_.top ? static_cast<double>(truncToInt32(y)) : y;
    }

    std::int32_t valueAt(std::int32_t i) const { return Traits::widen(samples_[i]); }
    PeakPoint point(std::int32_t i) const { return {deviceX(i), deviceY(valueAt(i))}; }

    // The last index of the column that starts at i0 in device column x:
    // near the previous column's width first (columns of dense data differ
    // by a sample at most), then doubling and halving, each probe by the
    // exact rule. Columns only grow (or only shrink) with the index, so a
    // column's samples are contiguous.
    std::int32_t columnEnd(std::int32_t i0, std::int32_t x, std::int64_t guess) const {
        auto inColumn = [&](std::int64_t j) {
            const auto c = columnOf(static_cast<std::int32_t>(j));
            return c && *c == x;
        };
        const std::int64_t end = last_;
        std::int64_t good = i0;      // known to be in the column
        std::int64_t bad = end + 1;  // known to be past it
        const std::int64_t guessed = i0 + guess - 1;
        if (guessed > good && guessed <= end) {
            if (inColumn(guessed)) {
                good = guessed;
                if (good == end || !inColumn(good + 1)) return static_cast<std::int32_t>(good);
                ++good;
            } else {
                bad = guessed;
                if (inColumn(bad - 1)) return static_cast<std::int32_t>(bad - 1);
                --bad;
            }
        }
        for (std::int64_t stride = 1; bad == end + 1;) {
            const std::int64_t j = good + stride > end ? end : good + stride;
            if (j == good) break;
            if (!inColumn(j)) {
                bad = j;
                break;
            }
            good = j;
            stride *= 2;
        }
        while (bad - good > 1) {
            const std::int64_t mid = good + (bad - good) / 2;
            if (inColumn(mid)) {
                good = mid;
            } else {
                bad = mid;
            }
        }
        return static_cast<std::int32_t>(good);
    }

    // The least and greatest sample of a..b, each with its first index.
    SampleExtremes extremes(std::int32_t a, std::int32_t b) const {
        return scanExtremes(kernels_, samples_ + a, static_cast<std::size_t>(static_cast<std::int64_t>(b) - a + 1));
    }

    // A line to sample i, whose device x is known (every sample of a column
    // has the column's).
    void to(std::int32_t i, double x) {
        if (i != first_) polyline_.lineTo({x, deviceY(valueAt(i))});
    }

    // Samples a..b of one device column, not the segment's last: the first,
    // the least and the greatest value at their first occurrences, in order,
    // and the last. (The value's extremes are the rows' extremes; which of
    // the two comes first changes no pixel, as the line leaving the last
    // point draws its own.)
    void column(std::int32_t a, std::int32_t b, std::int32_t column) {
        const double x = column;
        to(a, x);
        if (a == b) return;
        const SampleExtremes e = extremes(a, b);
        if (e.least != e.greatest) {
            const auto leastAt = static_cast<std::int32_t>(a + static_cast<std::int64_t>(e.leastAt));
            const auto greatestAt = static_cast<std::int32_t>(a + static_cast<std::int64_t>(e.greatestAt));
            const std::int32_t j1 = leastAt < greatestAt ? leastAt : greatestAt;
            const std::int32_t j2 = leastAt < greatestAt ? greatestAt : leastAt;
            if (j1 != a && j1 != b) to(j1, x);
            if (j2 != a && j2 != b) to(j2, x);
        }
        to(b, x);
    }

    // The clamped device row of a sample within its column: a vertical line
    // cut at the reach is the line to the clamped point.
    double rowInColumn(std::int32_t i) const {
        const double y = deviceY(valueAt(i));
        return y < reach_.bottom ? reach_.bottom : y > reach_.top ? reach_.top : y;
    }

    // The segment's last column, sample by sample: the first, the lowest
    // and the highest row at their first occurrences in order, the last;
    // and where the trace ends on a row it left earlier that none of those
    // lines leave, the point after it leaves that row.
    void lastColumn(std::int32_t a, std::int32_t b, std::int32_t column) {
        const double x = column;
        to(a, x);
        if (a == b) return;
        const double endRow = rowInColumn(b);
        if (!std::isfinite(endRow) || !std::isfinite(rowInColumn(a))) {
            to(b, x);
            return;
        }
        // One pass: the extremes' first occurrences, and whether (and where
        // first) a line of the whole trace draws the last point's row.
        std::int32_t lowest = a, highest = a, leaving = -1;
        double lowRow = rowInColumn(a), highRow = lowRow, previous = lowRow;
        bool wholeDraws = false;
        for (std::int64_t next = static_cast<std::int64_t>(a) + 1; next <= b; ++next) {
            const auto j = static_cast<std::int32_t>(next);
            const double y = rowInColumn(j);
            if (y < lowRow) lowRow = y, lowest = j;
            if (y > highRow) highRow = y, highest = j;
            if (drawsRow(previous, y, endRow)) {
                wholeDraws = true;
                if (leaving < 0 && previous == endRow) leaving = j;
            }
            previous = y;
        }
        std::int32_t kept[5];
        int count = 0;
        for (std::int32_t j : {a, lowest < highest ? lowest : highest, lowest < highest ? highest : lowest, b}) {
            if (count == 0 || kept[count - 1] != j) kept[count++] = j;
        }
        bool keptDraws = false;
        for (int k = 0; k + 1 < count; ++k) keptDraws |= drawsRow(rowInColumn(kept[k]), rowInColumn(kept[k + 1]), endRow);
        if (wholeDraws && !keptDraws && leaving >= 0) {
            // The first kept point on that row is followed by a point on the
            // same row; the sample where the trace first leaves it goes
            // between them.
            for (int k = 0; k < count; ++k) {
                if (rowInColumn(kept[k]) != endRow) continue;
                for (int m = count; m > k + 1; --m) kept[m] = kept[m - 1];
                kept[k + 1] = leaving;
                ++count;
                break;
            }
        }
        for (int k = 1; k < count; ++k) to(kept[k], x);
    }

    // Whether a vertical line from row `from` to row `to` draws row `row`:
    // GDI draws a line's first pixel and every pixel up to its last, never
    // the last itself.
    static bool drawsRow(double from, double to, double row) {
        if (from == to) return false;
        return from < to ? row >= from && row < to : row <= from && row > to;
    }

    const Sample* samples_;
    Frame& frame_;
    std::int32_t valueBottom_;
    const ScanKernels& kernels_;
    ReachRectangle reach_;
    PeakReduction reduction_;
    PeakPolyline<Frame> polyline_;
    const SegmentRecord* segment_ = nullptr;
    std::int32_t viewStart_ = 0;
    std::int32_t first_ = 0;
    std::int32_t last_ = 0;
    mutable bool remembering_ = false;  // columnOf has answered for this segment
    mutable std::int32_t remembered_ = 0;  // the index it answered for last
    mutable std::optional<std::int32_t> rememberedColumn_;
};

}  // namespace grafolin
