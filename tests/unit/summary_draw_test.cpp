// Drawing through a summary makes exactly the calls of the scanning peak
// mode, whatever the summary covers: built at once or by appends, covering
// all the samples or part of them, of the samples drawn or of a copy (then
// not used), both sample types, with long last columns that end on an
// extreme they left.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "heap_memory.h"
#include "peak_cases.h"
#include "plot/draw_trace.h"
#include "plot/sample_kinds.h"
#include "plot/summary/summary.h"
#include "recording_device.h"

namespace grafolin {
namespace {

using test::HeapMemory;

// Cases whose last column is long and ends on the lowest or the highest
// value it holds, after leaving it: the last column's extra sample.
std::vector<test::TraceCase> drawCases() {
    std::vector<test::TraceCase> cases = test::peakCases(120, 300000);
    test::CaseRandom random(42);
    for (std::size_t n = 0; n < cases.size(); n += 3) {
        test::TraceCase c = cases[n];
        if (c.samples.size() < 5000) continue;
        const auto tail = c.samples.end() - 3000;
        const bool low = random.chance(50);
        const std::int32_t extreme = low ? *std::min_element(tail, c.samples.end()) : *std::max_element(tail, c.samples.end());
        c.samples.back() = extreme;
        c.samples[c.samples.size() - 2] = low ? extreme + 7 : extreme - 7;
        c.samples16.back() = static_cast<std::uint16_t>(std::clamp(extreme, 0, 65535));
        c.name += ", ending on its extreme";
        cases.push_back(std::move(c));
    }
    // A long last column that reaches its lowest (or highest) value after its
    // other extreme, leaves it and ends on it again: no kept line draws that
    // row but the one that leaves it, which must be kept too.
    for (const bool low : {true, false}) {
        for (const std::int16_t width : {50, 7}) {
            test::TraceCase c = test::bandCase("a long last column ending where it left its extreme", {});
            const std::int32_t n = 100000, quiet = 500, extreme = low ? 100 : 900, other = low ? 950 : 50;
            c.samples.assign(n, quiet);
            for (std::int32_t i = 0; i < n; i += 37) c.samples[static_cast<std::size_t>(i)] = quiet + (i % 11);
            c.samples[n - 1500] = other;
            c.samples[n - 1000] = extreme;
            c.samples[n - 999] = low ? extreme + 60 : extreme - 60;
            c.samples[n - 1] = extreme;
            c.samples16.assign(c.samples.begin(), c.samples.end());
            c.request = {0, n - 1, 1000, 0, width, 201, static_cast<std::int16_t>(low ? 0 : 1), kDirectScaleMode};
            c.segments = {{1.0, 0, n - 1, 0, n - 1}};
            c.name += low ? ", lowest" : ", highest, mirrored";
            c.name += ", width " + std::to_string(width);
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

template <typename Traits>
std::vector<test::DeviceCall> drawn(const test::TraceCase& c, const typename Traits::Sample* samples,
                                    const SampleSummary<typename Traits::Sample>* summary, const ScanKernels& kernels) {
    test::RecordingDevice device;
    drawPeaks<Traits>(device, samples, test::CaseTable(c).get(), c.request, c.settings, kernels, summary);
    return device.calls;
}

template <typename Traits>
void expectSameCalls(const test::TraceCase& c, const std::vector<typename Traits::Sample>& samples,
                     test::CaseRandom& random, const char* kind) {
    using Sample = typename Traits::Sample;
    HeapMemory memory;
    const auto n = static_cast<std::int32_t>(samples.size());
    const auto scanned = drawn<Traits>(c, samples.data(), nullptr, kSse2Kernels);
    // At once; by appends, to all or part of the samples; of a copy.
    SampleSummary<Sample> whole, grown, copied;
    ASSERT_TRUE(whole.append(memory, kSse2Kernels, samples.data(), n));
    std::int32_t have = 0;
    const std::int32_t target = random.chance(30) ? random.between(0, n) : n;
    while (have < target) {
        have = std::min(target, have + random.between(1, 20000));
        ASSERT_TRUE(grown.append(memory, kSse2Kernels, samples.data(), have));
    }
    const std::vector<Sample> copy = samples;
    ASSERT_TRUE(copied.append(memory, kSse2Kernels, copy.data(), n));
    for (const ScanKernels* kernels : {&kSse2Kernels, avx2Runs() ? &kAvx2Kernels : &kSse2Kernels}) {
        EXPECT_EQ(drawn<Traits>(c, samples.data(), &whole, *kernels), scanned) << c.name << ", " << kind << ", whole";
        EXPECT_EQ(drawn<Traits>(c, samples.data(), &grown, *kernels), scanned)
            << c.name << ", " << kind << ", appended to " << target << " of " << n;
        EXPECT_EQ(drawn<Traits>(c, samples.data(), &copied, *kernels), scanned) << c.name << ", " << kind << ", of a copy";
    }
    whole.releaseAll(memory);
    grown.releaseAll(memory);
    copied.releaseAll(memory);
}

// A summary kept through random edits (update) draws what a summary built
// afresh over the edited samples draws, and what the scan draws.
template <typename Traits>
void expectEditsTakenIn(const test::TraceCase& c, std::vector<typename Traits::Sample> samples,
                        test::CaseRandom& random, const char* kind) {
    using Sample = typename Traits::Sample;
    HeapMemory memory;
    const auto n = static_cast<std::int32_t>(samples.size());
    SampleSummary<Sample> kept;
    ASSERT_TRUE(kept.append(memory, kSse2Kernels, samples.data(), n));
    for (int round = 0; round < 6; ++round) {
        const std::int32_t first = random.between(0, n - 1);
        const std::int32_t length = std::min(n - first, random.between(1, random.chance(30) ? n : 3000));
        for (std::int32_t i = first; i < first + length; ++i) {
            samples[static_cast<std::size_t>(i)] = static_cast<Sample>(random.between(0, random.chance(5) ? 65535 : 900));
        }
        ASSERT_TRUE(kept.update(memory, kSse2Kernels, samples.data(), first, length));
    }
    SampleSummary<Sample> fresh;
    ASSERT_TRUE(fresh.append(memory, kSse2Kernels, samples.data(), n));
    const auto scanned = drawn<Traits>(c, samples.data(), nullptr, kSse2Kernels);
    EXPECT_EQ(drawn<Traits>(c, samples.data(), &fresh, kSse2Kernels), scanned) << c.name << ", " << kind << ", afresh";
    EXPECT_EQ(drawn<Traits>(c, samples.data(), &kept, kSse2Kernels), scanned) << c.name << ", " << kind << ", edited";
    kept.releaseAll(memory);
    fresh.releaseAll(memory);
}

TEST(SummaryDraw, AfterEditsDrawsWhatASummaryBuiltAfreshDraws) {
    test::CaseRandom random(7);
    const auto cases = drawCases();
    for (std::size_t k = 0; k < cases.size(); k += 4) {
        if (cases[k].samples.empty()) continue;
        expectEditsTakenIn<Int32Samples>(cases[k], cases[k].samples, random, "32-bit");
        expectEditsTakenIn<UInt16Samples>(cases[k], cases[k].samples16, random, "16-bit");
        expectEditsTakenIn<Int16Samples>(cases[k], test::signed16Of(cases[k].samples), random, "signed 16-bit");
    }
}

TEST(SummaryDraw, MakesTheCallsOfTheScanningPeakMode) {
    test::CaseRandom random(99);
    int compared = 0;
    for (const test::TraceCase& c : drawCases()) {
        expectSameCalls<Int32Samples>(c, c.samples, random, "32-bit");
        expectSameCalls<UInt16Samples>(c, c.samples16, random, "16-bit");
        expectSameCalls<Int16Samples>(c, test::signed16Of(c.samples), random, "signed 16-bit");
        compared += 3;
    }
    EXPECT_GT(compared, 250);
}

// A summary reads ahead of the columns, where the next ones likely end;
// never past the last sample of the record it draws. The summary covers
// all 2^22 samples; the records hold parts of them, and every page that
// holds no sample of a record is made unreadable before the drawing: a read
// there ends the test.
TEST(SummaryDraw, ReadsNoSampleOutsideTheRecords) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::int32_t n = 1 << 22, q = 1 << 20;
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(std::int32_t);
    struct Layout {
        const char* name;
        std::vector<SegmentRecord> records;  // each 20,972 samples a column or more
    };
    const Layout layouts[] = {
        {"one record of half the samples", {{1.0, 0, 2 * q - 1, 0, 2 * q - 1}}},
        {"two records, a gap between them", {{1.0, 0, q - 1, 0, q - 1}, {1.0, 3 * q, 4 * q - 1, q, 2 * q - 1}}},
        {"the later samples drawn first", {{1.0, 3 * q, 4 * q - 1, 0, q - 1}, {1.0, 0, q - 1, q, 2 * q - 1}}},
    };
    for (const Layout& layout : layouts) {
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        auto* samples = static_cast<std::int32_t*>(mapped);
        test::CaseRandom random(5);
        for (std::int32_t i = 0; i < n; ++i) samples[i] = random.between(0, 1000);
        HeapMemory memory;
        SampleSummary<std::int32_t> summary;
        ASSERT_TRUE(summary.append(memory, kSse2Kernels, samples, n));
        for (std::size_t at = 0; at < bytes; at += page) {
            auto holds = [&](const SegmentRecord& r) {
                return static_cast<std::size_t>(r.firstIndex) * sizeof(std::int32_t) < at + page &&
                       static_cast<std::size_t>(r.lastIndex + 1) * sizeof(std::int32_t) > at;
            };
            const bool holdsARecord = std::any_of(layout.records.begin(), layout.records.end(), holds);
            if (!holdsARecord) {
                ASSERT_EQ(mprotect(static_cast<char*>(mapped) + at, page, PROT_NONE), 0);
            }
        }
        test::TraceCase c = test::bandCase(layout.name, {});
        c.segments = layout.records;
        c.count = static_cast<std::int32_t>(layout.records.size());
        const std::int32_t viewEnd = layout.records.back().endPos;
        c.request = {0, viewEnd, 1000, 0, 100, 201, 0, kDirectScaleMode};
        for (const ScanKernels* kernels : {&kSse2Kernels, avx2Runs() ? &kAvx2Kernels : &kSse2Kernels}) {
            EXPECT_EQ(drawn<Int32Samples>(c, samples, &summary, *kernels), drawn<Int32Samples>(c, samples, nullptr, *kernels))
                << layout.name;
        }
        summary.releaseAll(memory);
        munmap(mapped, bytes);
    }
}

}  // namespace
}  // namespace grafolin
