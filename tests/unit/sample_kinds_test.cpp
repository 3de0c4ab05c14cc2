// The sample kinds that are defined by another: each draws exactly the
// calls of the kind it is defined by, on the values it widens to, in every
// mode, through the shared tables of drawing cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "kernel_sets.h"
#include "heap_memory.h"
#include "peak_cases.h"
#include "plot/draw_trace.h"
#include "plot/sample_kinds.h"
#include "plot/summary/summary.h"
#include "recording_device.h"
#include "trace_cases.h"

namespace grafolin {
namespace {

using test::HeapMemory;

// Thinned draws through drawTrace and the other two through drawPeaks. PeaksEverySample differs
// from Peaks only in the device, which then does not keep columns.
enum class Mode { Thinned, Peaks, PeaksEverySample };

// The case's request with its band limits in the kind's values.
template <typename Traits>
BasicTraceRequest<typename Traits::Value> requestOf(const test::TraceCase& c, double valueTop, double valueBottom) {
    const TraceRequest& r = c.request;
    using Value = typename Traits::Value;
    // Only the band limits change type. The cast drops a fraction when Value is an integer type,
    // so limits with fractions are meant for the floating-point kinds. The initializers follow the
    // field order of BasicTraceRequest.
    return {r.viewStart, r.viewEnd, static_cast<Value>(valueTop), static_cast<Value>(valueBottom),
            r.width,     r.height,  r.mirror,                     r.scaleMode};
}

template <typename Traits>
std::vector<test::DeviceCall> drawnWithin(Mode mode, const test::TraceCase& c, double valueTop, double valueBottom,
                                          const typename Traits::Sample* samples, const ScanKernels& kernels,
                                          const SampleSummary<typename Traits::Sample>* summary = nullptr) {
    test::RecordingDevice device;
    device.keepsColumns = mode != Mode::PeaksEverySample;
    const test::CaseTable table(c);
    const auto request = requestOf<Traits>(c, valueTop, valueBottom);
    // Thinning takes neither kernels nor a summary, so in this mode both arguments are ignored and
    // each kernel set repeats the same drawing.
    if (mode == Mode::Thinned) {
        drawTrace<Traits>(device, samples, table.get(), request, c.settings);
    } else {
        drawPeaks<Traits>(device, samples, table.get(), request, c.settings, kernels, summary);
    }
    // Returns the whole record rather than points(), so the comparisons cover whatever the device
    // recorded.
    return device.calls;
}

template <typename Traits>
std::vector<test::DeviceCall> drawn(Mode mode, const test::TraceCase& c, const typename Traits::Sample* samples,
                                    const ScanKernels& kernels,
                                    const SampleSummary<typename Traits::Sample>* summary = nullptr) {
    // The case's own limits pass through double on the way; a 32-bit integer fits a double
    // exactly, so the cast back in requestOf restores it.
    return drawnWithin<Traits>(mode, c, c.request.valueTop, c.request.valueBottom, samples, kernels, summary);
}

const Mode kModes[] = {Mode::Thinned, Mode::Peaks, Mode::PeaksEverySample};

// Every case of the shared tables: the thinning mode's and the peak mode's.
std::vector<test::TraceCase> allCases() {
    std::vector<test::TraceCase> cases = test::handPickedCases();
    // The loop keeps the temporary vector alive until it ends, so its cases can be moved out
    // instead of copied.
    for (test::TraceCase& c : test::generatedCases(300)) cases.push_back(std::move(c));
    for (test::TraceCase& c : test::peakCases(60, 200000)) cases.push_back(std::move(c));
    return cases;
}

TEST(SignedSixteenBit, DrawsTheCallsOf32BitSamplesOfTheSameValues) {
    for (const test::TraceCase& c : allCases()) {
        const std::vector<std::int16_t> narrow = test::signed16Of(c.samples);
        // Widened from the narrowed samples and not taken from c.samples, because narrowing may
        // change a value and both kinds have to draw the same ones.
        const std::vector<std::int32_t> widened(narrow.begin(), narrow.end());
        for (const Mode mode : kModes) {
            for (const ScanKernels* kernels : test::kernelSets()) {
                EXPECT_EQ(drawn<Int16Samples>(mode, c, narrow.data(), *kernels),
                          drawn<Int32Samples>(mode, c, widened.data(), *kernels))
                    << c.name << ", mode " << static_cast<int>(mode);
            }
        }
    }
}

TEST(DoubleSamples, OnIntegralValuesDrawTheCallsOf32BitSamples) {
    HeapMemory memory;
    int compared = 0;
    for (const test::TraceCase& c : allCases()) {
        if (!test::differencesFit(c)) continue;
        // Every 32-bit integer is exact in a double, so a difference in the calls cannot come from
        // converting the samples.
        const std::vector<double> values(c.samples.begin(), c.samples.end());
        SampleSummary<double> summary;
        // The summary is built once, with the SSE2 kernels, and then read under each kernel set,
        // so a drawing must not depend on which set built it.
        ASSERT_TRUE(summary.append(memory, kSse2Kernels, values.data(), static_cast<std::int32_t>(values.size())));
        for (const Mode mode : kModes) {
            for (const ScanKernels* kernels : test::kernelSets()) {
                // Drawn anew for each kernel set, so both sample kinds are compared under the same
                // kernels.
                const auto expected = drawn<Int32Samples>(mode, c, c.samples.data(), *kernels);
                EXPECT_EQ(drawn<Float64Samples>(mode, c, values.data(), *kernels), expected)
                    << c.name << ", mode " << static_cast<int>(mode);
                // Only the column-reducing mode is drawn a second time with the summary, which may
                // change how the extremes are found but not one call of the result.
                if (mode == Mode::Peaks) {
                    EXPECT_EQ(drawn<Float64Samples>(mode, c, values.data(), *kernels, &summary), expected)
                        << c.name << ", through a summary";
                }
            }
        }
        // Given back to the same memory it was appended from, before the summary goes out of scope
        // at the end of the round.
        summary.releaseAll(memory);
        ++compared;
    }
    // Cases that differencesFit turns down are not counted, so this fails if the filter ever
    // leaves too few to mean anything.
    EXPECT_GT(compared, 300);
}

// Floats widened to doubles draw what the doubles draw, on values with
// fractions and a band whose limits have them too.
TEST(FloatSamples, DrawWhatTheDoublesTheyWidenToDraw) {
    HeapMemory memory;
    for (const test::TraceCase& c : allCases()) {
        std::vector<float> narrow;
        // A sample of 8 becomes about 3.085. Large integers lose low bits in the cast to float,
        // which does no harm as the doubles are made from the floats afterwards.
        for (std::int32_t v : c.samples) narrow.push_back(static_cast<float>(v) * 0.37f + 0.125f);
        // Widening a float is exact. Working the formula out again in double would round
        // differently and compare two different traces.
        const std::vector<double> wide(narrow.begin(), narrow.end());
        // Limits of 100 and 0 become 37.3 and -0.2, while samples of 100 and 0 become 37.125 and
        // 0.125, so samples on the old limits stay inside the new band.
        const double top = c.request.valueTop * 0.37 + 0.3, bottom = c.request.valueBottom * 0.37 - 0.2;
        SampleSummary<float> summary;
        // Built over the floats themselves, so the summarized drawing below is checked against
        // doubles that were drawn without any summary.
        ASSERT_TRUE(summary.append(memory, kSse2Kernels, narrow.data(), static_cast<std::int32_t>(narrow.size())));
        for (const Mode mode : kModes) {
            for (const ScanKernels* kernels : test::kernelSets()) {
                const auto expected = drawnWithin<Float64Samples>(mode, c, top, bottom, wide.data(), *kernels);
                EXPECT_EQ(drawnWithin<Float32Samples>(mode, c, top, bottom, narrow.data(), *kernels), expected)
                    << c.name << ", mode " << static_cast<int>(mode);
                if (mode == Mode::Peaks) {
                    EXPECT_EQ(drawnWithin<Float32Samples>(mode, c, top, bottom, narrow.data(), *kernels, &summary),
                              expected)
                        << c.name << ", through a summary";
                }
            }
        }
        summary.releaseAll(memory);
    }
}

}  // namespace
}  // namespace grafolin
