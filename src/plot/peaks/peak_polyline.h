// The emitter of the peak-preserving walk: it takes device points in order
// and sends them to the device as batched polylines from a fixed buffer, a
// move wherever the trace is cut. No heap, no state beyond the call.
//
// Far points: a point more than a far margin beyond the band's rows or the
// view's columns (judged on its coordinates before any truncation, so a
// 32-bit wrap never brings it back) is not sent as it is. Each line to or
// from such a point is cut where it leaves the reach rectangle (the band's
// rows and the view's columns widened by the margin on every side), the cut
// end rounded to the nearest whole unit, halves upwards. The margin is 2^25
// where no world transform acts, so that every point up to there goes to
// the device as it is and the pixels are exactly those of the host's own
// polyline (a cut end's rounding moves the line inside the band); it is
// 2^20 under a world transform, so that scaled by up to 64 no coordinate
// reaches 2^27, below where this platform's GDI misplaces lines (2^28) or
// overflows. A point with a coordinate that is not a finite number is left
// out, and the trace resumes with a move at the next finite point.
//
// The clip box: what is drawn is clipped to the band's rows and to the
// view's columns widened by up to 2^14, no further than 16 bits reach once
// the offset is added (so a placeable metafile holds every coordinate
// whenever the plot's own do). A device that keeps every coordinate it is
// sent (a metafile) gets each line with an end outside the box as the
// pieces that set exactly its pixels inside the box (line_pixels.h), every
// coordinate inside the box, so that its bounds cover what the drawing
// shows and no more; any other device gets the line as it is and clips it
// itself, the same pixels.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "plot/arith.h"
#include "plot/device.h"
#include "plot/peaks/line_pixels.h"
#include "plot/plot_surface.h"

namespace grafolin {

inline constexpr double kFarMargin = 33554432.0;             // 2^25 device units
inline constexpr double kTransformedFarMargin = 1048576.0;   // 2^20, under a world transform
inline constexpr std::int32_t kClipColumnMargin = 16384;     // 2^14 device units

// A device point before the shift: whole numbers when within reach, the
// unrounded coordinates otherwise.
struct PeakPoint {
    double x;
    double y;
};

// Where a line is cut: the fraction of the way from its first point, and
// the edge it is cut on (the coordinate that edge fixes, exactly).
struct LineCut {
    double t;
    enum class Axis { None, X, Y } axis = Axis::None;
    double edge = 0.0;
};

struct ReachRectangle {
    double left, right, bottom, top;  // bottom <= top, left <= right

    bool holds(const PeakPoint& p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }

    // The part of the line from p to q inside the rectangle, as fractions
    // t0 <= t1 of the way from p; false when the line misses it.
    bool cut(const PeakPoint& p, const PeakPoint& q, double& t0, double& t1) const {
        LineCut c0{0.0}, c1{1.0};
        const bool meets = cut(p, q, c0, c1);
        t0 = c0.t;
        t1 = c1.t;
        return meets;
    }

