// What a drawing asks of a summary's data (summary_levels.h): the
// extremes of an index range with their first occurrences, and the first
// sample of a range whose value holds. A reader of the data the summary
// owns; building it is SampleSummary's (summary.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>

#include "plot/record_bound.h"
#include "plot/scan/scan_kernels.h"
#include "plot/summary/summary_gaps.h"
#include "plot/summary/summary_levels.h"
#include "plot/summary/summary_read_ahead.h"

namespace grafolin {

template <typename Sample>
class SummaryReader {
public:
    using Value = ValueOf<Sample>;
    using View = SummaryView<Sample>;

    explicit SummaryReader(const SummaryData<Sample>& data) : data_(data) {}

    View view() const { return data_.view(); }

    // The least and the greatest of samples a..b (0 <= a <= b < the view's
    // count), each with the offset from a of its first occurrence. A call of
    // its own, not inlined into the walk's flattened column: one copy of it
    // serves every column.
    // Ahead of the range it reads only samples the bound holds (and below
    // the view's count): a drawing passes its record's.
    [[gnu::noinline]] ExtremesOf<Value> extremes(const View& view, const ScanKernels& kernels, std::int32_t a,
                                              std::int32_t b, RecordBound bound) const {
        const std::int64_t width = static_cast<std::int64_t>(b) - a + 1;
        if (width >= kFetchAheadFrom) {
            prefetchAround(view.samples, view.count, data_, b + width);
            touchPagesAround(view.samples, view.count, data_, b + kTouchAhead * width, bound);
        }
        Extremes found;
        forEachRun(
            view, a, b,
            [&](std::int32_t from, std::int32_t to) {
                const Piece p = samplesPiece(view, kernels, from, to);
                found.offer(p.least, p.leastAt, p.greatest, p.greatestAt);
            },
            [&](int level, std::int32_t lo, std::int32_t hi) {
                data_.atLevel(level, [&](const auto& entriesOfLevel) {
                    entriesOfLevel.visit(lo, hi, [&](std::int32_t i, const auto& e) {
                        const auto first = static_cast<std::int32_t>(i * summarySpan(level));
                        found.offer(e.least, first + static_cast<std::int32_t>(e.leastAt), e.greatest,
                                    first + static_cast<std::int32_t>(e.greatestAt));
                    });
                });
            });
        return {static_cast<Value>(found.least), static_cast<Value>(found.greatest),
                static_cast<std::size_t>(found.leastAt - a), static_cast<std::size_t>(found.greatestAt - a)};
    }

    // The first of samples a..b (0 <= a <= b < the view's count) whose value holds:
    // holds(v) for a sample, mayHold(least, greatest) for a run of samples,
    // which must answer exactly whether some value of the run holds (as any
    // monotone threshold does). Nothing when none does.
    template <typename Holds, typename MayHold>
    std::optional<std::int32_t> firstWhere(const View& view, const ScanKernels& kernels, std::int32_t a, std::int32_t b,
                                           Holds holds, MayHold mayHold) const {
        std::optional<std::int32_t> found;
        auto offer = [&](const Piece& piece) {
            if (!found && mayHold(piece.least, piece.greatest)) found = firstInPiece(view, piece, holds, mayHold);
        };
        forEachRun(
            view, a, b, [&](std::int32_t from, std::int32_t to) { offer(samplesPiece(view, kernels, from, to)); },
            [&](int level, std::int32_t lo, std::int32_t hi) {
            for (std::int32_t i = lo; i <= hi && !found; ++i) offer(pieceAt(level, i));
        });
        return found;
    }

    // The runs of numbers among samples a..b (0 <= a <= b < the view's
    // count), to a run fold (the walk's, for a column holding a gap): an
    // entry without a gap is a stretch of numbers, one with a gap gives its
    // shape, and only an entry whose runs between gaps overflow its shape's
    // room is taken below it (a block's, from its samples); the partial
    // blocks at the ends are read. Only for samples that can have gaps.
    template <typename Fold>
    void runs(const View& view, const ScanKernels& kernels, std::int32_t a, std::int32_t b, Fold& fold) const
        requires kHasGaps<Sample>
    {
        forEachRun(
            view, a, b, [&](std::int32_t from, std::int32_t to) { samplesRuns(view, kernels, from, to, fold); },
            [&](int level, std::int32_t lo, std::int32_t hi) {
                data_.atLevel(level, [&](const auto& entries) {
                    entries.visit(lo, hi, [&](std::int32_t i, const auto& e) { entryRuns(view, kernels, level, i, e, fold); });
                });
            });
    }

