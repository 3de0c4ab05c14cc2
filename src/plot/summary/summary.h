// A summary of a host's sample array: per block of 256 samples the least
// and the greatest value, in the samples' own type, and coarser levels
// above, each entry of level L + 1 folding 16 of level L. The extremes of
// any index range then come from at most 15 entries a side of each level
// plus two partial blocks read from the samples. Each entry also holds where
// in its run of samples its extremes first occur, so the first occurrence
// of a range's extreme comes with the entry that gave it: no descent, no
// sample read. (A descent would be a chain of dependent reads far apart in
// memory, one cache miss after another in every device column.)
//
// Levels hold only complete blocks and complete groups; what lies beyond
// them is read from the samples. Each level grows in chunks that never
// move (chunk c holds 2^c entries), so an append adds chunks and entries
// and leaves everything already there where it was. Memory comes from the
// Memory seam, and only create and append take it; a failed allocation
// leaves the summary as it was.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <type_traits>

#include "plot/record_bound.h"
#include "plot/scan/scan_kernels.h"
#include "plot/summary/summary_gaps.h"
#include "plot/summary/summary_levels.h"
#include "plot/summary/summary_queries.h"
#include "plot/summary/summary_read_ahead.h"

namespace grafolin {

// The summary: it owns its data, builds it (create is an append to an
// empty summary) and hands drawings a reader of it.
template <typename Sample>
class SampleSummary {
public:
    using View = SummaryView<Sample>;

    View view() const { return data_.view(); }
    SummaryReader<Sample> reader() const { return SummaryReader<Sample>(data_); }

    // Takes in samples[the count .. newCount) of the array now at samples (the
    // ones before unchanged). False, with the summary as it was, when
    // newCount is below the count or memory runs out. One appender at a
    // time; drawings may read the summary meanwhile: append writes only
    // entries, sides and chunks beyond what the old count covers, and
    // publishes the new count last.
    template <SummaryMemory Memory>
    bool append(Memory& memory, const ScanKernels& kernels, const Sample* samples, std::int32_t newCount) {
        const std::int32_t oldCount = data_.count.load(std::memory_order_relaxed);
        if (samples == nullptr || newCount < oldCount) return false;
        const SideMarks marks = sideMarks();
        for (int l = 0; l < kSummaryLevels; ++l) {
            if (!data_.atLevel(l, [&](auto& entries) { return entries.reserve(memory, entriesBelow(newCount, l)); })) {
                giveBack(memory, oldCount, marks);
                return false;
            }
        }
        if constexpr (kHasGaps<Sample>) {
            std::int32_t groups = 0;
            for (int l = 1; l < kSummaryLevels; ++l) groups += entriesBelow(newCount, l) - entriesBelow(oldCount, l);
            if (!data_.groupSides.reserve(memory, groups)) {
                giveBack(memory, oldCount, marks);
                return false;
            }
        }
        // The blocks a batch at a time, and the groups of each batch folded
        // while its entries are still in the cache.
        const std::int32_t lastBlock = entriesBelow(newCount, 0);
        std::int32_t groupsDone = entriesBelow(oldCount, 1);
        for (std::int32_t lo = entriesBelow(oldCount, 0); lo < lastBlock;) {
            const std::int32_t hi = lastBlock - lo > kFoldBatch ? lo + kFoldBatch : lastBlock;
            if constexpr (kHasGaps<Sample>) {
                if (!data_.blockShapes.reserve(memory, hi - lo)) {
                    giveBack(memory, oldCount, marks);
                    return false;
                }
            }
            const Work work{kernels, samples, false};
            workOutBlocks(work, lo, hi);
            refold(work, 1, groupsDone, hi / kSummaryFanOut);
            groupsDone = hi / kSummaryFanOut;
            lo = hi;
        }
        const Work work{kernels, samples, false};
        for (int l = 2; l < kSummaryLevels; ++l) refold(work, l, entriesBelow(oldCount, l), entriesBelow(newCount, l));
        if constexpr (kHasGaps<Sample>) {
            // The sides' room beyond the slots taken goes back.
            data_.blockShapes.rollBack(memory, data_.blockShapes.taken());
            data_.groupSides.rollBack(memory, data_.groupSides.taken());
        }
        data_.samples.store(samples, std::memory_order_relaxed);
        data_.count.store(newCount, std::memory_order_release);
        return true;
    }

