// A summary of a host's sample array: per block of 256 samples the least
// and the greatest value, in the samples' own type, and coarser levels
// above, each entry of level L + 1 folding 16 of level L. The extremes of
// any index range then come from at most 15 entries a side of each level
// plus two partial blocks read from the samples, and the first occurrence
// of an extreme from one descent through the levels to one block.
//
// Levels hold only complete blocks and complete groups; what lies beyond
// them is read from the samples. Each level grows in chunks that never
// move (chunk c holds 2^c entries), so an append adds chunks and entries
// and leaves everything already there where it was. Memory comes from the
// Memory seam, and only create and append take it; a failed allocation
// leaves the summary as it was.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>

#include "plot/scan_kernels.h"

namespace grafolin {

// Where a summary's memory comes from.
template <typename M>
concept SummaryMemory = requires(M memory, std::size_t bytes, void* block) {
    { memory.allocate(bytes) } -> std::same_as<void*>;  // null when there is none
    memory.release(block);
};

inline constexpr std::int32_t kSummaryBlock = 256;  // samples an entry of level 0 covers
inline constexpr std::int32_t kSummaryFanOut = 16;  // entries of a level an entry above folds
// Level 0 has at most 2^31 / 256 = 2^23 entries; each level above a
// sixteenth of the one below, so six levels hold every count.
inline constexpr int kSummaryLevels = 6;

template <typename Sample>
struct SummaryEntry {
    Sample least;
    Sample greatest;
};

// One level's entries, in chunks that stay where they are: chunk c holds
// entries 2^c - 1 .. 2^(c+1) - 2.
template <typename Sample>
class SummaryLevel {
public:
    using Entry = SummaryEntry<Sample>;
    static constexpr int kChunks = 24;  // room for 2^24 - 1 entries, more than level 0 ever has

    std::int32_t size() const { return size_; }
    const Entry& at(std::int32_t i) const { return locate(i); }
    Entry& at(std::int32_t i) { return locate(i); }

    // Room for n entries; false (with nothing kept of this call's chunks)
    // when memory runs out.
    template <SummaryMemory Memory>
    bool reserve(Memory& memory, std::int32_t n) {
        const int had = chunks_;
        while (capacity() < n) {
            void* block = chunks_ < kChunks ? memory.allocate(sizeof(Entry) << chunks_) : nullptr;
            if (block == nullptr) {
                while (chunks_ > had) memory.release(chunk_[--chunks_]);
                return false;
            }
            chunk_[chunks_++] = static_cast<Entry*>(block);
        }
        return true;
    }
    void resize(std::int32_t n) { size_ = n; }  // within the room reserved

    // Gives back the chunks beyond the ones the entries use: the room a
    // reserve took for entries that never came.
    template <SummaryMemory Memory>
    void trim(Memory& memory) {
        while (chunks_ > 0 && (std::int64_t{1} << (chunks_ - 1)) - 1 >= size_) memory.release(chunk_[--chunks_]);
    }

    template <SummaryMemory Memory>
    void releaseAll(Memory& memory) {
        while (chunks_ > 0) memory.release(chunk_[--chunks_]);
        size_ = 0;
    }

    std::size_t bytes() const { return sizeof(Entry) * static_cast<std::size_t>(capacity()); }

private:
    std::int32_t capacity() const { return static_cast<std::int32_t>((std::int64_t{1} << chunks_) - 1); }

    Entry& locate(std::int32_t i) const {
        const auto one = static_cast<std::uint32_t>(i) + 1;
        const int c = 31 - __builtin_clz(one);
        return chunk_[c][one - (std::uint32_t{1} << c)];
    }

    Entry* chunk_[kChunks] = {};
    int chunks_ = 0;
    std::int32_t size_ = 0;
};

template <typename Sample>
class SampleSummary {
public:
    using Entry = SummaryEntry<Sample>;

    const Sample* samples() const { return samples_; }
    std::int32_t count() const { return count_; }

    // The bytes all levels hold, the figure a host weighs against its samples.
    std::size_t levelBytes() const {
        std::size_t bytes = 0;
        for (const auto& level : levels_) bytes += level.bytes();
        return bytes;
    }