    // The pieces of a..b a view query counts, in index order: samples(from,
    // to) for the partial blocks and for blocks that hold a gap or a finite
    // end (whose samples are read), tally(t, first, span) for every other
    // entry, a group's side giving its tally where its samples hold those.
    template <typename Samples, typename Tally>
    void tallies(const View& view, std::int32_t a, std::int32_t b, Samples samples, Tally tally) const {
        forEachRun(view, a, b, samples, [&](int level, std::int32_t lo, std::int32_t hi) {
            data_.atLevel(level, [&](const auto& entries) {
                entries.visit(lo, hi, [&](std::int32_t i, const auto& e) {
                    const auto first = static_cast<std::int32_t>(i * summarySpan(level));
                    const auto span = static_cast<std::uint32_t>(summarySpan(level));
                    const Sample least = e.least, greatest = e.greatest;
                    if (!entryIsSpecial(least, greatest)) {
                        tally(TallyOf<Sample>{least, greatest, e.leastAt, e.greatestAt, 0, 0}, first, span);
                    } else if constexpr (requires { e.side; }) {
                        tally(data_.groupSides.at(e.side).view, first, span);
                    } else {
                        samples(first, static_cast<std::int32_t>(first + (span - 1)));
                    }
                });
            });
        });
    }

private:
    const SummaryData<Sample>& data_;

    // The runs of samples from..to, read.
    template <typename Fold>
    static void samplesRuns(const View& view, const ScanKernels& kernels, std::int32_t from, std::int32_t to,
                            Fold& fold) {
        runsOfSamples(kernels, view.samples + from, static_cast<std::size_t>(static_cast<std::int64_t>(to) - from + 1),
                      fold);
    }

    // The runs of entry i of a level, e.
    template <typename Entry, typename Fold>
    void entryRuns(const View& view, const ScanKernels& kernels, int level, std::int32_t i, const Entry& e,
                   Fold& fold) const {
        const std::int64_t span = summarySpan(level);
        const Sample least = e.least, greatest = e.greatest;
        if (!isGap(least)) {
            fold.numbers(static_cast<Value>(least), static_cast<Value>(greatest), span);
            return;
        }
        if constexpr (!requires { e.side; }) {
            const BlockShape<Sample>& shape = data_.blockShapes.at(ShapeNumber<Sample>::of(least, greatest));
            if (shape.overflows()) {
                samplesRuns(view, kernels, static_cast<std::int32_t>(i * span), static_cast<std::int32_t>(i * span + span - 1),
                            fold);
            } else {
                shape.replay(fold);
            }
        } else {
            const GroupSide<Sample>& side = data_.groupSides.at(e.side);
            if (!side.runs.overflows()) {
                side.runs.replay(fold);
                return;
            }
            // The runs overflow the group's room: its children's own.
            const std::int32_t first = i * kSummaryFanOut;
            data_.atLevel(level - 1, [&](const auto& below) {
                below.visit(first, first + kSummaryFanOut - 1,
                            [&](std::int32_t child, const auto& c) { entryRuns(view, kernels, level - 1, child, c, fold); });
            });
        }
    }

    // A run of samples whose extremes are known, with the samples where
    // each first occurs: an entry of a level, or a partial block read from
    // the samples (level -1).
    struct Piece {
        int level;
        std::int32_t first, last;  // the run's samples
        Value least, greatest;
        std::int32_t leastAt, greatestAt;
    };

    // The first sample of a piece that holds, the piece known to have one:
    // searched for in a partial block; in an entry, found by descending
    // through the first child that may hold one down to one block, which is
    // searched.
    template <typename Holds, typename MayHold>
    std::int32_t firstInPiece(const View& view, const Piece& piece, Holds holds, MayHold mayHold) const {
        std::int64_t from = piece.first, to = piece.last;
        if (piece.level >= 0) {
            std::int64_t index = piece.first / summarySpan(piece.level);
            for (int level = piece.level; level > 0;) {
                --level;
                index *= kSummaryFanOut;
                // One of the children holds; the bound keeps the search among
                // them whatever the entries say.
                for (int child = 1; child < kSummaryFanOut; ++child, ++index) {
                    const Piece p = pieceAt(level, static_cast<std::int32_t>(index));
                    if (mayHold(p.least, p.greatest)) break;
                }
            }
            from = index * kSummaryBlock;
            to = from + kSummaryBlock - 1;
        }
        while (from < to && !holds(valueOf<Sample>(view.samples[from]))) ++from;
        return static_cast<std::int32_t>(from);
    }

