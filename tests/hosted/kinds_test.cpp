// The sample kinds defined by another, through the real DLL: each entry
// point records exactly the calls of the one it is defined by, on the
// values it widens to (signed 16-bit as 32-bit, doubles on integral values
// as 32-bit, floats with gaps as the doubles they widen to), drawn into a
// metafile directly and through a summary built at once or by appends,
// over the shared tables of drawing cases.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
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

// Gathers the cases all three tests walk: the hand-picked ones first, then the generated and peak
// cases. The order matters to the signed 16-bit test, where a case's position decides how its
// summary is built.
std::vector<TraceCase> kindCases() {
    std::vector<TraceCase> cases = grafolin::test::handPickedCases();
    // The loop keeps the returned vector alive until it ends, and the non-const reference lets
    // each case be moved out of it instead of copied with its samples.
    for (TraceCase& c : grafolin::test::generatedCases(60)) cases.push_back(std::move(c));
    for (TraceCase& c : grafolin::test::peakCases(60, 1000000)) cases.push_back(std::move(c));
    return cases;
}

// Drawings are compared as text, so two count as equal when toString writes the same for both, and
// a difference it left out would go unnoticed.
std::string calls(const std::vector<grafolin::test::DeviceCall>& recorded) { return grafolin::test::toString(recorded); }

HOSTED_TEST(kinds, SignedSixteenBitRecordsTheCallsOf32BitSamples) {
    int compared = 0;
    for (const TraceCase& c : kindCases()) {
        const std::vector<std::int16_t> narrow = grafolin::test::signed16Of(c.samples);
        // Widened from the 16-bit values, not taken from c.samples, so the 32-bit reference sees
        // any change the narrowing made to a sample.
        const std::vector<std::int32_t> wide(narrow.begin(), narrow.end());
        const auto n = static_cast<std::int32_t>(narrow.size());
        // Half the summaries by one create, half by a create and appends.
        GrafolinSummary* summary = dll().DrawSummary16sCreate(narrow.data(), compared % 2 == 0 ? n : n / 3);
        CHECK_WHY(summary != nullptr, c.name);
        // The count is the total the summary should cover, not the number to add: with 900
        // samples, a summary created over 300 takes in the other 600, and one created over all 900
        // has nothing left to take in.
        CHECK_EQ_WHY(dll().DrawSummaryAppend(summary, narrow.data(), n), 1, c.name);

        const auto thinned = hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraph, dc, c, wide.data()); });
        const auto peaks = hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraphPeaks, dc, c, wide.data()); });
        const auto thinned16 = hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraph16s, dc, c, narrow.data()); });
        const auto peaks16 =
            hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraph16sPeaks, dc, c, narrow.data()); });
        // A summary drawing has no reference of its own: it must record the same calls as the peak
        // mode, so it is compared with peaks below.
        const auto through16 = hosted::recordCalls(
            [&](HDC dc) { hosted::drawCaseThrough(dll().DrawGraph16sSummary, dc, c, narrow.data(), summary); });
        CHECK_EQ_WHY(calls(thinned16), calls(thinned), c.name + ", DrawGraph16s");
        CHECK_EQ_WHY(calls(peaks16), calls(peaks), c.name + ", DrawGraph16sPeaks");
        CHECK_EQ_WHY(calls(through16), calls(peaks), c.name + ", DrawGraph16sSummary");
        CHECK_EQ(dll().DrawSummaryFree(summary), 1);
        // The odd step also alternates how summaries are built: compared runs 0, 3, 6, 9, so its
        // parity flips with each case. An even step would leave every summary built at once.
        compared += 3;
    }
    std::printf("  %d signed 16-bit drawings recorded the 32-bit calls\n", compared);
}

// Calls a float or double entry point with the case's request and the
// band given, as a host does; the summary last for those that take one.
template <typename Entry, typename Sample, typename... Summary>
short callWithBand(Entry entry, HDC dc, const TraceCase& c, const Sample* samples, double top, double bottom,
                   Summary... summary) {
    // The guard and the table are locals so that both last until the entry point has returned; the
    // pointer from table.get() is used during that call.
    const hosted::SettingsGuard settings(c.settings);
    const grafolin::test::CaseTable table(c);
    const grafolin::TraceRequest& r = c.request;
    // The pack is empty for the thinning and peak entry points and holds one pointer for the
    // summary ones, so one template serves both signatures.
    return entry(dc, samples, table.get(), r.viewStart, r.viewEnd, top, bottom, r.width, r.height, r.mirror, r.scaleMode,
                 summary...);
}

