// The emitter of the peak-preserving walk: it takes device points in order
// and sends them to the device as batched polylines from a fixed buffer, a
// move wherever the trace is cut. No heap, no state beyond the call.
//
// Far points: this platform's GDI misplaces lines whose device coordinates
// reach 2^28 and overflows at 2^31, so a point more than 2^26 device units
// beyond the band's rows or the view's columns (judged on its coordinates
// before any truncation, so a 32-bit wrap never brings it back) is not sent
// as it is. Each line to or from such a point is cut where it leaves the
// reach rectangle (the band's rows and the view's columns widened by 2^26
// on every side), the cut end rounded to the nearest whole unit, halves
// upwards. A point with a coordinate that is not a finite number is left
// out, and the trace resumes with a move at the next finite point.
#pragma once

#include <cmath>
#include <cstdint>

#include "plot/arith.h"
#include "plot/device.h"
#include "plot/plot_surface.h"

namespace grafolin {

inline constexpr double kFarMargin = 67108864.0;  // 2^26 device units

// A device point before the shift: whole numbers when within reach, the
// unrounded coordinates otherwise.
struct PeakPoint {
    double x;
    double y;
};

struct ReachRectangle {
    double left, right, bottom, top;  // bottom <= top, left <= right

    bool holds(const PeakPoint& p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }

    // The part of the line from p to q inside the rectangle, as fractions
    // t0 <= t1 of the way from p; false when the line misses it.
    bool cut(const PeakPoint& p, const PeakPoint& q, double& t0, double& t1) const {
        t0 = 0.0;
        t1 = 1.0;
        const double dx = q.x - p.x;
        const double dy = q.y - p.y;
        return edge(-dx, p.x - left, t0, t1) && edge(dx, right - p.x, t0, t1) && edge(-dy, p.y - bottom, t0, t1) &&
               edge(dy, top - p.y, t0, t1);
    }

private:
    // One side: the line's points with d * t <= room lie on the inside.
    static bool edge(double d, double room, double& t0, double& t1) {
        if (d == 0.0) return room >= 0.0;
        const double t = room / d;
        if (d < 0.0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
        return true;
    }
};

// The reach of one drawing: between the device columns of the view's two
// ends and the band's device rows lowRow..highRow, widened by the margin on
// every side.
inline ReachRectangle reachAround(double oneEndX, double otherEndX, std::int32_t lowRow, std::int32_t highRow) {
    return {(oneEndX < otherEndX ? oneEndX : otherEndX) - kFarMargin,
            (oneEndX < otherEndX ? otherEndX : oneEndX) + kFarMargin, lowRow - kFarMargin, highRow + kFarMargin};
}

template <PolylineSurface Frame>
class PeakPolyline {
public:
    PeakPolyline(Frame& frame, const ReachRectangle& reach) : frame_(frame), reach_(reach) {}
    PeakPolyline(const PeakPolyline&) = delete;
    PeakPolyline& operator=(const PeakPolyline&) = delete;
    ~PeakPolyline() { flush(); }

    // The first point of a segment: no line joins it to what came before.
    void start(const PeakPoint& p) {
        flush();
        current_ = p;
        state_ = stateOf(p);
        if (state_ == Current::WithinReach) move(p);
    }

    // The common case inline, both ends within reach (and so finite): a
    // drawing sends every point through here.
    [[gnu::always_inline]] void lineTo(PeakPoint q) {
        if (state_ == Current::WithinReach && reach_.holds(q)) {
            add(q);
            current_ = q;
            return;
        }
        lineToAcrossReach(q);
    }

    void flush() {
        if (count_ > 0) frame_.emitPolyline(buffer_, count_);
        count_ = 0;
    }

private:
    // A line with an end beyond reach or not a finite number.
    [[gnu::noinline]] void lineToAcrossReach(const PeakPoint& q) {
        const bool toInside = reach_.holds(q);
        if (!finite(q)) {
            state_ = Current::None;  // no line from the point before the gap
            return;
        }
        if (state_ == Current::None) {
            // The trace resumes here.
            start(q);
            return;
        }
        double t0 = 0.0, t1 = 1.0;
        if (reach_.cut(current_, q, t0, t1)) {
            if (state_ == Current::BeyondReach) move(along(current_, q, t0));
            add(toInside ? q : along(current_, q, t1));
        }
        current_ = q;
        state_ = toInside ? Current::WithinReach : Current::BeyondReach;
    }

    static constexpr int kBatch = 512;

    // Where the line's current point is: none yet (or a gap after a point
    // that is not a finite number), beyond reach, or within it.
    enum class Current { None, BeyondReach, WithinReach };

    Current stateOf(const PeakPoint& p) const {
        if (!finite(p)) return Current::None;
        return reach_.holds(p) ? Current::WithinReach : Current::BeyondReach;
    }

    static bool finite(const PeakPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

    static PeakPoint along(const PeakPoint& p, const PeakPoint& q, double t) {
        return {std::floor(p.x + t * (q.x - p.x) + 0.5), std::floor(p.y + t * (q.y - p.y) + 0.5)};
    }

    PlotPoint shifted(const PeakPoint& p) const {
        return frame_.shifted(truncToInt32(p.x), truncToInt32(p.y));
    }

    void move(const PeakPoint& p) {
        flush();
        frame_.emitShiftedMove(shifted(p));
    }

    [[gnu::always_inline]] void add(const PeakPoint& p) {
        buffer_[count_++] = shifted(p);
        if (count_ == kBatch) flush();
    }

    Frame& frame_;
    ReachRectangle reach_;
    PeakPoint current_{0.0, 0.0};
    Current state_ = Current::None;
    PlotPoint buffer_[kBatch];
    int count_ = 0;
};

}  // namespace grafolin
