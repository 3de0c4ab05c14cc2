// The peak-preserving traces under this platform's GDI: each drawing sets
// exactly the pixels of a Polyline through the device point of every sample
// in view, clipped to the band's rows, drawn here by the test from the rules
// alone into a second DIB section.
#include <windows.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "case_call.h"
#include "check.h"
#include "dc_state.h"
#include "dib_canvas.h"
#include "grafolin_dll.h"
#include "logical_reference.h"
#include "peak_cases.h"

namespace {

using grafolin::test::ReferencePoint;
using grafolin::test::ReferenceTrace;
using grafolin::test::TraceCase;
using hosted::dll;

// The line from p to q cut to the reach, as the header states the rule: an
// end beyond it moves to where the line leaves the rectangle, rounded to
// the nearest unit, halves up; false when the line misses the rectangle.
// Worked out edge after edge (each outside end moved onto one edge's line,
// then the next edge tried), not as the library does it, so the two cannot
// share a fault.
bool cutToReach(const ReferenceTrace& t, ReferencePoint p, ReferencePoint q, ReferencePoint& a, ReferencePoint& b) {
    const bool pInside = p.x >= t.reachLeft && p.x <= t.reachRight && p.y >= t.reachBottom && p.y <= t.reachTop;
    const bool qInside = q.x >= t.reachLeft && q.x <= t.reachRight && q.y >= t.reachBottom && q.y <= t.reachTop;
    ReferencePoint u = p, v = q;
    // Keeps the part of u..v on the inner side of x = edge (or y = edge).
    auto clip = [&](bool vertical, double edge, bool keepAbove) {
        auto coord = [&](const ReferencePoint& r) { return vertical ? r.x : r.y; };
        auto inside = [&](const ReferencePoint& r) { return keepAbove ? coord(r) >= edge : coord(r) <= edge; };
        if (inside(u) && inside(v)) return true;
        if (!inside(u) && !inside(v)) return false;
        // The crossing, from the original line so that rounding does not pile up.
        const double f = (edge - coord(p)) / (coord(q) - coord(p));
        const ReferencePoint crossing = vertical ? ReferencePoint{edge, p.y + f * (q.y - p.y)}
                                                 : ReferencePoint{p.x + f * (q.x - p.x), edge};
        (inside(u) ? v : u) = crossing;
        return true;
    };
    if (!clip(true, t.reachLeft, true) || !clip(true, t.reachRight, false) || !clip(false, t.reachBottom, true) ||
        !clip(false, t.reachTop, false)) {
        return false;
    }
    auto rounded = [](const ReferencePoint& r) { return ReferencePoint{std::floor(r.x + 0.5), std::floor(r.y + 0.5)}; };
    a = pInside ? p : rounded(u);
    b = qInside ? q : rounded(v);
    return true;
}

// Saves dc's state and clips it to the band's device rows; the saved state.
int clipToBand(HDC dc, const hosted::Placement& place, const ReferenceTrace& t) {
    const int saved = SaveDC(dc);
    const POINT low = place.device(0, t.bandLow), high = place.device(0, t.bandHigh);
    IntersectClipRect(dc, -100000, high.y, 100000, low.y + 1);
    return saved;
}

// Every sample's polyline, each line cut at the reach, clipped to the band.
void drawReference(HDC dc, const TraceCase& c, const ReferenceTrace& t) {
    const hosted::Placement place{c};
    const int saved = clipToBand(dc, place, t);
    for (const auto& points : t.segments) {
        std::vector<POINT> line;
        auto flush = [&] {
            if (line.size() >= 2) Polyline(dc, line.data(), static_cast<int>(line.size()));
            line.clear();
        };
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            ReferencePoint a{}, b{};
            if (!cutToReach(t, points[k], points[k + 1], a, b)) {
                flush();
                continue;
            }
            const POINT pa = place.device(a.x, a.y), pb = place.device(b.x, b.y);
            if (line.empty() || line.back().x != pa.x || line.back().y != pa.y) {
                flush();
                line.push_back(pa);
            }
            line.push_back(pb);
        }
        flush();
    }
    RestoreDC(dc, saved);
}

