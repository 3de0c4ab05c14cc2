// A summary's reads ahead: what a drawing fetches, or reads for real, ahead
// of its columns.
// Hints and loads only: nothing here changes what is drawn, only when the
// memory arrives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plot/record_bound.h"
#include "plot/summary/summary_levels.h"

namespace grafolin {

// A hint that samples' block b will be read soon; nothing is read.
template <typename Sample>
void prefetchBlock(const Sample* samples, std::int64_t b, std::int32_t count) {
    if ((b + 1) * kSummaryBlock > count) return;
    const auto* first = reinterpret_cast<const char*>(samples + b * kSummaryBlock);
    constexpr std::size_t kLine = 64;
    for (std::size_t byte = 0; byte < kSummaryBlock * sizeof(Sample); byte += kLine) __builtin_prefetch(first + byte);
}

template <typename Sample>
const void* entryAddress(const SummaryData<Sample>& data, int level, std::int32_t index) {
    return data.atLevel(level, [&](const auto& entries) { return static_cast<const void*>(&entries.at(index)); });
}

template <typename Sample>
constexpr std::size_t entrySize(int level) {
    return level == 0 ? sizeof(BlockEntry<Sample>) : sizeof(GroupEntry<Sample>);
}

// A walk asks for device columns in order, each about as long as the one
// before, and the samples and entries where the next column likely ends lie
// far from any read so far: they are fetched while this column is worked
// out. A hint only; nothing is read. Only what `count` samples cover.
template <typename Sample>
void prefetchAround(const Sample* samples, std::int32_t count, const SummaryData<Sample>& data, std::int64_t sample) {
    if (sample >= count) return;
    prefetchBlock(samples, sample / kSummaryBlock, count);
    for (int level = 0; level < kSummaryLevels; ++level) {
        const std::int64_t index = sample / summarySpan(level);
        const std::int32_t inUse = entriesBelow(count, level);
        if (index >= inUse) break;
        // The column's run on this level ends in the entry's group, and the
        // next column's starts there: the group's lines, from its first
        // entry and from its last (a group may span two chunks). Addresses
        // as numbers, since the lines may reach past a chunk (a prefetch
        // never faults).
        const auto group = static_cast<std::int32_t>(index / kSummaryFanOut * kSummaryFanOut);
        const auto first = reinterpret_cast<std::uintptr_t>(entryAddress(data, level, group));
        const std::size_t groupBytes = kSummaryFanOut * entrySize<Sample>(level);
        for (std::uintptr_t line = first; line < first + groupBytes; line += 64) {
            __builtin_prefetch(reinterpret_cast<const void*>(line));
        }
        if (group + kSummaryFanOut - 1 < inUse) {
            __builtin_prefetch(entryAddress(data, level, group + kSummaryFanOut - 1));
        }
    }
}

// On the machines measured, a prefetch whose page is not in the TLB fetches
// nothing (the page walk it would need is not made), so the pages where a
// column a few ahead likely ends are read for real, one load each: their
// walks overlap this column's work, and the prefetch one column ahead then
// finds their pages. Only what `count` samples cover is read: samples the
// summary was built from (within the drawing's record), entries in use.
inline constexpr std::int64_t kTouchAhead = 3;
// Shorter columns end within a few blocks of each other, where the samples
// stream and fetching ahead gains nothing.
inline constexpr std::int64_t kFetchAheadFrom = 4 * kSummaryBlock;

template <typename Sample>
void touchPagesAround(const Sample* samples, std::int32_t count, const SummaryData<Sample>& data, std::int64_t sample,
                      RecordBound bound) {
    if (sample >= count) return;
    // A load that is kept: the first byte of what is asked for, which any
    // sample or entry gives (a block entry is packed, so its values need
    // not be aligned).
    auto read = [](const void* p) { return std::uint32_t{*static_cast<const volatile unsigned char*>(p)}; };
    std::uint32_t sink = bound.holds(sample) ? read(&samples[sample]) : 0;
    for (int level = 0; level < kSummaryLevels; ++level) {
        const std::int64_t index = sample / summarySpan(level);
        if (index >= entriesBelow(count, level)) break;
        const auto i = static_cast<std::int32_t>(index);
        sink += read(entryAddress(data, level, i));
    }
    static_cast<void>(sink);
}

}  // namespace grafolin
