// The peak-preserving walk's scan natively, over 10^8 samples (far beyond
// the caches): the minimum and maximum kernels, SSE2 and AVX2, beside a
// plain SIMD read of the same array (every vector loaded and folded into
// one with OR), in GB/s. Goal: the scan at least 0.8 x the plain read.
#include <benchmark/benchmark.h>

#include <emmintrin.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "counting_device.h"
#include "plot/draw_trace.h"
#include "plot/sample_kinds.h"
#include "plot/scan/scan_kernels.h"
#include "plot/summary/summary.h"
#include "plot/view/view_extremes.h"
#include "trace_cases.h"

namespace {

constexpr std::size_t kCount = 100000000;

const std::vector<std::int32_t>& wide() {
    static const std::vector<std::int32_t> samples = [] {
        std::vector<std::int32_t> v(kCount);
        std::uint32_t x = 1;
        for (auto& s : v) s = static_cast<std::int32_t>(x = x * 1664525u + 1013904223u) >> 8;
        return v;
    }();
    return samples;
}

const std::vector<std::uint16_t>& narrow() {
    static const std::vector<std::uint16_t> samples(wide().begin(), wide().end());
    return samples;
}

const std::vector<double>& doubles() {
    static const std::vector<double> samples(wide().begin(), wide().end());
    return samples;
}

const std::vector<float>& floats() {
    static const std::vector<float> samples(wide().begin(), wide().end());
    return samples;
}

template <typename Sample>
void plainRead(benchmark::State& state, const std::vector<Sample>& v) {
    for (auto _ : state) {
        __m128i acc = _mm_setzero_si128();
        const auto* p = reinterpret_cast<const __m128i*>(v.data());
        const std::size_t vectors = v.size() * sizeof(Sample) / 16;
        for (std::size_t i = 0; i < vectors; ++i) acc = _mm_or_si128(acc, _mm_loadu_si128(p + i));
        benchmark::DoNotOptimize(acc);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * v.size() * sizeof(Sample)));
}

void BM_PlainRead32(benchmark::State& state) { plainRead(state, wide()); }
void BM_PlainRead16(benchmark::State& state) { plainRead(state, narrow()); }
void BM_PlainRead32f(benchmark::State& state) { plainRead(state, floats()); }
void BM_PlainRead64f(benchmark::State& state) { plainRead(state, doubles()); }

template <typename Sample>
using Range = bool (*)(const Sample*, std::size_t, Sample&, Sample&);

template <typename Sample>
void scanRange(benchmark::State& state, const std::vector<Sample>& samples, Range<Sample> range) {
    for (auto _ : state) {
        Sample least, greatest;
        benchmark::DoNotOptimize(range(samples.data(), samples.size(), least, greatest));
        benchmark::DoNotOptimize(least);
        benchmark::DoNotOptimize(greatest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * samples.size() * sizeof(Sample)));
}
void scan32(benchmark::State& state, Range<std::int32_t> range) { scanRange(state, wide(), range); }
void scan16(benchmark::State& state, Range<std::uint16_t> range) { scanRange(state, narrow(), range); }
// The walk's own per-column call: extremes with their first occurrences,
// over columns of 10^5 samples.
void columns32(benchmark::State& state, const grafolin::ScanKernels& k) {
    for (auto _ : state) {
        for (std::size_t at = 0; at < kCount; at += 100000) benchmark::DoNotOptimize(grafolin::scanExtremes(k, wide().data() + at, 100000));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCount * 4));
}

void BM_Scan32Sse2(benchmark::State& state) { scan32(state, grafolin::simd::sse2::range<std::int32_t>); }
void BM_Scan16Sse2(benchmark::State& state) { scan16(state, grafolin::simd::sse2::range<std::uint16_t>); }
void BM_Columns32Sse2(benchmark::State& state) { columns32(state, grafolin::kSse2Kernels); }
void BM_Scan32Avx2(benchmark::State& state) {
    if (!grafolin::avx2Runs()) return state.SkipWithError("no AVX2");
    scan32(state, grafolin::simd::avx2::range<std::int32_t>);
}
void BM_Scan16Avx2(benchmark::State& state) {
    if (!grafolin::avx2Runs()) return state.SkipWithError("no AVX2");
    scan16(state, grafolin::simd::avx2::range<std::uint16_t>);
}
void BM_Columns32Avx2(benchmark::State& state) {
    if (!grafolin::avx2Runs()) return state.SkipWithError("no AVX2");
    columns32(state, grafolin::kAvx2Kernels);
}

// Building a summary over the same samples (what DrawSummaryCreate does),
// with the fastest kernels; its levels' share of the samples' bytes, as the
// memory counts what it holds, as a counter.
struct HeapMemory {
    std::size_t held = 0;  // bytes allocated and not yet released, as far as the memory knows them
    void* allocate(std::size_t bytes) {
        held += bytes;
        return std::malloc(bytes);
    }
    void release(void* block) { std::free(block); }
};

