// The summary against a plain loop: the extremes and their first
// occurrences over random ranges, for summaries built at once and by random
// sequences of appends (the array moving between them), both sample types;
// a sweep that fails each allocation of a create and of an append in turn;
// and what the levels cost against the samples.
#include "kernel_sets.h"
#include "plot/summary/summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <map>
#include <vector>

#include <sys/mman.h>

#include "trace_cases.h"

namespace grafolin {
namespace {

// Memory that fails the n-th allocation when asked, and knows what is live.
struct CountingMemory {
    int failAt = 0;
    int allocations = 0;
    std::map<void*, std::size_t> live;  // every block not yet released, and its size

    std::size_t bytes() const {
        std::size_t total = 0;
        for (const auto& [block, size] : live) total += size;
        return total;
    }

    void* allocate(std::size_t bytes) {
        if (++allocations == failAt) return nullptr;
        void* block = std::malloc(bytes);
        if (block != nullptr) live[block] = bytes;
        return block;
    }
    void release(void* block) {
        EXPECT_EQ(live.erase(block), 1u) << "released once, and only what was allocated";
        std::free(block);
    }
};

// The extremes of samples a..b as a drawing that took the summary's count
// now asks for them, reading nothing past that count.
template <typename Sample>
SampleExtremes extremesOf(const SampleSummary<Sample>& summary, const ScanKernels& kernels, std::int32_t a,
                          std::int32_t b) {
    const auto view = summary.view();
    return summary.reader().extremes(view, kernels, a, b, RecordBound{view.count});
}

template <typename Sample>
std::vector<Sample> randomSamples(test::CaseRandom& random, std::int32_t n) {
    std::vector<Sample> v(static_cast<std::size_t>(n));
    // Few distinct values, so extremes recur and only the first occurrence
    // may be named; now and then the type's ends.
    for (auto& s : v) {
        s = static_cast<Sample>(random.chance(1) ? (random.chance(50) ? std::numeric_limits<Sample>::max()
                                                                      : std::numeric_limits<Sample>::min())
                                                 : random.between(100, 140));
    }
    return v;
}

// Ranges whose ends fall about the first entry of a chunk (chunk c of a
// level starts at its entry 2^c - 1) on levels 0 to 2, where a run of one
// level's entries crosses from one chunk into the next; random ranges
// seldom end there.
std::vector<std::pair<std::int32_t, std::int32_t>> chunkEdgeRanges(std::int32_t n) {
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    for (int level = 0; level <= 2; ++level) {
        const std::int64_t span = summarySpan(level);
        for (int c = 1; c < 24 && ((std::int64_t{1} << c) - 1) * span < n; ++c) {
            const std::int64_t edge = ((std::int64_t{1} << c) - 1) * span;
            for (const std::int64_t a : {edge - 3 * span, edge - span, edge - 1, edge, edge + 1}) {
                for (const std::int64_t b : {edge - 1, edge, edge + span - 1, edge + span, edge + 5 * span}) {
                    if (a >= 0 && a <= b && b < n) ranges.emplace_back(a, b);
                }
            }
        }
    }
    return ranges;
}

template <typename Sample>
void expectExtremesOfRandomRanges(const SampleSummary<Sample>& summary, const std::vector<Sample>& samples,
                                  const ScanKernels& kernels, test::CaseRandom& random, const std::string& why) {
    const auto n = static_cast<std::int32_t>(samples.size());
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges = chunkEdgeRanges(n);
    for (int k = 0; k < 300; ++k) {
        const std::int32_t a = random.between(0, n - 1);
        ranges.emplace_back(a, random.chance(30) ? random.between(a, n - 1)
                                                 : std::min(n - 1, a + random.between(0, random.chance(50) ? 600 : 20000)));
    }
    for (const auto& [a, b] : ranges) {
        const auto [lo, hi] = std::minmax_element(samples.begin() + a, samples.begin() + b + 1);
        const SampleExtremes e = extremesOf(summary, kernels, a, b);
        ASSERT_EQ(e.least, static_cast<std::int32_t>(*lo)) << why << " " << a << ".." << b;
        ASSERT_EQ(e.greatest, static_cast<std::int32_t>(*hi)) << why << " " << a << ".." << b;
        ASSERT_EQ(e.leastAt, static_cast<std::size_t>(lo - samples.begin() - a)) << why << " " << a << ".." << b;
        ASSERT_EQ(e.greatestAt,
                  static_cast<std::size_t>(std::find(samples.begin() + a, samples.end(), *hi) - samples.begin() - a))
            << why << " " << a << ".." << b;

        // The first sample at or below a threshold, and at or above one.
        const std::int32_t t = random.between(98, 142);
        for (const bool below : {true, false}) {
            auto holds = [&](std::int32_t v) { return below ? v <= t : v >= t; };
            auto mayHold = [&](std::int32_t least, std::int32_t greatest) { return below ? least <= t : greatest >= t; };
            const auto at = std::find_if(samples.begin() + a, samples.begin() + b + 1,
                                         [&](Sample s) { return holds(static_cast<std::int32_t>(s)); });
            const std::optional<std::int32_t> expected =
                at == samples.begin() + b + 1 ? std::nullopt
                                              : std::optional<std::int32_t>(static_cast<std::int32_t>(at - samples.begin()));
            ASSERT_EQ(summary.reader().firstWhere(summary.view(), kernels, a, b, holds, mayHold), expected)
                << why << " " << a << ".." << b << (below ? " at or below " : " at or above ") << t;
        }
    }
}

template <typename Sample>
void checkSummaries(const char* kind) {
    test::CaseRandom random(2026);
    for (const ScanKernels* kernels : test::kernelSets()) {
        for (const std::int32_t n : {1, 255, 256, 257, 4096, 4097, 70000, 1100000}) {
            const auto samples = randomSamples<Sample>(random, n);
            CountingMemory memory;
            SampleSummary<Sample> whole;
            ASSERT_TRUE(whole.append(memory, *kernels, samples.data(), n));
            expectExtremesOfRandomRanges(whole, samples, *kernels, random,
                                         std::string(kind) + ", built at once, " + std::to_string(n));

            // The same samples appended in random batches, the host's array
            // moving (a fresh copy) before some of them.
            CountingMemory grownMemory;
            SampleSummary<Sample> grown;
            std::vector<Sample> host;
            for (std::int32_t have = 0; have < n;) {
                const std::int32_t next = std::min(n, have + random.between(0, random.chance(20) ? 5000 : 300));
                if (random.chance(30)) host = std::vector<Sample>(host);
                host.insert(host.end(), samples.begin() + have, samples.begin() + next);
                ASSERT_TRUE(grown.append(grownMemory, *kernels, host.data(), next));
                have = next;
            }
            EXPECT_EQ(grownMemory.bytes(), memory.bytes()) << kind << " " << n;
            expectExtremesOfRandomRanges(grown, host, *kernels, random,
                                         std::string(kind) + ", built by appends, " + std::to_string(n));
            EXPECT_FALSE(grown.append(grownMemory, *kernels, host.data(), n - 1)) << "a count below the summarised one";
            EXPECT_EQ(grown.view().count, n);

            // Edits in place, each taken in by update alone: short and long
            // ranges, at block edges and in the samples beyond the blocks.
            std::vector<Sample> edited = host;
            for (int round = 0; round < 12; ++round) {
                const std::int32_t first = random.between(0, n - 1);
                const std::int32_t length = std::min(n - first, random.between(0, random.chance(25) ? n : 700));
                const auto fresh = randomSamples<Sample>(random, length);
                std::copy(fresh.begin(), fresh.end(), edited.begin() + first);
                ASSERT_TRUE(grown.update(grownMemory, *kernels, edited.data(), first, length)) << first << "+" << length;
            }
            expectExtremesOfRandomRanges(grown, edited, *kernels, random,
                                         std::string(kind) + ", edited by updates, " + std::to_string(n));
            const std::size_t bytes = grownMemory.bytes();
            for (const auto& [first, length] : std::vector<std::pair<std::int32_t, std::int32_t>>{
                     {-1, 1}, {0, -1}, {n, 1}, {n - 1, 2}, {0, n + 1}, {INT32_MAX, INT32_MAX}}) {
                EXPECT_FALSE(grown.update(grownMemory, *kernels, edited.data(), first, length)) << first << "+" << length;
            }
            EXPECT_FALSE(grown.update(grownMemory, *kernels, nullptr, 0, 1)) << "null samples";
            EXPECT_EQ(grown.view().count, n);
            EXPECT_EQ(grownMemory.bytes(), bytes);
            whole.releaseAll(memory);
            grown.releaseAll(grownMemory);
            EXPECT_TRUE(grownMemory.live.empty());
            EXPECT_TRUE(memory.live.empty());
        }
    }
}

TEST(Summary, ExtremesAndFirstOccurrencesAgreeWithAPlainLoop) {
    checkSummaries<std::int32_t>("32-bit");
    checkSummaries<std::uint16_t>("16-bit");
}

TEST(Summary, AFailedAllocationLeavesTheSummaryAsItWas) {
    test::CaseRandom random(7);
    const auto samples = randomSamples<std::int32_t>(random, 300000);
    for (const std::int32_t start : {0, 70000}) {
        int succeededAt = 0;
        for (int failAt = 1; succeededAt == 0; ++failAt) {
            CountingMemory memory;
            SampleSummary<std::int32_t> summary;
            ASSERT_TRUE(summary.append(memory, kSse2Kernels, samples.data(), start));
            const std::size_t bytes = memory.bytes();
            const std::size_t liveBefore = memory.live.size();
            memory.failAt = memory.allocations + failAt;
            if (summary.append(memory, kSse2Kernels, samples.data(), 300000)) {
                succeededAt = failAt;
            } else {
                EXPECT_EQ(summary.view().count, start) << failAt;
                EXPECT_EQ(memory.bytes(), bytes) << failAt;
                EXPECT_EQ(memory.live.size(), liveBefore) << failAt << ": nothing of the failed call kept";
                if (start > 0) {
                    const SampleExtremes e = extremesOf(summary, kSse2Kernels, 0, start - 1);
                    const auto [lo, hi] = std::minmax_element(samples.begin(), samples.begin() + start);
                    EXPECT_EQ(e.least, *lo);
                    EXPECT_EQ(e.greatest, *hi);
                }
            }
            summary.releaseAll(memory);
            EXPECT_TRUE(memory.live.empty());
        }
        EXPECT_GT(succeededAt, 1) << "the sweep reached allocations to fail";
    }
}

// An edit that moves an extreme far away: every level above the edited
// blocks must take it in, the top ones included.
TEST(Summary, AnUpdateReachesEveryLevelAboveTheEditedBlocks) {
    const std::int32_t n = 1 << 24;
    std::vector<std::int32_t> samples(static_cast<std::size_t>(n), 5);
    CountingMemory memory;
    SampleSummary<std::int32_t> summary;
    ASSERT_TRUE(summary.append(memory, kSse2Kernels, samples.data(), n));
    struct Edit {
        std::int32_t from, to;  // the extreme moves from sample `from` to sample `to`
    };
    for (const Edit edit : {Edit{70000, 80000}, Edit{80000, 3000000}, Edit{3000000, 16000000}, Edit{16000000, 17}}) {
        samples[static_cast<std::size_t>(edit.from)] = 5;
        samples[static_cast<std::size_t>(edit.to)] = 1000;
        ASSERT_TRUE(summary.update(memory, kSse2Kernels, samples.data(), edit.from, 1));
        ASSERT_TRUE(summary.update(memory, kSse2Kernels, samples.data(), edit.to, 1));
        const SampleExtremes e = extremesOf(summary, kSse2Kernels, 0, n - 1);
        EXPECT_EQ(e.greatest, 1000);
        EXPECT_EQ(e.greatestAt, static_cast<std::size_t>(edit.to)) << edit.from << " -> " << edit.to;
    }
    summary.releaseAll(memory);
}

// A summary of the longest record, INT32_MAX 16-bit samples (4 GB of
// address space, zero pages but for a few marked values): ranges near the
// end of the index range, within one block and across the last ones, where
// a block index worked out in 32 bits would wrap.
TEST(Summary, RangesAtTheEndOfTheIndexRangeAgreeWithAPlainLoop) {
    if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
    const std::int32_t n = INT32_MAX;
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(std::uint16_t);
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* samples = static_cast<std::uint16_t*>(mapped);
    for (const std::int32_t i : {n - 1, n - 2, n - 77, n - 255, n - 256, n - 300, n - 511, n - 70000}) {
        samples[i] = static_cast<std::uint16_t>(1 + (n - i) % 5000);
    }
    CountingMemory memory;
    SampleSummary<std::uint16_t> summary;
    ASSERT_TRUE(summary.append(memory, kSse2Kernels, samples, n));
    struct Range {
        std::int32_t a, b;
    };
    for (const Range r : {Range{n - 2, n - 1}, Range{n - 255, n - 1}, Range{n - 100, n - 50}, Range{n - 600, n - 1},
                          Range{n - 600, n - 200}, Range{n - 70001, n - 1}, Range{n - 1, n - 1}}) {
        std::int32_t least = samples[r.a], greatest = samples[r.a];
        std::int64_t leastAt = r.a, greatestAt = r.a;
        std::optional<std::int32_t> firstMarked;
        for (std::int64_t i = r.a; i <= r.b; ++i) {
            if (samples[i] < least) least = samples[i], leastAt = i;
            if (samples[i] > greatest) greatest = samples[i], greatestAt = i;
            if (!firstMarked && samples[i] > 0) firstMarked = static_cast<std::int32_t>(i);
        }
        const std::string why = std::to_string(n - r.a) + " .. " + std::to_string(n - r.b) + " before the end";
        const SampleExtremes e = extremesOf(summary, kSse2Kernels, r.a, r.b);
        EXPECT_EQ(e.least, least) << why;
        EXPECT_EQ(e.greatest, greatest) << why;
        EXPECT_EQ(static_cast<std::int64_t>(e.leastAt), leastAt - r.a) << why;
        EXPECT_EQ(static_cast<std::int64_t>(e.greatestAt), greatestAt - r.a) << why;
        EXPECT_EQ(summary.reader().firstWhere(
                      summary.view(), kSse2Kernels, r.a, r.b, [](std::int32_t v) { return v > 0; },
                      [](std::int32_t, std::int32_t g) { return g > 0; }),
                  firstMarked)
            << why;
    }
    summary.releaseAll(memory);
    munmap(mapped, bytes);
}

template <typename Sample>
std::size_t summaryBytes(const std::vector<Sample>& samples) {
    CountingMemory memory;
    SampleSummary<Sample> summary;
    EXPECT_TRUE(summary.append(memory, kSse2Kernels, samples.data(), static_cast<std::int32_t>(samples.size())));
    const std::size_t bytes = memory.bytes();
    summary.releaseAll(memory);
    return bytes;
}

// What the levels, and the sides of gaps, take: at most 3.5 % of the
// samples' bytes without gaps and 5 % with them, the room they grow into
// included. 256 * 2^15 samples fill level-0 chunks exactly, so the next
// chunk is taken for the last block: the most room a summary ever holds.
TEST(Summary, LevelsCostAFewPercentOfTheSamples) {
    struct Pattern {
        const char* name;
        double limit;
        double (*at)(std::size_t i, double value);  // the sample at i, from a plain value
    };
    static constexpr double kInf = std::numeric_limits<double>::infinity();
    static constexpr double kGap = std::numeric_limits<double>::quiet_NaN();
    const Pattern patterns[] = {
        {"no gaps", 0.035, [](std::size_t, double v) { return v; }},
        {"a NaN per 10^4", 0.05, [](std::size_t i, double v) { return i % 10000 == 7 ? kGap : v; }},
        {"a NaN per 100", 0.05, [](std::size_t i, double v) { return i % 100 == 7 ? kGap : v; }},
        {"every other sample NaN", 0.05, [](std::size_t i, double v) { return i % 2 == 1 ? kGap : v; }},
        {"runs apart between NaN", 0.05, [](std::size_t i, double) { return i % 5 == 4 ? kGap : static_cast<double>(i % 4096); }},
        {"an infinity per 100", 0.05, [](std::size_t i, double v) { return i % 100 == 7 ? kInf : v; }},
    };
    for (const std::int32_t n : {1000, 100000, 256 * 32768, 10000000}) {
        const std::vector<std::int32_t> wide(static_cast<std::size_t>(n), 5);
        const std::vector<std::uint16_t> narrow(static_cast<std::size_t>(n), 5);
        EXPECT_LE(static_cast<double>(summaryBytes(wide)), 0.035 * 4.0 * n) << n;
        EXPECT_LE(static_cast<double>(summaryBytes(narrow)), 0.035 * 2.0 * n) << n;
        for (const Pattern& p : patterns) {
            std::vector<float> floats(static_cast<std::size_t>(n));
            std::vector<double> doubles(static_cast<std::size_t>(n));
            for (std::size_t i = 0; i < floats.size(); ++i) {
                doubles[i] = p.at(i, static_cast<double>((i * 2654435761u) % 1000));
                floats[i] = static_cast<float>(doubles[i]);
            }
            EXPECT_LE(static_cast<double>(summaryBytes(floats)), p.limit * 4.0 * n) << n << ", floats, " << p.name;
            EXPECT_LE(static_cast<double>(summaryBytes(doubles)), p.limit * 8.0 * n) << n << ", doubles, " << p.name;
        }
    }
}

}  // namespace
}  // namespace grafolin
