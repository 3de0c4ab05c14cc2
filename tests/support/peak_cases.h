// Drawing cases for the peak-preserving traces, and the every-sample
// reference they are held to: the device points of every sample in view,
// worked out from the rules as a host developer reads them in the header,
// with no code of the core's walk (only the margins' named constants). Shared by the native tests, the hosted
// pixel comparisons and the cross-build comparison.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plot/peaks/peak_polyline.h"
#include "trace_cases.h"

namespace grafolin::test {

// One device point per sample in view, per segment, in the logical units of
// the drawing's mapping, before the offset; unrounded where it lies beyond
// the reach (the far margin past the band's rows or the view's columns:
// kFarMargin, or kTransformedFarMargin under a world transform).
struct ReferencePoint {
    double x, y;
};

// A sample in view as the gap rule reads it: its point (its x alone for a
// gap).
struct ReferenceSample {
    ReferencePoint at;
    bool gap;
};

struct ReferenceTrace {
    std::vector<std::vector<ReferencePoint>> segments;
    std::vector<std::vector<ReferenceSample>> records;  // every sample in view, gaps too, record by record
    double reachLeft, reachRight, reachBottom, reachTop;
    std::int32_t bandLow, bandHigh;  // the band's device rows, both drawn, before the offset
    std::int32_t clipLeft, clipRight;  // the clip's columns, before the offset (the view's widened by
                                       // 2^14: a drawing narrows that only where 16 bits end, which the
                                       // references' canvases never reach)
};

inline double referenceTrunc(double v) { return std::trunc(v); }

// The points of every sample in view: ((k * step + startPos) - viewStart) /
// posPerColumn for the column, (v - valueBottom) * rowsPerValue + 0.49 for
// the row, each truncated toward zero, scaled with the device rounding.
// valueAt(i) gives sample i's value, not a number for a gap: each maximal
// run of samples that are numbers is a polyline of its own. A row beyond
// 2^62 is taken as 2^62, as the header says.
template <typename ValueAt>
ReferenceTrace everySampleOf(const TraceCase& c, double rowsPerValue, double valueBottom, ValueAt valueAt,
                             double farMargin = kFarMargin) {
    const TraceRequest& r = c.request;
    const bool direct = r.scaleMode == kDirectScaleMode;
    const double scaleX = direct ? 1.0 : (static_cast<double>(r.width) - 1.0) / static_cast<double>(c.settings.resoX);
    const double scaleY = direct ? 1.0 : (static_cast<double>(r.height) - 1.0) / static_cast<double>(c.settings.resoY);
    const std::int16_t gridWidth = direct ? r.width : static_cast<std::int16_t>(c.settings.resoX & 0xFFFF);
    const std::int16_t gridHeight = direct ? r.height : static_cast<std::int16_t>(c.settings.resoY & 0xFFFF);
    const double posPerColumn = static_cast<double>(static_cast<std::int32_t>(
                                    static_cast<std::uint32_t>(r.viewEnd) - static_cast<std::uint32_t>(r.viewStart))) /
                                (static_cast<double>(gridWidth) - 1.0);
    auto deviceX = [&](double column) { return column * scaleX + 0.5; };
    auto deviceY = [&](double row) { return row * scaleY + 0.5; };

    ReferenceTrace trace{};
    const double y0 = referenceTrunc(deviceY(0.0)), y1 = referenceTrunc(deviceY(gridHeight));
    const double x0 = referenceTrunc(deviceX(0.0)), x1 = referenceTrunc(deviceX(gridWidth - 1.0));
    trace.bandLow = static_cast<std::int32_t>(y0 < y1 ? y0 : y1);
    trace.bandHigh = static_cast<std::int32_t>(y0 < y1 ? y1 : y0);
    // The reach: the band's rows and the view's columns widened by the far
    // margin; the clip's columns: the view's widened by the column margin.
    trace.reachLeft = std::min(x0, x1) - farMargin;
    trace.reachRight = std::max(x0, x1) + farMargin;
    trace.reachBottom = trace.bandLow - farMargin;
    trace.reachTop = trace.bandHigh + farMargin;
    trace.clipLeft = static_cast<std::int32_t>(std::min(x0, x1)) - kClipColumnMargin;
    trace.clipRight = static_cast<std::int32_t>(std::max(x0, x1)) + kClipColumnMargin;

    for (std::int32_t k = 0; k < c.count && k < static_cast<std::int32_t>(c.segments.size()); ++k) {
        const SegmentRecord& s = c.segments[static_cast<std::size_t>(k)];
        // The samples in view: from the last at or before viewStart to the
        // first at or after viewEnd, each counted in whole steps from the
        // record's ends and kept inside the record.
        if (!(s.step > 0.0) || s.lastIndex < s.firstIndex || s.startPos > r.viewEnd || s.endPos < r.viewStart) continue;
        std::int64_t firstDrawn = s.firstIndex, lastDrawn = s.lastIndex;
        if (s.startPos < r.viewStart) {
            const double skipped = std::trunc((static_cast<double>(r.viewStart) - s.startPos) / s.step);
            firstDrawn = std::min<std::int64_t>(s.firstIndex + static_cast<std::int64_t>(skipped), s.lastIndex);
        }
        if (s.endPos > r.viewEnd) {
            const double cut = std::trunc((static_cast<double>(s.endPos) - r.viewEnd) / s.step);
            lastDrawn = std::max<std::int64_t>(s.lastIndex - static_cast<std::int64_t>(cut), s.firstIndex - 1LL);
        }
        if (lastDrawn <= firstDrawn) continue;
        std::vector<ReferencePoint> points;
        trace.records.emplace_back();
        for (std::int64_t i = firstDrawn; i <= lastDrawn; ++i) {
            const double v = valueAt(static_cast<std::size_t>(i));
            const double column =
                ((static_cast<double>(i - s.firstIndex) * s.step + static_cast<double>(s.startPos)) -
                 static_cast<double>(r.viewStart)) /
                posPerColumn;
            if (v != v) {
                if (!points.empty()) trace.segments.push_back(std::move(points));
                points.clear();
                double x = deviceX(column);
                if (x >= trace.reachLeft && x <= trace.reachRight) x = referenceTrunc(x);
                trace.records.back().push_back({{x, std::nan("")}, true});
                continue;
            }
            // A difference beyond double is worked out from the halves.
            const double difference = v - valueBottom;
            double unrounded = (std::isinf(difference) ? (v / 2 - valueBottom / 2) * rowsPerValue * 2 : difference * rowsPerValue) + 0.49;
            if (std::isfinite(rowsPerValue)) unrounded = std::clamp(unrounded, -4611686018427387904.0, 4611686018427387904.0);
            const double row = referenceTrunc(unrounded);
            double x = deviceX(column), y = deviceY(row);
            if (x >= trace.reachLeft && x <= trace.reachRight) x = referenceTrunc(x);
            if (y >= trace.reachBottom && y <= trace.reachTop) y = referenceTrunc(y);
            points.push_back({x, y});
            trace.records.back().push_back({{x, y}, false});
        }
        if (!points.empty()) trace.segments.push_back(std::move(points));
    }
    return trace;
}

// The trace by the gap rule, as the header states it: in a device column of
// a record that holds a gap, each run of two or more numbers sets every row
// from its least to its greatest sample (rows taken within the reach; a
// run with a row that is not a finite number, as a band of no height gives,
// sets none),
// drawn here as a vertical line a run (their union is the column's
// picture); the line into the column's first run (from the sample before,
// where that is a number) and the line out of its last (to the sample
// after) are the every-sample trace's; no line crosses a gap. Every other
// column is the every-sample trace's.
inline ReferenceTrace gapRule(const ReferenceTrace& t) {
    ReferenceTrace out = t;
    out.segments.clear();
    auto withinReach = [&](double y) { return y < t.reachBottom ? t.reachBottom : y > t.reachTop ? t.reachTop : y; };
    for (const std::vector<ReferenceSample>& record : t.records) {
        std::vector<ReferencePoint> line;  // the polyline the trace is on, up to the last number met
        auto endLine = [&] {
            if (line.size() >= 2) out.segments.push_back(line);
            line.clear();
        };
        for (std::size_t p = 0; p < record.size();) {
            // The column: the samples at p's x (a sample beyond the reach's
            // columns is one of its own).
            const double x = record[p].at.x;
            const bool within = x >= t.reachLeft && x <= t.reachRight;
            std::size_t q = p;
            bool holdsGap = record[p].gap;
            while (within && q + 1 < record.size() && record[q + 1].at.x == x) {
                ++q;
                holdsGap = holdsGap || record[q].gap;
            }
            if (!holdsGap || p == q) {
                for (std::size_t k = p; k <= q; ++k) {
                    if (record[k].gap) {
                        endLine();
                    } else {
                        line.push_back(record[k].at);
                    }
                }
                p = q + 1;
                continue;
            }
            if (!record[p].gap && !line.empty()) line.push_back(record[p].at);
            endLine();
            for (std::size_t k = p; k <= q;) {
                if (record[k].gap) {
                    ++k;
                    continue;
                }
                std::size_t end = k;
                double lo = withinReach(record[k].at.y), hi = lo;
                bool finiteRows = std::isfinite(record[k].at.y);  // a run with a row of no number sets none
                while (end + 1 <= q && !record[end + 1].gap) {
                    ++end;
                    finiteRows = finiteRows && std::isfinite(record[end].at.y);
                    lo = std::min(lo, withinReach(record[end].at.y));
                    hi = std::max(hi, withinReach(record[end].at.y));
                }
                if (end > k && finiteRows) out.segments.push_back({{x, lo}, {x, hi + 1}});
                k = end + 1;
            }
            if (!record[q].gap && q + 1 < record.size() && !record[q + 1].gap) line.push_back(record[q].at);
            p = q + 1;
        }
        endLine();
    }
    return out;
}

// The same for the case's 32-bit (or 16-bit) samples, with the 32-bit
// rules' wrapped band difference; a 16-bit 0 stands for a negative
// valueBottom.
inline ReferenceTrace everySample(const TraceCase& c, bool sixteenBit, double farMargin = kFarMargin) {
    const TraceRequest& r = c.request;
    const bool direct = r.scaleMode == kDirectScaleMode;
    const std::int16_t gridHeight = direct ? r.height : static_cast<std::int16_t>(c.settings.resoY & 0xFFFF);
    const double rowsPerValue = (static_cast<double>(gridHeight) - 1.0) /
                                static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(r.valueTop) -
                                                                              static_cast<std::uint32_t>(r.valueBottom)));
    return everySampleOf(c, rowsPerValue, r.valueBottom, [&](std::size_t i) {
        std::int32_t v = sixteenBit ? c.samples16[i] : c.samples[i];
        if (sixteenBit && v == 0 && r.valueBottom < 0) v = r.valueBottom;
        return static_cast<double>(v);
    }, farMargin);
}