template <typename Sample>
void create(benchmark::State& state, const std::vector<Sample>& v) {
    const grafolin::ScanKernels& kernels = grafolin::chooseScanKernels(false);
    HeapMemory memory;
    double share = 0;
    for (auto _ : state) {
        grafolin::SampleSummary<Sample> summary;
        memory.held = 0;
        summary.append(memory, kernels, v.data(), static_cast<std::int32_t>(v.size()));
        share = static_cast<double>(memory.held) / static_cast<double>(v.size() * sizeof(Sample));
        summary.releaseAll(memory);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * v.size() * sizeof(Sample)));
    state.counters["levels_percent"] = 100.0 * share;
    state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations() * v.size()) * 1e-9,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The same samples taken in by appends of 1,000 at a time, as a host that
// acquires them does; per sample against create, and what a host appending
// 10^7 samples a second spends on it, in percent of one core.
void BM_Append1000_32(benchmark::State& state) {
    const grafolin::ScanKernels& kernels = grafolin::chooseScanKernels(false);
    HeapMemory memory;
    const auto n = static_cast<std::int32_t>(wide().size());
    for (auto _ : state) {
        grafolin::SampleSummary<std::int32_t> summary;
        for (std::int32_t have = 0; have < n;) {
            have = have + 1000 < n ? have + 1000 : n;
            summary.append(memory, kernels, wide().data(), have);
        }
        summary.releaseAll(memory);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCount * 4));
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kCount) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_percent_at_1e7_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kCount) / 1e7 / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Update of a 1,000-sample range at a random place in a summary of the 10^8
// samples: the blocks that hold it and the entries above them.
void BM_Update1000_32(benchmark::State& state) {
    const grafolin::ScanKernels& kernels = grafolin::chooseScanKernels(false);
    HeapMemory memory;
    const auto n = static_cast<std::int32_t>(wide().size());
    grafolin::SampleSummary<std::int32_t> summary;
    summary.append(memory, kernels, wide().data(), n);
    std::uint32_t x = 7;
    for (auto _ : state) {
        x = x * 1664525u + 1013904223u;
        benchmark::DoNotOptimize(summary.update(memory, kernels, wide().data(), static_cast<std::int32_t>(x % (kCount - 1000)), 1000));
    }
    summary.releaseAll(memory);
}

// View queries over the 10^8 samples, a view of all of them 1,000 columns
// wide: through a summary the whole view and a device column, and the whole
// view from the samples.
void viewQuery(benchmark::State& state, bool summarised, bool column) {
    const grafolin::ScanKernels& kernels = grafolin::chooseScanKernels(false);
    HeapMemory memory;
    const auto n = static_cast<std::int32_t>(wide().size());
    grafolin::SampleSummary<std::int32_t> summary;
    summary.append(memory, kernels, wide().data(), n);
    const auto table = grafolin::test::segmentTableBytes({{1.0, 0, n - 1, 0, n - 1}}, 1);
    const auto* segments = reinterpret_cast<const SegmentTable*>(table.data());
    GrafolinExtremes e{};
    std::int32_t k = 0;
    for (auto _ : state) {
        const grafolin::ViewQuery q{0, n - 1, 1000, 0, grafolin::kDirectScaleMode, column ? (k++ * 37) % 1000 : -1};
        benchmark::DoNotOptimize(grafolin::viewExtremes(wide().data(), segments, q, grafolin::kInitialPlotSettings,
                                                        kernels, summarised ? &summary : nullptr, e));
    }
    summary.releaseAll(memory);
}
void BM_ViewWholeThroughSummary32(benchmark::State& state) { viewQuery(state, true, false); }
void BM_ViewColumnThroughSummary32(benchmark::State& state) { viewQuery(state, true, true); }
void BM_ViewWholeFromSamples32(benchmark::State& state) { viewQuery(state, false, false); }

void BM_Create32(benchmark::State& state) { create(state, wide()); }
void BM_Create16(benchmark::State& state) { create(state, narrow()); }
void BM_Create32f(benchmark::State& state) { create(state, floats()); }
void BM_Create64f(benchmark::State& state) { create(state, doubles()); }

// One drawing of the 10^8 samples into 1000 columns through a summary, on a
// device that only counts: the summary's own work per redraw, which under
// Wine the GDI calls' cost hides in its noise.
// Reads a buffer larger than the caches, so that a drawing after it starts
// cold, as one after a scan of the samples (or any other work) would.
void evictCaches() {
    static std::vector<std::int64_t> buffer(64 << 17);  // 64 MB
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < buffer.size(); i += 8) sum += buffer[i]++;
    benchmark::DoNotOptimize(sum);
}