template <typename Entry, typename Sample>
void checkPixels(const TraceCase& c, Entry entry, const Sample* samples, bool sixteenBit, const char* kind) {
    const int width = c.request.width + 100, height = c.request.height + 80;
    hosted::DibCanvas drawn(width, height), expected(width, height);
    hosted::drawCase(entry, drawn.dc(), c, samples);
    drawReference(expected.dc(), c, grafolin::test::everySample(c, sixteenBit));
    std::string where;
    const int wrong = drawn.differences(expected, width, height, &where);
    CHECK_EQ_WHY(wrong, 0, c.name + " " + kind + ":" + where);
}

HOSTED_TEST(peaks, EveryExportSetsThePixelsOfEverySamplesPolyline) {
    int checked = 0;
    for (const TraceCase& c : grafolin::test::peakCases(120, 10000000)) {
        checkPixels(c, dll().DrawGraphPeaks, c.samples.data(), false, "32-bit");
        checkPixels(c, dll().DrawGraph2Peaks, c.samples16.data(), true, "16-bit");
        // Signed 16-bit samples: the case's values clamped to them.
        TraceCase narrow = c;
        const std::vector<std::int16_t> samples16s = grafolin::test::signed16Of(c.samples);
        narrow.samples.assign(samples16s.begin(), samples16s.end());
        checkPixels(narrow, dll().DrawGraph16sPeaks, samples16s.data(), false, "signed 16-bit");
        checked += 3;
    }
    std::printf("  %d drawings compared pixel for pixel\n", checked);
}

// Float and double samples with gaps and infinities: the pixels of every
// sample's Polyline per run of numbers, a device column holding a gap by
// the gap rule (each run's rows from its least to its greatest sample, and
// the lines joining the column), an infinity standing for its type's
// greatest finite value; drawn directly and through a summary.
HOSTED_TEST(peaks, FloatingPointSamplesSetThePixelsOfTheGapRule) {
    int checked = 0;
    const double inf = std::numeric_limits<double>::infinity();
    for (const TraceCase& c : grafolin::test::peakCases(60, 2000000)) {
        std::vector<double> wide;
        for (std::size_t i = 0; i < c.samples.size(); ++i) {
            const bool gap = i % 211 == 5 || (i > 1000 && i < 1300) || i % 3001 == 7 || i % 3001 == 9;
            wide.push_back(gap ? std::nan("") : i % 1999 == 3 ? inf : i % 2003 == 4 ? -inf : c.samples[i] * 1.25);
        }
        const std::vector<float> narrow(wide.begin(), wide.end());
        const double top = c.request.valueTop * 1.25 + 0.5, bottom = c.request.valueBottom * 1.25 - 0.25;
        // The values the rules draw: infinities as the type's finite ends.
        std::vector<double> wideValues = wide, narrowValues(narrow.begin(), narrow.end());
        for (double& v : wideValues) v = std::isinf(v) ? std::copysign(DBL_MAX, v) : v;
        for (double& v : narrowValues) v = std::isinf(v) ? std::copysign(static_cast<double>(FLT_MAX), v) : v;
        GrafolinSummary* summary = dll().DrawSummary64fCreate(wide.data(), static_cast<std::int32_t>(wide.size()));
        const grafolin::TraceRequest& r = c.request;
        auto check = [&](const char* kind, const std::vector<double>& values, auto draw) {
            const int width = r.width + 100, height = r.height + 80;
            hosted::DibCanvas drawn(width, height), expected(width, height);
            {
                const hosted::SettingsGuard settings(c.settings);
                draw(drawn.dc(), grafolin::test::CaseTable(c));
            }
            drawReference(expected.dc(), c, grafolin::test::gapRule(grafolin::test::everySampleOfDoubles(c, values, top, bottom)));
            std::string where;
            const int wrong = drawn.differences(expected, width, height, &where);
            CHECK_EQ_WHY(wrong, 0, c.name + " " + kind + ":" + where);
            ++checked;
        };
        check("double", wideValues, [&](HDC dc, const grafolin::test::CaseTable& table) {
            dll().DrawGraph64fPeaks(dc, wide.data(), table.get(), r.viewStart, r.viewEnd, top, bottom, r.width, r.height,
                                    r.mirror, r.scaleMode);
        });
        check("double through a summary", wideValues, [&](HDC dc, const grafolin::test::CaseTable& table) {
            dll().DrawGraph64fSummary(dc, wide.data(), table.get(), r.viewStart, r.viewEnd, top, bottom, r.width, r.height,
                                      r.mirror, r.scaleMode, summary);
        });
        check("float", narrowValues, [&](HDC dc, const grafolin::test::CaseTable& table) {
            dll().DrawGraph32fPeaks(dc, narrow.data(), table.get(), r.viewStart, r.viewEnd, top, bottom, r.width,
                                    r.height, r.mirror, r.scaleMode);
        });
        CHECK_EQ(dll().DrawSummaryFree(summary), 1);
    }
    std::printf("  %d drawings of floating-point samples with gaps compared pixel for pixel\n", checked);
}

