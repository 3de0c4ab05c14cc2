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
// One algorithm serves every sample type; Traits carries the few rules in
// which the sample types differ (see sample_traits.h).
#pragma once

#include <cstdint>

#include "plot/arith.h"

namespace grafolin {

enum class BandState : int { Below = -1, Inside = 0, Above = 1 };

// The first point of a segment tests Below first and every later point tests
// Above first. The two orders disagree only for an inverted band, where a
// value can be both over valueTop and under valueBottom.
constexpr BandState classifyBelowFirst(std::int32_t value, std::int32_t valueTop, std::int32_t valueBottom) {
    if (value < valueBottom) return BandState::Below;
    if (value > valueTop) return BandState::Above;
    return BandState::Inside;
}

constexpr BandState classifyAboveFirst(std::int32_t value, std::int32_t valueTop, std::int32_t valueBottom) {
    if (value > valueTop) return BandState::Above;
    if (value < valueBottom) return BandState::Below;
    return BandState::Inside;
}

template <typename Traits, typename Frame>
class BandClipper {
public:
    using Sample = typename Traits::Sample;

    BandClipper(const Sample* samples, Frame& frame, std::int32_t valueTop, std::int32_t valueBottom)
        : samples_(samples), frame_(frame), valueTop_(valueTop), valueBottom_(valueBottom) {}

    void startTrace(std::int32_t firstDrawn, double startColumn) {
        const std::int32_t v = Traits::widen(samples_[firstDrawn]);
        previous_ = Traits::isBelowAtStart(v) ? BandState::Below : classifyBelowFirst(v, valueTop_, valueBottom_);
        frame_.emitMove(frame_.toDeviceX(startColumn), frame_.toDeviceY(rowOfState(previous_, v)));
    }

    // A hint only: the address is formed as an integer and never read here,
    // so an index beyond the array is harmless.
    void prefetch(std::int32_t index) const {
        const auto address = reinterpret_cast<std::uintptr_t>(samples_) +
                             static_cast<std::uintptr_t>(static_cast<std::intptr_t>(index)) * sizeof(Sample);
        __builtin_prefetch(reinterpret_cast<const void*>(address));
    }

    void continueTrace(std::int32_t current, std::int32_t previousIndex, double col, double columnStep) {
        const std::int32_t p = Traits::standIn(Traits::widen(samples_[current]), valueBottom_);
        const BandState state = classifyAboveFirst(p, valueTop_, valueBottom_);
        if (state != previous_) {
            crossEdges(p, state, previousIndex, col, columnStep);
        } else if (state == BandState::Inside) {
            frame_.emitLine(frame_.toDeviceX(col), frame_.toDeviceY(rowOf(p)));
        }
    }

private:
    // The trace crosses at least one edge between the previous point and this
    // one: interpolate between the two samples that were classified. Kept out
    // of line, as most points stay where the previous one was.
    [[gnu::noinline]] void crossEdges(std::int32_t p, BandState state, std::int32_t previousIndex, double col,
                                      double columnStep) {
        const std::int32_t q = Traits::widen(samples_[previousIndex]);
        const double prevCol = col - columnStep;
        double topCross = prevCol;
        double bottomCross = prevCol;
        // Equal samples in different states (an inverted band, or a 16-bit 0
        // that only its first-point rule made Below) have no slope: the
        // crossing stays at the previous point's column rather than at the
        // column 0 a division by zero would give.
        if (p != q) {
            const double slope = columnStep / differenceAsDouble(p, q);
            topCross = prevCol + slope * differenceAsDouble(valueTop_, q);
            bottomCross = prevCol + slope * differenceAsDouble(valueBottom_, q);
        }
        if (Traits::kWholeColumnCrossings) {
            topCross = truncToInt32(topCross);
            bottomCross = truncToInt32(bottomCross);
        }

        const std::int32_t topRow = frame_.toDeviceY(frame_.gridHeight());
        if (previous_ == BandState::Above) frame_.emitMove(frame_.toDeviceX(topCross), topRow);
        if (previous_ == BandState::Below) frame_.emitMove(frame_.toDeviceX(bottomCross), 0);

        switch (state) {
            case BandState::Inside: {
                const double column = Traits::kWholeColumnAfterExcursion ? truncToInt32(col) : col;
                frame_.emitLine(frame_.toDeviceX(column), frame_.toDeviceY(rowOf(p)));
                break;
            }
            case BandState::Above: frame_.emitLine(frame_.toDeviceX(topCross), topRow); break;
            case BandState::Below: frame_.emitLine(frame_.toDeviceX(bottomCross), frame_.toDeviceY(0)); break;
        }
        previous_ = state;
    }

    // valueBottom lands on row 0 and valueTop on row gridHeight - 1.
    std::int32_t rowOf(std::int32_t v) const {
        return truncToInt32(differenceAsDouble(v, valueBottom_) * frame_.rowsPerValue() + kRowRoundingBias);
    }

    std::int32_t rowOfState(BandState state, std::int32_t v) const {
        switch (state) {
            case BandState::Below: return 0;
            case BandState::Above: return frame_.gridHeight();
            case BandState::Inside: break;
        }
        return rowOf(v);
    }

    const Sample* samples_;
    Frame& frame_;
    std::int32_t valueTop_;
    std::int32_t valueBottom_;
    BandState previous_ = BandState::Inside;
};

}  // namespace grafolin