    // Takes in new values of samples[first .. first + n) of the array now at
    // samples, all below the count: only the blocks that hold them and the
    // entries above those are worked out again. False, with the summary as
    // it was, for a range beyond the count or no samples, or when memory for
    // the sides of floating-point samples runs out (only gaps moved to
    // blocks without any take memory). Not while a drawing reads the
    // summary: entries change in place.
    template <SummaryMemory Memory>
    bool update(Memory& memory, const ScanKernels& kernels, const Sample* samples, std::int32_t first, std::int32_t n) {
        const std::int32_t count = data_.count.load(std::memory_order_relaxed);
        if (samples == nullptr || first < 0 || n < 0 || static_cast<std::int64_t>(first) + n > count) return false;
        if (n == 0) {
            data_.samples.store(samples, std::memory_order_relaxed);
            return true;
        }
        // The entries worked out again, a range a level.
        struct Range {
            std::int32_t lo, hi;
        };
        Range ranges[kSummaryLevels];
        int levels = 0;
        std::int64_t lo = first / kSummaryBlock;
        std::int64_t hi = (static_cast<std::int64_t>(first) + n - 1) / kSummaryBlock;
        for (int l = 0; l < kSummaryLevels && lo <= hi; ++l) {
            // The samples beyond the complete entries are read as they are.
            if (hi >= entriesBelow(count, l)) hi = entriesBelow(count, l) - 1;
            if (lo > hi) break;
            ranges[levels++] = {static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi)};
            lo /= kSummaryFanOut;
            hi /= kSummaryFanOut;
        }
        if constexpr (kHasGaps<Sample>) {
            // Room for every side the entries could take, before anything
            // changes; then the sides they had are given back, to be taken
            // again.
            std::int32_t groups = 0;
            for (int l = 1; l < levels; ++l) groups += ranges[l].hi - ranges[l].lo + 1;
            const SideMarks marks = sideMarks();
            if (levels > 0 && (!data_.blockShapes.reserve(memory, ranges[0].hi - ranges[0].lo + 1) ||
                               !data_.groupSides.reserve(memory, groups))) {
                data_.blockShapes.rollBack(memory, marks.blockShapes);
                data_.groupSides.rollBack(memory, marks.groupSides);
                return false;
            }
            for (int l = 0; l < levels; ++l) giveBackSides(l, ranges[l].lo, ranges[l].hi);
        }
        data_.samples.store(samples, std::memory_order_relaxed);
        const Work work{kernels, samples, true};
        if (levels > 0) workOutBlocks(work, ranges[0].lo, ranges[0].hi + 1);
        for (int l = 1; l < levels; ++l) refold(work, l, ranges[l].lo, ranges[l].hi + 1);
        if constexpr (kHasGaps<Sample>) {
            data_.blockShapes.rollBack(memory, data_.blockShapes.taken());
            data_.groupSides.rollBack(memory, data_.groupSides.taken());
        }
        return true;
    }

    template <SummaryMemory Memory>
    void releaseAll(Memory& memory) {
        for (int l = 0; l < kSummaryLevels; ++l) data_.atLevel(l, [&](auto& entries) { entries.releaseAll(memory); });
        data_.blockShapes.releaseAll(memory);
        data_.groupSides.releaseAll(memory);
    }

private:
    // Blocks an append scans before it folds their groups: their entries
    // (at most 18 KB) stay in the cache until the fold reads them.
    static constexpr std::int32_t kFoldBatch = 64 * kSummaryFanOut;

    // What one append or update works from: the kernels, the samples, and
    // whether sides given back may be taken again (an update's; an append
    // takes only new slots, so that a failure can give them all back).
    struct Work {
        const ScanKernels& kernels;
        const Sample* samples;
        bool reuse;
    };

    // The slots taken before a change: what a failed one restores.
    struct SideMarks {
        std::int32_t blockShapes, groupSides;
    };
    SideMarks sideMarks() const { return {data_.blockShapes.taken(), data_.groupSides.taken()}; }