HOSTED_TEST(peaks, TheBandClipMeetsTheHostsClipAndIsUndone) {
    const auto cases = grafolin::test::peakCases(8, 5000);
    const TraceCase& c = cases[2];
    const int width = c.request.width + 100, height = c.request.height + 80;
    hosted::DibCanvas drawn(width, height), expected(width, height);
    // The host keeps only the left half of its canvas.
    for (HDC dc : {drawn.dc(), expected.dc()}) {
        HRGN half = CreateRectRgn(0, 0, width / 2, height);
        SelectClipRgn(dc, half);
        DeleteObject(half);
    }
    const hosted::DcState before = hosted::stateOf(drawn.dc());
    hosted::drawCase(dll().DrawGraphPeaks, drawn.dc(), c, c.samples.data());
    drawReference(expected.dc(), c, grafolin::test::everySample(c, false));
    std::string where;
    CHECK_EQ_WHY(drawn.differences(expected, width, height, &where), 0, where);
    CHECK_EQ(hosted::stateOf(drawn.dc()), before);
    RECT box{};
    CHECK_EQ(GetClipBox(drawn.dc(), &box), SIMPLEREGION);
    CHECK_EQ(box.right, static_cast<LONG>(width / 2));
    CHECK_EQ(box.bottom, static_cast<LONG>(height));
}

