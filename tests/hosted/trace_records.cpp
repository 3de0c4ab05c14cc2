// Prints the calls Grafolin.dll makes for every shared drawing case, read
// back from an enhanced metafile, in the format of the native trace_dump.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "emf_records.h"
#include "grafolin_dll.h"
#include "trace_cases.h"

int main() {
    using hosted::grafolin;
    // Plain newlines, as the native side prints them.
    _setmode(_fileno(stdout), _O_BINARY);
    for (const auto& c : grafolin::test::crossBuildCases()) {
        const auto table = grafolin::test::segmentTableBytes(c.segments, c.count);
        grafolin().drawSetReso(c.settings.resoX, c.settings.resoY);
        grafolin().drawSetOffset(c.settings.offsetX, c.settings.offsetY);
        const auto calls = hosted::recordCalls([&](HDC dc) {
            grafolin().drawGraph(dc, c.samples.data(), reinterpret_cast<const SegmentTable*>(table.data()),
                                 c.request.viewStart, c.request.viewEnd, c.request.valueTop, c.request.valueBottom,
                                 c.request.width, c.request.height, c.request.mirror, c.request.scaleMode);
        });
        std::fputs(("case " + c.name + "\n" + grafolin::test::toString(calls)).c_str(), stdout);
    }
    return 0;
}