// The same for samples that are doubles, in the band valueBottom ..
// valueTop.
inline ReferenceTrace everySampleOfDoubles(const TraceCase& c, const std::vector<double>& samples, double valueTop,
                                           double valueBottom, double farMargin = kFarMargin) {
    const TraceRequest& r = c.request;
    const bool direct = r.scaleMode == kDirectScaleMode;
    const std::int16_t gridHeight = direct ? r.height : static_cast<std::int16_t>(c.settings.resoY & 0xFFFF);
    const double rowsPerValue = (static_cast<double>(gridHeight) - 1.0) / (valueTop - valueBottom);
    return everySampleOf(c, rowsPerValue, valueBottom, [&](std::size_t i) { return samples[i]; }, farMargin);
}

// The kinds of generated peak case, in the order they come round.
enum class PeakKind {
    Spikes,          // one-sample spikes on a quiet line
    ConstantRuns,    // constant runs
    EdgeNoise,       // noise around the band's top edge
    FarValues,       // values far outside the band (at the ends of int32), now and then
    InvertedBand,    // a random walk that leaves an inverted band
    LayoutMode,      // the same in layout mode
    MirrorAndOffset, // the same mirrored and offset
    Sparse,          // the same with steps wider than a column, reaching past both view edges
};
inline constexpr int kPeakKinds = 8;

