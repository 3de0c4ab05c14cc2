// The view queries against a plain loop written from the header's words:
// every sample of every drawn record, in table order, its device x worked
// out by the header's formula, NaN and infinities counted apart, the first
// occurrence of each extreme kept. Random records, views, widths, mirroring,
// modes and offsets, columns at the view's edges and past them; through no
// summary and through summaries built at once, by appends (to all or part of
// the samples), after updates, and of a copy (then not used), bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "heap_memory.h"
#include "kernel_sets.h"
#include "plot/view/view_extremes.h"
#include "trace_cases.h"

namespace grafolin {
namespace {

using test::HeapMemory;

// One random case. The records go through tableOf to become the library's segment table, while
// plainLoop and deviceX read them directly, so both sides answer the same question.
struct Query {
    std::vector<SegmentRecord> records;
    ViewQuery view;
    PlotSettings settings;
};

// The tests cast the returned bytes to a SegmentTable pointer, so the vector must be kept in a
// variable for as long as that pointer is used.
std::vector<unsigned char> tableOf(const std::vector<SegmentRecord>& records) {
    return test::segmentTableBytes(records, static_cast<std::int32_t>(records.size()));
}

// The header's device x of sample i of record r, in 64 bits.
std::int64_t deviceX(const Query& q, const SegmentRecord& r, std::int64_t i) {
    const bool direct = q.view.scaleMode == kDirectScaleMode;
    // The layout grid's width is resoX cut to 16 bits, while the scale below divides by the full
    // resoX. The two agree for the 2 to 3000 that randomQuery draws.
    const double gridWidth = direct ? q.view.width : static_cast<std::int16_t>(q.settings.resoX);
    // The divisor is zero for a grid of one column, so callers need a grid of at least 2. When the
    // view runs backwards the result is negative, and positions then map from viewStart downwards
    // in the same way.
    const double posPerColumn = (static_cast<double>(q.view.viewEnd) - q.view.viewStart) / (gridWidth - 1);
    // Layout mode places samples on the resoX grid first, then stretches to the width. With view
    // 0..98, resoX 50 and width 101, a column spans 98 / 49 = 2 positions and the scale is 100 /
    // 50 = 2, so position 10 gives c = 5 and x = 10.
    const double scaleX = direct ? 1.0 : (static_cast<double>(q.view.width) - 1) / q.settings.resoX;
    const double c = ((static_cast<double>(i - r.firstIndex) * r.step + r.startPos) - q.view.viewStart) / posPerColumn;
    // Adding a half and cutting towards zero is not a floor: 2.5 becomes 3, but -1.4 becomes -0.9
    // and then 0. Column 0 therefore takes everything between -1.5 and 0.5, and a floor here would
    // move samples left of the view.
    double x = std::trunc(c * scaleX + 0.5);
    // Limits x to 2^62 either way, so that the cast to 64 bits is defined even for an infinite x
    // and adding the width and offset cannot overflow. A NaN comes out of fmax as the lower limit.
    x = std::fmin(std::fmax(x, -4611686018427387904.0), 4611686018427387904.0);
    const auto truncated = static_cast<std::int64_t>(x);
    // Mirroring subtracts from the width, not from width - 1, and the offset is added after it, so
    // it shifts right in both directions. With width 100, x 30 and offset 5 the column is 35, or
    // 75 when mirrored.
    return q.view.mirror != 0 ? q.view.width - truncated + q.settings.offsetX : truncated + q.settings.offsetX;
}

template <typename Sample>
GrafolinExtremes plainLoop(const std::vector<Sample>& samples, const Query& q) {
    // The answer when nothing is met: count 0 and the four indices -1. Each field is given a value
    // because sameBits compares the whole struct.
    GrafolinExtremes e{0, 0, 0, -1, -1, -1, -1, 0, 0, 0};
    const ColumnGeometry g =
        columnGeometry(q.view.viewStart, q.view.viewEnd, q.view.width, q.view.scaleMode, q.settings);
    for (const SegmentRecord& r : q.records) {
        // The drawn samples, as the drawing finds them.
        const auto run = visibleRun(r, q.view.viewStart, q.view.viewEnd, g.posPerColumn);
        // A run of a single sample is skipped, since it has no line to draw. Both ends of the run
        // are inclusive.
        if (!run || run->lastDrawn <= run->firstDrawn) continue;
        for (std::int64_t i = run->firstDrawn; i <= run->lastDrawn; ++i) {
            // Column -1 asks for the whole view, so deviceX is not consulted. A sample whose
            // device x is -1 cannot be asked for on its own.
            if (q.view.column != -1 && deviceX(q, r, i) != q.view.column) continue;
            const auto at = static_cast<std::int32_t>(i);
            // Set before the value is looked at, so gaps and infinities count as met: a column of
            // NaN alone has count 0 but real first and last indices. Records may overlap or step
            // back in the samples, so lastIndex can be smaller than firstIndex.
            if (e.firstIndex < 0) e.firstIndex = at;
            e.lastIndex = at;
            const double v = static_cast<double>(samples[static_cast<std::size_t>(i)]);
            // NaN has to be sorted out before the comparisons. Taken as the first value it would
            // stay the least and the greatest, because no later v compares below or above it.
            if (std::isnan(v)) {
                ++e.gaps;
            } else if (std::isinf(v)) {
                ++e.infinite;
            } else {
                // The strict comparisons keep the first of equal values: for 3, 1, 1 leastIndex is
                // that of the second sample. 0.0 and -0.0 are equal here, so whichever came first
                // keeps its sign, and sameBits checks that.
                if (e.count == 0 || v < e.least) e.least = v, e.leastIndex = at;
                if (e.count == 0 || v > e.greatest) e.greatest = v, e.greatestIndex = at;
                ++e.count;
            }
        }
    }
    return e;
}

template <typename Sample>
Sample randomSample(test::CaseRandom& random) {
    if constexpr (std::is_floating_point_v<Sample>) {
        using L = std::numeric_limits<Sample>;
        // Six of the 200 draws give special values. The rest are quarters from -10 to 10, just 81
        // different values, so extremes repeat often and the first-occurrence rule is really
        // exercised.
        switch (random.between(0, 199)) {
            case 0: return L::quiet_NaN();
            case 1: return L::infinity();
            case 2: return -L::infinity();
            case 3: return L::max();
            case 4: return -L::max();
            case 5: return -Sample{0};
            default: return static_cast<Sample>(random.between(-40, 40)) / 4;
        }
    } else {
        using L = std::numeric_limits<Sample>;
        if (random.chance(1)) return random.chance(50) ? L::min() : L::max();
        return static_cast<Sample>(random.between(0, 60));
    }
}

// Needs n of at least 1. Every record's indices stay within 0..n - 1 with lastIndex not below
// firstIndex, so plainLoop can index the samples directly. Records are drawn independently and may
// overlap.
Query randomQuery(test::CaseRandom& random, std::int32_t n) {
    Query q{};
    q.settings = kInitialPlotSettings;
    q.settings.offsetX = random.chance(50) ? 0 : random.between(-30, 30);
    const int records = random.between(1, 3);
    for (int k = 0; k < records; ++k) {
        SegmentRecord r{};
        r.step = random.chance(30) ? 1.0 : random.between(1, 40) / 8.0;
        r.firstIndex = random.between(0, n - 1);
        r.lastIndex = random.between(r.firstIndex, n - 1);
        r.startPos = random.between(-2000, 2000);
        // Rounds the end to a whole position: six samples with step 0.625 span 3.125, so endPos is
        // startPos + 3.
        r.endPos = r.startPos + static_cast<std::int32_t>((r.lastIndex - r.firstIndex) * r.step + 0.5);
        q.records.push_back(r);
    }
    const SegmentRecord& r0 = q.records[0];
    // Views over all, part of or beyond the first record.
    q.view.viewStart = r0.startPos + random.between(-500, std::max(1, r0.endPos - r0.startPos));
    // At least 1 past the start, so the view is never empty and posPerColumn is never zero. The
    // swap below keeps that and gives a reversed view.
    q.view.viewEnd = q.view.viewStart + random.between(1, 30000);
    if (random.chance(10)) std::swap(q.view.viewStart, q.view.viewEnd);
    q.view.width = static_cast<std::int16_t>(random.between(2, 900));
    q.view.mirror = static_cast<std::int16_t>(random.chance(40) ? 1 : 0);
    q.view.scaleMode = static_cast<std::int16_t>(random.chance(30) ? 0 : kDirectScaleMode);
    if (q.view.scaleMode != kDirectScaleMode) {
        q.settings.resoX = random.between(2, 3000);
        q.settings.resoY = 1000;
    }
    // The whole view, or a column past the edges (the caller aims most
    // queries at columns that hold samples).
    q.view.column = -1;
    // These columns lie outside the width but need not be empty, because offsets of up to 30
    // either way can carry samples into them.
    if (random.chance(20)) q.view.column = random.chance(50) ? -2 : q.view.width + 5;
    return q;
}

// Comparing bytes tells 0.0 from -0.0 and includes the reserved field, which == on the values
// alone would miss.
bool sameBits(const GrafolinExtremes& a, const GrafolinExtremes& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Shows neither the reserved field nor more than six decimals, so two results that differ in bits
// can print the same text.
std::string describe(const GrafolinExtremes& e) {
    return "least " + std::to_string(e.least) + "@" + std::to_string(e.leastIndex) + " greatest " +
           std::to_string(e.greatest) + "@" + std::to_string(e.greatestIndex) + " count " + std::to_string(e.count) +
           " met " + std::to_string(e.firstIndex) + ".." + std::to_string(e.lastIndex) + " gaps " +
           std::to_string(e.gaps) + " infinite " + std::to_string(e.infinite);
}

template <typename Sample>
void checkKind(const char* kind) {
    // The fixed seed makes each run repeat the same cases. One more or one fewer draw anywhere
    // changes all the cases after it.
    test::CaseRandom random(2026);
    HeapMemory memory;
    // The size 5000 comes twice on purpose: the generator carries on, so the second round has
    // other samples and queries.
    for (const std::int32_t n : {300, 5000, 5000, 70000}) {
        std::vector<Sample> samples(static_cast<std::size_t>(n));
        for (auto& s : samples) s = randomSample<Sample>(random);
        SampleSummary<Sample> whole, grown, edited, copied;
        ASSERT_TRUE(whole.append(memory, kSse2Kernels, samples.data(), n));
        const std::int32_t part = random.chance(50) ? n : random.between(n / 3, n);
        // append is given the total length so far, not the length of the new piece. With part 5000
        // and draws of 3000 and 2500, have goes to 3000 and then 5000, held there by the min.
        for (std::int32_t have = 0; have < part;) {
            have = std::min(part, have + random.between(1, 3000));
            ASSERT_TRUE(grown.append(memory, kSse2Kernels, samples.data(), have));
        }
        // Updated towards these samples from others.
        std::vector<Sample> before = samples;
        for (auto& s : before) s = randomSample<Sample>(random);
        ASSERT_TRUE(edited.append(memory, kSse2Kernels, before.data(), n));
        // Replaces the samples piece by piece, each copied in before update is told of it. For n
        // 5000 the last piece starts at 4885 and has 115 samples; at the end before holds the same
        // values as samples.
        for (std::int32_t i = 0; i < n; i += 977) {
            const std::int32_t len = std::min(977, n - i);
            std::copy(samples.begin() + i, samples.begin() + i + len, before.begin() + i);
            ASSERT_TRUE(edited.update(memory, kSse2Kernels, before.data(), i, len));
        }
        const std::vector<Sample> copy = samples;
        ASSERT_TRUE(copied.append(memory, kSse2Kernels, copy.data(), n));

        // Fewer cases for the long signal, since each one runs the plain loop and then five
        // queries for every kernel set.
        const int cases = n > 10000 ? 60 : 400;
        for (int k = 0; k < cases; ++k) {
            // Columns the samples of a whole-view query land in, to aim at.
            Query q = randomQuery(random, n);
            std::vector<std::int64_t> columns;
            for (const SegmentRecord& r : q.records) {
                for (int t = 0; t < 4; ++t) columns.push_back(deviceX(q, r, random.between(r.firstIndex, r.lastIndex)));
            }
            if (random.chance(70)) {
                const auto aim = random.between(0, static_cast<std::int32_t>(columns.size()) - 1);
                // The neighbouring columns are tried too, where a rounding difference would show.
                // An aim that comes to -1 simply asks for the whole view.
                q.view.column = static_cast<std::int32_t>(columns[static_cast<std::size_t>(aim)] + random.between(-1, 1));
            }
            const auto table = tableOf(q.records);
            const auto* segments = reinterpret_cast<const SegmentTable*>(table.data());
            // Worked out once per case, because neither the kernels nor the summary may change the
            // answer.
            const GrafolinExtremes want = plainLoop(samples, q);
            const std::string where = std::string(kind) + " n " + std::to_string(n) + " case " + std::to_string(k) +
                                      " column " + std::to_string(q.view.column) + (q.view.mirror ? " mirrored" : "") +
                                      (q.view.scaleMode != kDirectScaleMode ? " layout" : "");
            for (const ScanKernels* kernels : test::kernelSets()) {
                const std::vector<const SampleSummary<Sample>*> summaries = {nullptr, &whole, &grown, &edited, &copied};
                for (const SampleSummary<Sample>* summary : summaries) {
                    GrafolinExtremes got{};
                    ASSERT_TRUE(viewExtremes(samples.data(), segments, q.view, q.settings, *kernels, summary, got))
                        << where;
                    ASSERT_TRUE(sameBits(got, want)) << where << "\n got  " << describe(got) << "\n want "
                                                     << describe(want);
                }
            }
        }
        // Each round builds its own four summaries, so they are given back here, to the same
        // memory object that append was given.
        for (auto* s : {&whole, &grown, &edited, &copied}) s->releaseAll(memory);
    }
}

TEST(ViewExtremes, AgreeWithAPlainLoopOverTheHeadersColumnsForEveryKind) {
    checkKind<std::int32_t>("int32");
    checkKind<std::uint16_t>("uint16");
    checkKind<std::int16_t>("int16");
    checkKind<float>("float");
    checkKind<double>("double");
}

// Each row spoils one thing in an otherwise valid query: a missing pointer, or a view or grid that
// would make posPerColumn zero or divide by zero. A refusal returns false, unlike a valid view
// that holds no samples.
TEST(ViewExtremes, RefusesWhatPlacesNoSampleInAColumn) {
    const std::vector<std::int32_t> samples(100, 7);
    const auto table = tableOf({{1.0, 0, 99, 0, 99}});
    const auto* segments = reinterpret_cast<const SegmentTable*>(table.data());
    PlotSettings layout = kInitialPlotSettings;
    layout.resoX = 1;
    struct Refused {
        const char* why;
        const std::int32_t* samples;
        const SegmentTable* segments;
        ViewQuery view;
        PlotSettings settings;
    } refusals[] = {
        {"no samples", nullptr, segments, {0, 99, 100, 0, kDirectScaleMode, -1}, kInitialPlotSettings},
        {"no table", samples.data(), nullptr, {0, 99, 100, 0, kDirectScaleMode, -1}, kInitialPlotSettings},
        {"a view of no positions", samples.data(), segments, {5, 5, 100, 0, kDirectScaleMode, -1},
         kInitialPlotSettings},
        {"a direct grid of one column", samples.data(), segments, {0, 99, 1, 0, kDirectScaleMode, -1},
         kInitialPlotSettings},
        {"a layout grid of one column", samples.data(), segments, {0, 99, 100, 0, 0, -1}, layout},
    };
    for (const Refused& r : refusals) {
        GrafolinExtremes out{};
        // A marker that a refused call must leave in place, so that callers keep their previous
        // result.
        out.reserved = 12345;
        EXPECT_FALSE(viewExtremes(r.samples, r.segments, r.view, r.settings, kSse2Kernels,
                                  static_cast<const SampleSummary<std::int32_t>*>(nullptr), out))
            << r.why;
        EXPECT_EQ(out.reserved, 12345) << r.why << ": out untouched";
    }
    // Nothing in view is an answer: count 0 and the indices -1.
    GrafolinExtremes out{};
    ASSERT_TRUE(viewExtremes(samples.data(), segments, {500, 900, 100, 0, kDirectScaleMode, -1}, kInitialPlotSettings,
                             kSse2Kernels, static_cast<const SampleSummary<std::int32_t>*>(nullptr), out));
    EXPECT_TRUE(sameBits(out, GrafolinExtremes{0, 0, 0, -1, -1, -1, -1, 0, 0, 0})) << describe(out);
}

// A record whose step is infinite puts its first sample at no number at
// all: the drawing leaves that point out, and no column holds it.
TEST(ViewExtremes, APointThatIsNotANumberIsInNoColumn) {
    const std::vector<std::int32_t> samples(10, 7);
    // Sample 0 sits at 0 times infinity, which is NaN, and the other nine at infinity. All the
    // values are 7, so any sample wrongly placed in a tested column would raise its count above 0.
    const auto table = tableOf({{std::numeric_limits<double>::infinity(), 0, 9, 0, 9}});
    const auto* segments = reinterpret_cast<const SegmentTable*>(table.data());
    for (const std::int16_t mirror : {0, 1}) {
        for (const std::int32_t column : {0, 1, 50, 99}) {
            GrafolinExtremes out{};
            ASSERT_TRUE(viewExtremes(samples.data(), segments, {0, 9, 100, mirror, kDirectScaleMode, column},
                                     kInitialPlotSettings, kSse2Kernels,
                                     static_cast<const SampleSummary<std::int32_t>*>(nullptr), out));
            EXPECT_EQ(out.count, 0) << "column " << column << (mirror ? ", mirrored" : "") << ": " << describe(out);
        }
    }
}

}  // namespace
}  // namespace grafolin