HOSTED_TEST(peaks, AnyWorldTransformKeepsThePixelsOfEverySamplesPolyline) {
    struct Transform {
        const char* why;
        XFORM form;
    };
    const double angle = 30.0 * 3.14159265358979323846 / 180.0;
    const auto c30 = static_cast<FLOAT>(std::cos(angle)), s30 = static_cast<FLOAT>(std::sin(angle));
    const Transform transforms[] = {
        {"a 30-degree rotation", {c30, s30, -s30, c30, 60.0f, -20.0f}},
        {"a 0.3 shear", {1.0f, 0.0f, 0.3f, 1.0f, 0.0f, 0.0f}},
        {"a 90-degree rotation", {0.0f, 1.0f, -1.0f, 0.0f, 300.0f, 0.0f}},
        {"axis-aligned scaling", {1.5f, 0.0f, 0.0f, 0.75f, 5.0f, 7.0f}},
        {"rows shrunk to a quarter", {1.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f}},
        {"rows shrunk to a half, mirrored", {1.0f, 0.0f, 0.0f, -0.5f, 0.0f, 150.0f}},
        {"a 90-degree rotation shrinking the rows", {0.0f, 1.0f, -0.5f, 0.0f, 200.0f, 0.0f}},
        // Scalings up to 64, which would carry a clip or a point sent too
        // far out past what 32-bit device coordinates hold.
        {"columns scaled by 16", {16.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}},
        {"a 90-degree rotation scaled by 16", {0.0f, 16.0f, -1.0f, 0.0f, 300.0f, 0.0f}},
        {"both axes scaled by 64", {64.0f, 0.0f, 0.0f, 64.0f, -3000.0f, -2000.0f}},
        {"a 90-degree rotation scaled by 64", {0.0f, 64.0f, -64.0f, 0.0f, 9000.0f, -1000.0f}},
    };
    // Generated cases, and single columns that end on a row they left,
    // where rows merged by a transform would lose the last line's pixel.
    std::vector<TraceCase> cases;
    const auto generated = grafolin::test::peakCases(24, 20000);
    for (std::size_t n = 0; n < generated.size(); ++n) {
        if (grafolin::test::peakKind(n) != grafolin::test::PeakKind::FarValues) cases.push_back(generated[n]);  // far values: cut at the reach, which the logical reference does not do
    }
    for (const std::vector<std::int32_t>& column : {std::vector<std::int32_t>{40, 89, 40, 88},
                                                    std::vector<std::int32_t>{8, 5, 7, 5},
                                                    std::vector<std::int32_t>{60, 10, 10, 61, 10}}) {
        TraceCase c = grafolin::test::bandCase("one column ending on a row it left", column);
        c.request.height = 201;
        c.segments = {{0.001, 0, static_cast<std::int32_t>(column.size()) - 1, 0, 0}};
        c.samples16.assign(column.begin(), column.end());
        cases.push_back(c);
    }
    int checked = 0;
    for (const Transform& form : transforms) {
        for (const TraceCase& c : cases) {
            for (const bool sixteenBit : {false, true}) {
                const int width = c.request.width + 300, height = c.request.height + 300;
                hosted::DibCanvas drawn(width, height), expected(width, height);
                for (HDC dc : {drawn.dc(), expected.dc()}) {
                    SetGraphicsMode(dc, GM_ADVANCED);
                    SetWorldTransform(dc, &form.form);
                }
                if (sixteenBit) {
                    hosted::drawCase(dll().DrawGraph2Peaks, drawn.dc(), c, c.samples16.data());
                } else {
                    hosted::drawCase(dll().DrawGraphPeaks, drawn.dc(), c, c.samples.data());
                }
                hosted::drawLogicalReference(expected.dc(), c, grafolin::test::everySample(c, sixteenBit));
                std::string where;
                CHECK_EQ_WHY(drawn.differences(expected, width, height, &where), 0,
                             std::string(form.why) + ", " + c.name + (sixteenBit ? " 16-bit" : " 32-bit") + ":" + where);
                ++checked;
            }
        }
    }
    std::printf("  %d drawings under world transforms compared pixel for pixel\n", checked);
}

// The host's own Polyline through every sample's device point, nothing
// cut, clipped to the band's rows; every point must lie within `within`.
void drawHostPolyline(HDC dc, const TraceCase& c, double within) {
    const grafolin::test::ReferenceTrace t = grafolin::test::everySample(c, false);
    const hosted::Placement place{c};
    const int saved = clipToBand(dc, place, t);
    for (const auto& points : t.segments) {
        std::vector<POINT> line;
        for (const ReferencePoint& p : points) {
            CHECK_WHY(std::fabs(p.x) < within && std::fabs(p.y) < within, c.name + ": a point beyond the case's reach");
            line.push_back(place.device(std::trunc(p.x), std::trunc(p.y)));
        }
        if (line.size() >= 2) Polyline(dc, line.data(), static_cast<int>(line.size()));
    }
    RestoreDC(dc, saved);
}

