// Prints the calls Grafolin.dll makes for every shared drawing case, read
// back from an enhanced metafile, in the format of the native trace_dump.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "emf_records.h"
#include "case_call.h"
#include "grafolin_dll.h"
#include "peak_cases.h"
#include "trace_cases.h"

namespace {

using hosted::dll;

template <typename Sample, typename DrawFn>
void dump(const grafolin::test::TraceCase& c, const Sample* samples, DrawFn draw, const char* kind) {
    const auto calls = hosted::recordCalls([&](HDC dc) { hosted::drawCase(draw, dc, c, samples); });
    std::fputs(("case " + c.name + " " + kind + "\n" + grafolin::test::toString(calls)).c_str(), stdout);
}

}  // namespace

int main() {
    // Plain newlines, as the native side prints them.
    _setmode(_fileno(stdout), _O_BINARY);
    for (const auto& c : grafolin::test::crossBuildCases()) {
        if (!c.samples.empty()) dump(c, c.samples.data(), hosted::dll().DrawGraph, "32-bit");
        if (!c.samples16.empty()) dump(c, c.samples16.data(), hosted::dll().DrawGraph2, "16-bit");
    }
    for (const auto& c : grafolin::test::crossBuildPeakCases()) {
        if (!c.samples.empty()) dump(c, c.samples.data(), hosted::dll().DrawGraphPeaks, "32-bit peaks");
        if (!c.samples16.empty()) dump(c, c.samples16.data(), hosted::dll().DrawGraph2Peaks, "16-bit peaks");
    }
    return 0;
}
