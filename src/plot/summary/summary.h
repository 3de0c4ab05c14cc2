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

#include "plot/record_bound.h"
#include "plot/scan/scan_kernels.h"
#include "plot/summary/summary_levels.h"
#include "plot/summary/summary_read_ahead.h"

namespace grafolin {

template <typename Sample>
class SampleSummary {
public:
    // What a drawing sees of a summary: the count it took once, at its
    // start, and the samples the summary was given with it. Everything that
    // count covers stays where it is and as it is while appends run.
    struct View {
        const Sample* samples;
        std::int32_t count;
    };
    View view() const {
        const std::int32_t count = count_.load(std::memory_order_acquire);
        return {samples_.load(std::memory_order_acquire), count};
    }

    // Takes in samples[the count .. newCount) of the array now at samples (the
    // ones before unchanged). False, with the summary as it was, when
    // newCount is below the count or memory runs out. One appender at a
    // time; drawings may read the summary meanwhile: append writes only
    // entries and chunks beyond what the old count covers, and publishes the
    // new count last.
    template <SummaryMemory Memory>
    bool append(Memory& memory, const ScanKernels& kernels, const Sample* samples, std::int32_t newCount) {
        const std::int32_t oldCount = count_.load(std::memory_order_relaxed);
        if (samples == nullptr || newCount < oldCount) return false;
        if (!blocks_.reserve(memory, entriesBelow(newCount, 0))) return false;
        for (int l = 1; l < kSummaryLevels; ++l) {
            if (groups_[l - 1].reserve(memory, entriesBelow(newCount, l))) continue;
            // Give back what this call took, level by level: each level's
            // room beyond what the old count uses is this call's.
            blocks_.trim(memory, entriesBelow(oldCount, 0));
            for (int k = 1; k < l; ++k) groups_[k - 1].trim(memory, entriesBelow(oldCount, k));
            return false;
        }
        const std::int32_t blocks = entriesBelow(newCount, 0);
        for (std::int32_t b = entriesBelow(oldCount, 0); b < blocks; ++b) {
            prefetchBlock(samples, static_cast<std::int64_t>(b) + kCreateLookAhead, newCount);
            blocks_.at(b) = blockOf(kernels, samples, b);
        }
        for (int l = 1; l < kSummaryLevels; ++l) {
            for (std::int32_t e = entriesBelow(oldCount, l); e < entriesBelow(newCount, l); ++e) refold(l, e);
        }
        samples_.store(samples, std::memory_order_relaxed);
        count_.store(newCount, std::memory_order_release);
        return true;
    }

    // Takes in new values of samples[first .. first + n) of the array now at
    // samples, all below the count: only the blocks that hold them and the
    // entries above those are worked out again. False, with the summary as
    // it was, for a range beyond the count or no samples. Takes no memory.
    // Not while a drawing reads the summary: entries change in place.
    bool update(const ScanKernels& kernels, const Sample* samples, std::int32_t first, std::int32_t n) {
        const std::int32_t count = count_.load(std::memory_order_relaxed);
        if (samples == nullptr || first < 0 || n < 0 || static_cast<std::int64_t>(first) + n > count) return false;
        samples_.store(samples, std::memory_order_relaxed);
        if (n == 0) return true;
        std::int64_t lo = first / kSummaryBlock;
        std::int64_t hi = (static_cast<std::int64_t>(first) + n - 1) / kSummaryBlock;
        // The samples beyond the complete blocks are read as they are.
        if (hi >= entriesBelow(count, 0)) hi = entriesBelow(count, 0) - 1;
        for (std::int64_t b = lo; b <= hi; ++b) blocks_.at(static_cast<std::int32_t>(b)) = blockOf(kernels, samples, b);
        for (int l = 1; l < kSummaryLevels && lo <= hi; ++l) {
            lo /= kSummaryFanOut;
            hi /= kSummaryFanOut;
            if (hi >= entriesBelow(count, l)) hi = entriesBelow(count, l) - 1;
            for (std::int64_t e = lo; e <= hi; ++e) refold(l, static_cast<std::int32_t>(e));
        }
        return true;
    }