// The kind of generated case n.
inline PeakKind peakKind(std::size_t n) { return static_cast<PeakKind>(n % kPeakKinds); }

// Cases the peak mode must draw exactly: one-sample spikes, constant runs,
// noise around a band edge, values far outside the band, inverted bands,
// sparse data, layout mode, mirror and offset, both sample types.
inline std::vector<TraceCase> peakCases(int generated, std::int32_t largest) {
    std::vector<TraceCase> cases;
    CaseRandom random(20261224);
    for (int n = 0; n < generated; ++n) {
        TraceCase c;
        const PeakKind kind = peakKind(static_cast<std::size_t>(n));
        const std::int32_t sizes[] = {2, 7, 150, 1000, 20000, 200000};
        std::int32_t count = sizes[random.between(0, 5)];
        if (n == generated - 1) count = largest;
        c.name = "peak case " + std::to_string(n) + " (" + std::to_string(count) + " samples)";
        const bool direct = kind != PeakKind::LayoutMode;
        c.settings = {direct ? 501 : random.between(50, 900), direct ? 201 : random.between(20, 400),
                      kind == PeakKind::MirrorAndOffset ? random.between(-30, 60) : 0, kind == PeakKind::MirrorAndOffset ? random.between(-20, 40) : 0};
        const std::int32_t valueBottom = random.between(-2000, 2000);
        const std::int32_t span = random.between(50, 5000);
        const std::int32_t valueTop = kind == PeakKind::InvertedBand ? valueBottom - span : valueBottom + span;
        const std::int16_t width = static_cast<std::int16_t>(random.between(40, 560));
        const std::int16_t height = static_cast<std::int16_t>(random.between(20, 300));
        c.request = {0, 0, valueTop, valueBottom, width, height, static_cast<std::int16_t>(kind == PeakKind::MirrorAndOffset || random.chance(20)),
                     static_cast<std::int16_t>(direct ? kDirectScaleMode : 0)};

        const std::int32_t centre = valueBottom + span / 2;
        std::int32_t value = centre;
        for (std::int32_t i = 0; i < count; ++i) {
            switch (kind) {
                case PeakKind::Spikes:
                    value = centre + random.between(-span / 50, span / 50) +
                            (random.chance(1) ? random.between(-2 * span, 2 * span) : 0);
                    break;
                case PeakKind::ConstantRuns:
                    if (random.chance(2)) value = valueBottom + random.between(-span / 4, span + span / 4);
                    break;
                case PeakKind::EdgeNoise:
                    value = valueTop + random.between(-span / 20, span / 20);
                    break;
                case PeakKind::FarValues:
                    value = random.chance(5) ? (random.chance(50) ? INT32_MAX - random.between(0, 9)
                                                                  : INT32_MIN + random.between(0, 9))
                                             : centre + random.between(-span, span);
                    break;
                default:  // a random walk that leaves the band
                    value += random.between(-span / 30 - 1, span / 30 + 1);
                    if (value > centre + span || value < centre - span) value = centre;
                    break;
            }
            c.samples.push_back(value);
            const std::int32_t clamped = value < 0 ? 0 : value > 65535 ? 65535 : value;
            c.samples16.push_back(static_cast<std::uint16_t>(random.chance(3) ? 0 : clamped));
        }
        // One or two segments; sparse ones (kind 7) with steps wider than a
        // column, reaching past both view edges.
        const double step = kind == PeakKind::Sparse ? random.between(3, 40) : 1.0 / random.between(1, 4);
        const std::int32_t half = count / 2;
        const bool two = count > 10 && random.chance(50);
        const std::int32_t firstEnd = two ? half - 1 : count - 1;
        const auto span1 = static_cast<std::int32_t>(std::floor(firstEnd * step));
        c.segments.push_back({step, 0, firstEnd, 0, span1});
        std::int32_t endPos = span1;
        if (two) {
            const std::int32_t start2 = span1 + random.between(1, 50);
            const auto span2 = static_cast<std::int32_t>(std::floor((count - 1 - half) * step));
            c.segments.push_back({step, half, count - 1, start2, start2 + span2});
            endPos = start2 + span2;
        }
        c.count = static_cast<std::int32_t>(c.segments.size());
        c.request.viewStart = kind == PeakKind::Sparse ? random.between(1, 10) : random.between(-5, 5);
        c.request.viewEnd = endPos - (kind == PeakKind::Sparse ? random.between(1, 10) : random.between(-5, 5));
        if (c.request.viewEnd <= c.request.viewStart) c.request.viewEnd = c.request.viewStart + 1;
        cases.push_back(std::move(c));
    }
    return cases;
}

// The cross-build comparison's peak drawings: the hand-picked and generated
// cases of the thinning mode (hostile numbers among them) and peak cases.
inline std::vector<TraceCase> crossBuildPeakCases() {
    std::vector<TraceCase> cases = crossBuildCases();
    for (TraceCase& c : peakCases(60, 50000)) cases.push_back(std::move(c));
    return cases;
}

}  // namespace grafolin::test
