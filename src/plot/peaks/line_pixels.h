// The pixels of a line between whole-number points, as GDI draws it with a
// one-pixel pen, and the few lines that set exactly those of them lying in
// a box. A device that keeps every coordinate it is sent (a metafile, whose
// bounds take in every point and whose placeable form holds 16 bits) is
// sent the latter instead of a line to a point far beyond the band, so that
// its coordinates stay at the band while its pixels stay the line's own.
//
// The rule: along the line's major axis (the one it moves further along;
// the vertical one when both are equal) each step k = 0 .. n - 1 sets one
// pixel, whose minor coordinate is the line's own at that step rounded to
// the nearest whole number, a tie going to the smaller device coordinate;
// the end point itself is left for the next line. Lines along an axis or a
// diagonal have no ties, so the pieces below draw the same on any device.
#pragma once

#include <cstdint>

namespace grafolin {

struct WholePoint {
    std::int64_t x, y;
    bool operator==(const WholePoint&) const = default;
};

// Device pixels, inclusive on every side, in the drawing's logical units.
struct PixelBox {
    std::int64_t left, right, bottom, top;  // left <= right, bottom <= top
    bool holds(const WholePoint& p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }
};

// Which way a device axis runs in logical units: a tie goes to the smaller
// device coordinate, so to the larger logical one where the axis is turned
// around (the vertical axis always, the horizontal one when mirrored).
struct AxesTurned {
    bool x, y;
};

class LinePixels {
public:
    LinePixels(const WholePoint& from, const WholePoint& to, const AxesTurned& turned) : from_(from) {
        const std::int64_t dx = to.x - from.x, dy = to.y - from.y;
        xMajor_ = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy);
        const std::int64_t major = xMajor_ ? dx : dy, minor = xMajor_ ? dy : dx;
        majorSign_ = major < 0 ? -1 : 1;
        minorSign_ = minor < 0 ? -1 : 1;
        steps_ = major < 0 ? -major : major;
        rise_ = minor < 0 ? -minor : minor;
        // A tie rounds the offset up when that moves toward the smaller
        // device coordinate.
        const bool minorTurned = xMajor_ ? turned.y : turned.x;
        tieUp_ = (minorSign_ > 0) == minorTurned;
    }

    std::int64_t steps() const { return steps_; }

    // The pixel of step k (k = steps() is the end point).
    WholePoint at(std::int64_t k) const {
        const std::int64_t major = majorSign_ * k, minor = minorSign_ * offsetAt(k);
        return xMajor_ ? WholePoint{from_.x + major, from_.y + minor} : WholePoint{from_.x + minor, from_.y + major};
    }

    // The steps whose pixels lie in the box: first .. last; false when none.
    bool within(const PixelBox& box, std::int64_t& first, std::int64_t& last) const {
        first = 0;
        last = steps_ - 1;
        const std::int64_t majorFrom = xMajor_ ? from_.x : from_.y, minorFrom = xMajor_ ? from_.y : from_.x;
        limitMajor(xMajor_ ? box.left : box.bottom, xMajor_ ? box.right : box.top, majorFrom, first, last);
        limitMinor(xMajor_ ? box.bottom : box.left, xMajor_ ? box.top : box.right, minorFrom, first, last);
        return first <= last;
    }

    // Calls put(p) for the corners of the pieces that set exactly the pixels
    // of steps first .. last - 1 (first <= last), ending on the pixel of
    // last, which the last piece leaves undrawn: the pixel of first, and
    // each pixel where the run of one minor coordinate begins or ends. Every
    // piece runs along an axis or a diagonal.
    template <typename Put>
    void corners(std::int64_t first, std::int64_t last, Put put) const {
        put(at(first));
        for (std::int64_t j = offsetAt(first); j <= offsetAt(last); ++j) {
            const std::int64_t runFirst = j == offsetAt(first) ? first : firstWithOffset(j);
            const std::int64_t nextRun = firstWithOffset(j + 1);
            const std::int64_t runLast = nextRun - 1 < last ? nextRun - 1 : last;
            if (runFirst != first) put(at(runFirst));
            if (runLast != runFirst) put(at(runLast));
        }
    }

private:
    // The minor offset of step k: k * rise / steps rounded, ties as chosen.
    std::int64_t offsetAt(std::int64_t k) const {
        if (steps_ == 0) return 0;
        return (2 * k * rise_ + steps_ - (tieUp_ ? 0 : 1)) / (2 * steps_);
    }

    // The first step whose offset reaches j (0 <= j): the least k >= 0 with
    // 2 k rise + steps - bias >= 2 steps j; past every step when none does.
    std::int64_t firstWithOffset(std::int64_t j) const {
        if (j <= 0) return 0;
        if (rise_ == 0) return steps_ + 1;
        const std::int64_t need = 2 * steps_ * j - steps_ + (tieUp_ ? 0 : 1);
        return (need + 2 * rise_ - 1) / (2 * rise_);
    }

    void limitMajor(std::int64_t low, std::int64_t high, std::int64_t origin, std::int64_t& first,
                    std::int64_t& last) const {
        // origin + sign * k within low .. high
        const std::int64_t a = majorSign_ > 0 ? low - origin : origin - high;
        const std::int64_t b = majorSign_ > 0 ? high - origin : origin - low;
        if (a > first) first = a;
        if (b < last) last = b;
    }

    void limitMinor(std::int64_t low, std::int64_t high, std::int64_t origin, std::int64_t& first,
                    std::int64_t& last) const {
        // origin + sign * offset(k) within low .. high: offset within lo .. hi
        const std::int64_t lo = minorSign_ > 0 ? low - origin : origin - high;
        const std::int64_t hi = minorSign_ > 0 ? high - origin : origin - low;
        if (hi < 0) {
            last = first - 1;
            return;
        }
        const std::int64_t from = firstWithOffset(lo);
        const std::int64_t to = firstWithOffset(hi + 1) - 1;
        if (from > first) first = from;
        if (to < last) last = to;
    }

    WholePoint from_;
    bool xMajor_ = false;
    std::int64_t majorSign_ = 1, minorSign_ = 1;
    std::int64_t steps_ = 0, rise_ = 0;
    bool tieUp_ = false;
};

}  // namespace grafolin
