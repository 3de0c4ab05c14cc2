// Prints the calls the native core makes for every shared drawing case. The
// hosted tests print the DLL's calls for the same cases from an enhanced
// metafile; the two texts must be identical.
#include <iostream>

#include "plot/draw_trace.h"
#include "plot/sample_traits.h"
#include "recording_device.h"
#include "trace_cases.h"

namespace {

template <typename Traits>
void dump(const grafolin::test::TraceCase& c, const typename Traits::Sample* samples, const char* kind) {
    const auto table = grafolin::test::segmentTableBytes(c.segments, c.count);
    grafolin::test::RecordingDevice device;
    grafolin::drawTrace<Traits>(device, samples, reinterpret_cast<const SegmentTable*>(table.data()), c.request,
                                c.settings);
    std::cout << "case " << c.name << " " << kind << "\n" << grafolin::test::toString(device.calls);
}

}  // namespace

int main() {
    for (const grafolin::test::TraceCase& c : grafolin::test::crossBuildCases()) {
        if (!c.samples.empty()) dump<grafolin::Int32Samples>(c, c.samples.data(), "32-bit");
        if (!c.samples16.empty()) dump<grafolin::UInt16Samples>(c, c.samples16.data(), "16-bit");
    }
    return 0;
}
