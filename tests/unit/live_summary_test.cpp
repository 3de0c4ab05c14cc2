// Live summaries: one thread appends while others draw through the summary,
// and a free waits for the drawings still reading it. Every drawing makes the
// scanning walk's calls on the same arguments, whatever count it took. Built
// natively and, in the thread-sanitizer tree, under ThreadSanitizer, which
// reports any data race between the appender, the drawings and the free.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "heap_memory.h"
#include "peak_cases.h"
#include "plot/draw_trace.h"
#include "plot/sample_kinds.h"
#include "plot/summary/summary.h"
#include "handles/summary_table.h"
#include "recording_device.h"

namespace grafolin {
namespace {

using test::HeapMemory;

void pause() { std::this_thread::yield(); }

// Views of one long spiky record: the whole of it, its start, a window in
// the middle and its end, so that drawings reach below the appended count,
// across it and beyond it.
std::vector<test::TraceCase> liveCases(const std::vector<std::int32_t>& samples) {
    const auto n = static_cast<std::int32_t>(samples.size());
    std::vector<test::TraceCase> cases;
    for (const auto& [from, to, width] : std::vector<std::tuple<std::int32_t, std::int32_t, std::int16_t>>{
             {0, n - 1, 300}, {0, n / 5, 200}, {n / 3, n / 2, 150}, {n - 20000, n - 1, 90}}) {
        test::TraceCase c = test::bandCase("a view of a live record", {});
        c.samples = samples;
        c.segments = {{1.0, 0, n - 1, 0, n - 1}};
        c.request = {from, to, 1 << 20, -(1 << 20), width, 300, 0, kDirectScaleMode};
        c.name.append(" ").append(std::to_string(from)).append("..").append(std::to_string(to));
        cases.push_back(std::move(c));
    }
    return cases;
}

template <typename Sample>
std::vector<test::DeviceCall> drawn(const test::TraceCase& c, const Sample* samples,
                                    const SampleSummary<Sample>* summary) {
    using Traits = TraitsOf<Sample>;
    using Value = typename Traits::Value;
    const TraceRequest& r = c.request;
    const BasicTraceRequest<Value> request{r.viewStart, r.viewEnd, static_cast<Value>(r.valueTop),
                                           static_cast<Value>(r.valueBottom), r.width, r.height, r.mirror, r.scaleMode};
    test::RecordingDevice device;
    device.keepsColumns = true;
    drawPeaks<Traits>(device, samples, test::CaseTable(c).get(), request, c.settings, kSse2Kernels, summary);
    return device.calls;
}

// A release for summaries that are not really summaries here.
void ignore(SampleKind, void*) {}

// Handle numbers in turn, as the module's per-process count gives them.
struct Serials {
    std::uint32_t next = 0;
    std::uint32_t operator()() { return ++next; }
};

// Samples of a live record: spiky 32-bit ones, or doubles with a gap in
// about every 50 samples and bursts of them (whose summaries keep shapes
// and sides, written by the appender as drawings read the ones before).
template <typename Sample>
std::vector<Sample> liveSamples(std::int32_t n) {
    test::CaseRandom random(321);
    std::vector<Sample> samples(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        Sample& s = samples[i];
        s = static_cast<Sample>(random.chance(2) ? random.between(-900000, 900000) : random.between(-2000, 2000));
        if constexpr (kHasGaps<Sample>) {
            if (random.chance(2) || i % 40000 < 700) s = std::numeric_limits<Sample>::quiet_NaN();
        }
    }
    return samples;
}

template <typename Sample>
void drawWhileAppending(SampleKind kind) {
    const std::int32_t n = 400000;
    const std::vector<Sample> samples = liveSamples<Sample>(n);
    // Written before any append begins; appends and drawings only read them.
    const auto cases = liveCases(std::vector<std::int32_t>(samples.size()));
    std::vector<std::vector<test::DeviceCall>> expected;
    for (const auto& c : cases) expected.push_back(drawn<Sample>(c, samples.data(), nullptr));

    auto table = std::make_unique<SummaryTable>();
    Serials serials;
    std::atomic<std::uintptr_t> current{0};
    std::atomic<bool> done{false};
    std::atomic<int> drawersStarted{0};
    std::atomic<int> drawingsStarted{0};
    std::atomic<int> appenderFaults{0};  // no assertion runs off the test's own thread
    constexpr int kDrawers = 3;
    constexpr int kRounds = 10;

    // The appender: each round a new summary, appended to in batches up to
    // every sample, then swapped for the next and freed while drawings may
    // still read it.
    std::thread appender([&] {
        HeapMemory memory;
        // Freed as the module frees: under the lock of summary changes, the
        // drawings waited for without it.
        std::mutex changes;
        auto release = [&](SampleKind, void* freed) {
            auto* old = static_cast<SampleSummary<Sample>*>(freed);
            old->releaseAll(memory);
            delete old;
        };
        while (drawersStarted.load() < kDrawers) pause();
        test::CaseRandom batches(5);
        std::uintptr_t previous = 0;
        for (int round = 0; round < kRounds; ++round) {
            auto* summary = new SampleSummary<Sample>();
            const std::uintptr_t handle = table->add(kind, summary, serials);
            if (handle == 0) ++appenderFaults;
            current.store(handle);
            if (previous != 0) {
                table->free(previous, changes, pause, release);
            }
            for (std::int32_t have = 0; have < n;) {
                have = std::min(n, have + batches.between(1, 3000));
                if (!summary->append(memory, kSse2Kernels, samples.data(), have)) ++appenderFaults;
                // Paced by the drawings, however fast appends are: the next
                // batch waits for a drawing that starts after this one.
                const int started = drawingsStarted.load();
                while (drawingsStarted.load() == started) pause();
            }
            previous = handle;
        }
        done.store(true);
        table->free(previous, changes, pause, release);
    });

    struct Seen {
        int draws = 0, mismatches = 0, racing = 0;  // racing: the count moved during the drawing
        std::set<std::int32_t> counts;              // the counts the drawings found at their start
        std::string firstMismatch;
    };
    std::vector<Seen> seen(kDrawers);
    std::vector<std::thread> drawers;
    for (int d = 0; d < kDrawers; ++d) {
        drawers.emplace_back([&, d] {
            drawersStarted.fetch_add(1);
            for (std::size_t k = static_cast<std::size_t>(d); !done.load(); ++k) {
                const std::size_t which = k % cases.size();
                drawingsStarted.fetch_add(1);
                const SummaryTable::Reading reading = table->read(current.load(), kind);
                const auto* summary = static_cast<const SampleSummary<Sample>*>(reading.summary());
                const std::int32_t before = summary != nullptr ? summary->view().count : -1;
                const auto calls = drawn<Sample>(cases[which], samples.data(), summary);
                const std::int32_t after = summary != nullptr ? summary->view().count : -1;
                Seen& s = seen[static_cast<std::size_t>(d)];
                ++s.draws;
                s.counts.insert(before);
                if (before != after) ++s.racing;
                if (calls != expected[which]) {
                    if (s.mismatches++ == 0) {
                        s.firstMismatch = cases[which].name;
                        s.firstMismatch.append(", at count ").append(std::to_string(before));
                    }
                }
            }
        });
    }
    appender.join();
    for (auto& t : drawers) t.join();
    EXPECT_EQ(appenderFaults.load(), 0);

    std::set<std::int32_t> counts;
    int draws = 0, racing = 0;
    for (const Seen& s : seen) {
        EXPECT_EQ(s.mismatches, 0) << s.firstMismatch;
        counts.insert(s.counts.begin(), s.counts.end());
        draws += s.draws;
        racing += s.racing;
    }
    // The race was real: drawings found many counts short of the whole, and
    // some saw the count move while they drew.
    const auto partial = std::count_if(counts.begin(), counts.end(), [&](std::int32_t c) { return c >= 0 && c < n; });
    EXPECT_GE(partial, 3);
    EXPECT_GT(racing, 0);
    std::printf("  %d drawings, %zu distinct counts at their start (%td short of all %d samples), %d raced an append\n",
                draws, counts.size(), partial, n, racing);
}

TEST(LiveSummary, DrawingsWhileAnotherThreadAppendsMakeTheScanningCalls) {
    drawWhileAppending<std::int32_t>(SampleKind::Int32);
    drawWhileAppending<double>(SampleKind::Float64);
}

TEST(LiveSummary, AFreeWaitsForTheDrawingsStillReadingTheSummary) {
    auto table = std::make_unique<SummaryTable>();
    Serials serials;
    std::mutex changes;
    int summary = 0;  // any object stands for a summary here
    const std::uintptr_t handle = table->add(SampleKind::Int32, &summary, serials);
    std::atomic<bool> removed{false};
    std::thread freer;
    {
        const SummaryTable::Reading reading = table->read(handle, SampleKind::Int32);
        ASSERT_EQ(reading.summary(), &summary);
        EXPECT_EQ(table->read(handle, SampleKind::UInt16).summary(), nullptr) << "the other sample type";
        freer = std::thread([&] {
            void* released = nullptr;
            const bool freed = table->free(handle, changes, pause, [&](SampleKind, void* s) { released = s; });
            if (freed && released == &summary) removed.store(true);
        });
        // A drawing that starts once the free has begun finds nothing.
        while (table->find(handle, SampleKind::Int32) != nullptr) pause();
        EXPECT_EQ(table->read(handle, SampleKind::Int32).summary(), nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(removed.load()) << "the free returned while a drawing still read the summary";
    }
    freer.join();
    EXPECT_TRUE(removed.load());
    EXPECT_EQ(table->read(handle, SampleKind::Int32).summary(), nullptr);
    EXPECT_FALSE(table->free(handle, changes, pause, ignore)) << "freed twice";
}

// A retired slot is not handed out again until its summary is released and
// the slot recycled, even with every other slot taken; then it comes back
// under the next number, and the old handle stays refused.
TEST(LiveSummary, ARetiredSlotIsNotReusedBeforeItIsRecycled) {
    auto table = std::make_unique<SummaryTable>();
    Serials serials;
    int summaries[SummaryTable::kSlots] = {};
    std::vector<std::uintptr_t> handles;
    for (int& s : summaries) handles.push_back(table->add(SampleKind::Int32, &s, serials));
    ASSERT_EQ(std::count(handles.begin(), handles.end(), 0u), 0);
    EXPECT_EQ(table->add(SampleKind::Int32, &summaries[0], serials), 0u) << "every slot taken";

    const std::uintptr_t old = handles[100];
    const SummaryTable::Retired retired = table->retire(old);
    ASSERT_EQ(retired.summary, &summaries[100]);
    EXPECT_EQ(table->retire(old).summary, nullptr) << "retired twice";
    EXPECT_EQ(table->find(old, SampleKind::Int32), nullptr);
    EXPECT_EQ(table->read(old, SampleKind::Int32).summary(), nullptr);
    EXPECT_EQ(table->add(SampleKind::Int32, &summaries[0], serials), 0u) << "the retired slot handed out before its release";

    table->awaitReaders(retired, pause);
    table->recycle(retired);
    const std::uintptr_t again = table->add(SampleKind::UInt16, &summaries[100], serials);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, old);
    EXPECT_EQ(table->read(again, SampleKind::UInt16).summary(), &summaries[100]);
    EXPECT_EQ(table->read(old, SampleKind::Int32).summary(), nullptr) << "the old number";
    for (std::size_t k = 0; k < handles.size(); k += 97) {
        if (k == 100) continue;
        EXPECT_EQ(table->find(handles[k], SampleKind::Int32), &summaries[k]) << "found past its hint";
    }
}

// Handles are the source's numbers, whatever slot each lies in: a freed one
// is refused until the numbers come round, and once they have, a number
// still live is passed over (0 is never a handle).
TEST(LiveSummary, HandlesAreTheNumbersOfTheSourceAndComeRoundOnlyWithIt) {
    auto table = std::make_unique<SummaryTable>();
    std::mutex changes;
    int summaries[3] = {};
    std::uint32_t next = 0xFFFFFFF0u;
    auto source = [&] { return next++; };
    const std::uintptr_t kept = table->add(SampleKind::Int32, &summaries[0], source);
    EXPECT_EQ(kept, 0xFFFFFFF0u);
    // Numbers taken elsewhere (another instance of the module) are skipped
    // by the source, not by the table.
    next += 5;
    const std::uintptr_t freed = table->add(SampleKind::Int32, &summaries[1], source);
    EXPECT_EQ(freed, 0xFFFFFFF6u);
    table->free(freed, changes, pause, ignore);
    EXPECT_EQ(table->read(freed, SampleKind::Int32).summary(), nullptr);
    // Round the numbers go: past 0, and past the number still live.
    std::vector<std::uintptr_t> taken;
    for (int k = 0; k < 12; ++k) {
        taken.push_back(table->add(SampleKind::Int32, &summaries[2], source));
        table->free(taken.back(), changes, pause, ignore);
    }
    EXPECT_EQ(std::count(taken.begin(), taken.end(), 0u), 0);
    next = 0xFFFFFFF0u;
    const std::uintptr_t round = table->add(SampleKind::Int32, &summaries[2], source);
    EXPECT_EQ(round, 0xFFFFFFF1u) << "the live number passed over";
    EXPECT_EQ(table->find(kept, SampleKind::Int32), &summaries[0]);
}

}  // namespace
}  // namespace grafolin