    // Gives back what a failed append took: each level's room beyond what
    // the old count uses, and the sides' slots taken since the marks.
    template <SummaryMemory Memory>
    void giveBack(Memory& memory, std::int32_t oldCount, const SideMarks& marks) {
        for (int k = 0; k < kSummaryLevels; ++k) {
            data_.atLevel(k, [&](auto& entries) { entries.trim(memory, entriesBelow(oldCount, k)); });
        }
        data_.blockShapes.rollBack(memory, marks.blockShapes);
        data_.groupSides.rollBack(memory, marks.groupSides);
    }

    // The sides entries lo..hi of level l hold, given back.
    void giveBackSides(int l, std::int32_t lo, std::int32_t hi) {
        for (std::int32_t i = lo; i <= hi; ++i) {
            if (l == 0) {
                const BlockEntry<Sample> e = data_.blocks.at(i);
                if (isGap(e.least)) data_.blockShapes.giveBack(ShapeNumber<Sample>::of(e.least, e.greatest));
            } else {
                const GroupEntry<Sample>& e = data_.groups[l - 1].at(i);
                if (e.side != kNoSide) data_.groupSides.giveBack(e.side);
            }
        }
    }

    // Blocks lo .. to - 1 of the samples: their extremes and where they
    // first occur, a run of side-by-side entries to each call; a block
    // that holds a gap, its shape too.
    void workOutBlocks(const Work& work, std::int32_t lo, std::int32_t to) {
        data_.blocks.fill(lo, to, [&](std::int32_t first, BlockEntry<Sample>* entries, std::int32_t n) {
            const Sample* blockSamples = work.samples + std::int64_t{first} * kSummaryBlock;
            if constexpr (kHasGaps<Sample>) {
                // A group's blocks at a time, each shaped while its samples
                // are still in the cache.
                for (std::int32_t from = 0; from < n; from += kSummaryFanOut) {
                    const std::int32_t count = n - from < kSummaryFanOut ? n - from : kSummaryFanOut;
                    scanBlocks(work.kernels, blockSamples + std::int64_t{from} * kSummaryBlock,
                               static_cast<std::size_t>(count), entries + from);
                    for (std::int32_t k = from; k < from + count; ++k) {
                        if (isGap(entries[k].least)) shapeBlock(work, blockSamples + std::int64_t{k} * kSummaryBlock, entries[k]);
                    }
                }
            } else {
                scanBlocks(work.kernels, blockSamples, static_cast<std::size_t>(n), entries);
            }
        });
    }

    // A block that holds a gap: its shape, in a slot its gaps name.
    void shapeBlock(const Work& work, const Sample* block, BlockEntry<Sample>& entry) {
        ShapeBuilder<Sample, kBlockShapeRoom> shape;
        NoTally<Sample> noTally;
        describeSamples(work.kernels, block, kSummaryBlock, 0, shape, noTally);
        const std::uint32_t slot = data_.blockShapes.take(work.reuse);
        data_.blockShapes.at(slot) = shape.shape();
        Sample least, greatest;
        ShapeNumber<Sample>::set(least, greatest, slot);
        entry.least = least;
        entry.greatest = greatest;
    }

    // Entries lo .. to - 1 of level l (l >= 1) worked out again from the
    // level below, each folding kSummaryFanOut of its entries, written a
    // chunk's run at a time; a group that holds a gap or a finite end, its
    // side too.
    void refold(const Work& work, int l, std::int32_t lo, std::int32_t to) {
        if (lo >= to) return;
        data_.atLevel(l - 1, [&](const auto& below) {
            data_.groups[l - 1].fill(lo, to, [&](std::int32_t first, GroupEntry<Sample>* entries, std::int32_t n) {
                for (std::int32_t e = 0; e < n; ++e) {
                    entries[e] = folded(below, first + e, summarySpan(l - 1));
                    if constexpr (kHasGaps<Sample>) {
                        if (entryIsSpecial(entries[e].least, entries[e].greatest)) {
                            entries[e].side = sideOf(work, l, first + e, below);
                        }
                    }
                }
            });
        });
    }

