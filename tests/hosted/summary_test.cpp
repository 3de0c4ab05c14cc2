// Summaries through the real DLL: every drawing through one records the very
// calls of _DrawGraphPeaks@44 (_DrawGraph2Peaks@44) on the same arguments,
// the summary built at once or by appends; a few are compared pixel for
// pixel; and handles a host gets wrong (null, freed, freed twice, forged,
// of the other sample type) are refused, and drawings given them read the
// samples, with the same calls; and when memory runs out, create and append
// return 0 and leave nothing behind, the summary as it was.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "case_call.h"
#include "check.h"
#include "dib_canvas.h"
#include "emf_records.h"
#include "failing_heap.h"
#include "grafolin_dll.h"
#include "peak_cases.h"

namespace {

using grafolin::test::TraceCase;
using hosted::dll;

// Builds a summary by one create or by appends in batches of `batch`.
template <typename Create, typename Sample>
GrafolinSummary* summaryOf(Create create, const std::vector<Sample>& samples, std::int32_t batch) {
    const auto n = static_cast<std::int32_t>(samples.size());
    // A batch at least as large as n passes every sample to create. Otherwise create gets a count
    // of 0, which yields an empty summary for the appends to fill. A null from create skips the
    // loop and is returned as it is.
    GrafolinSummary* summary = create(samples.data(), batch >= n ? n : 0);
    for (std::int32_t have = batch >= n ? n : 0; summary != nullptr && have < n;) {
        // The count given to append is the new total, not the number added. With n = 25000 and
        // batch = 9999 the totals run 9999, 19998, 25000, min cutting the last step to what is
        // left.
        have = std::min(n, have + batch);
        if (dll().DrawSummaryAppend(summary, samples.data(), have) != 1) return nullptr;
    }
    return summary;
}

// Records four drawings for each case: the peak mode and the summary mode, each on 32-bit and
// 16-bit samples. The peak recording is the expected value, so no call lists are stored here, and
// a change to the peak mode moves both sides of the comparison.
HOSTED_TEST(summary, DrawsTheCallsOfThePeakModeWhateverTheSummary) {
    int compared = 0;
    const auto cases = grafolin::test::peakCases(160, 1000000);
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const TraceCase& c = cases[n];
        // Cycles through three ways of building: many small appends, a few large ones, and a
        // single create, since summaryOf takes the one-step path whenever the batch reaches the
        // sample count.
        const std::int32_t batch = n % 3 == 0 ? 1000 : n % 3 == 1 ? 77777 : 1 << 30;
        GrafolinSummary* wide = summaryOf(dll().DrawSummaryCreate, c.samples, batch);
        GrafolinSummary* narrow = summaryOf(dll().DrawSummary2Create, c.samples16, batch);
        CHECK_EQ_WHY(wide != nullptr && narrow != nullptr, true, c.name);
        const auto peaks = hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraphPeaks, dc, c, c.samples.data()); });
        const auto peaks16 =
            hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraph2Peaks, dc, c, c.samples16.data()); });
        // The return value is checked inside the recording, so the drawing that must return 0 is
        // the very one whose calls are compared below.
        const auto through = hosted::recordCalls(
            [&](HDC dc) { CHECK_EQ(hosted::drawCaseThrough(dll().DrawGraphSummary, dc, c, c.samples.data(), wide), 0); });
        const auto through16 = hosted::recordCalls(
            [&](HDC dc) { CHECK_EQ(hosted::drawCaseThrough(dll().DrawGraph2Summary, dc, c, c.samples16.data(), narrow), 0); });
        CHECK_EQ_WHY(grafolin::test::toString(through), grafolin::test::toString(peaks), c.name + ", 32-bit");
        CHECK_EQ_WHY(grafolin::test::toString(through16), grafolin::test::toString(peaks16), c.name + ", 16-bit");
        CHECK_EQ(dll().DrawSummaryFree(wide), 1);
        CHECK_EQ(dll().DrawSummaryFree(narrow), 1);
        compared += 2;
    }
    std::printf("  %d drawings through summaries recorded the peak mode's calls\n", compared);
}

