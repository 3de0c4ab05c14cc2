// The band logic: each point of the walk is classified against the band
// valueBottom..valueTop; lines inside the band are drawn, and where the trace
// leaves or enters the band the line is cut at the crossing with the edge, so
// an excursion itself is never drawn and a clipped line ends on the edge.
//
//        row gridHeight   ---- Above: clipped here, one row over valueTop
//        row gridHeight-1 ---- valueTop
//                              Inside: drawn at rowOf(value)
//        row 0            ---- valueBottom; Below: clipped here too
//
// The classification, the row of a value and the crossing are pure
// functions; BandClipper keeps the one piece of state (the previous point's
// band) and is fed values and columns by whichever walk produces them. One
// algorithm serves every sample type; Traits carries the few rules in which
// the sample types differ (see sample_traits.h).
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "plot/arith.h"
#include "plot/plot_surface.h"
#include "plot/sample_kinds.h"

namespace grafolin {

enum class BandState : int { Below = -1, Inside = 0, Above = 1 };

// The first point of a segment tests Below first and every later point tests
// Above first. The two orders disagree only for an inverted band, where a
// value can be both over valueTop and under valueBottom.
template <typename Value>
constexpr BandState classifyBelowFirst(Value value, Value valueTop, Value valueBottom) {
    if (value < valueBottom) return BandState::Below;
    if (value > valueTop) return BandState::Above;
    return BandState::Inside;
}

template <typename Value>
constexpr BandState classifyAboveFirst(Value value, Value valueTop, Value valueBottom) {
    if (value > valueTop) return BandState::Above;
    if (value < valueBottom) return BandState::Below;
    return BandState::Inside;
}

// The band in grid terms: its values, and the rows they map to.
template <typename Value>
struct BasicBandGeometry {
    Value valueTop;
    Value valueBottom;
    std::int32_t gridHeight;  // the Above edge's row
    double rowsPerValue;
    double valueScale = 1.0;  // for doubles: see valueSpan

    // valueBottom lands on row 0 and valueTop on row gridHeight - 1.
    std::int32_t rowOf(Value v) const { return wrappedRow(v, valueBottom, rowsPerValue, valueScale); }

    std::int32_t rowOfState(BandState state, Value v) const {
        switch (state) {
            case BandState::Below: return 0;
            case BandState::Above: return gridHeight;
            case BandState::Inside: break;
        }
        return rowOf(v);
    }
};

using BandGeometry = BasicBandGeometry<std::int32_t>;

// The distances a crossing is worked out from, as doubles: p - q, and each
// edge's value less q. 32-bit ones wrap, as the 32-bit rules have them;
// doubles are formed as they are, or, where one of them overflows, as the
// differences of the halves (exact, and the same fractions), so that a
// crossing stays between the two samples it lies between.
struct CrossingDistances {
    double step, toTop, toBottom;
};
inline CrossingDistances crossingDistances(const BandGeometry& band, std::int32_t p, std::int32_t q) {
    return {differenceAsDouble(p, q), differenceAsDouble(band.valueTop, q), differenceAsDouble(band.valueBottom, q)};
}
inline CrossingDistances crossingDistances(const BasicBandGeometry<double>& band, double p, double q) {
    const CrossingDistances whole{p - q, band.valueTop - q, band.valueBottom - q};
    if (std::isfinite(whole.step) && std::isfinite(whole.toTop) && std::isfinite(whole.toBottom)) return whole;
    return {p * 0.5 - q * 0.5, band.valueTop * 0.5 - q * 0.5, band.valueBottom * 0.5 - q * 0.5};
}

// A point in grid columns and rows, before the device conversion.
struct GridPoint {
    double column;
    std::int32_t row;
};

// What a crossing emits: a move to the edge the trace comes back through
// (when it comes from outside), then a line to where it now is: its own
// point when inside, the edge it leaves through otherwise.
struct CrossingEmission {
    bool moves;
    GridPoint move;
    GridPoint line;
};

// The trace goes from q (at previousColumn, in band `from`) to p (at column,
// in band `to`, which differs from `from`); columnStep is the column distance
// the walk advanced. The edges are crossed where the line between the two
// samples meets them.
template <SampleTraits Traits, typename Value = typename Traits::Value>
[[gnu::always_inline]] inline CrossingEmission crossEdges(const BasicBandGeometry<Value>& band, BandState from,
                                                          BandState to, Value p, Value q, double previousColumn,
                                                          double column, double columnStep) {
    double topCross = previousColumn;
    double bottomCross = previousColumn;
    // Equal samples in different states (an inverted band, or a 16-bit 0
    // that only its first-point rule made Below) have no slope: the crossing
    // stays at the previous point's column rather than at the column 0 a
    // division by zero would give.
    if (p != q) {
        const CrossingDistances d = crossingDistances(band, p, q);
        const double slope = columnStep / d.step;
        topCross = previousColumn + slope * d.toTop;
        bottomCross = previousColumn + slope * d.toBottom;
    }
    if (Traits::kWholeColumnCrossings) {
        topCross = truncToInt32(topCross);
        bottomCross = truncToInt32(bottomCross);
    }

    CrossingEmission emission{false, {0.0, 0}, {0.0, 0}};
    if (from == BandState::Above) emission = {true, {topCross, band.gridHeight}, {}};
    if (from == BandState::Below) emission = {true, {bottomCross, 0}, {}};
    switch (to) {
        case BandState::Inside: {
            const double at = Traits::kWholeColumnAfterExcursion ? truncToInt32(column) : column;
            emission.line = {at, band.rowOf(p)};
            break;
        }
        case BandState::Above: emission.line = {topCross, band.gridHeight}; break;
        case BandState::Below: emission.line = {bottomCross, 0}; break;
    }
    return emission;
}

// What a walk feeds the band: the first point of a trace, then each later
// point with the previous sample's value and column.
template <typename B, typename Value>
concept TraceBand = requires(B band, Value value, double column) {
    band.start(value, column);
    band.step(value, value, column, column, column);
};

// Floating-point samples have gaps: a sample that is not a number breaks
// the trace, and the next one that is starts it again as a segment's first
// point does (its band tested Below first, a move to its row or edge), so
// no line runs into or out of a gap and no crossing spans one.
template <SampleTraits Traits, BandSurface Frame>
class BandClipper {
public:
    using Value = typename Traits::Value;

