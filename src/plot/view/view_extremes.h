// What the view shows, asked without drawing: the extremes of the samples
// the peak mode draws for a view (a host's autoscale), or of those it
// places in one device column (a cursor readout), from the drawing's own
// geometry. The records are taken in table order and each one's drawn
// samples in index order, as a drawing meets them; a summary of these
// samples answers where it covers them, the samples are read elsewhere, and
// both give the same answer, bit for bit.
#pragma once

#include <climits>
#include <cmath>
#include <limits>
#include <utility>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "grafolin.h"
#include "plot/arith.h"
#include "plot/column_geometry.h"
#include "plot/columns.h"
#include "plot/peaks/extremes_source.h"
#include "plot/record_bound.h"
#include "plot/segment_table.h"
#include "plot/settings.h"
#include "plot/summary/summary.h"
#include "plot/visible_run.h"

namespace grafolin {

// What a host asks: the view and the drawing's width, mirroring and mode,
// and the device column, or kWholeView.
struct ViewQuery {
    std::int32_t viewStart;
    std::int32_t viewEnd;
    std::int16_t width;
    std::int16_t mirror;
    std::int16_t scaleMode;
    std::int32_t column;
};
inline constexpr std::int32_t kWholeView = -1;

// The device column of each sample of a record as a host names it: where
// the peak mode places its point (columns.h), mirrored and shifted as the
// mapping and the offset move it.
class DeviceColumns {
public:
    DeviceColumns(const SegmentRecord& segment, const ViewQuery& q, const ColumnGeometry& g,
                  const PlotSettings& settings)
        : columns_(segment, q.viewStart, g.posPerColumn, g), mirror_(q.mirror != 0), width_(q.width),
          offsetX_(settings.offsetX) {}

    std::int64_t of(std::int64_t i) const {
        const std::int64_t column = columns_.column(i);
        if (column == kNoColumn) return kNoColumn;
        return mirror_ ? width_ - column + offsetX_ : column + offsetX_;
    }

private:
    RecordColumns<ColumnGeometry> columns_;
    bool mirror_;
    std::int64_t width_;
    std::int64_t offsetX_;
};

// The extremes of the runs offered, in the order offered.
template <typename Sample>
class ViewFold {
public:
    using Value = ValueOf<Sample>;

    explicit ViewFold(const Sample* samples) : samples_(samples) {}

    template <typename Source>
    void offer(const Source& source, std::int32_t a, std::int32_t b) {
        if (met_ == 0) first_ = a;
        last_ = b;
        met_ += static_cast<std::int64_t>(b) - a + 1;
        if constexpr (kHasGaps<Sample> && requires { source.tallies(a, b, 0, 0); }) {
            // Through a summary: each entry counted whole (a group's side
            // tallies its gaps and infinities), the samples of the rest read.
            if (source.covers(a, b)) {
                const auto takeTally = [&](const TallyOf<Sample>& t, std::int32_t first, std::uint32_t span) {
                    gaps_ += t.gaps;
                    infinite_ += t.infinite;
                    const std::uint32_t numbers = span - t.gaps - t.infinite;
                    if (numbers > 0) {
                        take(static_cast<double>(t.least), first + static_cast<std::int32_t>(t.leastAt),
                             static_cast<double>(t.greatest), first + static_cast<std::int32_t>(t.greatestAt), numbers);
                    }
                };
                source.tallies(
                    a, b,
                    [&](std::int32_t from, std::int32_t to) {
                        takeTally(source.tallyOfSamples(from, to), from, static_cast<std::uint32_t>(to - from + 1));
                    },
                    takeTally);
                return;
            }
        }
        offerSamples(source, a, b);
    }

    GrafolinExtremes result() const {
        GrafolinExtremes r{};
        r.count = saturated(count_);
        r.leastIndex = count_ > 0 ? leastAt_ : -1;
        r.greatestIndex = count_ > 0 ? greatestAt_ : -1;
        // The values of the samples where each first occurs, so that either
        // zero comes out as the samples hold it, whichever way it was found.
        r.least = count_ > 0 ? static_cast<double>(samples_[leastAt_]) : 0.0;
        r.greatest = count_ > 0 ? static_cast<double>(samples_[greatestAt_]) : 0.0;
        r.firstIndex = met_ > 0 ? first_ : -1;
        r.lastIndex = met_ > 0 ? last_ : -1;
        r.gaps = saturated(gaps_);
        r.infinite = saturated(infinite_);
        r.reserved = 0;
        return r;
    }

private:
    // Records may overlap, so what they meet may pass 2^31 samples.
    static std::int32_t saturated(std::int64_t n) { return n < INT32_MAX ? static_cast<std::int32_t>(n) : INT32_MAX; }

    // Whether a value is a gap or stands at its type's finite end (where an
    // infinity may stand).
    static bool special(Value v) {
        constexpr Value kMax = std::numeric_limits<Sample>::max();
        return isGap(v) || v >= kMax || v <= -kMax;
    }

