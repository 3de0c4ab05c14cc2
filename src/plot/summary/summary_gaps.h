// What a summary keeps of an entry whose samples hold a gap or stand at
// their type's finite end (where an infinity may stand), so that a device
// column or a view query holding any number of them costs what one without
// does: a few entries a level, never a sample between.
//
// - RunShape: the entry's runs of numbers as a column holding a gap draws
//   them (run_fold.h): its first run (up to its first gap) and its last
//   (after its last gap), which join the runs of the entries beside it, and
//   the union of the values of the runs between, which join none: a few
//   pieces, or more than the room (the entry is then read below it). The
//   rows of a value interval are an interval, the row rule being monotone,
//   so the union's pieces set exactly the rows its runs set.
// - A view tally (TallyOf, extremes.h): what a view query counts of the
//   entry: its gaps, its infinities, and the extremes of its other samples
//   with where each first occurs.
//
// Values are kept as the kinds' value rule makes them (an infinity as its
// type's greatest or least finite value), in the samples' own type.
#pragma once

#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "plot/extremes.h"
#include "plot/scan/scan_kernels.h"
#include "plot/value_union.h"

namespace grafolin {

// Whether an entry's extremes say its samples hold a gap or stand at the
// type's finite end: what a summary keeps more of.
template <typename Sample>
constexpr bool entryIsSpecial(Sample least, Sample greatest) {
    if constexpr (kHasGaps<Sample>) {
        constexpr Sample kMax = std::numeric_limits<Sample>::max();
        return isGap(least) || least <= -kMax || greatest >= kMax;
    } else {
        return false;
    }
}

template <typename Sample, int K>
struct [[gnu::packed]] RunShape {
    static constexpr int kRoom = K;
    Sample headLeast, headGreatest;  // from the first sample to the first gap
    Sample tailLeast, tailGreatest;  // from the sample after the last gap to the last
    Sample innerLeast[K], innerGreatest[K];  // the union between, lowest first
    // The first run's length (0, 1, or 2: two or more) and the last's, two
    // bits each, then the union's pieces (K + 1: more than the room).
    std::uint8_t form;
    static_assert(K + 1 < 16, "the pieces fit four bits");

    int headLength() const { return form & 3; }
    int tailLength() const { return (form >> 2) & 3; }
    int pieces() const { return form >> 4; }
    bool overflows() const { return pieces() > K; }

    // Its runs, to a run fold (or a shape builder), as the samples give them.
    template <typename Fold>
    void replay(Fold& fold) const {
        using Value = ValueOf<Sample>;
        if (headLength() > 0) fold.numbers(static_cast<Value>(headLeast), static_cast<Value>(headGreatest), headLength());
        fold.gap();
        for (int k = 0; k < pieces() && k < K; ++k) fold.run(static_cast<Value>(innerLeast[k]), static_cast<Value>(innerGreatest[k]));
        if (tailLength() > 0) fold.numbers(static_cast<Value>(tailLeast), static_cast<Value>(tailGreatest), tailLength());
    }
};

// Builds the run shape of samples met in index order, through the run
// fold's calls: the first run until a gap, then the union of the runs
// whole between gaps, and the run still open at the end as the last.
template <typename Sample, int K>
class ShapeBuilder {
public:
    using Value = ValueOf<Sample>;

    void numbers(Value least, Value greatest, std::int64_t n) { (seenGap_ ? open_ : head_).take(least, greatest, n); }

    void gap() {
        if (!seenGap_) {
            seenGap_ = true;
            return;
        }
        if (open_.length >= 2) run(open_.least, open_.greatest);
        open_ = {};
    }

    // Values least..greatest of runs whole between gaps, in the union.
    void run(Value least, Value greatest) {
        if (!overflows_ && !union_.add(least, greatest)) overflows_ = true;
    }

    // Runs between gaps that did not fit a room: the union is not known.
    void overflow() { overflows_ = true; }

    bool holdsGap() const { return seenGap_; }

    RunShape<Sample, K> shape() const {
        RunShape<Sample, K> s{};
        s.headLeast = static_cast<Sample>(head_.least);
        s.headGreatest = static_cast<Sample>(head_.greatest);
        s.tailLeast = static_cast<Sample>(open_.least);
        s.tailGreatest = static_cast<Sample>(open_.greatest);
        const int pieces = overflows_ ? K + 1 : union_.count();
        for (int k = 0; k < K; ++k) {
            s.innerLeast[k] = k < pieces ? static_cast<Sample>(union_.least(k)) : Sample{};
            s.innerGreatest[k] = k < pieces ? static_cast<Sample>(union_.greatest(k)) : Sample{};
        }
        s.form = static_cast<std::uint8_t>(lengthClass(head_.length) | (lengthClass(open_.length) << 2) | (pieces << 4));
        return s;
    }

private:
    static int lengthClass(std::int64_t n) { return n < 2 ? static_cast<int>(n) : 2; }

