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

#include "plot/value_union.h"

namespace grafolin {

template <typename Value, typename Span>
class RunFold {
public:
    explicit RunFold(Span span) : span_(span) {}

    // n (at least 1) numbers from least to greatest, after the samples met
    // so far.
    void numbers(Value least, Value greatest, std::int64_t n) { open_.take(least, greatest, n); }

    // A gap: the run before it is whole.
    void gap() {
        if (open_.length >= 2) run(open_.least, open_.greatest);
        open_ = {};
    }

    // Values least..greatest that runs of two or more, whole between gaps,
    // take (none joins the run before it or after it). Gathered first as
    // values, so that most runs of a column cost no rows of their own; a
    // run apart from a full room's pieces sends them on.
    void run(Value least, Value greatest) {
        if (union_.add(least, greatest)) return;
        sendAll();
        union_.add(least, greatest);
    }

    // The last run is whole: every piece goes to span.
    void finish() {
        gap();
        sendAll();
    }

private:
    void sendAll() {
        for (int k = 0; k < union_.count(); ++k) span_(union_.least(k), union_.greatest(k));
        union_.clear();
    }

    Span span_;
    RunExtent<Value> open_;  // the run being met
    ValueUnion<Value, 4> union_;
};

}  // namespace grafolin
