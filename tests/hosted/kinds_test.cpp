// The sample kinds defined by another, through the real DLL: each entry
// point records exactly the calls of the one it is defined by, on the
// values it widens to, drawn directly into a metafile, through a summary
// built at once or by appends, over the shared tables of drawing cases.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "case_call.h"
#include "check.h"
#include "emf_records.h"
#include "grafolin_dll.h"
#include "peak_cases.h"
#include "trace_cases.h"

namespace {

using grafolin::test::TraceCase;
using hosted::dll;

std::vector<TraceCase> kindCases() {
    std::vector<TraceCase> cases = grafolin::test::handPickedCases();
    for (TraceCase& c : grafolin::test::generatedCases(60)) cases.push_back(std::move(c));
    for (TraceCase& c : grafolin::test::peakCases(60, 1000000)) cases.push_back(std::move(c));
    return cases;
}

std::string calls(const std::vector<grafolin::test::DeviceCall>& recorded) { return grafolin::test::toString(recorded); }

HOSTED_TEST(kinds, SignedSixteenBitRecordsTheCallsOf32BitSamples) {
    int compared = 0;
    for (const TraceCase& c : kindCases()) {
        std::vector<std::int16_t> narrow;
        for (const std::int32_t v : c.samples) narrow.push_back(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
        const std::vector<std::int32_t> wide(narrow.begin(), narrow.end());
        const auto n = static_cast<std::int32_t>(narrow.size());
        // Half the summaries by one create, half by a create and appends.
        GrafolinSummary* summary = dll().DrawSummary16sCreate(narrow.data(), compared % 2 == 0 ? n : n / 3);
        CHECK_WHY(summary != nullptr, c.name);
        CHECK_EQ_WHY(dll().DrawSummaryAppend(summary, narrow.data(), n), 1, c.name);

        const auto thinned = hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraph, dc, c, wide.data()); });
        const auto peaks = hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraphPeaks, dc, c, wide.data()); });
        const auto thinned16 = hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraph16s, dc, c, narrow.data()); });
        const auto peaks16 =
            hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraph16sPeaks, dc, c, narrow.data()); });
        const auto through16 = hosted::recordCalls(
            [&](HDC dc) { hosted::drawCaseThrough(dll().DrawGraph16sSummary, dc, c, narrow.data(), summary); });
        CHECK_EQ_WHY(calls(thinned16), calls(thinned), c.name + ", DrawGraph16s");
        CHECK_EQ_WHY(calls(peaks16), calls(peaks), c.name + ", DrawGraph16sPeaks");
        CHECK_EQ_WHY(calls(through16), calls(peaks), c.name + ", DrawGraph16sSummary");
        CHECK_EQ(dll().DrawSummaryFree(summary), 1);
        compared += 3;
    }
    std::printf("  %d signed 16-bit drawings recorded the 32-bit calls\n", compared);
}

}  // namespace
