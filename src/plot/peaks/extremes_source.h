// Where the peak walk gets a column's extremes: the least and the greatest
// sample of an index range, each with the offset of its first occurrence.
// The scan reads every sample of the range with the SIMD kernels the module
// chose.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "plot/record_bound.h"
#include "plot/scan/scan_kernels.h"
#include "plot/summary/summary.h"

namespace grafolin {

template <typename S>
concept ExtremesSource = requires(const S& source, std::int32_t a, std::int32_t b) {
    // Samples a..b, a <= b, inside the record.
    source.extremes(a, b);
};

// The runs of samples a..b, one stretch of numbers at a time, to a run
// fold (run_fold.h): each gap found by firstGap, each stretch's extremes
// by extremes, of the source given.
template <typename Sample, typename Source, typename Fold>
void runsOneByOne(const Source& source, const Sample* samples, std::int32_t a, std::int32_t b, Fold& fold) {
    for (std::int64_t next = a; next <= b;) {
        const auto j = static_cast<std::int32_t>(next);
        if (isGap(samples[j])) {
            fold.gap();
            ++next;
            continue;
        }
        const std::optional<std::int32_t> gap = j < b ? source.firstGap(j + 1, b) : std::nullopt;
        const std::int32_t end = gap ? *gap - 1 : b;
        const auto e = source.extremes(j, end);
        fold.numbers(e.least, e.greatest, static_cast<std::int64_t>(end) - j + 1);
        next = static_cast<std::int64_t>(end) + 1;
    }
}

template <typename Sample>
class ScanSource {
public:
    ScanSource(const Sample* samples, const ScanKernels& kernels) : samples_(samples), kernels_(kernels) {}

    ExtremesOf<ValueOf<Sample>> extremes(std::int32_t a, std::int32_t b) const {
        return scanExtremes(kernels_, samples_ + a, static_cast<std::size_t>(static_cast<std::int64_t>(b) - a + 1));
    }

    // The first gap among samples a..b, for samples that can have gaps.
    std::optional<std::int32_t> firstGap(std::int32_t a, std::int32_t b) const
        requires kHasGaps<Sample>
    {
        const auto n = static_cast<std::size_t>(static_cast<std::int64_t>(b) - a + 1);
        const std::size_t at = scanFirstGap(kernels_, samples_ + a, n);
        return at < n ? std::optional<std::int32_t>(static_cast<std::int32_t>(a + static_cast<std::int64_t>(at)))
                      : std::nullopt;
    }

    // The runs of numbers among samples a..b, to a run fold, for samples
    // that can have gaps.
    template <typename Fold>
    void runs(std::int32_t a, std::int32_t b, Fold& fold) const
        requires kHasGaps<Sample>
    {
        runsOneByOne(*this, samples_, a, b, fold);
    }

    // Any range of the record: the scan reads what it needs.
    bool covers(std::int32_t, std::int32_t) const { return true; }

    // The first of samples a..b whose value holds, nothing when none does:
    // the range scanned a block at a time, and only a block that may hold
    // one (mayHold of its extremes) searched sample by sample.
    template <typename Holds, typename MayHold>
    std::optional<std::int32_t> firstWhere(std::int32_t a, std::int32_t b, Holds holds, MayHold mayHold) const {
        constexpr auto kBlock = static_cast<std::int64_t>(kScanBlock);
        for (std::int64_t from = a; from <= b; from += kBlock) {
            const std::int64_t to = b - from < kBlock ? b : from + kBlock - 1;
            const auto e = extremes(static_cast<std::int32_t>(from), static_cast<std::int32_t>(to));
            if (!mayHold(e.least, e.greatest)) continue;
            for (std::int64_t j = from; j <= to; ++j) {
                if (holds(valueOf<Sample>(samples_[j]))) return static_cast<std::int32_t>(j);
            }
        }
        return std::nullopt;
    }

private:
    const Sample* samples_;
    const ScanKernels& kernels_;
};

// A summary's extremes where it covers the range, the scan's beyond it.
// The summarised count is taken once, when the source is made, at the start
// of a drawing: an append meanwhile changes nothing this drawing reads, and
// every sample beyond that count is read from the samples. firstWhere
// answers only inside what the summary covers.
template <typename Sample>
class SummarySource {
public:
    SummarySource(const SampleSummary<Sample>& summary, const ScanKernels& kernels)
        : summary_(summary.reader()), view_(summary.view()), kernels_(kernels), scan_(view_.samples, kernels) {}