HOSTED_TEST(kinds, DoublesOnIntegralValuesRecordTheCallsOf32BitSamples) {
    int compared = 0;
    for (const TraceCase& c : kindCases()) {
        // Skipped before a summary is made, so there is nothing to free, and the case stays out of
        // the printed count.
        if (!grafolin::test::differencesFit(c)) continue;
        // A double holds every 32-bit integer exactly, so the conversion loses nothing and
        // identical calls can be demanded.
        const std::vector<double> values(c.samples.begin(), c.samples.end());
        const double top = c.request.valueTop, bottom = c.request.valueBottom;
        GrafolinSummary* summary = dll().DrawSummary64fCreate(values.data(), static_cast<std::int32_t>(values.size()));
        CHECK_WHY(summary != nullptr, c.name);
        const auto thinned = hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraph, dc, c, c.samples.data()); });
        const auto peaks = hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraphPeaks, dc, c, c.samples.data()); });
        const auto thinned64 =
            hosted::recordCalls([&](HDC dc) { callWithBand(dll().DrawGraph64f, dc, c, values.data(), top, bottom); });
        const auto peaks64 =
            hosted::recordCalls([&](HDC dc) { callWithBand(dll().DrawGraph64fPeaks, dc, c, values.data(), top, bottom); });
        const auto through64 = hosted::recordCalls([&](HDC dc) {
            callWithBand(dll().DrawGraph64fSummary, dc, c, values.data(), top, bottom, summary);
        });
        CHECK_EQ_WHY(calls(thinned64), calls(thinned), c.name + ", DrawGraph64f");
        CHECK_EQ_WHY(calls(peaks64), calls(peaks), c.name + ", DrawGraph64fPeaks");
        CHECK_EQ_WHY(calls(through64), calls(peaks), c.name + ", DrawGraph64fSummary");
        CHECK_EQ(dll().DrawSummaryFree(summary), 1);
        compared += 3;
    }
    std::printf("  %d double drawings recorded the 32-bit calls\n", compared);
}

// The reference here is the double entry points, since fractions and gaps have no 32-bit integer
// counterpart. Each case gives three comparisons: thinning, peaks and summary.
HOSTED_TEST(kinds, FloatsWithGapsRecordTheCallsOfTheDoublesTheyWidenTo) {
    int compared = 0;
    const float gap = std::numeric_limits<float>::quiet_NaN();
    for (const TraceCase& c : kindCases()) {
        std::vector<float> narrow;
        for (std::size_t i = 0; i < c.samples.size(); ++i) {
            // Gaps come singly (samples 13, 1010, 2007) and in runs of three (0 to 2, 5003 to
            // 5005), so a record also begins with one. Other values get a fraction: 100 becomes
            // about 37.125.
            narrow.push_back(i % 997 == 13 || i % 5003 < 3 ? gap : static_cast<float>(c.samples[i]) * 0.37f + 0.125f);
        }
        // Made after the float arithmetic has rounded, so both kinds hold equal values; a NaN
        // stays a NaN when widened.
        const std::vector<double> wide(narrow.begin(), narrow.end());
        // The band is scaled like the samples, with a little room: for limits of 1000 and -1000 it
        // is 370.3 to -370.2, while samples at those limits become about 370.125 and -369.875 and
        // stay inside.
        const double top = c.request.valueTop * 0.37 + 0.3, bottom = c.request.valueBottom * 0.37 - 0.2;
        const auto n = static_cast<std::int32_t>(narrow.size());
        // Built over half the samples and then appended to, while the double summary is built at
        // once, so mode 2 also compares the two ways of building.
        GrafolinSummary* summary32 = dll().DrawSummary32fCreate(narrow.data(), n / 2);
        CHECK_EQ_WHY(dll().DrawSummaryAppend(summary32, narrow.data(), n), 1, c.name);
        GrafolinSummary* summary64 = dll().DrawSummary64fCreate(wide.data(), n);
        // Mode 0 is thinning, 1 peaks and 2 the summary; both lambdas must keep the same
        // numbering, which the failure text also reports.
        for (int mode = 0; mode < 3; ++mode) {
            const auto expected = hosted::recordCalls([&](HDC dc) {
                if (mode == 0) callWithBand(dll().DrawGraph64f, dc, c, wide.data(), top, bottom);
                if (mode == 1) callWithBand(dll().DrawGraph64fPeaks, dc, c, wide.data(), top, bottom);
                if (mode == 2) callWithBand(dll().DrawGraph64fSummary, dc, c, wide.data(), top, bottom, summary64);
            });
            const auto got = hosted::recordCalls([&](HDC dc) {
                if (mode == 0) callWithBand(dll().DrawGraph32f, dc, c, narrow.data(), top, bottom);
                if (mode == 1) callWithBand(dll().DrawGraph32fPeaks, dc, c, narrow.data(), top, bottom);
                if (mode == 2) callWithBand(dll().DrawGraph32fSummary, dc, c, narrow.data(), top, bottom, summary32);
            });
            CHECK_EQ_WHY(calls(got), calls(expected), c.name + ", mode " + std::to_string(mode));
            ++compared;
        }
        CHECK_EQ(dll().DrawSummaryFree(summary32), 1);
        CHECK_EQ(dll().DrawSummaryFree(summary64), 1);
    }
    std::printf("  %d float drawings with gaps recorded the calls of doubles\n", compared);
}

