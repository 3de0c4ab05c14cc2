// Native benchmarks of the core with a counting device, beside a baseline
// that reads the same samples and emits the same precomputed points, so the
// difference is the core's own arithmetic: walk, band logic, conversions.
// Prints Google Benchmark's table, then ns per drawn point and the ratio to
// the baseline for each N.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_signal.h"
#include "counting_device.h"
#include "plot/draw_trace.h"
#include "plot/sample_kinds.h"
#include "recording_device.h"
#include "trace_cases.h"

namespace {

using namespace grafolin;

using test::CountingDevice;

constexpr std::int16_t kWidth = 1000;
constexpr std::int16_t kHeight = 400;

// The segment table stays as raw bytes here, and tableOf views them in place, so a table pointer
// is good only while its Input lives.
struct Input {
    std::vector<std::int32_t> samples;
    std::vector<unsigned char> table;
    TraceRequest request;
};

// Builds the input for a size on first request and hands the same one to both benchmarks
// afterwards, so they read identical samples. The map is static and its nodes don't move when
// others are added, so the returned reference stays valid.
const Input& inputFor(std::int32_t n) {
    static std::map<std::int32_t, Input> inputs;
    auto [it, fresh] = inputs.try_emplace(n);
    if (fresh) {
        it->second.samples = bench::benchSamples(n);
        it->second.table = test::segmentTableBytes({{1.0, 0, n - 1, 0, n - 1}}, 1);
        it->second.request = {0, n - 1, bench::kBandTop, bench::kBandBottom, kWidth, kHeight, 0, kDirectScaleMode};
    }
    return it->second;
}

const SegmentTable* tableOf(const Input& in) { return reinterpret_cast<const SegmentTable*>(in.table.data()); }

// The input is fetched before the timed loop, so building it is not measured. The device lives
// across iterations and its point count adds up, hence the division by the iterations for points
// per call.
void BM_Core(benchmark::State& state) {
    const Input& in = inputFor(static_cast<std::int32_t>(state.range(0)));
    CountingDevice device;
    for (auto _ : state) {
        drawTrace<Int32Samples>(device, in.samples.data(), tableOf(in), in.request, kInitialPlotSettings);
    }
    benchmark::DoNotOptimize(device.sum);
    state.counters["points"] = static_cast<double>(device.points) / static_cast<double>(state.iterations());
}

// The same samples read, the same points emitted, nothing computed. The
// walk over samples whose values are their indices tells which it reads.
struct SampleIndexRecorder {
    void start(std::int32_t index, double) { indices.push_back(index); }
    void step(std::int32_t index, std::int32_t, double, double, double) { indices.push_back(index); }
    std::vector<std::int32_t> indices;
};

// Two untimed passes prepare the work: a recorded drawing gives the points to emit, and a walk
// with the same request gives the samples to read. The timed loop then only replays both lists.
void BM_Baseline(benchmark::State& state) {
    const Input& in = inputFor(static_cast<std::int32_t>(state.range(0)));
    test::RecordingDevice recorder;
    drawTrace<Int32Samples>(recorder, in.samples.data(), tableOf(in), in.request, kInitialPlotSettings);
    const auto points = recorder.points();
    SampleIndexRecorder read;
    {
        test::RecordingDevice scratch;
        PlotFrame<test::RecordingDevice> frame(scratch, in.request, kInitialPlotSettings);
        // Each sample holds its own position, so a value of 5 handed to the recorder means that
        // sample 5 was read.
        std::vector<std::int32_t> identity(in.samples.size());
        for (std::size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<std::int32_t>(i);
        walkSegments<Int32Samples>(SegmentTableView(tableOf(in)), identity.data(), in.request.viewStart,
                                   in.request.viewEnd, frame.posPerColumn(), read);
    }
    CountingDevice device;
    for (auto _ : state) {
        int acc = 0;
        for (std::int32_t index : read.indices) acc += in.samples[static_cast<std::size_t>(index)];
        benchmark::DoNotOptimize(acc);
        for (const test::DeviceCall& p : points) {
            // Whatever is not a MoveTo goes out as a line.
            if (p.op == test::Op::MoveTo) device.moveTo(p.a, p.b); else device.lineTo(p.a, p.b);
        }
    }
    benchmark::DoNotOptimize(device.sum);
    state.counters["points"] = static_cast<double>(device.points) / static_cast<double>(state.iterations());
}

// Sizes 1000, 10000 and so on up to 10000000. Both benchmarks need the same range, since the
// summary pairs them by N.
BENCHMARK(BM_Core)->RangeMultiplier(10)->Range(1000, 10000000);
BENCHMARK(BM_Baseline)->RangeMultiplier(10)->Range(1000, 10000000);

// Keeps each run's time per call and points, for the summary table.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates such as a mean or median over repetitions are skipped; of repeated runs,
            // the last one stays.
            if (run.run_type != Run::RT_Iteration) continue;
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            // The size is read back from the run's name: "BM_Core/1000" gives the key 1000.
            auto& entry = results[std::stol(name.substr(slash + 1))];
            // Time per iteration in the run's own unit, nanoseconds by default, which the
            // summary's headings rely on.
            const double ns = run.GetAdjustedRealTime();
            const double points = run.counters.at("points");
            if (name.rfind("BM_Core", 0) == 0) entry.core = ns, entry.points = points;
            else entry.baseline = ns;
        }
    }
    struct Entry {
        double core = 0, baseline = 0, points = 0;
    };
    std::map<long, Entry> results;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n| N | core (ns/call) | baseline (ns/call) | points | core ns per point | baseline ns per point | ratio |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
    // Rows come in ascending N. With 3000 ns for the core, 1000 ns for the baseline and 500
    // points, a row ends in 6.00, 2.00 and 3.00.
    for (const auto& [n, e] : reporter.results) {
        std::printf("| %ld | %.0f | %.0f | %.0f | %.2f | %.2f | %.2f |\n", n, e.core, e.baseline, e.points,
                    e.core / e.points, e.baseline / e.points, e.core / e.baseline);
    }
    benchmark::Shutdown();
    return 0;
}
