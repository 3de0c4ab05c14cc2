// Prints the calls the native core makes for every shared drawing case. The
// hosted tests print the DLL's calls for the same cases from an enhanced
// metafile; the two texts must be identical.
#include <iostream>

#include "plot/draw_trace.h"
#include "plot/sample_kinds.h"
#include "peak_cases.h"
#include "plot/scan/scan_kernels.h"
#include "recording_device.h"
#include "trace_cases.h"

namespace {

template <typename Traits>
void dump(const grafolin::test::TraceCase& c, const typename Traits::Sample* samples, const char* kind) {
    grafolin::test::RecordingDevice device;
    grafolin::drawTrace<Traits>(device, samples, grafolin::test::CaseTable(c).get(), c.request, c.settings);
    std::cout << "case " << c.name << " " << kind << "\n" << grafolin::test::toString(device.calls);
}

// The peak-preserving drawing of the same case, with the SSE2 kernels (the
// DLL may run the AVX2 ones: the calls must not differ), on a device that
// keeps its points, as the metafile the DLL's calls are read from does.
template <typename Traits>
void dumpPeaks(const grafolin::test::TraceCase& c, const typename Traits::Sample* samples, const char* kind) {
    grafolin::test::RecordingDevice device;
    device.keepsPoints = true;
    grafolin::drawPeaks<Traits>(device, samples, grafolin::test::CaseTable(c).get(), c.request, c.settings,
                                grafolin::kSse2Kernels);
    std::cout << "case " << c.name << " " << kind << " peaks\n" << grafolin::test::toString(device.calls);
}

}  // namespace

int main() {
    for (const grafolin::test::TraceCase& c : grafolin::test::crossBuildCases()) {
        if (!c.samples.empty()) dump<grafolin::Int32Samples>(c, c.samples.data(), "32-bit");
        if (!c.samples16.empty()) dump<grafolin::UInt16Samples>(c, c.samples16.data(), "16-bit");
    }
    for (const grafolin::test::TraceCase& c : grafolin::test::crossBuildPeakCases()) {
        if (!c.samples.empty()) dumpPeaks<grafolin::Int32Samples>(c, c.samples.data(), "32-bit");
        if (!c.samples16.empty()) dumpPeaks<grafolin::UInt16Samples>(c, c.samples16.data(), "16-bit");
    }
    return 0;
}
