// The sample kinds that are defined by another: each draws exactly the
// calls of the kind it is defined by, on the values it widens to, in every
// mode, through the shared tables of drawing cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "peak_cases.h"
#include "plot/draw_trace.h"
#include "plot/sample_traits.h"
#include "plot/summary/summary.h"
#include "recording_device.h"
#include "trace_cases.h"

namespace grafolin {
namespace {

struct HeapMemory {
    void* allocate(std::size_t bytes) { return std::malloc(bytes); }
    void release(void* block) { std::free(block); }
};

enum class Mode { Thinned, Peaks, PeaksEverySample };

template <typename Traits>
std::vector<test::DeviceCall> drawn(Mode mode, const test::TraceCase& c, const typename Traits::Sample* samples,
                                    const ScanKernels& kernels,
                                    const SampleSummary<typename Traits::Sample>* summary = nullptr) {
    test::RecordingDevice device;
    device.keepsColumns = mode != Mode::PeaksEverySample;
    const test::CaseTable table(c);
    if (mode == Mode::Thinned) {
        drawTrace<Traits>(device, samples, table.get(), c.request, c.settings);
    } else {
        drawPeaks<Traits>(device, samples, table.get(), c.request, c.settings, kernels, summary);
    }
    return device.calls;
}

// Every case of the shared tables: the thinning mode's and the peak mode's.
std::vector<test::TraceCase> allCases() {
    std::vector<test::TraceCase> cases = test::handPickedCases();
    for (test::TraceCase& c : test::generatedCases(300)) cases.push_back(std::move(c));
    for (test::TraceCase& c : test::peakCases(60, 200000)) cases.push_back(std::move(c));
    return cases;
}

// A case's samples as signed 16-bit values (clamped), and those values
// widened back: what the 32-bit kind must draw to match.
std::vector<std::int16_t> narrowed(const std::vector<std::int32_t>& samples) {
    std::vector<std::int16_t> out;
    out.reserve(samples.size());
    for (std::int32_t v : samples) out.push_back(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
    return out;
}

TEST(SignedSixteenBit, DrawsTheCallsOf32BitSamplesOfTheSameValues) {
    for (const test::TraceCase& c : allCases()) {
        const std::vector<std::int16_t> narrow = narrowed(c.samples);
        const std::vector<std::int32_t> widened(narrow.begin(), narrow.end());
        for (const Mode mode : {Mode::Thinned, Mode::Peaks, Mode::PeaksEverySample}) {
            for (const ScanKernels* kernels : {&kSse2Kernels, avx2Runs() ? &kAvx2Kernels : &kSse2Kernels}) {
                EXPECT_EQ(drawn<Int16Samples>(mode, c, narrow.data(), *kernels),
                          drawn<Int32Samples>(mode, c, widened.data(), *kernels))
                    << c.name << ", mode " << static_cast<int>(mode);
            }
        }
    }
}

}  // namespace
}  // namespace grafolin
