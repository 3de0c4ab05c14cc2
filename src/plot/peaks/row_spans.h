// The rows a device column holding a gap sets: every row from the least to
// the greatest sample of each of its runs of two or more numbers, gathered
// as the union of those spans, so that the column is drawn as one vertical
// line a piece of the union, however many runs it has. The spans arrive in
// index order; the union is kept sorted, each piece apart from the next by
// at least one row, in a fixed room (a drawing allocates nothing): a span
// that finds the room full, and joins no piece, first has the pieces so far
// drawn. The rows set stay the union's either way; only data built to
// defeat the room (more pieces in one column than it holds) costs more
// lines.
#pragma once

#include <cstdint>

namespace grafolin {

class RowSpans {
public:
    static constexpr int kRoom = 32;

    // A run's rows lo..hi (device rows, whole numbers or the reach's
    // edges; either order). draw(lo, hi) for each piece, when the room is
    // full.
    template <typename Draw>
    void add(double a, double b, Draw draw) {
        if (!(a == a) || !(b == b)) return;  // no row to set
        double lo = a < b ? a : b, hi = a < b ? b : a;
        // The pieces the span meets or touches merge into it.
        int first = 0;
        while (first < count_ && piece_[first].hi + 1 < lo) ++first;
        int last = first;
        while (last < count_ && piece_[last].lo <= hi + 1) {
            lo = piece_[last].lo < lo ? piece_[last].lo : lo;
            hi = piece_[last].hi > hi ? piece_[last].hi : hi;
            ++last;
        }
        if (last == first && count_ == kRoom) {
            drawAll(draw);
            first = last = 0;
        }
        // Pieces first .. last - 1 become one: the rest move up or down.
        const int shift = 1 - (last - first);
        if (shift > 0) {
            for (int k = count_ - 1; k >= last; --k) piece_[k + shift] = piece_[k];
        } else if (shift < 0) {
            for (int k = last; k < count_; ++k) piece_[k + shift] = piece_[k];
        }
        count_ += shift;
        piece_[first] = {lo, hi};
    }

    // draw(lo, hi) for each piece, lowest first; then none is left.
    template <typename Draw>
    void drawAll(Draw draw) {
        for (int k = 0; k < count_; ++k) draw(piece_[k].lo, piece_[k].hi);
        count_ = 0;
    }

private:
    struct Piece {
        double lo, hi;
    };
    Piece piece_[kRoom];
    int count_ = 0;
};

}  // namespace grafolin