// Compares rendered bitmaps rather than recorded calls, on fewer cases than the test above. Each
// mode draws on a canvas of its own, so nothing left by one can hide a difference in the other.
HOSTED_TEST(summary, SetsThePixelsOfThePeakMode) {
    const auto cases = grafolin::test::peakCases(8, 2000000);
    for (const TraceCase& c : cases) {
        GrafolinSummary* summary = dll().DrawSummaryCreate(c.samples.data(), static_cast<std::int32_t>(c.samples.size()));
        // The canvases are larger than the requested plot, 100 pixels wider and 80 higher, and the
        // whole area is compared, so marks made beyond the plot's right or bottom edge count too.
        const int width = c.request.width + 100, height = c.request.height + 80;
        hosted::DibCanvas peaks(width, height), through(width, height);
        hosted::drawCase(dll().DrawGraphPeaks, peaks.dc(), c, c.samples.data());
        hosted::drawCaseThrough(dll().DrawGraphSummary, through.dc(), c, c.samples.data(), summary);
        std::string where;
        CHECK_EQ_WHY(through.differences(peaks, width, height, &where), 0, c.name + ":" + where);
        CHECK_EQ(dll().DrawSummaryFree(summary), 1);
    }
}

// Each bad handle must be refused by append, update and free with 0, while a drawing given it
// still returns 0 and makes the peak mode's calls. One live summary stays in use throughout, to be
// the base of a forged handle and the target of the refused arguments further down.
HOSTED_TEST(summary, HandlesAHostGetsWrongAreRefusedAndDrawingsReadTheSamples) {
    const TraceCase c = grafolin::test::peakCases(4, 50000)[3];
    const auto n = static_cast<std::int32_t>(c.samples.size());
    // Freed before the next two summaries are created, so the stale handle is tried while newer
    // ones are live, when the heap may already have handed its memory out again.
    GrafolinSummary* freed = dll().DrawSummaryCreate(c.samples.data(), n);
    CHECK_EQ(dll().DrawSummaryFree(freed), 1);
    GrafolinSummary* narrow = dll().DrawSummary2Create(c.samples16.data(), n);
    GrafolinSummary* live = dll().DrawSummaryCreate(c.samples.data(), n);
    CHECK(narrow != nullptr && live != nullptr);
    struct Case {
        const char* why;
        GrafolinSummary* handle;
    };
    // The forged handles are never dereferenced here, only passed on. The XOR with 0x1000 flips a
    // single bit of the live handle, giving a value that looks plausible but was not returned by
    // any create.
    const Case cases[] = {
        {"null", nullptr},
        {"freed", freed},
        {"forged", reinterpret_cast<GrafolinSummary*>(static_cast<std::uintptr_t>(0x12345678))},
        {"forged from a live one", reinterpret_cast<GrafolinSummary*>(reinterpret_cast<std::uintptr_t>(live) ^ 0x1000)},
        {"of the other sample type", narrow},
    };
    const auto peaks = hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraphPeaks, dc, c, c.samples.data()); });
    for (const Case& k : cases) {
        // The narrow handle is valid, only wrong for a 32-bit drawing. Freeing it here would
        // succeed and spoil the final check that it can still be freed, so it goes through the
        // drawing alone.
        if (k.handle != narrow) {
            CHECK_EQ_WHY(dll().DrawSummaryAppend(k.handle, c.samples.data(), n), 0, k.why);
            CHECK_EQ_WHY(dll().DrawSummaryUpdate(k.handle, c.samples.data(), 0, n), 0, k.why);
            CHECK_EQ_WHY(dll().DrawSummaryFree(k.handle), 0, k.why);
        }
        const auto drawn = hosted::recordCalls(
            [&](HDC dc) { CHECK_EQ(hosted::drawCaseThrough(dll().DrawGraphSummary, dc, c, c.samples.data(), k.handle), 0); });
        CHECK_EQ_WHY(grafolin::test::toString(drawn), grafolin::test::toString(peaks), k.why);
    }
    // Create's refusals, and append's.
    CHECK(dll().DrawSummaryCreate(nullptr, 10) == nullptr);
    CHECK(dll().DrawSummaryCreate(c.samples.data(), -1) == nullptr);
    // Null is refused even with a count of 0, where no sample would be read. A non-null pointer
    // with a count of 0 is accepted, as the empty summary below shows.
    CHECK(dll().DrawSummary2Create(nullptr, 0) == nullptr);
    // Since append takes the new total, n - 1 would mean shrinking the summary, which is refused.
    CHECK_EQ_WHY(dll().DrawSummaryAppend(live, c.samples.data(), n - 1), 0, "a count below the summarised one");
    CHECK_EQ_WHY(dll().DrawSummaryAppend(live, nullptr, n), 0, "null samples");
    // Null samples are refused whatever the count, an empty summary's too,
    // which keeps its array.
    GrafolinSummary* empty = dll().DrawSummaryCreate(c.samples.data(), 0);
    CHECK(empty != nullptr);
    // A count of 0 equals what the empty summary already holds, so only the null pointer can be
    // the ground for refusal; a count of 1 would also need a sample read.
    for (const std::int32_t count : {0, 1}) {
        CHECK_EQ_WHY(dll().DrawSummaryAppend(empty, nullptr, count), 0, "null samples, count " + std::to_string(count));
    }
    CHECK_EQ_WHY(dll().DrawSummaryAppend(empty, c.samples.data(), n), 1, "the empty summary still takes its samples");
    CHECK_EQ(dll().DrawSummaryFree(empty), 1);
    // Update's refusals: ranges outside the summarised count, null samples.
    struct Range {
        std::int32_t first, count;
    };
    // With n samples the valid indices are 0 to n - 1: {n, 1} starts just past them and {n - 1, 2}
    // ends just past them. The last pair adds up to 4294967294, which wraps to -2 in 32 bits and
    // would slip under n if the sum were taken without widening.
    for (const Range r : {Range{-1, 1}, Range{0, -1}, Range{n, 1}, Range{n - 1, 2}, Range{INT32_MAX, INT32_MAX}}) {
        CHECK_EQ_WHY(dll().DrawSummaryUpdate(live, c.samples.data(), r.first, r.count), 0,
                     std::to_string(r.first) + "+" + std::to_string(r.count));
    }
    // The range 0+1 is valid for this summary, so the null pointer alone must cause the refusal.
    CHECK_EQ_WHY(dll().DrawSummaryUpdate(live, nullptr, 0, 1), 0, "null samples");
    // A summary given a samples pointer other than its own is not used.
    const std::vector<std::int32_t> moved(c.samples.rbegin(), c.samples.rend());
    // The samples are reversed, so the array has the same length and the same overall extremes but
    // other values at most positions. A drawing that trusted the summary's stored extremes here
    // would differ from one that reads the array.
    const auto movedPeaks = hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraphPeaks, dc, c, moved.data()); });
    const auto movedThrough = hosted::recordCalls(
        [&](HDC dc) { hosted::drawCaseThrough(dll().DrawGraphSummary, dc, c, moved.data(), live); });
    CHECK_EQ_WHY(grafolin::test::toString(movedThrough), grafolin::test::toString(movedPeaks), "another array");
    CHECK_EQ(dll().DrawSummaryFree(live), 1);
    // The first free ended the handle, so the second must recognise it as dead and return 0 rather
    // than release anything again.
    CHECK_EQ_WHY(dll().DrawSummaryFree(live), 0, "freed twice");
    CHECK_EQ(dll().DrawSummaryFree(narrow), 1);
}

