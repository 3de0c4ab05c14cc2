// Gaps in floating-point samples: a sample that is not a number is never
// drawn and no line runs into or out of it. The peak mode draws every
// sample's polyline per maximal run of numbers where it keeps every sample,
// and a device column holding a gap by the gap rule where it reduces
// columns, through summaries however they were built or changed; the
// thinning mode breaks the trace at a picked gap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include "heap_memory.h"
#include "peak_cases.h"
#include "plot/draw_trace.h"
#include "plot/peaks/line_pixels.h"
#include "plot/sample_kinds.h"
#include "plot/summary/summary.h"
#include "recording_device.h"

namespace grafolin {
namespace {

using test::DeviceCall;
using test::Op;
using test::TraceCase;

constexpr double kGap = std::numeric_limits<double>::quiet_NaN();

using test::HeapMemory;

// Where a pattern puts its gaps in n samples drawn on a plot `width`
// columns wide.
struct GapPattern {
    const char* name;
    std::function<bool(std::size_t i, std::size_t n, std::size_t width)> isGap;
};

const std::vector<GapPattern>& gapPatterns() {
    static const std::vector<GapPattern> patterns = {
        {"the first sample", [](std::size_t i, std::size_t, std::size_t) { return i == 0; }},
        {"the last sample", [](std::size_t i, std::size_t n, std::size_t) { return i + 1 == n; }},
        {"every other sample", [](std::size_t i, std::size_t, std::size_t) { return i % 2 == 1; }},
        {"every sample", [](std::size_t, std::size_t, std::size_t) { return true; }},
        {"runs of one between gaps", [](std::size_t i, std::size_t, std::size_t) { return i % 3 != 1; }},
        {"at the edges of blocks and levels",
         [](std::size_t i, std::size_t, std::size_t) {
             return i == 255 || i == 256 || i == 4095 || i == 4096 || i == 65535 || i == 65536 || i == 65537;
         }},
        {"one in a thousand", [](std::size_t i, std::size_t, std::size_t) { return (i * 2654435761u) % 1000 == 7; }},
        {"one in every column",
         [](std::size_t i, std::size_t n, std::size_t width) { return i % (n / width + 1) == n / width / 2; }},
        {"a long gap", [](std::size_t i, std::size_t n, std::size_t) { return i >= n / 3 && i < n / 3 + 5000; }},
    };
    return patterns;
}

// A case's samples as doubles, with a pattern's gaps.
std::vector<double> withGaps(const TraceCase& c, const GapPattern& pattern) {
    std::vector<double> values;
    const std::size_t n = c.samples.size();
    for (std::size_t i = 0; i < n; ++i) {
        values.push_back(pattern.isGap(i, n, static_cast<std::size_t>(c.request.width)) ? kGap : c.samples[i]);
    }
    return values;
}

BasicTraceRequest<double> doubleRequest(const TraceCase& c) {
    const TraceRequest& r = c.request;
    return {r.viewStart, r.viewEnd, static_cast<double>(r.valueTop), static_cast<double>(r.valueBottom),
            r.width,     r.height,  r.mirror,                         r.scaleMode};
}

template <typename Sample>
std::vector<DeviceCall> drawnPeaks(const TraceCase& c, const std::vector<Sample>& samples, bool keepsColumns,
                                   const ScanKernels& kernels, const SampleSummary<Sample>* summary = nullptr,
                                   const Sample* drawnFrom = nullptr) {
    using Traits = std::conditional_t<std::is_same_v<Sample, float>, Float32Samples, Float64Samples>;
    test::RecordingDevice device;
    device.keepsColumns = keepsColumns;
    drawPeaks<Traits>(device, drawnFrom != nullptr ? drawnFrom : samples.data(), test::CaseTable(c).get(),
                      doubleRequest(c), c.settings, kernels, summary);
    return device.calls;
}

// The points of a drawing, split where it moves.
std::vector<std::vector<DeviceCall>> polylines(const std::vector<DeviceCall>& calls) {
    std::vector<std::vector<DeviceCall>> result;
    for (const DeviceCall& call : calls) {
        if (call.op == Op::MoveTo) result.emplace_back();
        if (call.op == Op::MoveTo || call.op == Op::LineTo) result.back().push_back(call);
    }
    return result;
}

// The device point of a reference point, shifted as the drawing shifts.
DeviceCall shiftedPoint(const TraceCase& c, const test::ReferencePoint& p, Op op) {
    const auto x = static_cast<std::int32_t>(p.x), y = static_cast<std::int32_t>(p.y);
    return {op, c.request.mirror ? x - c.settings.offsetX : x + c.settings.offsetX, y - c.settings.offsetY};
}

// The cases: the peak cases without far values (which cut the trace where
// they leave the reach, and are tested on their own).
std::vector<TraceCase> gapCases() {
    std::vector<TraceCase> cases;
    const auto all = test::peakCases(48, 200000);
    for (std::size_t n = 0; n < all.size(); ++n) {
        if (test::peakKind(n) != test::PeakKind::FarValues && !all[n].samples.empty()) cases.push_back(all[n]);
    }
    return cases;
}

TEST(Gaps, EverySampleReductionDrawsAPolylinePerRunOfNumbers) {
    int compared = 0;
    for (const TraceCase& c : gapCases()) {
        for (const GapPattern& pattern : gapPatterns()) {
            const std::vector<double> values = withGaps(c, pattern);
            const auto reference =
                test::everySampleOfDoubles(c, values, c.request.valueTop, c.request.valueBottom);
            std::vector<std::vector<DeviceCall>> expected;
            for (const auto& run : reference.segments) {
                expected.emplace_back();
                for (const auto& p : run) expected.back().push_back(shiftedPoint(c, p, expected.back().empty() ? Op::MoveTo : Op::LineTo));
            }
            EXPECT_EQ(polylines(drawnPeaks(c, values, false, kSse2Kernels)), expected) << c.name << ", " << pattern.name;
            ++compared;
        }
    }
    EXPECT_GT(compared, 200);
}

// The pixels lines set in the band's rows, by the device's rule for a line
// (line_pixels.h): of the calls a drawing made, and of a reference's
// polylines, placed as the drawing places them.
class BandPixels {
public:
    BandPixels(const TraceCase& c, const test::ReferenceTrace& t)
        : left_(-1024), right_(c.request.width + 1024), bottom_(t.bandLow - c.settings.offsetY),
          top_(t.bandHigh - c.settings.offsetY),
          set_(static_cast<std::size_t>((right_ - left_ + 1) * (top_ - bottom_ + 1)), false) {}

