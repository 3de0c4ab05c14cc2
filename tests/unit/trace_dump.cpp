// Prints the calls the native core makes for every shared drawing case. The
// hosted tests print the DLL's calls for the same cases from an enhanced
// metafile; the two texts must be identical.
#include <iostream>

#include "plot/draw_trace.h"
#include "plot/sample_traits.h"
#include "recording_device.h"
#include "trace_cases.h"

int main() {
    using namespace grafolin;
    for (const test::TraceCase& c : test::crossBuildCases()) {
        const auto table = test::segmentTableBytes(c.segments, c.count);
        test::RecordingDevice device;
        drawTrace<Int32Samples>(device, c.samples.data(), reinterpret_cast<const SegmentTable*>(table.data()), c.request,
                                c.settings);
        std::cout << "case " << c.name << "\n" << test::toString(device.calls);
    }
    return 0;
}