// Fails the module's n-th allocation, n = 1, 2, ..., until the call
// succeeds: each failure returns 0 and leaves no block behind (create) or
// the summary as it was (append: its blocks, and its drawings' calls).
HOSTED_TEST(summary, WhenMemoryRunsOutCreateAndAppendReturn0AndLeaveTheSummaryAsItWas) {
    const TraceCase c = grafolin::test::peakCases(4, 50000)[3];
    const auto n = static_cast<std::int32_t>(c.samples.size());
    // The reference is recorded before any allocation is made to fail, and serves both loops
    // below.
    const auto peaks = hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraphPeaks, dc, c, c.samples.data()); });
    // Tells whether a drawing through the summary still makes the reference calls. The samples
    // pointer is a parameter because a successful append moves the summary from c.samples to the
    // longer array.
    auto drawsThePeakCalls = [&](GrafolinSummary* summary, const std::int32_t* samples) {
        const auto drawn = hosted::recordCalls(
            [&](HDC dc) { hosted::drawCaseThrough(dll().DrawGraphSummary, dc, c, samples, summary); });
        return grafolin::test::toString(drawn) == grafolin::test::toString(peaks);
    };
    int failures = 0;
    GrafolinSummary* summary = nullptr;
    // Each round fails one allocation later than the last, until create gets through. With failAt
    // = 3, two allocations succeed and the third fails; both earlier blocks must then be released.
    for (long failAt = 1; summary == nullptr; ++failAt) {
        hosted::FailingHeap heap(dll().module, failAt);
        // Without this check a heap that was not patched would let create succeed at once, and the
        // loop would end having tested nothing.
        CHECK(heap.patched());
        summary = dll().DrawSummaryCreate(c.samples.data(), n);
        // Leaves before the checks below, which hold for a failed create only: a successful one
        // keeps its blocks, so the live count would not be 0.
        if (summary != nullptr) break;
        ++failures;
        CHECK_EQ_WHY(heap.live(), 0L, "create failing at allocation " + std::to_string(failAt));
        // Exactly failAt calls means that create gives up at the first failure and asks for no
        // more memory.
        CHECK_EQ(heap.calls(), failAt);
    }
    // Guards against an empty pass: at least one failure must really have been met.
    CHECK(failures > 0);
    CHECK(drawsThePeakCalls(summary, c.samples.data()));
    // Appending 300,000 samples more needs new chunks on every level.
    std::vector<std::int32_t> longer = c.samples;
    // The XOR changes only the low byte, so the added samples stay within 255 of the ones they
    // repeat without being plain copies: 1000 at i = 5 becomes 1005.
    for (std::int32_t i = 0; i < 300000; ++i) longer.push_back(c.samples[static_cast<std::size_t>(i % n)] ^ (i & 0xFF));
    const auto longerCount = static_cast<std::int32_t>(longer.size());
    int appendFailures = 0;
    // Runs until append succeeds, always on the same summary, so every retry starts from what the
    // failed attempts before it left behind.
    for (long failAt = 1;; ++failAt) {
        hosted::FailingHeap heap(dll().module, failAt);
        // The longer array lies at another address than the one the summary was built from, so a
        // successful append has to take over the new pointer as well as the new count.
        const int appended = dll().DrawSummaryAppend(summary, longer.data(), longerCount);
        if (appended == 1) break;
        ++appendFailures;
        const std::string why = "append failing at allocation " + std::to_string(failAt);
        CHECK_EQ_WHY(appended, 0, why);
        CHECK_EQ_WHY(heap.live(), 0L, why);
        // The drawing that follows must not meet a forced failure; only the append is under test.
        heap.stopFailing();
        // Draws with the old array on purpose: after a failed append the summary must still belong
        // to c.samples and its old count.
        CHECK_EQ_WHY(drawsThePeakCalls(summary, c.samples.data()), true, why);
    }
    CHECK(appendFailures > 0);
    // The earlier reference still applies, because the longer array begins with an unchanged copy
    // of c.samples.
    CHECK(drawsThePeakCalls(summary, longer.data()));
    // Update takes no memory: it succeeds with every allocation failing.
    for (std::int32_t i = 100; i < 1100; ++i) longer[static_cast<std::size_t>(i)] = (i * 7919) % 100000 - 50000;
    {
        // The braces end the failing heap's life before the drawings below. Its call count of 0 is
        // the real proof that update asks for no memory, beyond its merely succeeding.
        hosted::FailingHeap heap(dll().module, 1);
        CHECK_EQ(dll().DrawSummaryUpdate(summary, longer.data(), 100, 1000), 1);
        CHECK_EQ(heap.calls(), 0L);
    }
    // The edit changed the samples, so the earlier reference no longer applies and a new one is
    // recorded from the edited array.
    const auto editedPeaks =
        hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraphPeaks, dc, c, longer.data()); });
    const auto editedThrough =
        hosted::recordCalls([&](HDC dc) { hosted::drawCaseThrough(dll().DrawGraphSummary, dc, c, longer.data(), summary); });
    CHECK_EQ_WHY(grafolin::test::toString(editedThrough), grafolin::test::toString(editedPeaks), "after the update");
    CHECK_EQ(dll().DrawSummaryFree(summary), 1);
    std::printf("  create failed %d times and append %d times, each leaving the summary as it was\n", failures,
                appendFailures);
}

