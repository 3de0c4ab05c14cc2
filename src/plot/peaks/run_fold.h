// The runs of numbers of a device column holding a gap, as its source
// meets them in index order: stretches of numbers (which join the run
// before them), gaps (which end it), and runs already whole between gaps
// (a summary's entries keep the union of such runs' values). The runs of
// two or more numbers give their values' union to span(least, greatest), a
// piece at a time; a run of one gives none. Where the source splits a run
// is no matter (a run's extremes are those of its stretches), nor how the
// union is cut into pieces: the rows they set are the same.
#pragma once

#include <cstdint>

namespace grafolin {

template <typename Value, typename Span>
class RunFold {
public:
    explicit RunFold(Span span) : span_(span) {}

    // n (at least 1) numbers from least to greatest, after the samples met
    // so far.
    void numbers(Value least, Value greatest, std::int64_t n) {
        if (length_ == 0) {
            least_ = least;
            greatest_ = greatest;
        } else {
            least_ = least < least_ ? least : least_;
            greatest_ = greatest > greatest_ ? greatest : greatest_;
        }
        length_ += n;
    }

    // A gap: the run before it is whole.
    void gap() {
        if (length_ >= 2) run(least_, greatest_);
        length_ = 0;
    }

    // Values least..greatest that runs of two or more, whole between gaps,
    // take (none joins the run before it or after it).
    void run(Value least, Value greatest) {
        // Gathered first as values: the pieces a run overlaps (shares a
        // value with) merge into it, and the rows of the merged piece are
        // the rows of its runs, so most runs of a column cost no rows of
        // their own. A run apart from a full room's pieces sends them on.
        int first = 0;
        while (first < pieces_ && greatestOf_[first] < least) ++first;
        int last = first;
        while (last < pieces_ && leastOf_[last] <= greatest) {
            least = leastOf_[last] < least ? leastOf_[last] : least;
            greatest = greatestOf_[last] > greatest ? greatestOf_[last] : greatest;
            ++last;
        }
        if (last == first && pieces_ == kRoom) {
            sendAll();
            first = last = 0;
        }
        const int shift = 1 - (last - first);
        if (shift > 0) {
            for (int k = pieces_ - 1; k >= last; --k) leastOf_[k + 1] = leastOf_[k], greatestOf_[k + 1] = greatestOf_[k];
        } else if (shift < 0) {
            for (int k = last; k < pieces_; ++k) leastOf_[k + shift] = leastOf_[k], greatestOf_[k + shift] = greatestOf_[k];
        }
        pieces_ += shift;
        leastOf_[first] = least;
        greatestOf_[first] = greatest;
    }

    // The last run is whole: every piece goes to span.
    void finish() {
        gap();
        sendAll();
    }

private:
    static constexpr int kRoom = 4;

    void sendAll() {
        for (int k = 0; k < pieces_; ++k) span_(leastOf_[k], greatestOf_[k]);
        pieces_ = 0;
    }

    Span span_;
    Value least_{}, greatest_{};
    std::int64_t length_ = 0;  // of the run being met
    int pieces_ = 0;
    Value leastOf_[kRoom + 1] = {}, greatestOf_[kRoom + 1] = {};  // one beyond the room, which no piece takes
};

}  // namespace grafolin
