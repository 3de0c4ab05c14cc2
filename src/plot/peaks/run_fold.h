// The runs of numbers of a device column holding a gap, as its source
// meets them in index order: stretches of numbers (which join the run
// before them), gaps (which end it), and runs already whole between gaps
// (a summary's entries keep the union of such runs' values). Each run of
// two or more numbers gives span(least, greatest) once it is whole; a run of
// one gives none. Where the source splits a run is no matter: a run's
// extremes are those of its stretches.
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
        if (length_ >= 2) span_(least_, greatest_);
        length_ = 0;
    }

    // Values least..greatest that runs of two or more, whole between gaps,
    // take (none joins the run before it or after it).
    void run(Value least, Value greatest) { span_(least, greatest); }

    // The last run is whole.
    void finish() { gap(); }

private:
    Span span_;
    Value least_{}, greatest_{};
    std::int64_t length_ = 0;  // of the run being met
};

}  // namespace grafolin