    // The count this source took, and the samples it reads.
    const SummaryView<Sample>& view() const { return view_; }

    bool covers(std::int32_t a, std::int32_t b) const { return a >= 0 && b < view_.count; }

    // The same source for one record: the summary reads no sample past
    // the record's bound ahead of the columns.
    SummarySource within(RecordBound record) const {
        SummarySource bounded = *this;
        bounded.bound_ = record.below(view_.count);
        return bounded;
    }

    // A range shorter than a block holds no entry of the summary's: the
    // samples are all it could read, so they are read at once.
    ExtremesOf<ValueOf<Sample>> extremes(std::int32_t a, std::int32_t b) const {
        const bool holdsABlock = static_cast<std::int64_t>(b) - a + 1 >= kSummaryBlock;
        return holdsABlock && covers(a, b) ? summary_.extremes(view_, kernels_, a, b, bound_)
                                           : scan_.extremes(a, b);
    }

    // The runs of numbers among samples a..b, to a run fold, for samples
    // that can have gaps: through the summary's entries where it covers a
    // range of a block or more, by the scan otherwise.
    template <typename Fold>
    void runs(std::int32_t a, std::int32_t b, Fold& fold) const
        requires kHasGaps<Sample>
    {
        const bool holdsABlock = static_cast<std::int64_t>(b) - a + 1 >= kSummaryBlock;
        if (holdsABlock && covers(a, b)) {
            summary_.runs(view_, kernels_, a, b, fold);
        } else {
            scan_.runs(a, b, fold);
        }
    }

    // The pieces of a..b (inside what the summary covers) a view query
    // counts: see SummaryReader::tallies.
    template <typename Samples, typename Tally>
    void tallies(std::int32_t a, std::int32_t b, Samples samples, Tally tally) const {
        summary_.tallies(view_, a, b, samples, tally);
    }

    // The tally of samples a..b, read (a partial block, or a block that
    // holds a gap or a finite end).
    TallyOf<Sample> tallyOfSamples(std::int32_t a, std::int32_t b) const {
        return scanTally(kernels_, view_.samples + a, static_cast<std::size_t>(static_cast<std::int64_t>(b) - a + 1));
    }

    // Through the summary's entries where it covers the range, by the scan
    // beyond.
    template <typename Holds, typename MayHold>
    std::optional<std::int32_t> firstWhere(std::int32_t a, std::int32_t b, Holds holds, MayHold mayHold) const {
        if (!covers(a, b)) return scan_.firstWhere(a, b, holds, mayHold);
        return summary_.firstWhere(view_, kernels_, a, b, holds, mayHold);
    }

private:
    SummaryReader<Sample> summary_;
    SummaryView<Sample> view_;
    const ScanKernels& kernels_;
    ScanSource<Sample> scan_;
    RecordBound bound_{view_.count};  // what the summary may read ahead of the columns
};

// A source that reads ahead of the columns (a summary fetching the pages
// where the next columns end) reads no further than a record's last drawn
// sample: no sample outside the record is ever read.
template <ExtremesSource Source>
auto withinRecord(const Source& source, RecordBound record) {
    if constexpr (requires { source.within(record); }) {
        return source.within(record);
    } else {
        return source;
    }
}

// use(source) with the source a drawing or a query of these samples reads:
// a summary's, its view taken once, here, when one is given that was last
// given these very samples; the samples' own otherwise.
template <typename Sample, typename Use>
void withExtremesSource(const Sample* samples, const ScanKernels& kernels, const SampleSummary<Sample>* summary,
                        Use use) {
    std::optional<SummarySource<Sample>> summarised;
    if (summary != nullptr) summarised.emplace(*summary, kernels);
    if (summarised && summarised->view().samples == samples) {
        use(*summarised);
    } else {
        use(ScanSource<Sample>(samples, kernels));
    }
}

}  // namespace grafolin