    template <SummaryMemory Memory>
    void releaseAll(Memory& memory) {
        blocks_.releaseAll(memory);
        for (auto& level : groups_) level.releaseAll(memory);
    }

    // The least and the greatest of samples a..b (0 <= a <= b < the view's
    // count), each with the offset from a of its first occurrence. A call of
    // its own, not inlined into the walk's flattened column: one copy of it
    // serves every column.
    // Ahead of the range it reads only samples the bound holds (and below
    // the view's count): a drawing passes its record's.
    [[gnu::noinline]] SampleExtremes extremes(const View& view, const ScanKernels& kernels, std::int32_t a,
                                              std::int32_t b, RecordBound bound) const {
        const std::int64_t width = static_cast<std::int64_t>(b) - a + 1;
        if (width >= kFetchAheadFrom) {
            prefetchAround(view.samples, view.count, blocks_, groups_, b + width);
            touchPagesAround(view.samples, view.count, blocks_, groups_, b + kTouchAhead * width, bound);
        }
        Extremes found;
        forEachRun(
            view, kernels, a, b, [&](const Piece& p) { found.offer(p.least, p.leastAt, p.greatest, p.greatestAt); },
            [&](int level, std::int32_t lo, std::int32_t hi) {
                auto entries = [&](const auto& entriesOfLevel) {
                    entriesOfLevel.visit(lo, hi, [&](std::int32_t i, const auto& e) {
                        const auto first = static_cast<std::int32_t>(i * summarySpan(level));
                        found.offer(e.least, first + static_cast<std::int32_t>(e.leastAt), e.greatest,
                                    first + static_cast<std::int32_t>(e.greatestAt));
                    });
                };
                if (level == 0) {
                    entries(blocks_);
                } else {
                    entries(groups_[level - 1]);
                }
            });
        return {static_cast<std::int32_t>(found.least), static_cast<std::int32_t>(found.greatest),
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
        forEachRun(view, kernels, a, b, offer, [&](int level, std::int32_t lo, std::int32_t hi) {
            for (std::int32_t i = lo; i <= hi && !found; ++i) offer(pieceAt(level, i));
        });
        return found;
    }

private:
    // Block b of the samples: its extremes and where they first occur.
    static BlockEntry<Sample> blockOf(const ScanKernels& kernels, const Sample* samples, std::int64_t b) {
        const SampleExtremes e = scanExtremes(kernels, samples + b * kSummaryBlock, kSummaryBlock);
        return {static_cast<Sample>(e.least), static_cast<Sample>(e.greatest), static_cast<std::uint8_t>(e.leastAt),
                static_cast<std::uint8_t>(e.greatestAt)};
    }

    // Entry e of the level above `below`, folding kSummaryFanOut of its
    // entries, which cover childSpan samples each.
    template <typename Below>
    static GroupEntry<Sample> folded(const Below& below, std::int32_t e, std::int64_t childSpan) {
        const auto& first = below.at(e * kSummaryFanOut);
        GroupEntry<Sample> group{first.least, first.greatest, first.leastAt, first.greatestAt};
        for (std::int32_t k = 1; k < kSummaryFanOut; ++k) {
            const auto& child = below.at(e * kSummaryFanOut + k);
            const auto offset = static_cast<std::uint32_t>(k * childSpan);
            if (child.least < group.least) group.least = child.least, group.leastAt = offset + child.leastAt;
            if (child.greatest > group.greatest) group.greatest = child.greatest, group.greatestAt = offset + child.greatestAt;
        }
        return group;
    }

    // Entry e of level l (l >= 1) worked out again from the level below.
    void refold(int l, std::int32_t e) {
        groups_[l - 1].at(e) = l == 1 ? folded(blocks_, e, summarySpan(0)) : folded(groups_[l - 2], e, summarySpan(l - 1));
    }

    // A run of samples whose extremes are known, with the samples where
    // each first occurs: an entry of a level, or a partial block read from
    // the samples (level -1).
    struct Piece {
        int level;
        std::int32_t first, last;  // the run's samples
        std::int32_t least, greatest;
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
        while (from < to && !holds(static_cast<std::int32_t>(view.samples[from]))) ++from;
        return static_cast<std::int32_t>(from);
    }

    // The extremes of the pieces offered so far, in index order, each at
    // its first occurrence: a later piece wins only with a value strictly
    // beyond. Held in 64 bits, so that the first piece wins whatever its
    // values; chosen without branches, as which piece wins is data.
    struct Extremes {
        std::int64_t least = INT64_MAX, greatest = INT64_MIN;
        std::int32_t leastAt = 0, greatestAt = 0;

        void offer(std::int32_t low, std::int32_t lowAt, std::int32_t high, std::int32_t highAt) {
            const bool lower = low < least;
            least = lower ? low : least;
            leastAt = lower ? lowAt : leastAt;
            const bool higher = high > greatest;
            greatest = higher ? high : greatest;
            greatestAt = higher ? highAt : greatestAt;
        }
    };

    static Piece samplesPiece(const View& view, const ScanKernels& kernels, std::int32_t from, std::int32_t to) {
        const SampleExtremes e = scanExtremes(kernels, view.samples + from, static_cast<std::size_t>(to - from + 1));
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
                static_cast<std::int32_t>(e.least),
                static_cast<std::int32_t>(e.greatest),
                first + static_cast<std::int32_t>(e.leastAt),
                first + static_cast<std::int32_t>(e.greatestAt)};
    }

