// The rows a device column holding a gap sets: every row from the least to
// the greatest sample of each of its runs of two or more numbers, gathered
// as a set, so that the column is drawn as one vertical line a piece of
// their union, lowest first, whatever order the runs came in and however
// many there are. Rows beyond the band are held one row beyond its edge:
// the clip leaves them unset either way, and so the set's room is the
// band's rows and one a side, a bit each (a drawing allocates nothing).
// A second level of bits marks the words a span fills whole, so a tall span
// costs a few words, not one for every 64 rows.
#pragma once

#include <cstdint>

namespace grafolin {

class RowSet {
public:
    static constexpr std::int64_t kRows = 32768 + 64;  // the tallest band's rows and one a side
    static constexpr std::int64_t kWords = kRows / 64;

    // The rows lowest .. highest (the band's and one a side).
    RowSet(std::int64_t lowest, std::int64_t highest)
        : lowest_(lowest), highest_(highest - lowest < kRows ? highest : lowest + kRows - 1) {}

    // Rows a..b (either order; whole numbers, or beyond the band), held
    // within the set's rows. A row that is not a number sets none.
    void add(double a, double b) {
        if (!(a == a) || !(b == b)) return;
        const double lo = within(a < b ? a : b), hi = within(a < b ? b : a);
        set(static_cast<std::int64_t>(lo) - lowest_, static_cast<std::int64_t>(hi) - lowest_);
    }

    // draw(lo, hi) for each piece of the set, lowest first; then the set is
    // empty.
    template <typename Draw>
    void drawAll(Draw draw) {
        if (firstWord_ > lastWord_) return;
        std::int64_t start = -1;  // the piece being met, from this row
        for (std::int64_t w = firstWord_; w <= lastWord_; ++w) {
            std::uint64_t bits = isFull(w) ? ~std::uint64_t{0} : fine_[w];
            fine_[w] = 0;
            std::int64_t at = 0;  // bits below `at` taken
            while (at < 64) {
                if (start < 0) {
                    const std::uint64_t ahead = bits >> at;
                    if (ahead == 0) break;
                    at += __builtin_ctzll(ahead);
                    start = w * 64 + at;
                } else {
                    const std::uint64_t unset = ~bits >> at;
                    if (unset == 0) break;
                    at += __builtin_ctzll(unset);
                    draw(static_cast<double>(lowest_ + start), static_cast<double>(lowest_ + w * 64 + at - 1));
                    start = -1;
                }
            }
        }
        if (start >= 0) draw(static_cast<double>(lowest_ + start), static_cast<double>(lowest_ + lastWord_ * 64 + 63));
        for (std::int64_t k = firstWord_ / 64; k <= lastWord_ / 64; ++k) full_[k] = 0;
        firstWord_ = kWords;
        lastWord_ = -1;
    }

private:
    double within(double row) const {
        const auto lowest = static_cast<double>(lowest_), highest = static_cast<double>(highest_);
        return row < lowest ? lowest : row > highest ? highest : row;
    }

    static std::uint64_t bitsFrom(std::int64_t from) { return ~std::uint64_t{0} << from; }
    static std::uint64_t bitsThrough(std::int64_t through) { return ~std::uint64_t{0} >> (63 - through); }

    bool isFull(std::int64_t w) const { return (full_[w / 64] >> (w % 64)) & 1; }

    // Offsets first..last of the set's rows.
    void set(std::int64_t first, std::int64_t last) {
        const std::int64_t wf = first / 64, wl = last / 64;
        if (wf == wl) {
            fine_[wf] |= bitsFrom(first % 64) & bitsThrough(last % 64);
        } else {
            fine_[wf] |= bitsFrom(first % 64);
            fine_[wl] |= bitsThrough(last % 64);
            if (wf + 1 <= wl - 1) fill(full_, wf + 1, wl - 1);
        }
        firstWord_ = wf < firstWord_ ? wf : firstWord_;
        lastWord_ = wl > lastWord_ ? wl : lastWord_;
    }

    static void fill(std::uint64_t* words, std::int64_t first, std::int64_t last) {
        const std::int64_t wf = first / 64, wl = last / 64;
        if (wf == wl) {
            words[wf] |= bitsFrom(first % 64) & bitsThrough(last % 64);
            return;
        }
        words[wf] |= bitsFrom(first % 64);
        for (std::int64_t w = wf + 1; w < wl; ++w) words[w] = ~std::uint64_t{0};
        words[wl] |= bitsThrough(last % 64);
    }

    std::int64_t lowest_, highest_;
    std::int64_t firstWord_ = kWords, lastWord_ = -1;  // the words rows were set in
    std::uint64_t fine_[kWords] = {};
    std::uint64_t full_[(kWords + 63) / 64] = {};
};

}  // namespace grafolin