    // Takes in samples[count() .. newCount) of the array now at samples (the
    // ones before unchanged). False, with the summary as it was, when
    // newCount is below the count or memory runs out.
    template <SummaryMemory Memory>
    bool append(Memory& memory, const ScanKernels& kernels, const Sample* samples, std::int32_t newCount) {
        if (newCount < count_ || (samples == nullptr && newCount > 0)) return false;
        std::int32_t sizes[kSummaryLevels];
        sizes[0] = newCount / kSummaryBlock;
        for (int l = 1; l < kSummaryLevels; ++l) sizes[l] = sizes[l - 1] / kSummaryFanOut;
        for (int l = 0; l < kSummaryLevels; ++l) {
            if (levels_[l].reserve(memory, sizes[l])) continue;
            // Give back what this call took, level by level: each level's
            // room beyond its old size is this call's.
            for (int k = 0; k < l; ++k) levels_[k].trim(memory);
            return false;
        }
        for (std::int32_t b = levels_[0].size(); b < sizes[0]; ++b) {
            const SampleRange32 r = scanRange(kernels, samples + static_cast<std::ptrdiff_t>(b) * kSummaryBlock,
                                              kSummaryBlock);
            levels_[0].at(b) = {static_cast<Sample>(r.least), static_cast<Sample>(r.greatest)};
        }
        levels_[0].resize(sizes[0]);
        for (int l = 1; l < kSummaryLevels; ++l) {
            for (std::int32_t e = levels_[l].size(); e < sizes[l]; ++e) {
                Entry folded = levels_[l - 1].at(e * kSummaryFanOut);
                for (std::int32_t k = 1; k < kSummaryFanOut; ++k) {
                    const Entry& child = levels_[l - 1].at(e * kSummaryFanOut + k);
                    if (child.least < folded.least) folded.least = child.least;
                    if (child.greatest > folded.greatest) folded.greatest = child.greatest;
                }
                levels_[l].at(e) = folded;
            }
            levels_[l].resize(sizes[l]);
        }
        samples_ = samples;
        count_ = newCount;
        return true;
    }

    template <SummaryMemory Memory>
    void releaseAll(Memory& memory) {
        for (auto& level : levels_) level.releaseAll(memory);
    }

    // The least and the greatest of samples a..b (0 <= a <= b < count()),
    // each with the offset from a of its first occurrence.
    SampleExtremes extremes(const ScanKernels& kernels, std::int32_t a, std::int32_t b) const {
        Best least{true}, greatest{false};
        forEachPiece(kernels, a, b, [&](const Piece& piece) {
            least.offer(piece, piece.least);
            greatest.offer(piece, piece.greatest);
        });
        // Each extreme first occurs in the first piece that holds it.
        const std::int32_t leastAt = firstInPiece(
            least.piece, [&](std::int32_t v) { return v == least.value; },
            [&](std::int32_t pieceLeast, std::int32_t) { return pieceLeast == least.value; });
        const std::int32_t greatestAt = firstInPiece(
            greatest.piece, [&](std::int32_t v) { return v == greatest.value; },
            [&](std::int32_t, std::int32_t pieceGreatest) { return pieceGreatest == greatest.value; });
        return {least.value, greatest.value, static_cast<std::size_t>(leastAt - a),
                static_cast<std::size_t>(greatestAt - a)};
    }

    // The first of samples a..b (0 <= a <= b < count()) whose value holds:
    // holds(v) for a sample, mayHold(least, greatest) for a run of samples,
    // which must answer exactly whether some value of the run holds (as any
    // monotone threshold does). Nothing when none does.
    template <typename Holds, typename MayHold>
    std::optional<std::int32_t> firstWhere(const ScanKernels& kernels, std::int32_t a, std::int32_t b, Holds holds,
                                           MayHold mayHold) const {
        std::optional<std::int32_t> found;
        forEachPiece(kernels, a, b, [&](const Piece& piece) {
            if (!found && mayHold(piece.least, piece.greatest)) found = firstInPiece(piece, holds, mayHold);
        });
        return found;
    }

private:
    // A run of samples whose extremes are known: an entry of a level, or a
    // partial block read from the samples (level -1).
    struct Piece {
        int level;
        std::int32_t index;  // the entry's index in its level, or the run's first sample
        std::int32_t least, greatest;
        std::int32_t end;  // a partial block's last sample
    };

