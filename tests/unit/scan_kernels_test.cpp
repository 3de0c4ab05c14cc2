// The scan kernels of every sample type and instruction set against a plain
// loop over the samples' values: the block scans a summary is built from,
// and the floating-point range scans (one pass for short ranges, blocks for
// long ones). Ties everywhere, so that first occurrences matter, and the
// values where the lanes' tricks could go wrong: the ends of each type, the
// sign bit the 16-bit lanes flip, both zeros, infinities beside their
// type's finite ends, gaps. And the runs and tally kernels summaries of
// gaps are built from.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel_sets.h"
#include "plot/scan/scan_kernels.h"
#include "trace_cases.h"

namespace grafolin {
namespace {

// The extremes of samples[0 .. n) by the rules the header states: values as
// valueOf gives them, each extreme where it first occurs, a gap for both
// when any sample is one.
template <typename Sample>
ExtremesOf<ValueOf<Sample>> plainExtremes(const Sample* p, std::size_t n) {
    using Value = ValueOf<Sample>;
    ExtremesOf<Value> e{valueOf<Sample>(p[0]), valueOf<Sample>(p[0]), 0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        const Value v = valueOf<Sample>(p[i]);
        if (isGap(v)) return {v, v, 0, 0};
        if (v < e.least) e.least = v, e.leastAt = i;
        if (v > e.greatest) e.greatest = v, e.greatestAt = i;
    }
    return e;
}

// Values drawn from a few, so that extremes repeat, and now and then one of
// the type's edge values.
template <typename Sample>
std::vector<Sample> edgeValues() {
    using Limits = std::numeric_limits<Sample>;
    std::vector<Sample> v = {Limits::lowest(), Limits::max(), Sample{0}, Sample{1}, static_cast<Sample>(Limits::lowest() + 1),
                             static_cast<Sample>(Limits::max() - 1)};
    if constexpr (std::is_same_v<Sample, std::uint16_t>) v.insert(v.end(), {32767, 32768});
    if constexpr (std::is_same_v<Sample, std::int16_t>) v.insert(v.end(), {-1});
    if constexpr (std::is_floating_point_v<Sample>) {
        v.insert(v.end(), {-Sample{0}, Limits::infinity(), -Limits::infinity(), Limits::denorm_min(),
                           -Limits::denorm_min(), Sample{0.5}, Sample{-2.25}});
    }
    return v;
}

// Where a block's few values start: at zero, below it (so that every lane
// of a block is negative, where an order flipped the wrong way shows), or at
// either end of the type.
template <typename Sample>
std::vector<Sample> blockBases() {
    using Limits = std::numeric_limits<Sample>;
    std::vector<Sample> v = {Sample{0}, Limits::lowest(), static_cast<Sample>(Limits::max() - 6)};
    if constexpr (std::is_signed_v<Sample>) v.push_back(Sample{-7});
    return v;
}

template <typename Sample>
std::vector<Sample> randomSamples(test::CaseRandom& random, std::size_t n, int edgePercent, bool gaps) {
    const std::vector<Sample> edges = edgeValues<Sample>(), bases = blockBases<Sample>();
    std::vector<Sample> s(n);
    Sample base{0};
    for (std::size_t i = 0; i < n; ++i) {
        if (i % kScanBlock == 0) base = bases[static_cast<std::size_t>(random.between(0, static_cast<int>(bases.size()) - 1))];
        auto& x = s[i];
        x = random.chance(edgePercent) ? edges[static_cast<std::size_t>(random.between(0, static_cast<int>(edges.size()) - 1))]
                                       : static_cast<Sample>(base + random.between(0, 6));
        if constexpr (std::is_floating_point_v<Sample>) {
            if (gaps && random.between(1, 2000) == 1) x = std::numeric_limits<Sample>::quiet_NaN();
        }
    }
    return s;
}

template <typename Value>
bool sameValue(Value a, Value b) {
    return a == b || (isGap(a) && isGap(b));
}

template <typename Sample>
void checkBlocks(const char* type) {
    test::CaseRandom random(20261225);
    for (const ScanKernels* kernels : test::kernelSets()) {
        // Edge values rare (so that a block's extremes are among the small
        // values, found in some lane) and common (beside infinities).
        for (int edgePercent : {0, 1, 20}) {
            for (bool gaps : {false, true}) {
                const std::size_t blocks = 64;
                const auto s = randomSamples<Sample>(random, blocks * kScanBlock, edgePercent, gaps);
                std::vector<BlockExtremes<Sample>> out(blocks);
                scanBlocks(*kernels, s.data(), blocks, out.data());
                for (std::size_t b = 0; b < blocks; ++b) {
                    const auto want = plainExtremes(s.data() + b * kScanBlock, kScanBlock);
                    const std::string where = std::string(type) + (kernels == &kSse2Kernels ? " SSE2" : " AVX2") +
                                              " edges " + std::to_string(edgePercent) + "% block " + std::to_string(b);
                    EXPECT_TRUE(sameValue<ValueOf<Sample>>(out[b].least, want.least)) << where;
                    EXPECT_TRUE(sameValue<ValueOf<Sample>>(out[b].greatest, want.greatest)) << where;
                    EXPECT_EQ(out[b].leastAt, want.leastAt) << where;
                    EXPECT_EQ(out[b].greatestAt, want.greatestAt) << where;
                }
            }
        }
    }
}

TEST(ScanKernels, BlockScansAgreeWithAPlainLoop) {
    checkBlocks<std::int32_t>("int32");
    checkBlocks<std::uint16_t>("uint16");
    checkBlocks<std::int16_t>("int16");
    checkBlocks<float>("float");
    checkBlocks<double>("double");
}

template <typename Sample>
void checkFloatRanges(const char* type) {
    test::CaseRandom random(7);
    for (const ScanKernels* kernels : test::kernelSets()) {
        for (int edgePercent : {0, 2}) {
            const auto s = randomSamples<Sample>(random, 5000, edgePercent, true);
            // Lengths on both sides of the one pass's limit and of a whole
            // group, from starts that are not aligned.
            for (std::size_t from = 0; from < 7; from += 3) {
                for (std::size_t n = 1; from + n <= s.size(); n += 1 + n / 6) {
                    const auto got = scanExtremes(*kernels, s.data() + from, n);
                    const auto want = plainExtremes(s.data() + from, n);
                    const std::string where = std::string(type) + (kernels == &kSse2Kernels ? " SSE2 " : " AVX2 ") +
                                              std::to_string(from) + "+" + std::to_string(n);
                    ASSERT_TRUE(sameValue(got.least, want.least)) << where;
                    ASSERT_TRUE(sameValue(got.greatest, want.greatest)) << where;
                    if (holdsGap(want)) continue;  // a gap's offsets are never asked for
                    ASSERT_EQ(got.leastAt, want.leastAt) << where;
                    ASSERT_EQ(got.greatestAt, want.greatestAt) << where;
                }
            }
        }
    }
}

TEST(ScanKernels, FloatRangeScansAgreeWithAPlainLoop) {
    checkFloatRanges<float>("float");
    checkFloatRanges<double>("double");
}

// The runs kernel and the tally kernel of a block or less, against plain
// loops: runs of numbers with their extremes by the value rule; gaps and
// infinities counted and the other samples' extremes where each first
// occurs. Gaps from none to every other sample, in bursts too; edge values
// (infinities, both zeros, the finite ends) common and rare.
template <typename Sample>
void checkRunsAndTallies(const char* type) {
    test::CaseRandom random(31);
    const Sample gap = std::numeric_limits<Sample>::quiet_NaN(), inf = std::numeric_limits<Sample>::infinity();
    for (const ScanKernels* kernels : test::kernelSets()) {
        for (const int gapsIn : {0, 2, 5, 50, 1000}) {
            for (const int edgePercent : {0, 20}) {
                auto s = randomSamples<Sample>(random, 4 * kScanBlock, edgePercent, false);
                for (std::size_t i = 0; i < s.size(); ++i) {
                    if (gapsIn > 0 && random.between(1, gapsIn) == 1) s[i] = gap;
                    if (gapsIn == 1000 && i % 97 < 30) s[i] = gap;  // bursts
                }
                for (std::size_t from = 0; from < 9; from += 4) {
                    for (std::size_t n = 1; n <= kScanBlock && from + n <= s.size(); n += 1 + n / 9) {
                        const Sample* p = s.data() + from;
                        const std::string where = std::string(type) + (kernels == &kSse2Kernels ? " SSE2 " : " AVX2 ") +
                                                  "gaps 1/" + std::to_string(gapsIn) + " " + std::to_string(from) + "+" +
                                                  std::to_string(n);
                        std::vector<RunOf<Sample>> got(n / 2 + 1), want;
                        got.resize(scanRuns(*kernels, p, n, got.data()));
                        for (std::size_t i = 0; i < n; ++i) {
                            if (isGap(p[i])) continue;
                            const auto v = static_cast<Sample>(valueOf<Sample>(p[i]));
                            if (want.empty() || want.back().last + 1 != i) {
                                want.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i), v, v});
                            }
                            auto& r = want.back();
                            r.last = static_cast<std::uint32_t>(i);
                            r.least = v < r.least ? v : r.least;
                            r.greatest = v > r.greatest ? v : r.greatest;
                        }
                        ASSERT_EQ(got.size(), want.size()) << where;
                        for (std::size_t k = 0; k < got.size(); ++k) {
                            ASSERT_EQ(got[k].first, want[k].first) << where << " run " << k;
                            ASSERT_EQ(got[k].last, want[k].last) << where << " run " << k;
                            ASSERT_EQ(got[k].least, want[k].least) << where << " run " << k;
                            ASSERT_EQ(got[k].greatest, want[k].greatest) << where << " run " << k;
                        }
                        TallyOf<Sample> plain{0, 0, 0, 0, 0, 0};
                        bool any = false;
                        for (std::size_t i = 0; i < n; ++i) {
                            const Sample x = p[i];
                            if (isGap(x)) {
                                ++plain.gaps;
                            } else if (x == inf || x == -inf) {
                                ++plain.infinite;
                            } else {
                                if (!any || x < plain.least) plain.least = x, plain.leastAt = static_cast<std::uint32_t>(i);
                                if (!any || x > plain.greatest) plain.greatest = x, plain.greatestAt = static_cast<std::uint32_t>(i);
                                any = true;
                            }
                        }
                        const TallyOf<Sample> t = scanTally(*kernels, p, n);
                        ASSERT_EQ(t.gaps, plain.gaps) << where;
                        ASSERT_EQ(t.infinite, plain.infinite) << where;
                        if (!any) continue;
                        ASSERT_EQ(t.least, plain.least) << where;
                        ASSERT_EQ(t.greatest, plain.greatest) << where;
                        ASSERT_EQ(t.leastAt, plain.leastAt) << where;
                        ASSERT_EQ(t.greatestAt, plain.greatestAt) << where;
                    }
                }
            }
        }
    }
}

TEST(ScanKernels, RunsAndTalliesAgreeWithAPlainLoop) {
    checkRunsAndTallies<float>("float");
    checkRunsAndTallies<double>("double");
}

}  // namespace
}  // namespace grafolin