// An infinite band limit stands for the greatest finite value of the
// samples' own type, as an infinite sample does: FLT_MAX for a float call,
// DBL_MAX for a double one. So the +inf spike of {0, +inf, 0} in the band
// 0 .. +inf reaches the top row, as it does with the limit given as the
// type's greatest value, in every mode; the band -inf .. 0 likewise.
HOSTED_TEST(kinds, AnInfiniteBandLimitIsTheSamplesOwnTypesGreatestValue) {
    const double inf = std::numeric_limits<double>::infinity();
    const float finf = std::numeric_limits<float>::infinity();
    TraceCase c = grafolin::test::bandCase("{0, +inf, 0}", {0, 0, 0});
    c.segments = {{50.0, 0, 2, 0, 100}};
    struct Band {
        const char* why;
        double top, bottom;          // as the host gives it
        double floatTop, floatBottom;  // the float type's ends it stands for
        double doubleTop, doubleBottom;
        float spike;
    };
    const double fmax = std::numeric_limits<float>::max(), dmax = std::numeric_limits<double>::max();
    const Band bands[] = {
        {"0 .. +inf", inf, 0.0, fmax, 0.0, dmax, 0.0, finf},
        {"-inf .. 0 turned over", 0.0, -inf, 0.0, -fmax, 0.0, -dmax, -finf},
    };
    for (const Band& b : bands) {
        const std::vector<float> narrow = {0.0f, b.spike, 0.0f};
        const std::vector<double> wide(narrow.begin(), narrow.end());
        GrafolinSummary* summary32 = dll().DrawSummary32fCreate(narrow.data(), 3);
        GrafolinSummary* summary64 = dll().DrawSummary64fCreate(wide.data(), 3);
        for (int mode = 0; mode < 3; ++mode) {
            const std::string what = std::string(b.why) + ", mode " + std::to_string(mode);
            auto drawFloat = [&](double top, double bottom) {
                return hosted::recordCalls([&](HDC dc) {
                    if (mode == 0) callWithBand(dll().DrawGraph32f, dc, c, narrow.data(), top, bottom);
                    if (mode == 1) callWithBand(dll().DrawGraph32fPeaks, dc, c, narrow.data(), top, bottom);
                    if (mode == 2) callWithBand(dll().DrawGraph32fSummary, dc, c, narrow.data(), top, bottom, summary32);
                });
            };
            auto drawDouble = [&](double top, double bottom) {
                return hosted::recordCalls([&](HDC dc) {
                    if (mode == 0) callWithBand(dll().DrawGraph64f, dc, c, wide.data(), top, bottom);
                    if (mode == 1) callWithBand(dll().DrawGraph64fPeaks, dc, c, wide.data(), top, bottom);
                    if (mode == 2) callWithBand(dll().DrawGraph64fSummary, dc, c, wide.data(), top, bottom, summary64);
                });
            };
            const auto floatCalls = drawFloat(b.top, b.bottom);
            CHECK_EQ_WHY(calls(floatCalls), calls(drawFloat(b.floatTop, b.floatBottom)), what + ", float");
            CHECK_EQ_WHY(calls(drawDouble(b.top, b.bottom)), calls(drawDouble(b.doubleTop, b.doubleBottom)),
                         what + ", double");
            // The spike reaches the band's far edge: some point off the
            // first sample's row (the device row of 0 is the bottom or the top).
            int rowsReached = 0;
            int firstRow = INT32_MIN;
            for (const auto& call : floatCalls) {
                if (call.op != grafolin::test::Op::LineTo && call.op != grafolin::test::Op::MoveTo) continue;
                if (firstRow == INT32_MIN) firstRow = call.b;
                rowsReached = std::max(rowsReached, std::abs(call.b - firstRow));
            }
            CHECK_WHY(rowsReached >= 99, what + ", the float spike spans " + std::to_string(rowsReached) + " rows");
        }
        dll().DrawSummaryFree(summary32);
        dll().DrawSummaryFree(summary64);
    }
}

}  // namespace
