// The view queries through the real DLL: a column's extremes are drawn in
// that column of the picture; a summary and the samples give the same
// answer, bit for bit, whatever handle a host passes (another kind's, a
// freed one, a forged one); and every refusal leaves the answer untouched.
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "case_call.h"
#include "check.h"
#include "dib_canvas.h"
#include "grafolin_dll.h"
#include "logical_reference.h"
#include "peak_cases.h"
#include "trace_cases.h"

namespace {

using grafolin::kDirectScaleMode;
using grafolin::TraceRequest;
using grafolin::test::TraceCase;
using hosted::dll;

// Comparing bytes covers the reserved field too, lets a NaN equal the same NaN and tells 0.0 from
// -0.0, which == on floating-point fields would not.
bool sameBits(const GrafolinExtremes& a, const GrafolinExtremes& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Asks for one column, or for the whole view when column is -1, with the case's settings in force
// during the query. It expects success, so refusals are tested elsewhere. samples is untyped here:
// kind has to match its real element type.
GrafolinExtremes askView(std::int32_t kind, const void* samples, const TraceCase& c, GrafolinSummary* summary,
                         std::int32_t column) {
    GrafolinExtremes e{};
    const hosted::SettingsGuard settings(c.settings);
    const auto table = grafolin::test::CaseTable(c);
    CHECK_EQ(dll().DrawViewExtremes(kind, samples, table.get(), c.request.viewStart, c.request.viewEnd, c.request.width,
                                    c.request.mirror, c.request.scaleMode, summary, column, &e),
             1);
    return e;
}

// The logical row the peak mode draws sample value v on, by the header's
// rule, and whether the band's rows hold it.
struct Rows {
    const TraceCase& c;
    std::int32_t row(double v) const {
        const TraceRequest& r = c.request;
        const bool direct = r.scaleMode == kDirectScaleMode;
        // The grid takes the low 16 bits of resoY as a signed number, while scaleY divides by all
        // of it: a resoY of 70000 gives a gridHeight of 4464.
        const double gridHeight = direct ? r.height : static_cast<std::int16_t>(c.settings.resoY & 0xFFFF);
        const double scaleY = direct ? 1.0 : (static_cast<double>(r.height) - 1.0) / c.settings.resoY;
        const double rowsPerValue = (gridHeight - 1.0) / (static_cast<double>(r.valueTop) - r.valueBottom);
        // The value is rounded to a grid row first and to a drawn row after scaling. In the scaled
        // mode with height 240, resoY 480 and a band of 0 to 100, v = 50 gives trunc(239.5 + 0.49)
        // = 239, then trunc(119.002 + 0.5) = 119.
        const double gridRow = std::trunc((v - r.valueBottom) * rowsPerValue + 0.49);
        return static_cast<std::int32_t>(std::trunc(gridRow * scaleY + 0.5));
    }
};

// Turns the extremes of a spread of columns into pixels and expects each to be black in the
// picture. The reference trace supplies just the band's rows and the line ends.
HOSTED_TEST(view, AColumnsExtremesAreDrawnInThatColumn) {
    int checked = 0;
    for (const TraceCase& c : grafolin::test::peakCases(60, 1000000)) {
        const int width = c.request.width + 100, height = c.request.height + 80;
        hosted::DibCanvas drawn(width, height);
        hosted::drawCase(dll().DrawGraphPeaks, drawn.dc(), c, c.samples.data());
        const grafolin::test::ReferenceTrace t = grafolin::test::everySample(c, false);
        const Rows rows{c};
        // A polyline's last point is no pixel of it (GDI leaves a line's end
        // unset): where it lands, a sample may rightly be undrawn.
        std::vector<POINT> ends;
        for (const auto& points : t.segments) {
            ends.push_back(hosted::Placement{c}.device(points.back().x, points.back().y));
        }
        // The step grows with the grid's width, 18 columns for a width of 640, and the added 1
        // keeps it from being 0 on a narrow grid.
        for (std::int32_t x = 0; x < width; x += 1 + c.request.width / 37) {
            const GrafolinExtremes e = askView(GRAFOLIN_INT32, c.samples.data(), c, nullptr, x);
            if (e.count == 0) continue;
            for (const double v : {e.least, e.greatest}) {
                const std::int32_t y = rows.row(v);
                if (y < t.bandLow || y > t.bandHigh) continue;  // clipped away
                // Only the row goes through the placement; x is used as it is, because the query
                // already counts columns in device pixels.
                const int pixelY = hosted::Placement{c}.device(0, y).y;
                if (pixelY < 0 || pixelY >= height) continue;
                bool anEnd = false;
                for (const POINT& end : ends) anEnd = anEnd || (end.x == x && end.y == pixelY);
                if (anEnd) continue;
                CHECK_WHY(drawn.black(x, pixelY), c.name + ": column " + std::to_string(x) + ", value " +
                                                      std::to_string(v) + " on row " + std::to_string(y));
                ++checked;
            }
        }
    }
    std::printf("  %d extremes found drawn in their columns\n", checked);
    // Many values can be skipped above, so a floor on the count keeps the test from passing with
    // hardly anything compared.
    CHECK(checked > 100);
}

// The fixed seed repeats the same samples on each run, and values up to 3000 fit all the sample
// types used here.
template <typename Sample>
std::vector<Sample> kindSamples(std::int32_t n) {
    grafolin::test::CaseRandom random(77);
    std::vector<Sample> s(static_cast<std::size_t>(n));
    for (auto& v : s) {
        v = static_cast<Sample>(random.between(0, 3000));
        if constexpr (std::is_floating_point_v<Sample>) {
            // Roughly one floating-point sample in 500 becomes a NaN and as many an infinity, so a
            // summary has to treat them as the plain reading does.
            const int pick = random.between(0, 499);
            if (pick == 0) v = std::numeric_limits<Sample>::quiet_NaN();
            if (pick == 1) v = std::numeric_limits<Sample>::infinity();
        }
    }
    return s;
}

// The answer read without a summary is the reference for the four handles. Sample, kind and create
// have to name the same type; the query takes untyped samples, so a wrong kind would still
// compile.
template <typename Sample, typename Create>
void compareThroughHandles(std::int32_t kind, Create create, GrafolinSummary* otherKind, int& compared) {
    const std::int32_t n = 300000;
    const std::vector<Sample> samples = kindSamples<Sample>(n);
    GrafolinSummary* live = create(samples.data(), n);
    GrafolinSummary* freed = create(samples.data(), n);
    CHECK(live != nullptr && freed != nullptr);
    CHECK_EQ(dll().DrawSummaryFree(freed), 1);
    GrafolinSummary* forged = reinterpret_cast<GrafolinSummary*>(static_cast<std::uintptr_t>(0x5EED0001));
    TraceCase c = grafolin::test::bandCase("view", {});
    // At step 0.5 the second run's 149998 index steps cover 74999 positions, from 100 to 75099.
    // These lie within the first run's 0 to 150000, so a column can hold samples of both runs.
    c.segments = {{1.0, 0, n / 2, 0, n / 2}, {0.5, n / 2 + 1, n - 1, 100, 100 + (n - n / 2 - 2) / 2}};
    c.count = 2;
    for (const std::int16_t mirror : {0, 1}) {
        c.request = {10, 150000, 0, 0, 640, 480, mirror, kDirectScaleMode};
        // -1 is the whole view, 0 and 639 are the outer columns of the 640-wide grid, and 640 is
        // one past it.
        for (const std::int32_t column : {-1, 0, 1, 320, 639, 640}) {
            const GrafolinExtremes read = askView(kind, samples.data(), c, nullptr, column);
            const std::string where = "kind " + std::to_string(kind) + " column " + std::to_string(column);
            CHECK_WHY(sameBits(askView(kind, samples.data(), c, live, column), read), where + ", the live summary");
            CHECK_WHY(sameBits(askView(kind, samples.data(), c, otherKind, column), read), where + ", another kind's");
            CHECK_WHY(sameBits(askView(kind, samples.data(), c, freed, column), read), where + ", a freed handle");
            CHECK_WHY(sameBits(askView(kind, samples.data(), c, forged, column), read), where + ", a forged handle");
            if (column == -1) {
                // The first run has step 1 from position 0, so viewStart 10 falls on index 10; the
                // second run's indexes start at 150001.
                CHECK_WHY(read.count > 0 && read.firstIndex == 10, where + ": the whole view from viewStart");
            }
            ++compared;
        }
    }
    CHECK_EQ(dll().DrawSummaryFree(live), 1);
}

// The foreign handle must differ in kind from the samples, so the 32-bit call gets a 16-bit
// summary and the other four a 32-bit one. Both summarise 5000 samples of value 3, unlike the data
// queried.
HOSTED_TEST(view, ASummaryAndTheSamplesGiveTheSameAnswerWhateverTheHandle) {
    const std::vector<std::int32_t> other(5000, 3);
    GrafolinSummary* otherKind = dll().DrawSummaryCreate(other.data(), 5000);
    int compared = 0;
    compareThroughHandles<std::uint16_t>(GRAFOLIN_UINT16, dll().DrawSummary2Create, otherKind, compared);
    compareThroughHandles<std::int16_t>(GRAFOLIN_INT16, dll().DrawSummary16sCreate, otherKind, compared);
    compareThroughHandles<float>(GRAFOLIN_FLOAT, dll().DrawSummary32fCreate, otherKind, compared);
    compareThroughHandles<double>(GRAFOLIN_DOUBLE, dll().DrawSummary64fCreate, otherKind, compared);
    const std::vector<std::uint16_t> narrow(5000, 3);
    GrafolinSummary* narrowKind = dll().DrawSummary2Create(narrow.data(), 5000);
    compareThroughHandles<std::int32_t>(GRAFOLIN_INT32, dll().DrawSummaryCreate, narrowKind, compared);
    CHECK_EQ(dll().DrawSummaryFree(otherKind), 1);
    CHECK_EQ(dll().DrawSummaryFree(narrowKind), 1);
    std::printf("  %d queries compared\n", compared);
}

HOSTED_TEST(view, EachRefusalLeavesTheAnswerUntouched) {
    const std::vector<std::int32_t> samples(100, 7);
    TraceCase c = grafolin::test::bandCase("refusals", std::vector<std::int32_t>(100, 7));
    // The rows below keep raw pointers into table and samples, so both have to outlive the loop.
    const auto table = grafolin::test::CaseTable(c);
    struct Refusal {
        const char* why;
        std::int32_t kind;
        const void* samples;
        const SegmentTable* segments;
        std::int32_t viewStart, viewEnd;
        short width;
        bool withOut;
    } refusals[] = {
        {"no answer to fill", GRAFOLIN_INT32, samples.data(), table.get(), 0, 99, 100, false},
        {"kind 0", 0, samples.data(), table.get(), 0, 99, 100, true},
        {"kind 6", 6, samples.data(), table.get(), 0, 99, 100, true},
        {"no samples", GRAFOLIN_INT32, nullptr, table.get(), 0, 99, 100, true},
        {"no table", GRAFOLIN_INT32, samples.data(), nullptr, 0, 99, 100, true},
        {"a view of no positions", GRAFOLIN_INT32, samples.data(), table.get(), 9, 9, 100, true},
        {"a grid of one column", GRAFOLIN_INT32, samples.data(), table.get(), 0, 99, 1, true},
    };
    for (const Refusal& r : refusals) {
        GrafolinExtremes out{};
        // The mark shows up a call that returns 0 but has already cleared or filled the answer.
        out.reserved = 4242;
        CHECK_EQ_WHY(dll().DrawViewExtremes(r.kind, r.samples, r.segments, r.viewStart, r.viewEnd, r.width, 0,
                                            kDirectScaleMode, nullptr, -1, r.withOut ? &out : nullptr),
                     0, r.why);
        CHECK_EQ_WHY(out.reserved, 4242, r.why);
    }
}

}  // namespace