    BandClipper(Frame& frame, Value valueTop, Value valueBottom)
        : frame_(frame), band_{valueTop, valueBottom, frame.gridHeight(), frame.rowsPerValue(), frame.valueScale()} {}

    // value is the first sample as stored, widened.
    void start(Value value, double column) {
        if (isGap(value)) {
            broken_ = true;
            return;
        }
        broken_ = false;
        previous_ = Traits::isBelowAtStart(value) ? BandState::Below
                                                  : classifyBelowFirst(value, band_.valueTop, band_.valueBottom);
        frame_.emitMove(frame_.toDeviceX(column), frame_.toDeviceY(band_.rowOfState(previous_, value)));
    }

    // value and previousValue are the samples as stored, widened; the
    // crossing interpolates from the previous one as stored.
    void step(Value value, Value previousValue, double previousColumn, double column, double columnStep) {
        if constexpr (Traits::kHasGaps) {
            if (broken_ || isGap(value)) {
                start(value, column);
                return;
            }
        }
        const Value p = Traits::standIn(value, band_.valueBottom);
        const BandState state = classifyAboveFirst(p, band_.valueTop, band_.valueBottom);
        if (state != previous_) {
            cross(state, p, previousValue, previousColumn, column, columnStep);
        } else if (state == BandState::Inside) {
            frame_.emitLine(frame_.toDeviceX(column), frame_.toDeviceY(band_.rowOf(p)));
        }
    }

private:
    // Kept out of line, as most points stay where the previous one was.
    [[gnu::noinline]] void cross(BandState state, Value p, Value q, double previousColumn, double column,
                                 double columnStep) {
        const CrossingEmission emission =
            crossEdges<Traits>(band_, previous_, state, p, q, previousColumn, column, columnStep);
        if (emission.moves) frame_.emitMove(frame_.toDeviceX(emission.move.column), frame_.toDeviceY(emission.move.row));
        frame_.emitLine(frame_.toDeviceX(emission.line.column), frame_.toDeviceY(emission.line.row));
        previous_ = state;
    }

    Frame& frame_;
    BasicBandGeometry<Value> band_;
    BandState previous_ = BandState::Inside;
    bool broken_ = false;  // the last sample was a gap
};

}  // namespace grafolin