    void line(const WholePoint& a, const WholePoint& b) {
        const LinePixels pixels(a, b, AxesTurned{false, true});
        const PixelBox box{left_, right_, bottom_, top_};
        std::int64_t first, last;
        if (!pixels.within(box, first, last)) return;
        for (std::int64_t k = first; k <= last; ++k) {
            const WholePoint p = pixels.at(k);
            set_[static_cast<std::size_t>((p.y - bottom_) * (right_ - left_ + 1) + (p.x - left_))] = true;
        }
    }

    void calls(const std::vector<DeviceCall>& calls) {
        WholePoint pen{0, 0};
        for (const DeviceCall& call : calls) {
            const WholePoint at{call.a, call.b};
            if (call.op == Op::LineTo) line(pen, at);
            if (call.op == Op::MoveTo || call.op == Op::LineTo) pen = at;
        }
    }

    void reference(const TraceCase& c, const test::ReferenceTrace& t) {
        for (const auto& points : t.segments) {
            for (std::size_t k = 0; k + 1 < points.size(); ++k) {
                const DeviceCall a = shiftedPoint(c, points[k], Op::MoveTo), b = shiftedPoint(c, points[k + 1], Op::LineTo);
                line({a.a, a.b}, {b.a, b.b});
            }
        }
    }

