// The levels of a summary: its memory seam, its shape (blocks of 256
// samples, 16 entries folded a level, six levels), the entries of the block
// level and of the levels above, the chunked store each level keeps them
// in (chunks that never move, so an append leaves everything already there
// where it was), and the data a summary owns: its levels, and the count
// and samples it was last given.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "plot/extremes.h"
#include "plot/summary/summary_gaps.h"

namespace grafolin {

// Where a summary's memory comes from.
template <typename M>
concept SummaryMemory = requires(M memory, std::size_t bytes, void* block) {
    { memory.allocate(bytes) } -> std::same_as<void*>;  // null when there is none
    memory.release(block);
};

inline constexpr auto kSummaryBlock = static_cast<std::int32_t>(kScanBlock);  // samples an entry of level 0 covers: a block
inline constexpr std::int32_t kSummaryFanOut = 16;  // entries of a level an entry above folds
// Level 0 has at most 2^31 / 256 = 2^23 entries; each level above a
// sixteenth of the one below, so six levels hold every count.
inline constexpr int kSummaryLevels = 6;

// The samples one entry of a level covers: 256 * 16^level.
constexpr std::int64_t summarySpan(int level) { return std::int64_t{kSummaryBlock} << (4 * level); }
static_assert(kSummaryFanOut == 16, "summarySpan folds 16 entries a level");

// How many complete entries of a level count samples fill: all the level
// holds for that count, and all a drawing that took it reads, whatever an
// append meanwhile adds.
constexpr std::int32_t entriesBelow(std::int32_t count, int level) {
    return static_cast<std::int32_t>(count / summarySpan(level));
}

// An entry of level 0: a block's extremes and their offsets in it, as the
// block scans give them.
template <typename Sample>
using BlockEntry = BlockExtremes<Sample>;

// An entry of a level above: a group's extremes and their offsets in it,
// and where its side is (summary_gaps.h) when its samples hold a gap or
// stand at their type's finite end.
inline constexpr std::uint32_t kNoSide = UINT32_MAX;
template <typename Sample>
struct GroupEntry {
    Sample least;
    Sample greatest;
    std::uint32_t leastAt;
    std::uint32_t greatestAt;
    std::uint32_t side;
};

// What an entry that holds a gap keeps of its runs: a block a shape (found
// by the number its gaps carry), a group a shape and a view tally. A block
// keeps no tally: a view query reads such a block's samples, at most a few
// blocks a column's end. The rooms hold the samples' gaps within 5 % of
// their bytes (a block's shape of floats takes 25 bytes for 1,024); runs
// that need more pieces are read below.
inline constexpr int kBlockShapeRoom = 1;
inline constexpr int kGroupShapeRoom = 2;
template <typename Sample>
using BlockShape = RunShape<Sample, kBlockShapeRoom>;
template <typename Sample>
struct GroupSide {
    RunShape<Sample, kGroupShapeRoom> runs;
    TallyOf<Sample> view;
};

// One level's entries, in chunks that stay where they are: eight chunks of
// each power of two in turn (8 of 1 entry, 8 of 2, 8 of 4, ...), so that the
// room a level grows into is at most an eighth beyond its entries. How many
// entries are in use follows from the summary's count, so the level keeps
// only its room.
template <typename Entry>
class SummaryLevel {
public:
    static constexpr int kSplit = 3;                    // 2^kSplit chunks of each size
    static constexpr int kChunks = 21 << kSplit;        // room for 8 * (2^21 - 1) entries, more than level 0 ever has

    const Entry& at(std::int32_t i) const { return locate(i); }
    Entry& at(std::int32_t i) { return locate(i); }

    // Entries lo .. lo + n - 1 where they lie side by side in one chunk;
    // null where a chunk ends among them.
    const Entry* together(std::int32_t lo, std::int32_t n) const {
        std::uint32_t within;
        const int c = chunkOf(lo, within);
        return within + n <= chunkSize(c) ? chunk_[c] + within : nullptr;
    }

    // visit(i, entry) for entries lo..hi in order, a chunk's run at a
    // time: the chunk is looked up once per run, not once per entry.
    template <typename Visit>
    void visit(std::int32_t lo, std::int32_t hi, Visit visit) const {
        runs(lo, hi + 1, [&](std::int32_t first, const Entry* entries, std::int32_t n) {
            for (std::int32_t k = 0; k < n; ++k) visit(first + k, entries[k]);
        });
    }

    // fill(first, entries, n) for entries lo .. to - 1, a chunk's run at a
    // time: the run's entries lie side by side.
    template <typename Fill>
    void fill(std::int32_t lo, std::int32_t to, Fill fill) {
        runs(lo, to, fill);
    }

    // Room for n entries; false (with nothing kept of this call's chunks)
    // when memory runs out.
    template <SummaryMemory Memory>
    bool reserve(Memory& memory, std::int32_t n) {
        const int had = chunks_;
        while (capacity() < n) {
            void* block = chunks_ < kChunks ? memory.allocate(sizeof(Entry) * chunkSize(chunks_)) : nullptr;
            if (block == nullptr) {
                while (chunks_ > had) memory.release(chunk_[--chunks_]);
                return false;
            }
            chunk_[chunks_++] = static_cast<Entry*>(block);
        }
        return true;
    }
    // Gives back the chunks beyond the ones `used` entries need: the room a
    // reserve took for entries that never came.
    template <SummaryMemory Memory>
    void trim(Memory& memory, std::int32_t used) {
        while (chunks_ > 0 && chunkStart(chunks_ - 1) >= used) memory.release(chunk_[--chunks_]);
    }