// A ring buffer: a fixed array overwritten in a circle, drawn as two
// segments (the oldest sample first), its summary kept through update on the
// overwritten range, which wraps now and then.
HOSTED_TEST(summary, ARingBufferKeptThroughUpdateDrawsThePeakModesCalls) {
    // The vector gets its full size once and is never resized, so the pointer given to create
    // stays valid for each update and drawing.
    constexpr std::int32_t kRing = 200000;
    grafolin::test::CaseRandom random(77);
    std::vector<std::int32_t> ring(kRing);
    for (auto& v : ring) v = random.between(-5000, 5000);
    GrafolinSummary* summary = dll().DrawSummaryCreate(ring.data(), kRing);
    CHECK(summary != nullptr);
    TraceCase c = grafolin::test::bandCase("a ring buffer", {});
    // The view spans the whole ring, and the value limits of 65536 and -65536 take in the largest
    // samples written below, 60000 either way.
    c.request = {0, kRing - 1, 1 << 16, -(1 << 16), 350, 240, 0, grafolin::kDirectScaleMode};
    std::int32_t head = 0;
    for (int frame = 0; frame < 30; ++frame) {
        // Every fifth frame may overwrite up to the whole ring, the others at most 20000 samples.
        // As n never exceeds kRing, a frame writes no slot twice and wraps at most once.
        const std::int32_t n = random.between(1, frame % 5 == 0 ? kRing : 20000);
        for (std::int32_t i = 0; i < n; ++i) {
            // Occasional samples far outside the usual range become the extremes of their
            // neighbourhood. When a later frame overwrites one, the stored extremes have to shrink
            // again, which an update that only widened them would miss.
            ring[static_cast<std::size_t>((head + i) % kRing)] =
                random.chance(1) ? random.between(-60000, 60000) : random.between(-5000, 5000);
        }
        // Update takes one contiguous range, so a write past the end needs two. With head = 190000
        // and n = 15000, tail is 10000: the updates cover 190000+10000 and 0+5000, and head moves
        // to 5000. When n equals tail, the first update suffices and head returns to 0.
        const std::int32_t tail = kRing - head;
        CHECK_EQ(dll().DrawSummaryUpdate(summary, ring.data(), head, n < tail ? n : tail), 1);
        if (n > tail) CHECK_EQ(dll().DrawSummaryUpdate(summary, ring.data(), 0, n - tail), 1);
        head = (head + n) % kRing;
        // Samples from head to the end are the oldest and come first in the view. With head = 5000
        // they take positions 0 to 194999, and samples 0 to 4999 follow at 195000 to 199999.
        c.segments = {{1.0, head, kRing - 1, 0, kRing - 1 - head}};
        // At head = 0 the ring is already in order; a second segment would run from 0 to -1, so it
        // is left out.
        if (head > 0) c.segments.push_back({1.0, 0, head - 1, kRing - head, kRing - 1});
        c.count = static_cast<std::int32_t>(c.segments.size());
        const auto peaks = hosted::recordCalls([&](HDC dc) { hosted::drawCase(dll().DrawGraphPeaks, dc, c, ring.data()); });
        const auto through =
            hosted::recordCalls([&](HDC dc) { hosted::drawCaseThrough(dll().DrawGraphSummary, dc, c, ring.data(), summary); });
        CHECK_EQ_WHY(grafolin::test::toString(through), grafolin::test::toString(peaks),
                     "frame " + std::to_string(frame) + ", head " + std::to_string(head));
    }
    CHECK_EQ(dll().DrawSummaryFree(summary), 1);
}

}  // namespace