    Piece pieceAt(int level, std::int32_t index) const {
        return level == 0 ? pieceOf(0, index, blocks_.at(index)) : pieceOf(level, index, groups_[level - 1].at(index));
    }

    // Every piece of a..b, in index order: the partial block at the start
    // (visitSamples), whole blocks folded as high up the levels as they
    // align (visitEntries(level, lo, hi), a run of one level's entries), the
    // partial block at the end.
    template <typename VisitSamples, typename VisitEntries>
    void forEachRun(const View& view, const ScanKernels& kernels, std::int32_t a, std::int32_t b,
                    VisitSamples visitSamples, VisitEntries visitEntries) const {
        const std::int32_t blocks = entriesBelow(view.count, 0);
        // In 64 bits: a range that starts within a block of INT32_MAX would
        // wrap here. Past the early return, every block index fits.
        const std::int64_t firstBlock64 = (static_cast<std::int64_t>(a) + kSummaryBlock - 1) / kSummaryBlock;
        const std::int32_t endBlock = static_cast<std::int32_t>((static_cast<std::int64_t>(b) + 1) / kSummaryBlock);
        const std::int32_t lastBlock = (endBlock < blocks ? endBlock : blocks) - 1;
        if (firstBlock64 > lastBlock) {
            visitSamples(samplesPiece(view, kernels, a, b));
            return;
        }
        const auto firstBlock = static_cast<std::int32_t>(firstBlock64);
        if (a < firstBlock * kSummaryBlock) {
            visitSamples(samplesPiece(view, kernels, a, firstBlock * kSummaryBlock - 1));
        }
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
        if ((lastBlock + 1) * kSummaryBlock <= b) {
            visitSamples(samplesPiece(view, kernels, (lastBlock + 1) * kSummaryBlock, b));
        }
    }

    // Written by append and update, read by drawings: the count last, so a
    // drawing that takes it (acquire) sees every entry below it.
    std::atomic<const Sample*> samples_{nullptr};
    std::atomic<std::int32_t> count_{0};
    SummaryBlocks<Sample> blocks_;  // level 0
    SummaryGroups<Sample> groups_;  // levels 1 and up
};

}  // namespace grafolin
