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
    // entries and chunks beyond what the old count covers, and publishes the
    // new count last.
    template <SummaryMemory Memory>
    bool append(Memory& memory, const ScanKernels& kernels, const Sample* samples, std::int32_t newCount) {
        const std::int32_t oldCount = data_.count.load(std::memory_order_relaxed);
        if (samples == nullptr || newCount < oldCount) return false;
        for (int l = 0; l < kSummaryLevels; ++l) {
            if (data_.atLevel(l, [&](auto& entries) { return entries.reserve(memory, entriesBelow(newCount, l)); })) {
                continue;
            }
            // Give back what this call took, level by level: each level's
            // room beyond what the old count uses is this call's.
            for (int k = 0; k < l; ++k) {
                data_.atLevel(k, [&](auto& entries) { entries.trim(memory, entriesBelow(oldCount, k)); });
            }
            return false;
        }
        // The blocks a batch at a time, and the groups of each batch folded
        // while its entries are still in the cache.
        const std::int32_t lastBlock = entriesBelow(newCount, 0);
        std::int32_t groupsDone = entriesBelow(oldCount, 1);
        for (std::int32_t lo = entriesBelow(oldCount, 0); lo < lastBlock;) {
            const std::int32_t hi = lastBlock - lo > kFoldBatch ? lo + kFoldBatch : lastBlock;
            workOutBlocks(kernels, samples, lo, hi);
            refold(1, groupsDone, hi / kSummaryFanOut);
            groupsDone = hi / kSummaryFanOut;
            lo = hi;
        }
        for (int l = 2; l < kSummaryLevels; ++l) refold(l, entriesBelow(oldCount, l), entriesBelow(newCount, l));
        data_.samples.store(samples, std::memory_order_relaxed);
        data_.count.store(newCount, std::memory_order_release);
        return true;
    }

    // Takes in new values of samples[first .. first + n) of the array now at
    // samples, all below the count: only the blocks that hold them and the
    // entries above those are worked out again. False, with the summary as
    // it was, for a range beyond the count or no samples. Takes no memory.
    // Not while a drawing reads the summary: entries change in place.
    bool update(const ScanKernels& kernels, const Sample* samples, std::int32_t first, std::int32_t n) {
        const std::int32_t count = data_.count.load(std::memory_order_relaxed);
        if (samples == nullptr || first < 0 || n < 0 || static_cast<std::int64_t>(first) + n > count) return false;
        data_.samples.store(samples, std::memory_order_relaxed);
        if (n == 0) return true;
        std::int64_t lo = first / kSummaryBlock;
        std::int64_t hi = (static_cast<std::int64_t>(first) + n - 1) / kSummaryBlock;
        // The samples beyond the complete blocks are read as they are.
        if (hi >= entriesBelow(count, 0)) hi = entriesBelow(count, 0) - 1;
        workOutBlocks(kernels, samples, static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi + 1));
        for (int l = 1; l < kSummaryLevels && lo <= hi; ++l) {
            lo /= kSummaryFanOut;
            hi /= kSummaryFanOut;
            if (hi >= entriesBelow(count, l)) hi = entriesBelow(count, l) - 1;
            refold(l, static_cast<std::int32_t>(lo), static_cast<std::int32_t>(hi + 1));
        }
        return true;
    }

    template <SummaryMemory Memory>
    void releaseAll(Memory& memory) {
        for (int l = 0; l < kSummaryLevels; ++l) data_.atLevel(l, [&](auto& entries) { entries.releaseAll(memory); });
    }

private:
    // Blocks an append scans before it folds their groups: their entries
    // (at most 18 KB) stay in the cache until the fold reads them.
    static constexpr std::int32_t kFoldBatch = 64 * kSummaryFanOut;

    // Blocks lo .. to - 1 of the samples: their extremes and where they
    // first occur, a run of side-by-side entries to each call.
    void workOutBlocks(const ScanKernels& kernels, const Sample* samples, std::int32_t lo, std::int32_t to) {
        data_.blocks.fill(lo, to, [&](std::int32_t first, BlockEntry<Sample>* entries, std::int32_t n) {
            scanBlocks(kernels, samples + std::int64_t{first} * kSummaryBlock, static_cast<std::size_t>(n), entries);
        });
    }

    // Entries lo .. to - 1 of level l (l >= 1) worked out again from the
    // level below, each folding kSummaryFanOut of its entries, written a
    // chunk's run at a time.
    void refold(int l, std::int32_t lo, std::int32_t to) {
        if (lo >= to) return;
        data_.atLevel(l - 1, [&](const auto& below) { fold(below, data_.groups[l - 1], lo, to, summarySpan(l - 1)); });
    }

    template <typename Below>
    static void fold(const Below& below, SummaryLevel<GroupEntry<Sample>>& above, std::int32_t lo, std::int32_t to,
                     std::int64_t childSpan) {
        above.fill(lo, to, [&](std::int32_t first, GroupEntry<Sample>* entries, std::int32_t n) {
            for (std::int32_t e = 0; e < n; ++e) entries[e] = folded(below, first + e, childSpan);
        });
    }

    // Entry e of the level above `below`, folding kSummaryFanOut of its
    // entries, which cover childSpan samples each. They lie side by side
    // unless a chunk of the level below ends among them.
    template <typename Below>
    static GroupEntry<Sample> folded(const Below& below, std::int32_t e, std::int64_t childSpan) {
        const std::int32_t base = e * kSummaryFanOut;
        const auto* children = &below.at(base);
        if (&below.at(base + kSummaryFanOut - 1) == children + (kSummaryFanOut - 1)) {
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
        return {least, greatest, leastAt, greatestAt};
    }

    SummaryData<Sample> data_;
};

}  // namespace grafolin