    // Samples a..b read through the source.
    template <typename Source>
    void offerSamples(const Source& source, std::int32_t a, std::int32_t b) {
        if constexpr (kHasGaps<Sample>) {
            // Gaps and infinities are counted, not compared. A run free of
            // them (and of the finite ends an infinity stands for) is taken
            // whole, in one read; any other is taken as the runs between
            // them, and each sample that is one alone.
            const auto e = source.extremes(a, b);
            if (!special(e.least) && !special(e.greatest)) {
                takeExtremes(e, a, b);
                return;
            }
            for (std::int64_t from = a; from <= b;) {
                const auto s = firstSpecial(source, static_cast<std::int32_t>(from), b);
                const std::int64_t end = s ? *s - 1 : b;
                if (end >= from) takeRun(source, static_cast<std::int32_t>(from), static_cast<std::int32_t>(end));
                if (!s) break;
                takeSpecial(*s);
                from = static_cast<std::int64_t>(*s) + 1;
            }
        } else {
            takeRun(source, a, b);
        }
    }

    template <typename Source>
    static std::optional<std::int32_t> firstSpecial(const Source& source, std::int32_t a, std::int32_t b) {
        return source.firstWhere(
            a, b, [](Value v) { return special(v); },
            [](Value least, Value greatest) { return special(least) || special(greatest); });
    }

    template <typename Source>
    void takeRun(const Source& source, std::int32_t a, std::int32_t b) {
        takeExtremes(source.extremes(a, b), a, b);
    }

    void takeExtremes(const ExtremesOf<Value>& e, std::int32_t a, std::int32_t b) {
        take(static_cast<double>(e.least), a + static_cast<std::int32_t>(e.leastAt), static_cast<double>(e.greatest),
             a + static_cast<std::int32_t>(e.greatestAt), static_cast<std::int64_t>(b) - a + 1);
    }

    void takeSpecial(std::int32_t i) {
        const Sample s = samples_[i];
        if (s != s) {
            ++gaps_;
        } else if (std::isinf(s)) {
            ++infinite_;
        } else {
            take(static_cast<double>(s), i, static_cast<double>(s), i, 1);
        }
    }

    void take(double least, std::int32_t leastAt, double greatest, std::int32_t greatestAt, std::int64_t n) {
        if (count_ == 0 || least < least_) least_ = least, leastAt_ = leastAt;
        if (count_ == 0 || greatest > greatest_) greatest_ = greatest, greatestAt_ = greatestAt;
        count_ += n;
    }

    const Sample* samples_;
    std::int64_t met_ = 0, count_ = 0, gaps_ = 0, infinite_ = 0;
    std::int32_t first_ = -1, last_ = -1;
    double least_ = 0, greatest_ = 0;
    std::int32_t leastAt_ = -1, greatestAt_ = -1;
};

// Whether the query has columns to answer for: samples and a table, and a
// view and a grid that place samples in columns (a view of no positions, or
// a grid of fewer than two columns, places none anywhere).
template <typename Sample>
bool viewAnswers(const Sample* samples, const SegmentTable* segments, const ViewQuery& q, const ColumnGeometry& g) {
    return samples != nullptr && segments != nullptr && q.viewStart != q.viewEnd && g.gridWidth >= 2;
}

// The extremes of the samples the peak mode draws for the query's view, or
// of those it places in the query's column; false, with `out` untouched,
// when the query has nothing to answer for. With a summary of these very
// samples, its entries answer where it covers the runs.
template <typename Sample>
bool viewExtremes(const Sample* samples, const SegmentTable* segments, const ViewQuery& q,
                  const PlotSettings& settings, const ScanKernels& kernels, const SampleSummary<Sample>* summary,
                  GrafolinExtremes& out) {
    const ColumnGeometry g = columnGeometry(q.viewStart, q.viewEnd, q.width, q.scaleMode, settings);
    if (!viewAnswers(samples, segments, q, g)) return false;
    ViewFold<Sample> fold(samples);
    const SegmentTableView table(segments);
    withExtremesSource(samples, kernels, summary, [&](const auto& anySource) {
        for (std::int32_t k = 0; k < table.count(); ++k) {
            const SegmentRecord s = table.record(k);
            const auto drawn = drawnSamples(s, q.viewStart, q.viewEnd, g.posPerColumn);
            if (!drawn) continue;
            const auto source = withinRecord(anySource, RecordBound::through(drawn->last));
            if (q.column == kWholeView) {
                fold.offer(source, drawn->first, drawn->last);
                continue;
            }
            const DeviceColumns columns(s, q, g, settings);
            const auto columnAt = [&](std::int64_t i) { return columns.of(i); };
            if (const auto in = samplesInColumn(columnAt, drawn->first, drawn->last, q.column)) {
                fold.offer(source, in->first, in->last);
            }
        }
    });
    out = fold.result();
    return true;
}

}  // namespace grafolin