    // The same, with the edge each end is cut on.
    bool cut(const PeakPoint& p, const PeakPoint& q, LineCut& c0, LineCut& c1) const {
        c0 = {0.0};
        c1 = {1.0};
        const double dx = q.x - p.x;
        const double dy = q.y - p.y;
        using Axis = LineCut::Axis;
        return edge(-dx, p.x - left, Axis::X, left, c0, c1) && edge(dx, right - p.x, Axis::X, right, c0, c1) &&
               edge(-dy, p.y - bottom, Axis::Y, bottom, c0, c1) && edge(dy, top - p.y, Axis::Y, top, c0, c1);
    }

private:
    // One side: the line's points with d * t <= room lie on the inside.
    static bool edge(double d, double room, LineCut::Axis axis, double at, LineCut& c0, LineCut& c1) {
        if (d == 0.0) return room >= 0.0;
        const double t = room / d;
        if (d < 0.0) {
            if (t > c1.t) return false;
            if (t > c0.t) c0 = {t, axis, at};
        } else {
            if (t < c0.t) return false;
            if (t < c1.t) c1 = {t, axis, at};
        }
        return true;
    }
};

// The reach of one drawing: between the device columns of the view's two
// ends and the band's device rows lowRow..highRow, widened by the margin on
// every side.
inline ReachRectangle reachAround(double oneEndX, double otherEndX, std::int32_t lowRow, std::int32_t highRow,
                                  double margin) {
    return {(oneEndX < otherEndX ? oneEndX : otherEndX) - margin, (oneEndX < otherEndX ? otherEndX : oneEndX) + margin,
            lowRow - margin, highRow + margin};
}

// The clip box of one drawing: the band's device rows lowRow..highRow, and
// the device columns of the view's two ends widened by the column margin,
// but no further than the 16 bits of a placeable metafile reach once the
// offset is added (shift, what the offset adds to a column: the columns
// the plot itself spans are always in).
inline PixelBox clipBoxAround(std::int32_t oneEndX, std::int32_t otherEndX, std::int32_t lowRow, std::int32_t highRow,
                              std::int64_t shift) {
    const std::int64_t left = oneEndX < otherEndX ? oneEndX : otherEndX;
    const std::int64_t right = oneEndX < otherEndX ? otherEndX : oneEndX;
    const std::int64_t lowest = INT16_MIN - shift, highest = INT16_MAX - shift;
    const std::int64_t wideLeft = left - kClipColumnMargin, wideRight = right + kClipColumnMargin;
    return {wideLeft >= lowest ? wideLeft : left < lowest ? left : lowest,
            wideRight <= highest ? wideRight : right > highest ? right : highest, lowRow, highRow};
}

// Where lines end on the device: sent as they are, for the device to clip,
// or cut at the clip box into the pieces that set the same pixels there.
struct LineEnds {
    PixelBox box;
    AxesTurned turned;  // which axes run against the device's
    bool cutAtBox;
};

template <PolylineSurface Frame>
class PeakPolyline {
public:
    PeakPolyline(Frame& frame, const ReachRectangle& reach, const LineEnds& ends)
        : frame_(frame), reach_(reach), ends_(ends),
          fast_(ends.cutAtBox ? ReachRectangle{static_cast<double>(ends.box.left), static_cast<double>(ends.box.right),
                                               static_cast<double>(ends.box.bottom), static_cast<double>(ends.box.top)}
                              : reach) {}
    PeakPolyline(const PeakPolyline&) = delete;
    PeakPolyline& operator=(const PeakPolyline&) = delete;
    ~PeakPolyline() { flush(); }

    // The first point of a segment: no line joins it to what came before.
    void start(const PeakPoint& p) {
        flush();
        current_ = p;
        state_ = stateOf(p);
        pen_.reset();
        if (state_ == Current::WithinReach && (!ends_.cutAtBox || fast_.holds(p))) move(p);
        fastFromHere_ = state_ == Current::WithinReach && (!ends_.cutAtBox || pen_);
    }

    // The common case inline, a line within the fast rectangle (the reach,
    // or the clip box where lines are cut at it) from a point the device's
    // pen is at: a drawing sends every point through here.
    [[gnu::always_inline]] void lineTo(PeakPoint q) {
        if (fastFromHere_ && fast_.holds(q)) {
            add(q);
            current_ = q;
            return;
        }
        lineToAcrossReach(q);
    }

    // A batch goes as lines from the pen's point through the points; where
    // lines are cut at the box, as a polyline that names its first point
    // (a metafile's placeable form has no lines from the pen's point).
    void flush() {
        if (count_ == 0) return;
        if (ends_.cutAtBox) {
            frame_.emitWholePolyline(buffer_, count_ + 1);
        } else {
            frame_.emitPolyline(buffer_ + 1, count_);
        }
        buffer_[0] = buffer_[count_];
        count_ = 0;
    }

private:
    // A line with an end beyond reach or not a finite number, or one that
    // leaves the fast rectangle.
    [[gnu::noinline]] void lineToAcrossReach(const PeakPoint& q) {
        if (fastFromHere_ && ends_.cutAtBox) {
            pen_ = wholePoint(current_);
            direction_ = {0, 0};  // the fast path's lines are not pieces
        }
        fastFromHere_ = false;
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
        LineCut c0{0.0}, c1{1.0};
        if (reach_.cut(current_, q, c0, c1)) {
            const bool fromCut = state_ == Current::BeyondReach;
            const PeakPoint from = fromCut ? along(current_, q, c0) : current_;
            const PeakPoint to = toInside ? q : along(current_, q, c1);
            if (ends_.cutAtBox) {
                cutAtBox(wholePoint(from), wholePoint(to));
            } else {
                if (fromCut) move(from);
                add(to);
            }
        }
        current_ = q;
        state_ = toInside ? Current::WithinReach : Current::BeyondReach;
        fastFromHere_ = state_ == Current::WithinReach && fast_.holds(q) && (!ends_.cutAtBox || pen_ == wholePoint(q));
    }