    RunExtent<Value> head_, open_;
    bool seenGap_ = false;
    bool overflows_ = false;
    ValueUnion<Value, K> union_;
};

// Builds a view tally of samples met in index order (offsets from the
// entry's first sample), by the view query's own reduction.
template <typename Sample>
class TallyBuilder {
public:
    // n numbers (neither gaps nor infinities) from least to greatest.
    void numbers(Sample least, std::uint32_t leastAt, Sample greatest, std::uint32_t greatestAt, std::uint32_t n) {
        if (n == 0) return;
        if (count_ == 0 || least < t_.least) t_.least = least, t_.leastAt = leastAt;
        if (count_ == 0 || greatest > t_.greatest) t_.greatest = greatest, t_.greatestAt = greatestAt;
        count_ += n;
    }
    // A tally of span samples from offset on.
    void tally(const TallyOf<Sample>& t, std::uint32_t offset, std::uint32_t span) {
        t_.gaps += t.gaps;
        t_.infinite += t.infinite;
        numbers(t.least, offset + t.leastAt, t.greatest, offset + t.greatestAt, span - t.gaps - t.infinite);
    }

    const TallyOf<Sample>& result() const { return t_; }

private:
    TallyOf<Sample> t_{};
    std::uint32_t count_ = 0;
};

// A tally no one asks for: a block's shape alone.
template <typename Sample>
struct NoTally {};

// The runs of samples[0 .. n), found by the runs kernel a block at a time,
// to a run fold or a shape builder, a gap between two runs and wherever
// one is met before the first or after the last (a run that goes on into
// the next block goes on in the fold).
template <typename Sample, typename Fold>
void runsOfSamples(const ScanKernels& kernels, const Sample* samples, std::size_t n, Fold& fold) {
    using Value = ValueOf<Sample>;
    RunOf<Sample> runs[kScanBlock / 2 + 1];
    for (std::size_t from = 0; from < n; from += kScanBlock) {
        const std::size_t length = n - from < kScanBlock ? n - from : kScanBlock;
        const std::size_t count = scanRuns(kernels, samples + from, length, runs);
        std::size_t next = 0;  // the first sample of the block not yet met
        for (std::size_t k = 0; k < count; ++k) {
            if (runs[k].first > next) fold.gap();
            fold.numbers(static_cast<Value>(runs[k].least), static_cast<Value>(runs[k].greatest),
                         std::int64_t{runs[k].last} - runs[k].first + 1);
            next = std::size_t{runs[k].last} + 1;
        }
        if (next < length) fold.gap();
    }
}

// The run shape of samples[0 .. n), and their view tally,
// by the tally kernel, as the tally of n samples from offset.
template <typename Sample, typename Shape, typename Tally>
void describeSamples(const ScanKernels& kernels, const Sample* samples, std::size_t n, std::uint32_t offset,
                     Shape& shape, Tally& tally) {
    runsOfSamples(kernels, samples, n, shape);
    if constexpr (!std::is_same_v<Tally, NoTally<Sample>>) {
        tally.tally(scanTally(kernels, samples, n), offset, static_cast<std::uint32_t>(n));
    }
}

// A gap that carries the number of a block's run shape, in its payload: a
// block entry that holds a gap keeps gaps for its extremes (what every
// reader asks of it), so they say where its shape is at no cost in memory.
template <typename Sample>
struct ShapeNumber {
    using Bits = std::conditional_t<sizeof(Sample) == 8, std::uint64_t, std::uint32_t>;
    static constexpr int kPayload = sizeof(Sample) == 8 ? 51 : 22;  // a quiet gap's free bits
    static constexpr Bits kQuiet = static_cast<Bits>(sizeof(Sample) == 8 ? 0x7FF8000000000000u : 0x7FC00000u);
    static constexpr Bits kLow = (Bits{1} << kPayload) - 1;

    static void set(Sample& least, Sample& greatest, std::uint32_t number) {
        least = std::bit_cast<Sample>(static_cast<Bits>(kQuiet | (Bits{number} & kLow)));
        greatest = std::bit_cast<Sample>(static_cast<Bits>(kQuiet | ((Bits{number} >> (kPayload - 1)) >> 1)));
    }
    static std::uint32_t of(Sample least, Sample greatest) {
        const Bits low = std::bit_cast<Bits>(least) & kLow, high = std::bit_cast<Bits>(greatest) & kLow;
        return static_cast<std::uint32_t>(low | ((high << (kPayload - 1)) << 1));
    }
};
static_assert(ShapeNumber<float>::kPayload + ShapeNumber<float>::kPayload >= 32, "a shape's number fits two gaps");

}  // namespace grafolin