    // The first sample of a piece that holds, the piece known to have one:
    // searched for in a partial block; in an entry, found by descending
    // through the first child that may hold one down to one block, which is
    // searched.
    template <typename Holds, typename MayHold>
    std::int32_t firstInPiece(const Piece& piece, Holds holds, MayHold mayHold) const {
        std::int64_t from = piece.index, to = piece.end;
        if (piece.level >= 0) {
            std::int32_t index = piece.index;
            for (int level = piece.level; level > 0;) {
                --level;
                index *= kSummaryFanOut;
                while (true) {
                    const Entry& e = levels_[level].at(index);
                    if (mayHold(static_cast<std::int32_t>(e.least), static_cast<std::int32_t>(e.greatest))) break;
                    ++index;
                }
            }
            from = static_cast<std::int64_t>(index) * kSummaryBlock;
            to = from + kSummaryBlock - 1;
        }
        while (from < to && !holds(static_cast<std::int32_t>(samples_[from]))) ++from;
        return static_cast<std::int32_t>(from);
    }

    // The first piece, in index order, that holds the extreme so far.
    struct Best {
        bool least;
        std::int32_t value = 0;
        bool found = false;
        Piece piece{};

        void offer(const Piece& p, std::int32_t v) {
            if (found && (least ? v >= value : v <= value)) return;
            value = v;
            piece = p;
            found = true;
        }
    };

    Piece samplesPiece(const ScanKernels& kernels, std::int32_t from, std::int32_t to) const {
        const SampleRange32 r = scanRange(kernels, samples_ + from, static_cast<std::size_t>(to - from + 1));
        return {-1, from, r.least, r.greatest, to};
    }

    Piece entryPiece(int level, std::int32_t index) const {
        const Entry& e = levels_[level].at(index);
        return {level, index, static_cast<std::int32_t>(e.least), static_cast<std::int32_t>(e.greatest), 0};
    }

    // Every piece of a..b, in index order: the partial block at the start,
    // whole blocks folded as high up the levels as they align, the partial
    // block at the end.
    template <typename Visit>
    void forEachPiece(const ScanKernels& kernels, std::int32_t a, std::int32_t b, Visit visit) const {
        const std::int32_t firstBlock = (a + kSummaryBlock - 1) / kSummaryBlock;
        const std::int32_t endBlock = static_cast<std::int32_t>((static_cast<std::int64_t>(b) + 1) / kSummaryBlock);
        const std::int32_t lastBlock = (endBlock < levels_[0].size() ? endBlock : levels_[0].size()) - 1;
        if (firstBlock > lastBlock) {
            visit(samplesPiece(kernels, a, b));
            return;
        }
        if (a < firstBlock * kSummaryBlock) visit(samplesPiece(kernels, a, firstBlock * kSummaryBlock - 1));
        // Up the levels: unaligned entries at the left go now, those at the
        // right wait, in reverse, until the levels are done.
        Piece right[kSummaryLevels * (kSummaryFanOut - 1)];
        int rights = 0;
        std::int32_t lo = firstBlock, hi = lastBlock;
        for (int level = 0; lo <= hi; ++level) {
            const bool above = level + 1 < kSummaryLevels && levels_[level + 1].size() > 0;
            if (!above) {
                for (std::int32_t i = lo; i <= hi; ++i) visit(entryPiece(level, i));
                break;
            }
            while (lo <= hi && lo % kSummaryFanOut != 0) visit(entryPiece(level, lo++));
            while (lo <= hi && (hi + 1) % kSummaryFanOut != 0) right[rights++] = entryPiece(level, hi--);
            if (lo > hi) break;
            lo /= kSummaryFanOut;
            hi = (hi + 1) / kSummaryFanOut - 1;
        }
        while (rights > 0) visit(right[--rights]);
        if ((lastBlock + 1) * kSummaryBlock <= b) visit(samplesPiece(kernels, (lastBlock + 1) * kSummaryBlock, b));
    }

    const Sample* samples_ = nullptr;
    std::int32_t count_ = 0;
    SummaryLevel<Sample> levels_[kSummaryLevels];
};

}  // namespace grafolin