    // The line from a to b (whole numbers within reach) as the pieces that
    // set its pixels inside the box, every corner inside it too: a move to
    // its first pixel there (unless the pen is at it), the pieces through
    // its last pixel there, and then, where the line goes on out of the
    // box, a last piece of one unit back into the box, which sets that
    // pixel alone.
    void cutAtBox(const WholePoint& a, const WholePoint& b) {
        const LinePixels line(a, b, ends_.turned);
        std::int64_t first = 0, last = 0;
        if (!line.within(ends_.box, first, last)) return;  // no pixel in the box: the pen stays
        const WholePoint entry = line.at(first);
        if (!pen_ || !(*pen_ == entry)) {
            move(toPeakPoint(entry));
            direction_ = {0, 0};
        }
        line.corners(first, last, [&](const WholePoint& p) { piece(p); });
        if (last + 1 == line.steps() && ends_.box.holds(b)) {
            piece(b);
            return;
        }
        const WholePoint end = line.at(last);
        const WholePoint right{end.x + 1, end.y};
        piece(last > first ? line.at(last - 1) : ends_.box.holds(right) ? right : WholePoint{end.x - 1, end.y});
    }

    // A line along an axis or a diagonal to p; one that goes on the way the
    // last one went makes it longer instead (the same pixels).
    void piece(const WholePoint& p) {
        if (p == *pen_) return;
        const WholePoint step{sign(p.x - pen_->x), sign(p.y - pen_->y)};
        if (count_ > 0 && step == direction_) {
            buffer_[count_] = shifted(toPeakPoint(p));
        } else {
            add(toPeakPoint(p));
        }
        direction_ = step;
        pen_ = p;
    }

    static std::int64_t sign(std::int64_t v) { return (v > 0) - (v < 0); }
    static WholePoint wholePoint(const PeakPoint& p) {
        return {static_cast<std::int64_t>(p.x), static_cast<std::int64_t>(p.y)};
    }
    static PeakPoint toPeakPoint(const WholePoint& p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

    static constexpr int kBatch = 512;

    // Where the line's current point is: none yet (or a gap after a point
    // that is not a finite number), beyond reach, or within it.
    enum class Current { None, BeyondReach, WithinReach };

    Current stateOf(const PeakPoint& p) const {
        if (!finite(p)) return Current::None;
        return reach_.holds(p) ? Current::WithinReach : Current::BeyondReach;
    }

    static bool finite(const PeakPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

    // The point where a line is cut, rounded: on the edge it is cut on
    // exactly (worked out from a point far beyond, that coordinate would
    // carry the far point's rounding), the other coordinate along the line.
    static PeakPoint along(const PeakPoint& p, const PeakPoint& q, const LineCut& cut) {
        const double x = cut.axis == LineCut::Axis::X ? cut.edge : p.x + cut.t * (q.x - p.x);
        const double y = cut.axis == LineCut::Axis::Y ? cut.edge : p.y + cut.t * (q.y - p.y);
        return {std::floor(x + 0.5), std::floor(y + 0.5)};
    }

    PlotPoint shifted(const PeakPoint& p) const {
        return frame_.shifted(truncToInt32(p.x), truncToInt32(p.y));
    }

    // Where lines are cut at the box, the next batch names the point it
    // starts from, and the device needs no move.
    void move(const PeakPoint& p) {
        flush();
        buffer_[0] = shifted(p);
        if (ends_.cutAtBox) {
            pen_ = wholePoint(p);
        } else {
            frame_.emitShiftedMove(buffer_[0]);
        }
    }

    // A line to p, into the batch. Where lines are cut at the box, the
    // pen's place is kept off the fast path only: the fast path starts at
    // the pen's point, and lineToAcrossReach takes it up from there.
    [[gnu::always_inline]] void add(const PeakPoint& p) {
        buffer_[++count_] = shifted(p);
        if (count_ == kBatch) flush();
    }

    Frame& frame_;
    ReachRectangle reach_;
    LineEnds ends_;
    ReachRectangle fast_;  // where a line from the pen's point goes straight to the device
    PeakPoint current_{0.0, 0.0};
    Current state_ = Current::None;
    bool fastFromHere_ = false;        // the current point is in fast_, and the pen is at it
    std::optional<WholePoint> pen_;    // where lines are cut at the box: the pen's point, if known
    WholePoint direction_{0, 0};       // the way the last piece went
    PlotPoint buffer_[kBatch + 1] = {};  // the point the batch starts from, then its count_ points
    int count_ = 0;
};

}  // namespace grafolin