    // The extremes of the pieces offered so far, in index order, by the one
    // reduction. Integers held in 64 bits and doubles from the infinities
    // (which no value is), so that the first piece wins whatever its values;
    // a piece with a gap makes them a gap.
    using Wide = std::conditional_t<std::is_floating_point_v<Value>, double, std::int64_t>;
    struct Extremes {
        Wide least = std::numeric_limits<Wide>::has_infinity ? std::numeric_limits<Wide>::infinity()
                                                             : std::numeric_limits<Wide>::max();
        Wide greatest = std::numeric_limits<Wide>::has_infinity ? -std::numeric_limits<Wide>::infinity()
                                                                : std::numeric_limits<Wide>::min();
        std::int32_t leastAt = 0, greatestAt = 0;

        void offer(Value low, std::int32_t lowAt, Value high, std::int32_t highAt) {
            keepLeast(least, leastAt, Wide{low}, lowAt);
            keepGreatest(greatest, greatestAt, Wide{high}, highAt);
        }
    };

    static Piece samplesPiece(const View& view, const ScanKernels& kernels, std::int32_t from, std::int32_t to) {
        const ExtremesOf<Value> e = scanExtremes(kernels, view.samples + from, static_cast<std::size_t>(to - from + 1));
        return {-1,
                from,
                to,
                e.least,
                e.greatest,
                from + static_cast<std::int32_t>(e.leastAt),
                from + static_cast<std::int32_t>(e.greatestAt)};
    }

    template <typename Entry>
    static Piece pieceOf(int level, std::int32_t index, const Entry& e) {
        const auto first = static_cast<std::int32_t>(index * summarySpan(level));
        return {level,
                first,
                static_cast<std::int32_t>(first + (summarySpan(level) - 1)),
                static_cast<Value>(e.least),
                static_cast<Value>(e.greatest),
                first + static_cast<std::int32_t>(e.leastAt),
                first + static_cast<std::int32_t>(e.greatestAt)};
    }

    Piece pieceAt(int level, std::int32_t index) const {
        return data_.atLevel(level, [&](const auto& entries) { return pieceOf(level, index, entries.at(index)); });
    }

    // Every piece of a..b, in index order: the partial block at the start
    // (visitSamples(from, to)), whole blocks folded as high up the levels as
    // they align (visitEntries(level, lo, hi), a run of one level's
    // entries), the partial block at the end.
    template <typename VisitSamples, typename VisitEntries>
    void forEachRun(const View& view, std::int32_t a, std::int32_t b, VisitSamples visitSamples,
                    VisitEntries visitEntries) const {
        const std::int32_t blocks = entriesBelow(view.count, 0);
        // In 64 bits: a range that starts within a block of INT32_MAX would
        // wrap here. Past the early return, every block index fits.
        const std::int64_t firstBlock64 = (static_cast<std::int64_t>(a) + kSummaryBlock - 1) / kSummaryBlock;
        const std::int32_t endBlock = static_cast<std::int32_t>((static_cast<std::int64_t>(b) + 1) / kSummaryBlock);
        const std::int32_t lastBlock = (endBlock < blocks ? endBlock : blocks) - 1;
        if (firstBlock64 > lastBlock) {
            visitSamples(a, b);
            return;
        }
        const auto firstBlock = static_cast<std::int32_t>(firstBlock64);
        if (a < firstBlock * kSummaryBlock) visitSamples(a, firstBlock * kSummaryBlock - 1);
        // Up the levels: unaligned entries at the left go now, those at the
        // right wait, in reverse, until the levels are done.
        struct Run {
            int level;
            std::int32_t lo, hi;
        };
        Run right[kSummaryLevels];
        int rights = 0;
        std::int32_t lo = firstBlock, hi = lastBlock;
        for (int level = 0; lo <= hi; ++level) {
            const bool above = level + 1 < kSummaryLevels && entriesBelow(view.count, level + 1) > 0;
            const std::int32_t alignedLo = (lo + kSummaryFanOut - 1) / kSummaryFanOut * kSummaryFanOut;
            const std::int32_t alignedEnd = (hi + 1) / kSummaryFanOut * kSummaryFanOut;
            if (!above || alignedLo >= alignedEnd) {
                visitEntries(level, lo, hi);
                break;
            }
            if (lo < alignedLo) visitEntries(level, lo, alignedLo - 1);
            if (alignedEnd <= hi) right[rights++] = {level, alignedEnd, hi};
            lo = alignedLo / kSummaryFanOut;
            hi = alignedEnd / kSummaryFanOut - 1;
        }
        while (rights > 0) {
            const Run& run = right[--rights];
            visitEntries(run.level, run.lo, run.hi);
        }
        if ((lastBlock + 1) * kSummaryBlock <= b) visitSamples((lastBlock + 1) * kSummaryBlock, b);
    }
};

}  // namespace grafolin