    // The first pixel set in one and not the other, as "x,y", or "".
    std::string firstDifference(const BandPixels& other) const {
        for (std::size_t k = 0; k < set_.size(); ++k) {
            if (set_[k] != other.set_[k]) {
                const auto w = static_cast<std::size_t>(right_ - left_ + 1);
                return std::to_string(static_cast<std::int64_t>(k % w) + left_) + "," +
                       std::to_string(static_cast<std::int64_t>(k / w) + bottom_) + (set_[k] ? " drawn" : " missing");
            }
        }
        return "";
    }

private:
    std::int64_t left_, right_, bottom_, top_;
    std::vector<bool> set_;
};

// Where a device column holds a gap, each run of two or more numbers in it
// sets every row from its least to its greatest sample, and the lines into
// the column's first run and out of its last are the trace's own: the
// pixels of the rule's reference, in the band, with either kernel set.
TEST(Gaps, AColumnHoldingAGapSetsTheRowsOfItsRunsAndTheLinesJoiningIt) {
    int compared = 0;
    for (const TraceCase& c : gapCases()) {
        for (const GapPattern& pattern : gapPatterns()) {
            const std::vector<double> values = withGaps(c, pattern);
            const auto reference = test::gapRule(
                test::everySampleOfDoubles(c, values, c.request.valueTop, c.request.valueBottom));
            BandPixels expected(c, reference);
            expected.reference(c, reference);
            for (const ScanKernels* kernels : {&kSse2Kernels, avx2Runs() ? &kAvx2Kernels : &kSse2Kernels}) {
                BandPixels drawn(c, reference);
                drawn.calls(drawnPeaks(c, values, true, *kernels));
                EXPECT_EQ(drawn.firstDifference(expected), "") << c.name << ", " << pattern.name;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 200);
}

// A column holding a gap is drawn as the few vertical lines of the union of
// its runs' rows, however many runs it has.
TEST(Gaps, AColumnHoldingAGapDrawsAVerticalLineAPieceOfItsRunsUnion) {
    struct Example {
        const char* why;
        std::vector<double> samples;  // all in one column: 0..100 over rows 0..100
        std::vector<DeviceCall> points;
    };
    const Example examples[] = {
        {"runs that overlap: one line", {10, 20, kGap, 15, 30, kGap, 25, 5}, {test::move(0, 5), test::line(0, 31)}},
        {"runs apart: a line each, lowest first", {60, 70, kGap, 10, 20}, {test::move(0, 10), test::line(0, 21), test::move(0, 60), test::line(0, 71)}},
        {"runs a row apart touch", {10, 20, kGap, 21, 30}, {test::move(0, 10), test::line(0, 31)}},
        {"a run of one draws nothing", {10, kGap, 50, kGap, 60, 70}, {test::move(0, 60), test::line(0, 71)}},
        {"only runs of one", {10, kGap, 50}, {}},
    };
    auto drawnInOneColumn = [](const char* why, const std::vector<double>& samples, std::int32_t band) {
        TraceCase c = test::bandCase(why, {});
        const auto last = static_cast<std::int32_t>(samples.size()) - 1;
        c.segments = {{0.001, 0, last, 0, 0}};  // every sample in column 0
        c.request.valueTop = band;
        test::RecordingDevice device;
        device.keepsColumns = true;
        drawPeaks<Float64Samples>(device, samples.data(), test::CaseTable(c).get(), doubleRequest(c), c.settings,
                                  kSse2Kernels, static_cast<const SampleSummary<double>*>(nullptr));
        return test::toString(device.points());
    };
    for (const Example& e : examples) {
        EXPECT_EQ(drawnInOneColumn(e.why, e.samples, 100), test::toString(e.points)) << e.why;
    }
    // A band of no height gives rows that are no numbers: no run sets any,
    // as no point of a column without a gap is drawn then.
    EXPECT_EQ(drawnInOneColumn("a band of no height", {40, 60, kGap, 45}, 0), "");
    // Many pieces, met in any order: every piece once, lowest first.
    std::vector<double> apart, expectedRows;
    for (int k = 0; k < 40; ++k) apart.insert(apart.end(), {99.0 - 2 * k, 99.0 - 2 * k, kGap});
    std::vector<DeviceCall> pieces;
    for (int row = 99 - 2 * 39; row <= 99; row += 2) pieces.insert(pieces.end(), {test::move(0, row), test::line(0, row + 1)});
    EXPECT_EQ(drawnInOneColumn("runs apart, highest first", apart, 100), test::toString(pieces));
    // Rows beyond the band are held a row beyond its edge, where the clip
    // leaves them unset.
    EXPECT_EQ(drawnInOneColumn("runs beyond the band", {150, 300, kGap, -70, -50, kGap, 40, 200}, 100),
              test::toString({test::move(0, -1), test::line(0, 0), test::move(0, 40), test::line(0, 103)}));
}

// A summary with gaps makes the scan's calls, built whole, by appends, over
// a prefix, of an array that moved, and when the drawing is given another
// pointer; and after updates that add gaps and take them away.
template <typename Sample>
void expectSummariesDrawTheScan(const TraceCase& c, const std::vector<Sample>& samples, test::CaseRandom& random,
                                const std::string& what) {
    HeapMemory memory;
    const auto n = static_cast<std::int32_t>(samples.size());
    const auto scanned = drawnPeaks(c, samples, true, kSse2Kernels);
    SampleSummary<Sample> whole, appended, prefix, moved;
    ASSERT_TRUE(whole.append(memory, kSse2Kernels, samples.data(), n));
    for (std::int32_t have = 0; have < n;) {
        have = std::min(n, have + random.between(1, 30000));
        ASSERT_TRUE(appended.append(memory, kSse2Kernels, samples.data(), have));
    }
    ASSERT_TRUE(prefix.append(memory, kSse2Kernels, samples.data(), random.between(0, n)));
    const std::vector<Sample> before = samples;
    ASSERT_TRUE(moved.append(memory, kSse2Kernels, before.data(), n / 2));
    ASSERT_TRUE(moved.append(memory, kSse2Kernels, samples.data(), n));
    for (const ScanKernels* kernels : {&kSse2Kernels, avx2Runs() ? &kAvx2Kernels : &kSse2Kernels}) {
        EXPECT_EQ(drawnPeaks(c, samples, true, *kernels, &whole), scanned) << what << ", whole";
        EXPECT_EQ(drawnPeaks(c, samples, true, *kernels, &appended), scanned) << what << ", appended";
        EXPECT_EQ(drawnPeaks(c, samples, true, *kernels, &prefix), scanned) << what << ", a prefix";
        EXPECT_EQ(drawnPeaks(c, samples, true, *kernels, &moved), scanned) << what << ", moved";
        EXPECT_EQ(drawnPeaks(c, samples, true, *kernels, &whole, before.data()), scanned) << what << ", another pointer";
    }
    // Updates that put gaps in and take them out again.
    std::vector<Sample> edited = samples;
    for (int round = 0; round < 4; ++round) {
        const std::int32_t first = random.between(0, n - 1);
        const std::int32_t length = std::min(n - first, random.between(1, 5000));
        for (std::int32_t i = first; i < first + length; ++i) {
            const auto k = static_cast<std::size_t>(i);
            edited[k] = random.chance(round % 2 == 0 ? 20 : 0) ? static_cast<Sample>(kGap) : samples[k];
        }
        ASSERT_TRUE(whole.update(memory, kSse2Kernels, edited.data(), first, length));
        EXPECT_EQ(drawnPeaks(c, edited, true, kSse2Kernels, &whole), drawnPeaks(c, edited, true, kSse2Kernels))
            << what << ", after update " << round;
    }
    for (auto* s : {&whole, &appended, &prefix, &moved}) s->releaseAll(memory);
}

TEST(Gaps, SummariesDrawWhatTheScanDraws) {
    test::CaseRandom random(28);
    for (const TraceCase& c : gapCases()) {
        for (const GapPattern& pattern : gapPatterns()) {
            const std::vector<double> values = withGaps(c, pattern);
            expectSummariesDrawTheScan(c, values, random, c.name + ", " + pattern.name + ", double");
            const std::vector<float> narrow(values.begin(), values.end());
            expectSummariesDrawTheScan(c, narrow, random, c.name + ", " + pattern.name + ", float");
        }
    }
}

// The thinning mode on sparse samples one column apart, band 0..100 over
// rows 0..100: a gap breaks the trace, and the next number starts it again
// as a segment's first point does.
TEST(Gaps, TheThinningModeBreaksTheTraceAtAPickedGap) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Example {
        const char* why;
        std::vector<double> samples;
        std::vector<DeviceCall> points;
    };
    const Example examples[] = {
        {"a gap between two numbers", {10, kGap, 30, 40}, {test::move(0, 10), test::move(2, 30), test::line(3, 40)}},
        {"a gap first", {kGap, 20, 30}, {test::move(1, 20), test::line(2, 30)}},
        {"a gap last", {10, 20, kGap}, {test::move(0, 10), test::line(1, 20)}},
        {"only gaps", {kGap, kGap, kGap}, {}},
        {"after a gap the band starts afresh: Below first",
         {50, kGap, -20, 30},
         {test::move(0, 50), test::move(2, 0), test::move(2, 0), test::line(3, 30)}},
        {"no crossing spans a gap", {150, kGap, 50}, {test::move(0, 101), test::move(2, 50)}},
        {"an infinity runs off the edge (the way back crosses where the line meets the edge: at the next column)",
         {50, inf, 50},
         {test::move(0, 50), test::line(0, 101), test::move(2, 101), test::line(2, 50)}},
        {"a negative infinity too", {50, -inf}, {test::move(0, 50), test::line(0, 0)}},
    };
    for (const Example& e : examples) {
        TraceCase c = test::bandCase(e.why, {});
        const auto last = static_cast<std::int32_t>(e.samples.size()) - 1;
        c.segments = {{1.0, 0, last, 0, last}};
        test::RecordingDevice device;
        drawTrace<Float64Samples>(device, e.samples.data(), test::CaseTable(c).get(), doubleRequest(c), c.settings);
        EXPECT_EQ(test::toString(device.points()), test::toString(e.points)) << e.why;
    }
}

}  // namespace
}  // namespace grafolin