template <typename Traits>
void summaryDraw(benchmark::State& state, const std::vector<typename Traits::Sample>& v, bool throughSummary,
                 bool cold = false) {
    const grafolin::ScanKernels& kernels = grafolin::chooseScanKernels(false);
    HeapMemory memory;
    grafolin::SampleSummary<typename Traits::Sample> summary;
    const auto n = static_cast<std::int32_t>(v.size());
    summary.append(memory, kernels, v.data(), n);
    const auto table = grafolin::test::segmentTableBytes({{1.0, 0, n - 1, 0, n - 1}}, 1);
    using Value = typename Traits::Value;
    const grafolin::BasicTraceRequest<Value> request{
        0, n - 1, static_cast<Value>(-(1 << 23)), static_cast<Value>(1 << 23), 1000, 400, 0, grafolin::kDirectScaleMode};
    grafolin::test::CountingDevice device;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evictCaches();
            state.ResumeTiming();
        }
        grafolin::drawPeaks<Traits>(device, v.data(), reinterpret_cast<const SegmentTable*>(table.data()),
                                    request, grafolin::kInitialPlotSettings, kernels,
                                    throughSummary ? &summary : nullptr);
    }
    benchmark::DoNotOptimize(device.sum);
    summary.releaseAll(memory);
}
void BM_SummaryDraw32(benchmark::State& state) { summaryDraw<grafolin::Int32Samples>(state, wide(), true); }
void BM_SummaryDraw16(benchmark::State& state) { summaryDraw<grafolin::UInt16Samples>(state, narrow(), true); }
void BM_ScanDraw32(benchmark::State& state) { summaryDraw<grafolin::Int32Samples>(state, wide(), false); }
void BM_SummaryDraw32f(benchmark::State& state) { summaryDraw<grafolin::Float32Samples>(state, floats(), true); }
void BM_SummaryDraw64f(benchmark::State& state) { summaryDraw<grafolin::Float64Samples>(state, doubles(), true); }
void BM_ScanDraw32f(benchmark::State& state) { summaryDraw<grafolin::Float32Samples>(state, floats(), false); }
void BM_ScanDraw64f(benchmark::State& state) { summaryDraw<grafolin::Float64Samples>(state, doubles(), false); }
void BM_SummaryDrawCold32(benchmark::State& state) { summaryDraw<grafolin::Int32Samples>(state, wide(), true, true); }
// The first 10^5 of the samples, 100 a column: too few for a block, so the
// walk's own arithmetic (column ends, rows, the polyline), which no summary
// can take off a drawing.
const std::vector<std::int32_t>& shortWide() {
    static const std::vector<std::int32_t> samples(wide().begin(), wide().begin() + 100000);
    return samples;
}
void BM_ScanDraw32At1e5(benchmark::State& state) { summaryDraw<grafolin::Int32Samples>(state, shortWide(), false); }

// The floating-point samples with a NaN in every `every` samples: what a
// summary keeps of gaps, at its create and its redraw, beside the gapless.
template <typename Sample>
const std::vector<Sample>& withGaps(std::size_t every) {
    static std::vector<Sample> samples;
    static std::size_t made = 0;
    if (made != every) {
        samples.assign(wide().begin(), wide().end());
        for (std::size_t i = every / 2; i < samples.size(); i += every) samples[i] = std::numeric_limits<Sample>::quiet_NaN();
        made = every;
    }
    return samples;
}
void BM_Create32fGaps(benchmark::State& state) { create(state, withGaps<float>(static_cast<std::size_t>(state.range(0)))); }
void BM_Create64fGaps(benchmark::State& state) { create(state, withGaps<double>(static_cast<std::size_t>(state.range(0)))); }
void BM_SummaryDraw32fGaps(benchmark::State& state) {
    summaryDraw<grafolin::Float32Samples>(state, withGaps<float>(static_cast<std::size_t>(state.range(0))), true);
}
void BM_SummaryDraw64fGaps(benchmark::State& state) {
    summaryDraw<grafolin::Float64Samples>(state, withGaps<double>(static_cast<std::size_t>(state.range(0))), true);
}

BENCHMARK(BM_SummaryDraw32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SummaryDraw16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SummaryDraw32f)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SummaryDraw64f)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanDraw32f)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanDraw64f)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRead32f)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead64f)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Create32f)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Create64f)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Create32fGaps)->Arg(10000)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Create64fGaps)->Arg(10000)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryDraw32fGaps)->Arg(10000)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SummaryDraw64fGaps)->Arg(10000)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SummaryDrawCold32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanDraw32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanDraw32At1e5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRead32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Create32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewWholeThroughSummary32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewColumnThroughSummary32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewWholeFromSamples32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Create16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append1000_32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Update1000_32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Scan32Sse2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan32Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Columns32Sse2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Columns32Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan16Sse2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan16Avx2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