// Steep lines between two far points on opposite sides of the band, up to
// 2^25 beyond it: on a bitmap (no world transform) the peak mode sets the
// pixels of the host's own Polyline through every sample's device point,
// nothing cut. A cut end rounded to a unit moves such a line by a column.
HOSTED_TEST(peaks, LinesBetweenFarPointsSetThePixelsOfTheHostsPolyline) {
    constexpr double kWithin = 33554432.0 - 70000.0;  // 2^25 beyond the band, less a margin for the plot
    grafolin::test::CaseRandom random(20270104);
    int drawings = 0, differing = 0;
    for (int n = 0; n < 24; ++n) {
        TraceCase c;
        c.name = "far lines " + std::to_string(n);
        c.settings = {501, 201, n % 3 == 2 ? 17 : 0, n % 3 == 2 ? -9 : 0};
        const std::int16_t width = static_cast<std::int16_t>(random.between(60, 400));
        const std::int16_t height = static_cast<std::int16_t>(random.between(20, 200));
        const std::int32_t bottom = random.between(-500, 500), span = random.between(100, 3000);
        c.request = {0, 0, bottom + span, bottom, width, height, static_cast<std::int16_t>(n % 2), 1};
        const double rowsPerValue = (height - 1.0) / span;
        const std::int32_t count = random.between(50, 1500);
        for (std::int32_t i = 0; i < count; ++i) {
            // Alternately far above and far below, now and then inside.
            const double rows = random.between(1 << 21, static_cast<std::int32_t>(kWithin));
            const double beyond = random.chance(10) ? 0.0 : rows / rowsPerValue;
            const double value = (i % 2 == 0 ? bottom + span + beyond : bottom - beyond);
            c.samples.push_back(static_cast<std::int32_t>(std::clamp(value, -2147483000.0, 2147483000.0)));
        }
        const double step = random.between(1, 9) / 7.0;
        const auto end = static_cast<std::int32_t>(std::floor((count - 1) * step));
        c.segments = {{step, 0, count - 1, 0, end}};
        c.count = 1;
        c.request.viewStart = 0;
        c.request.viewEnd = end > 0 ? end : 1;
        std::vector<double> wide(c.samples.begin(), c.samples.end());
        const std::vector<float> narrow(wide.begin(), wide.end());
        // The float kind draws its values rounded to float: its own polyline.
        TraceCase rounded = c;
        for (std::size_t i = 0; i < narrow.size(); ++i) rounded.samples[i] = static_cast<std::int32_t>(narrow[i]);
        GrafolinSummary* summary = dll().DrawSummaryCreate(c.samples.data(), count);
        const hosted::CaseTable table(c);
        const grafolin::TraceRequest& r = c.request;
        struct Kind {
            const char* name;
            std::function<void(HDC)> draw;
            const TraceCase& values;
        };
        const Kind kinds[] = {
            {"32-bit", [&](HDC dc) { hosted::callCase(dll().DrawGraphPeaks, dc, c, c.samples.data(), table); }, c},
            {"32-bit through a summary",
             [&](HDC dc) { hosted::callCaseThrough(dll().DrawGraphSummary, dc, c, c.samples.data(), table, summary); }, c},
            {"double",
             [&](HDC dc) {
                 dll().DrawGraph64fPeaks(dc, wide.data(), table.get(), r.viewStart, r.viewEnd, r.valueTop, r.valueBottom,
                                         r.width, r.height, r.mirror, r.scaleMode);
             },
             c},
            {"float",
             [&](HDC dc) {
                 dll().DrawGraph32fPeaks(dc, narrow.data(), table.get(), r.viewStart, r.viewEnd, r.valueTop,
                                         r.valueBottom, r.width, r.height, r.mirror, r.scaleMode);
             },
             rounded},
        };
        const hosted::SettingsGuard settings(c.settings);
        for (const Kind& kind : kinds) {
            const int canvasWidth = width + 100, canvasHeight = height + 80;
            hosted::DibCanvas drawn(canvasWidth, canvasHeight), expected(canvasWidth, canvasHeight);
            kind.draw(drawn.dc());
            drawHostPolyline(expected.dc(), kind.values, kWithin);
            std::string where;
            const int wrong = drawn.differences(expected, canvasWidth, canvasHeight, &where);
            CHECK_EQ_WHY(wrong, 0, c.name + " " + kind.name + ":" + where);
            differing += wrong != 0 ? 1 : 0;
            ++drawings;
        }
        dll().DrawSummaryFree(summary);
    }
    std::printf("  %d drawings of lines between far points compared, %d differ\n", drawings, differing);
}

}  // namespace