    // The side of group `index` of level l, from its children: their
    // entries where plain, their sides (the samples of blocks) where not.
    template <typename Below>
    std::uint32_t sideOf(const Work& work, int l, std::int32_t index, const Below& below) {
        using Value = ValueOf<Sample>;
        ShapeBuilder<Sample, kGroupShapeRoom> shape;
        TallyBuilder<Sample> tally;
        const std::int64_t childSpan = summarySpan(l - 1);
        for (std::int32_t k = 0; k < kSummaryFanOut; ++k) {
            const std::int32_t child = index * kSummaryFanOut + k;
            const auto& c = below.at(child);
            const Sample least = c.least, greatest = c.greatest;
            const auto offset = static_cast<std::uint32_t>(k * childSpan);
            if (!entryIsSpecial(least, greatest)) {
                shape.numbers(static_cast<Value>(least), static_cast<Value>(greatest), childSpan);
                tally.numbers(least, offset + c.leastAt, greatest, offset + c.greatestAt,
                              static_cast<std::uint32_t>(childSpan));
            } else if constexpr (!requires { c.side; }) {
                // The block's own shape where it holds its runs, its samples
                // where they overflow it; its tally from its samples.
                const Sample* block = work.samples + std::int64_t{child} * kSummaryBlock;
                if (!isGap(least)) {
                    shape.numbers(static_cast<Value>(least), static_cast<Value>(greatest), childSpan);
                } else if (const BlockShape<Sample>& own = data_.blockShapes.at(ShapeNumber<Sample>::of(least, greatest));
                           !own.overflows()) {
                    own.replay(shape);
                } else {
                    runsOfSamples(work.kernels, block, kSummaryBlock, shape);
                }
                tally.tally(scanTally(work.kernels, block, kSummaryBlock), offset, kSummaryBlock);
            } else {
                const GroupSide<Sample>& side = data_.groupSides.at(c.side);
                if (isGap(least)) {
                    if (side.runs.overflows()) shape.overflow();
                    side.runs.replay(shape);
                } else {
                    shape.numbers(static_cast<Value>(least), static_cast<Value>(greatest), childSpan);
                }
                tally.tally(side.view, offset, static_cast<std::uint32_t>(childSpan));
            }
        }
        const std::uint32_t slot = data_.groupSides.take(work.reuse);
        data_.groupSides.at(slot) = {shape.shape(), tally.result()};
        return slot;
    }

    // Entry e of the level above `below`, folding kSummaryFanOut of its
    // entries, which cover childSpan samples each. They lie side by side
    // unless a chunk of the level below ends among them.
    template <typename Below>
    static GroupEntry<Sample> folded(const Below& below, std::int32_t e, std::int64_t childSpan) {
        const std::int32_t base = e * kSummaryFanOut;
        if (const auto* children = below.together(base, kSummaryFanOut)) {
            return foldedChildren(childSpan, [&](std::int32_t k) -> const auto& { return children[k]; });
        }
        return foldedChildren(childSpan, [&](std::int32_t k) -> const auto& { return below.at(base + k); });
    }

    // The fold of child(0) .. child(kSummaryFanOut - 1) by the one
    // reduction, kept in locals, so that nothing waits on memory from one
    // child to the next, and chosen by masks: which child holds a group's
    // extreme is data.
    template <typename Child>
    static GroupEntry<Sample> foldedChildren(std::int64_t childSpan, Child child) {
        const auto& first = child(0);
        Sample least = first.least, greatest = first.greatest;
        std::uint32_t leastAt = first.leastAt, greatestAt = first.greatestAt;
        for (std::int32_t k = 1; k < kSummaryFanOut; ++k) {
            const auto& next = child(k);
            const auto offset = static_cast<std::uint32_t>(k * childSpan);
            keepLeast<MaskedChoice>(least, leastAt, static_cast<Sample>(next.least), offset + next.leastAt);
            keepGreatest<MaskedChoice>(greatest, greatestAt, static_cast<Sample>(next.greatest), offset + next.greatestAt);
        }
        return {least, greatest, leastAt, greatestAt, kNoSide};
    }

    SummaryData<Sample> data_;
};

}  // namespace grafolin
