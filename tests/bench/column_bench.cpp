// The walk's per-column call natively, in the first-level and second-level
// caches: the extremes of consecutive columns of n samples with their first
// occurrences, for every kind, every column length a drawing meets (a few
// samples a column to whole blocks) and both kernel sets. Reported in
// nanoseconds per sample, so lengths compare.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "plot/scan/scan_kernels.h"

namespace {

constexpr std::size_t kSamples = 1 << 16;  // 256 KB of int32: in the second-level cache

template <typename Sample>
const std::vector<Sample>& samples() {
    static const std::vector<Sample> v = [] {
        std::vector<Sample> s(kSamples);
        std::uint32_t x = 7;
        for (auto& e : s) e = static_cast<Sample>(static_cast<std::int32_t>(x = x * 1664525u + 1013904223u) >> 20);
        return s;
    }();
    return v;
}

template <typename Sample>
void columns(benchmark::State& state, const grafolin::ScanKernels* kernels, std::size_t n) {
    if (kernels == &grafolin::kAvx2Kernels && !grafolin::avx2Runs()) return state.SkipWithError("no AVX2");
    const std::vector<Sample>& v = samples<Sample>();
    for (auto _ : state) {
        for (std::size_t at = 0; at + n <= v.size(); at += n) {
            benchmark::DoNotOptimize(grafolin::scanExtremes(*kernels, v.data() + at, n));
        }
    }
    const std::size_t per = v.size() / n * n;
    state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations() * per),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Sample>
void registerKind(const char* kind) {
    for (const std::size_t n : {16, 32, 96, 256, 1000, 2048, 5000, 16384}) {
        for (const auto& [set, kernels] : {std::pair{"sse2", &grafolin::kSse2Kernels}, std::pair{"avx2", &grafolin::kAvx2Kernels}}) {
            const std::string name = std::string("Columns/") + kind + "/" + std::to_string(n) + "/" + set;
            benchmark::RegisterBenchmark(name.c_str(), [kernels = kernels, n](benchmark::State& s) {
                columns<Sample>(s, kernels, n);
            });
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerKind<std::int32_t>("int32");
    registerKind<std::uint16_t>("uint16");
    registerKind<std::int16_t>("int16");
    registerKind<float>("float");
    registerKind<double>("double");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