    template <SummaryMemory Memory>
    void releaseAll(Memory& memory) {
        while (chunks_ > 0) memory.release(chunk_[--chunks_]);
    }

private:
    // Chunk c holds 2^(c / 8) entries, from 8 * (2^(c / 8) - 1) + (c % 8) * 2^(c / 8) on.
    static std::int64_t chunkSize(int c) { return std::int64_t{1} << (c >> kSplit); }
    static std::int64_t chunkStart(int c) {
        const int k = c >> kSplit;
        return ((std::int64_t{1} << k) - 1) * (1 << kSplit) + (c & ((1 << kSplit) - 1)) * (std::int64_t{1} << k);
    }
    // The chunk of entry i, and its place there.
    static int chunkOf(std::int32_t i, std::uint32_t& within) {
        const auto j = static_cast<std::uint32_t>(i) + (1u << kSplit);
        const int k = 31 - __builtin_clz(j) - kSplit;
        const std::uint32_t offset = j - (1u << (k + kSplit));
        within = offset & ((1u << k) - 1);
        return (k << kSplit) + static_cast<int>(offset >> k);
    }

    // run(first, entries, n) for entries lo .. to - 1, one call a chunk.
    template <typename Run>
    void runs(std::int32_t lo, std::int32_t to, Run run) const {
        while (lo < to) {
            std::uint32_t within;
            const int c = chunkOf(lo, within);
            const std::int64_t chunkEnd = chunkStart(c) + chunkSize(c);
            const std::int32_t end = to < chunkEnd ? to : static_cast<std::int32_t>(chunkEnd);
            run(lo, chunk_[c] + within, end - lo);
            lo = end;
        }
    }

    std::int64_t capacity() const { return chunkStart(chunks_); }

    Entry& locate(std::int32_t i) const {
        std::uint32_t within;
        const int c = chunkOf(i, within);
        return chunk_[c][within];
    }

    Entry* chunk_[kChunks] = {};
    int chunks_ = 0;
};

// Sides, a slot each, in a level's chunks: slots taken in order, and given
// back to be taken again (an update that moves gaps). A given-back slot
// holds the number of the one given back before it.
template <typename Side>
class SideSlots {
public:
    const Side& at(std::uint32_t slot) const { return slots_.at(static_cast<std::int32_t>(slot)); }
    Side& at(std::uint32_t slot) { return slots_.at(static_cast<std::int32_t>(slot)); }

    // Room for `more` slots beyond those ever taken.
    template <SummaryMemory Memory>
    bool reserve(Memory& memory, std::int32_t more) {
        return slots_.reserve(memory, static_cast<std::int32_t>(std::int64_t{taken_} + more));
    }
    // A slot within the room: one given back first where `reuse` allows
    // (taking one breaks the list a rollback would restore).
    std::uint32_t take(bool reuse) {
        if (reuse && givenBack_ != kNoSide) {
            const std::uint32_t slot = givenBack_;
            std::memcpy(&givenBack_, &at(slot), sizeof givenBack_);
            return slot;
        }
        return static_cast<std::uint32_t>(taken_++);
    }
    void giveBack(std::uint32_t slot) {
        std::memcpy(&at(slot), &givenBack_, sizeof givenBack_);
        givenBack_ = slot;
    }

    // What a rollback restores: the slots taken, and the room beyond them
    // given back.
    std::int32_t taken() const { return taken_; }
    template <SummaryMemory Memory>
    void rollBack(Memory& memory, std::int32_t taken) {
        taken_ = taken;
        slots_.trim(memory, taken_);
    }
    template <SummaryMemory Memory>
    void releaseAll(Memory& memory) {
        slots_.releaseAll(memory);
        taken_ = 0;
        givenBack_ = kNoSide;
    }

private:
    static_assert(sizeof(Side) >= sizeof(std::uint32_t), "a given-back slot holds a slot's number");
    SummaryLevel<Side> slots_;
    std::int32_t taken_ = 0;
    std::uint32_t givenBack_ = kNoSide;
};

// What a drawing sees of a summary: the count it took once, at its start,
// and the samples the summary was given with it. Everything that count
// covers stays where it is and as it is while appends run.
template <typename Sample>
struct SummaryView {
    const Sample* samples;
    std::int32_t count;
};

// The data a summary owns: written by its builders (append and update, in
// summary.h), read by its readers (summary_queries.h, and the reads ahead).
template <typename Sample>
struct SummaryData {
    // The count last, so a drawing that takes it (acquire) sees every
    // entry below it.
    std::atomic<const Sample*> samples{nullptr};
    std::atomic<std::int32_t> count{0};
    SummaryLevel<BlockEntry<Sample>> blocks;                      // level 0
    SummaryLevel<GroupEntry<Sample>> groups[kSummaryLevels - 1];  // levels 1 and up
    SideSlots<BlockShape<Sample>> blockShapes;                    // of blocks that hold a gap
    SideSlots<GroupSide<Sample>> groupSides;                      // of groups that hold a gap or a finite end

    SummaryView<Sample> view() const {
        const std::int32_t taken = count.load(std::memory_order_acquire);
        return {samples.load(std::memory_order_acquire), taken};
    }

    // use(the entries of level l): the one place a level's number picks
    // its store (level 0's entries are of another type than those above).
    template <typename Use>
    decltype(auto) atLevel(int level, Use use) const {
        if (level == 0) return use(blocks);
        return use(groups[level - 1]);
    }
    template <typename Use>
    decltype(auto) atLevel(int level, Use use) {
        if (level == 0) return use(blocks);
        return use(groups[level - 1]);
    }
};

}  // namespace grafolin