namespace {

// Floating-point samples with gaps at a density, in bursts, or between runs
// that share no value (a staircase), or with infinities.
struct GapPattern {
    const char* name;
    double (*at)(std::size_t i, double value);
};
// The staircase ignores the given value and climbs by 0.25 per sample, so the four values between
// two gaps do not recur in the next run until it restarts after 9000 samples. In the last row the
// infinities alternate: positive at 37, negative at 137, positive at 237.
const GapPattern kGapPatterns[] = {
    {"every other sample a gap", [](std::size_t i, double v) { return i % 2 == 1 ? std::nan("") : v; }},
    {"a gap in three", [](std::size_t i, double v) { return i % 3 == 2 ? std::nan("") : v; }},
    {"a gap per 100", [](std::size_t i, double v) { return i % 100 == 37 ? std::nan("") : v; }},
    {"a gap per 10^4", [](std::size_t i, double v) { return i % 10000 == 37 ? std::nan("") : v; }},
    {"bursts of 1000", [](std::size_t i, double v) { return i % 30000 < 1000 ? std::nan("") : v; }},
    {"a staircase broken by gaps",
     [](std::size_t i, double) { return i % 5 == 4 ? std::nan("") : static_cast<double>(i % 9000) * 0.25; }},
    {"infinities per 100",
     [](std::size_t i, double v) { return i % 100 == 37 ? (i % 200 == 37 ? HUGE_VAL : -HUGE_VAL) : v; }},
};

// Checks one trace with one gap pattern for one sample type. The peak mode's calls and a query
// without a summary give the expected results, so a new pattern needs only a row in the table.
template <typename Sample, typename Create, typename Summary, typename Peaks>
void gapsThroughSummaries(std::int32_t kind, const TraceCase& c, const GapPattern& pattern, Create create,
                          Summary drawSummary, Peaks drawPeaks, int& compared) {
    std::vector<Sample> samples;
    for (std::size_t i = 0; i < c.samples.size(); ++i) {
        // Halving and adding 0.25 turns whole numbers into fractions, 3 into 1.75, so a path that
        // rounded samples to integers would show.
        samples.push_back(static_cast<Sample>(pattern.at(i, c.samples[i] * 0.5 + 0.25)));
    }
    const auto n = static_cast<std::int32_t>(samples.size());
    // The limits are halved like the samples, then set slightly wider than the samples' shift of
    // 0.25: a sample at valueTop gains 0.25 and the limit 0.3, so it stays inside the range.
    const double top = c.request.valueTop * 0.5 + 0.3, bottom = c.request.valueBottom * 0.5 - 0.2;
    const grafolin::TraceRequest& r = c.request;
    // The draw functions are called directly from here on, so the case's settings and segment
    // table are set up by hand and must last until the final query.
    const hosted::SettingsGuard settings(c.settings);
    const grafolin::test::CaseTable table(c);
    // Built whole, by appends, and updated from other samples to these.
    std::vector<Sample> before(samples.size());
    // Every seventh sample starts as a gap, so the updates that follow must turn gaps into values
    // as well as leave other samples unchanged.
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = i % 7 == 0 ? static_cast<Sample>(std::nan("")) : samples[i];
    GrafolinSummary* whole = create(samples.data(), n);
    GrafolinSummary* appended = summaryOf(create, samples, 9999);
    GrafolinSummary* updated = create(before.data(), n);
    for (std::int32_t i = 0; i < n; i += 25000) {
        const std::int32_t length = std::min(25000, n - i);
        // The array is changed first and update called after, since update reads the new values
        // from it. The last block is cut to what remains: for n = 60000 the lengths are 25000,
        // 25000 and 10000.
        std::copy(samples.begin() + i, samples.begin() + i + length, before.begin() + i);
        CHECK_EQ(dll().DrawSummaryUpdate(updated, before.data(), i, length), 1);
    }
    const auto peaks = hosted::recordCalls([&](HDC dc) {
        drawPeaks(dc, samples.data(), table.get(), r.viewStart, r.viewEnd, top, bottom, r.width, r.height, r.mirror,
                  r.scaleMode);
    });
    for (GrafolinSummary* summary : {whole, appended, updated}) {
        CHECK_EQ_WHY(summary != nullptr, true, c.name);
        const auto through = hosted::recordCalls([&](HDC dc) {
            drawSummary(dc, samples.data(), table.get(), r.viewStart, r.viewEnd, top, bottom, r.width, r.height,
                        r.mirror, r.scaleMode, summary);
        });
        const std::string where = c.name + ", " + pattern.name + (kind == GRAFOLIN_FLOAT ? ", float" : ", double");
        CHECK_EQ_WHY(grafolin::test::toString(through), grafolin::test::toString(peaks), where);
        // Column -1 asks for the whole view; the others are single columns including both edges,
        // so a width of 350 gives 0, 116, 175 and 349.
        for (const std::int32_t column : {-1, 0, r.width / 3, r.width / 2, r.width - 1}) {
            GrafolinExtremes read{}, summarised{};
            // The null summary makes this query answer from the samples, giving the expected
            // result for the one below.
            CHECK_EQ(dll().DrawViewExtremes(kind, samples.data(), table.get(), r.viewStart, r.viewEnd, r.width, r.mirror,
                                            r.scaleMode, nullptr, column, &read),
                     1);
            CHECK_EQ(dll().DrawViewExtremes(kind, samples.data(), table.get(), r.viewStart, r.viewEnd, r.width, r.mirror,
                                            r.scaleMode, summary, column, &summarised),
                     1);
            // Bytes are compared because == would fail on equal NaNs and would accept 0 for -0.
            // Both structures start out cleared, so a field that neither query fills does not
            // count as a difference.
            CHECK_WHY(std::memcmp(&read, &summarised, sizeof read) == 0, where + ", column " + std::to_string(column));
        }
        // Counts one for each summary: three builds, two sample types and seven patterns make 42
        // for each trace case.
        ++compared;
    }
    for (GrafolinSummary* summary : {whole, appended, updated}) CHECK_EQ(dll().DrawSummaryFree(summary), 1);
}

}  // namespace

// Floating-point samples with gaps and infinities at every density: a
// drawing through a summary built whole, by appends or by updates records
// the calls of the peak mode, and a view query through it (the whole view
// and single columns) answers what the samples answer, bit for bit.
HOSTED_TEST(summary, GapsAtEveryDensityDrawAndAnswerAsTheSamplesDo) {
    int compared = 0;
    for (const TraceCase& c : grafolin::test::peakCases(12, 300000)) {
        for (const GapPattern& pattern : kGapPatterns) {
            // The kind must match the template's sample type, since the query shares one entry
            // point for both and learns from it how to read the samples.
            gapsThroughSummaries<float>(GRAFOLIN_FLOAT, c, pattern, dll().DrawSummary32fCreate, dll().DrawGraph32fSummary,
                                        dll().DrawGraph32fPeaks, compared);
            gapsThroughSummaries<double>(GRAFOLIN_DOUBLE, c, pattern, dll().DrawSummary64fCreate,
                                         dll().DrawGraph64fSummary, dll().DrawGraph64fPeaks, compared);
        }
    }
    std::printf("  %d drawings and their queries through summaries with gaps compared\n", compared);
}
