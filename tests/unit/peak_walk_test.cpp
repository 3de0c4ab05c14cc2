// The peak-preserving walk against the every-sample trace: per device
// column the reduced points span exactly the rows of all the samples there,
// start and end where they do, and number at most five; the SIMD scans agree
// with a plain loop on every path; far points stay within reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <vector>

#include "peak_cases.h"
#include "plot/draw_trace.h"
#include "plot/sample_kinds.h"
#include "plot/scan/scan_kernels.h"
#include "recording_device.h"

namespace grafolin {
namespace {

using test::DeviceCall;
using test::Op;
using test::TraceCase;

// The segments of a recorded peak drawing: each starts at a move.
std::vector<std::vector<DeviceCall>> recordedSegments(const TraceCase& c, bool sixteenBit, const ScanKernels& kernels,
                                                     bool keepsColumns = true, bool transforms = false) {
    test::RecordingDevice device;
    // keepsColumns decides how drawPeaks emits points: true lets it reduce a column's samples to a
    // few, false makes it emit every sample, which the second test below relies on.
    device.keepsColumns = keepsColumns;
    device.transforms = transforms;
    // The table is a named local so that it is still alive while drawPeaks works through the
    // pointer taken from it.
    const test::CaseTable table(c);
    const SegmentTable* segments = table.get();
    // Both branches share the request, settings and kernels; only the sample array and the traits
    // that read it differ, so a failure in one of them points at the sample kind.
    if (sixteenBit) {
        drawPeaks<UInt16Samples>(device, c.samples16.data(), segments, c.request, c.settings, kernels);
    } else {
        drawPeaks<Int32Samples>(device, c.samples.data(), segments, c.request, c.settings, kernels);
    }
    std::vector<std::vector<DeviceCall>> result;
    for (const DeviceCall& call : device.points()) {
        // The move itself is stored as the first point of the segment it opens. The first recorded
        // point therefore has to be a MoveTo: back() on an empty result would be undefined.
        if (call.op == Op::MoveTo) result.emplace_back();
        result.back().push_back(call);
    }
    return result;
}

// What a column looks like on the device: the rows where the trace enters and leaves it, and the
// lowest and highest row number touched. Two traces that agree in these four cover the same rows
// there, however many points each of them used.
struct ColumnSpan {
    std::int32_t first, last, low, high;
    int points;
};

// Consecutive points sharing a device x, in order.
template <typename Points, typename XOf, typename YOf>
std::vector<std::pair<std::int32_t, ColumnSpan>> columns(const Points& points, XOf xOf, YOf yOf) {
    std::vector<std::pair<std::int32_t, ColumnSpan>> result;
    for (const auto& p : points) {
        const std::int32_t x = xOf(p), y = yOf(p);
        // Only the latest run is looked at, so a trace that comes back to an earlier x starts a
        // new entry. Points at x 5, 5, 6, 5 give three entries, not two, and stepping back shows
        // up as a difference in size.
        if (result.empty() || result.back().first != x) {
            // All four rows start at this point's y, so low and high need no sentinel values. The
            // count starts at 0 because the increment below counts this point too.
            result.push_back({x, {y, y, y, y, 0}});
        }
        // Taken after the push_back, which may move the elements and would leave an earlier
        // reference dangling.
        ColumnSpan& span = result.back().second;
        span.last = y;
        span.low = std::min(span.low, y);
        span.high = std::max(span.high, y);
        ++span.points;
    }
    return result;
}

TEST(PeakWalk, EachColumnKeepsTheRowsOfEverySampleInIt) {
    int compared = 0;
    const auto cases = test::peakCases(160, 300000);
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const TraceCase& c = cases[n];
        if (test::peakKind(n) == test::PeakKind::FarValues) continue;  // far values cut the trace: see FarPointsStayWithinReach
        for (bool sixteenBit : {false, true}) {
            const auto reference = test::everySample(c, sixteenBit);
            const auto drawn = recordedSegments(c, sixteenBit, kSse2Kernels);
            // This has to stop the test rather than only record a failure, since the loop below
            // indexes both lists with the same s. The size check on the columns further down stops
            // for the same reason.
            ASSERT_EQ(drawn.size(), reference.segments.size()) << c.name;
            const bool mirror = c.request.mirror != 0;
            for (std::size_t s = 0; s < drawn.size(); ++s) {
                // The reference points come without the device offset, so it is applied here. A
                // mirrored trace takes the horizontal offset with the opposite sign: x 40 with
                // offsetX 10 becomes 50, or 30 when mirrored.
                auto refX = [&](const test::ReferencePoint& p) {
                    const auto x = static_cast<std::int32_t>(p.x);
                    return mirror ? x - c.settings.offsetX : x + c.settings.offsetX;
                };
                // The vertical offset is subtracted whether or not the trace is mirrored.
                auto refY = [&](const test::ReferencePoint& p) { return static_cast<std::int32_t>(p.y) - c.settings.offsetY; };
                const auto expected = columns(reference.segments[s], refX, refY);
                const auto got = columns(drawn[s], [](const DeviceCall& d) { return d.a; },
                                         [](const DeviceCall& d) { return d.b; });
                ASSERT_EQ(got.size(), expected.size()) << c.name << ": one run of points per device column";
                for (std::size_t k = 0; k < got.size(); ++k) {
                    const auto& [x, span] = got[k];
                    const auto& [ex, want] = expected[k];
                    ASSERT_EQ(x, ex) << c.name;
                    EXPECT_EQ(span.first, want.first) << c.name << " column " << x;
                    EXPECT_EQ(span.last, want.last) << c.name << " column " << x;
                    EXPECT_EQ(span.low, want.low) << c.name << " column " << x;
                    EXPECT_EQ(span.high, want.high) << c.name << " column " << x;
                    // The four checks above would also pass if every sample were drawn. This limit
                    // is what shows that the column was really reduced.
                    EXPECT_LE(span.points, 5) << c.name << " column " << x;
                }
                ++compared;
            }
        }
    }
    // Counts segments, once for each sample width. Without a floor the test would pass with
    // nothing compared if the case generator returned few cases or empty references.
    EXPECT_GT(compared, 200);
}

TEST(PeakWalk, WhereColumnsAreNotKeptEverySampleIsAPoint) {
    int compared = 0;
    const auto cases = test::peakCases(40, 20000);
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const TraceCase& c = cases[n];
        if (test::peakKind(n) == test::PeakKind::FarValues) continue;  // far values cut the trace
        for (bool sixteenBit : {false, true}) {
            const auto reference = test::everySample(c, sixteenBit);
            // The last argument clears keepsColumns, so the drawing has to match the reference
            // point for point and not just column by column.
            const auto drawn = recordedSegments(c, sixteenBit, kSse2Kernels, false);
            ASSERT_EQ(drawn.size(), reference.segments.size()) << c.name;
            for (std::size_t s = 0; s < drawn.size(); ++s) {
                std::vector<DeviceCall> expected;
                for (const test::ReferencePoint& p : reference.segments[s]) {
                    const auto x = static_cast<std::int32_t>(p.x), y = static_cast<std::int32_t>(p.y);
                    // The first point of a segment is a move and the rest are lines, with the same
                    // offsets and mirroring rule as in the column test above.
                    expected.push_back({expected.empty() ? Op::MoveTo : Op::LineTo,
                                        c.request.mirror ? x - c.settings.offsetX : x + c.settings.offsetX,
                                        y - c.settings.offsetY});
                }
                // Comparing whole vectors checks the number of points, their order, the operation
                // and both coordinates at once.
                EXPECT_EQ(drawn[s], expected) << c.name;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 40);
}

TEST(PeakWalk, AvxAndSse2KernelsDrawTheSameCalls) {
    // The check comes before the AVX2 table is used, because running those instructions on a
    // processor without them would end the whole test program.
    if (!avx2Runs()) GTEST_SKIP() << "this processor has no AVX2";
    // The far-value cases are kept in here: the two drawings are compared with each other, so no
    // uncut reference is needed.
    for (const TraceCase& c : test::peakCases(40, 100000)) {
        for (bool sixteenBit : {false, true}) {
            EXPECT_EQ(recordedSegments(c, sixteenBit, kAvx2Kernels), recordedSegments(c, sixteenBit, kSse2Kernels))
                << c.name;
        }
    }
}

TEST(SimdScans, AgreeWithAPlainLoopAtEveryLengthAndOffset) {
    test::CaseRandom random(7);
    // Few distinct values, so each extreme recurs in many of the scan's
    // blocks and only its first occurrence may be named.
    std::vector<std::int32_t> wide(5000);
    std::vector<std::uint16_t> narrow(5000);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // At most 41 distinct values over 5000 samples, so each one turns up about 120 times on
        // average.
        wide[i] = random.between(-20, 20);
        narrow[i] = static_cast<std::uint16_t>(random.between(30000, 30040));
    }
    // With INT_MIN at 1700 and 4000, a range holding both has to name 1700. A scan that let a
    // later equal value replace the earlier one would answer 4000.
    wide[1700] = INT_MIN;
    wide[4000] = INT_MIN;
    wide[2500] = INT_MAX;
    narrow[3300] = 0;
    narrow[4100] = 65535;
    // Within the short columns of the one-pass scans too, on both sides of
    // the sign bit the 16-bit one flips.
    narrow[700] = 0;
    narrow[1100] = 65535;
    narrow[1500] = 65535;
    narrow[1800] = 0;
    // Once a range takes in index 901, 32768 is its greatest value until the 65535 at 1100.
    // Compared as signed without the flip it would read as -32768 and come out as the least.
    narrow[900] = 32767;
    narrow[901] = 32768;
    // Signed 16-bit samples in the same order: the sign bit flipped maps
    // 0..65535 onto -32768..32767.
    std::vector<std::int16_t> signedNarrow(narrow.size());
    // For example 0 becomes -32768, 32768 becomes 0 and 65535 becomes 32767. As the order is kept,
    // the extremes of both arrays sit at the same indexes.
    for (std::size_t i = 0; i < narrow.size(); ++i) signedNarrow[i] = static_cast<std::int16_t>(narrow[i] ^ 0x8000);
    // The kernels, and the plain ranges the search by blocks is built from.
    struct KernelSet {
        const ScanKernels* table;
        // The three range functions give only the values of the extremes; where they occur is
        // checked through scanExtremes with the table above.
        bool (*range32)(const std::int32_t*, std::size_t, std::int32_t&, std::int32_t&);
        bool (*range16)(const std::uint16_t*, std::size_t, std::uint16_t&, std::uint16_t&);
        bool (*range16s)(const std::int16_t*, std::size_t, std::int16_t&, std::int16_t&);
    };
    std::vector<KernelSet> kernels = {
        {&kSse2Kernels, simd::sse2::range<std::int32_t>, simd::sse2::range<std::uint16_t>, simd::sse2::range<std::int16_t>}};
    // SSE2 is tested on every run, while AVX2 joins only where the processor can execute it, so
    // the test is still useful without it.
    if (avx2Runs()) kernels.push_back(
            {&kAvx2Kernels, simd::avx2::range<std::int32_t>, simd::avx2::range<std::uint16_t>, simd::avx2::range<std::int16_t>});
    for (const KernelSet& set : kernels) {
        const ScanKernels& k = *set.table;
        // Starts 0, 3, 6 up to 39 reach every remainder modulo 8, so the scans also begin at
        // addresses that are not aligned to a vector.
        for (std::size_t from = 0; from < 40; from += 3) {
            // Lengths 1 to 8 are each tried, then 10, 12, 14, 16, 19 and on in steps of about an
            // eighth. Short tails are covered closely and long ranges without trying every length.
            for (std::size_t n = 1; from + n <= wide.size(); n += 1 + n / 8) {
                // minmax_element returns the first of equal least elements but the last of equal
                // greatest ones. lo32 can thus serve as a position too, while hi32 is good only
                // for its value.
                const auto [lo32, hi32] = std::minmax_element(wide.begin() + from, wide.begin() + from + n);
                std::int32_t least32 = 0, greatest32 = 0;
                EXPECT_TRUE(set.range32(wide.data() + from, n, least32, greatest32));
                EXPECT_EQ(least32, *lo32) << from << "+" << n;
                EXPECT_EQ(greatest32, *hi32) << from << "+" << n;
                const auto [lo16, hi16] = std::minmax_element(narrow.begin() + from, narrow.begin() + from + n);
                std::uint16_t least16 = 0, greatest16 = 0;
                EXPECT_TRUE(set.range16(narrow.data() + from, n, least16, greatest16));
                EXPECT_EQ(least16, *lo16) << from << "+" << n;
                EXPECT_EQ(greatest16, *hi16) << from << "+" << n;

                const SampleExtremes e32 = scanExtremes(k, wide.data() + from, n);
                EXPECT_EQ(e32.least, *lo32);
                EXPECT_EQ(e32.greatest, *hi32);
                // The iterator distance counts from the start of the array and leastAt from the
                // start of the scanned range, hence the subtraction of from.
                EXPECT_EQ(e32.leastAt, static_cast<std::size_t>(lo32 - wide.begin()) - from) << "the first occurrence";
                // The first greatest element is searched for separately. Searching to the end of
                // the array is harmless: the value is known to occur inside the range, so the
                // first hit cannot lie past it.
                EXPECT_EQ(e32.greatestAt, static_cast<std::size_t>(std::find(wide.begin() + from, wide.end(), *hi32) -
                                                                   wide.begin()) - from);
                const SampleExtremes e16 = scanExtremes(k, narrow.data() + from, n);
                EXPECT_EQ(e16.leastAt, static_cast<std::size_t>(lo16 - narrow.begin()) - from);
                EXPECT_EQ(e16.greatestAt, static_cast<std::size_t>(std::find(narrow.begin() + from, narrow.end(), *hi16) -
                                                                   narrow.begin()) - from);

                std::int16_t least16s = 0, greatest16s = 0;
                EXPECT_TRUE(set.range16s(signedNarrow.data() + from, n, least16s, greatest16s));
                // The expected values are the unsigned extremes with the sign bit flipped, which
                // is right only because the flip keeps the order.
                EXPECT_EQ(least16s, static_cast<std::int16_t>(*lo16 ^ 0x8000)) << from << "+" << n;
                EXPECT_EQ(greatest16s, static_cast<std::int16_t>(*hi16 ^ 0x8000)) << from << "+" << n;
                const SampleExtremes e16s = scanExtremes(k, signedNarrow.data() + from, n);
                EXPECT_EQ(e16s.least, least16s);
                EXPECT_EQ(e16s.greatest, greatest16s);
                // The unsigned positions were checked against the plain search just above, so
                // agreeing with them is enough.
                EXPECT_EQ(e16s.leastAt, e16.leastAt) << "the same first occurrences as the unsigned samples";
                EXPECT_EQ(e16s.greatestAt, e16.greatestAt);
            }
        }
    }
}

TEST(PeakWalk, FarPointsAreCutAtTheMarginTheirDeviceTakes) {
    // A quiet line with spikes to the ends of int32 on a band of 100 values
    // over 100 rows: each spike's lines leave through the band's edges, cut
    // 2^25 out where no world transform acts, 2^20 out under one.
    TraceCase c = test::bandCase("far spikes", std::vector<std::int32_t>(1000, 50));
    // One lone spike, then two neighbours at opposite ends of int32, so that the line from 600 to
    // 601 crosses the whole band and both of its ends have to be cut.
    c.samples[300] = INT32_MAX;
    c.samples[600] = INT32_MIN;
    c.samples[601] = INT32_MAX;
    c.segments = {{0.1, 0, 999, 0, 99}};
    const struct {
        const char* device;
        bool transforms;
        double margin;
    } devices[] = {{"no world transform", false, kFarMargin}, {"a scaling world transform", true, kTransformedFarMargin}};
    for (const auto& d : devices) {
        const auto drawn = recordedSegments(c, false, kSse2Kernels, true, d.transforms);
        bool above = false, below = false;
        double farthest = 0;
        for (const auto& segment : drawn) {
            for (const DeviceCall& p : segment) {
                farthest = std::max(farthest, std::abs(static_cast<double>(p.b)));
                EXPECT_GE(p.a, -1) << d.device;
                EXPECT_LE(p.a, 101) << d.device;
                // Both names speak of the row number, not of a direction on the screen. A row 1000
                // away is well outside the 100-row band, so only a spike can set these flags.
                above |= p.b > 1000;
                below |= p.b < -1000;
            }
        }
        EXPECT_TRUE(above && below) << d.device << ": the spikes are drawn, cut at the reach";
        // The two bounds together pin the cut. With a margin of 2^25 the farthest row lies from
        // 33554432 to 33554534, with 2^20 from 1048576 to 1048678; the slack of 102 covers the
        // band's height and rounding.
        EXPECT_GE(farthest, d.margin) << d.device << ": cut at the reach's edge";
        EXPECT_LE(farthest, 101 + d.margin + 1) << d.device << ": within the far margin of the band";
    }
}

}  // namespace
}  // namespace grafolin
