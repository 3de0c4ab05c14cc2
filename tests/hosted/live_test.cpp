// Live summaries through the real DLL: an appender thread takes samples into
// a summary, batch by batch, while two drawing threads draw through it, each
// into DIB sections and metafiles of its own, for a bounded time. Every
// drawing records the calls of _DrawGraphPeaks@44 on the same samples and
// sets its pixels, whatever count it found; a summary is freed while the
// drawings may still read it; nothing crashes and no GDI object is left.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "case_call.h"
#include "check.h"
#include "dib_canvas.h"
#include "emf_records.h"
#include "grafolin_dll.h"
#include "trace_cases.h"

namespace {

using grafolin::test::TraceCase;
using hosted::dll;

constexpr std::int32_t kSamples = 3000000;
constexpr DWORD kRunMilliseconds = 2000;

struct Live {
    std::vector<std::int32_t> samples;
    std::vector<TraceCase> cases;
    std::vector<std::string> expectedCalls;
    std::atomic<std::uintptr_t> current{0};  // the summary the drawings use now
    std::atomic<bool> stop{false};
    std::atomic<std::int32_t> appended{0};  // the samples the current summary has taken in
    std::atomic<int> rounds{0}, appendFaults{0};
};

struct Drawer {
    explicit Drawer(Live* l) : live(l) {}
    Live* live;
    int draws = 0, callMismatches = 0, pixelMismatches = 0;
    int partial = 0;  // drawings that began with the summary short of the samples
    std::string firstMismatch;
};

short drawThrough(HDC dc, const TraceCase& c, const std::int32_t* samples, GrafolinSummary* summary) {
    return hosted::callCaseThrough(dll().DrawGraphSummary, dc, c, samples, hosted::CaseTable(c), summary);
}

// Rounds of: a new summary over no samples, made the current one, the one
// before freed (waiting for the drawings that still read it), then appends
// of 5,000 samples up to all of them, a yield between appends.
DWORD WINAPI appendInRounds(void* argument) {
    Live& live = *static_cast<Live*>(argument);
    GrafolinSummary* previous = nullptr;
    while (!live.stop.load()) {
        GrafolinSummary* summary = dll().DrawSummaryCreate(live.samples.data(), 0);
        if (summary == nullptr) ++live.appendFaults;
        live.appended.store(0);
        live.current.store(reinterpret_cast<std::uintptr_t>(summary));
        if (previous != nullptr && dll().DrawSummaryFree(previous) != 1) ++live.appendFaults;
        for (std::int32_t have = 0; have < kSamples && !live.stop.load();) {
            have = have + 5000 < kSamples ? have + 5000 : kSamples;
            if (dll().DrawSummaryAppend(summary, live.samples.data(), have) != 1) ++live.appendFaults;
            live.appended.store(have);
            Sleep(0);
        }
        previous = summary;
        ++live.rounds;
    }
    live.current.store(0);
    if (previous != nullptr && dll().DrawSummaryFree(previous) != 1) ++live.appendFaults;
    return 0;
}

DWORD WINAPI drawWhileAppending(void* argument) {
    Drawer& d = *static_cast<Drawer*>(argument);
    Live& live = *d.live;
    hosted::DibCanvas reference(420, 330);
    for (std::size_t k = 0; !live.stop.load(); ++k) {
        const std::size_t which = k % live.cases.size();
        const TraceCase& c = live.cases[which];
        auto* summary = reinterpret_cast<GrafolinSummary*>(live.current.load());
        const std::int32_t appended = live.appended.load();
        if (appended > 0 && appended < kSamples) ++d.partial;
        const auto calls =
            hosted::recordCalls([&](HDC dc) { drawThrough(dc, c, live.samples.data(), summary); });
        if (grafolin::test::toString(calls) != live.expectedCalls[which]) {
            if (d.callMismatches++ == 0) d.firstMismatch = c.name + ": the calls";
        }
        // Pixels, every fourth drawing: a fresh DIB section each time, the
        // peak mode's picture beside it.
        if (k % 4 == 0) {
            hosted::DibCanvas through(420, 330), peaks(420, 330);
            drawThrough(through.dc(), c, live.samples.data(), summary);
            hosted::callCase(dll().DrawGraphPeaks, peaks.dc(), c, live.samples.data(), hosted::CaseTable(c));
            std::string where;
            if (through.differences(peaks, 420, 330, &where) != 0) {
                if (d.pixelMismatches++ == 0) d.firstMismatch = c.name + ": the pixels" + where;
            }
        }
        ++d.draws;
    }
    return 0;
}

HOSTED_TEST(live, DrawingsWhileAnotherThreadAppendsMakeThePeakModesCalls) {
    Live live;
    grafolin::test::CaseRandom random(2112);
    live.samples.resize(kSamples);
    for (auto& s : live.samples) s = random.chance(1) ? random.between(-800000, 800000) : random.between(-3000, 3000);
    // Views of the whole record, of its start, and of a window that the
    // appends reach late: drawings below the count, across it and beyond.
    struct View {
        std::int32_t from, to;
        std::int16_t width;
    };
    for (const View v : {View{0, kSamples - 1, 400}, View{0, kSamples / 10, 300}, View{kSamples / 2, kSamples - 1, 250}}) {
        TraceCase c = grafolin::test::bandCase("a live record", {});
        c.samples.clear();
        c.segments = {{1.0, 0, kSamples - 1, 0, kSamples - 1}};
        c.request = {v.from, v.to, 1 << 20, -(1 << 20), v.width, 300, 0, grafolin::kDirectScaleMode};
        c.name.append(", view ").append(std::to_string(v.from)).append("..").append(std::to_string(v.to));
        live.expectedCalls.push_back(grafolin::test::toString(hosted::recordCalls([&](HDC dc) {
            hosted::callCase(dll().DrawGraphPeaks, dc, c, live.samples.data(), hosted::CaseTable(c));
        })));
        live.cases.push_back(std::move(c));
    }
    const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);

    Drawer drawers[2] = {Drawer(&live), Drawer(&live)};
    HANDLE threads[3] = {CreateThread(nullptr, 0, appendInRounds, &live, 0, nullptr),
                         CreateThread(nullptr, 0, drawWhileAppending, &drawers[0], 0, nullptr),
                         CreateThread(nullptr, 0, drawWhileAppending, &drawers[1], 0, nullptr)};
    for (HANDLE t : threads) CHECK(t != nullptr);
    const ULONGLONG start = GetTickCount64();
    while (GetTickCount64() - start < kRunMilliseconds || live.rounds.load() < 2) Sleep(20);
    live.stop.store(true);
    CHECK_EQ(WaitForMultipleObjects(3, threads, TRUE, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    for (HANDLE t : threads) CloseHandle(t);

    CHECK_EQ(live.appendFaults.load(), 0);
    int draws = 0, partial = 0;
    for (const Drawer& d : drawers) {
        CHECK_EQ_WHY(d.callMismatches, 0, d.firstMismatch);
        CHECK_EQ_WHY(d.pixelMismatches, 0, d.firstMismatch);
        CHECK(d.draws > 0);
        draws += d.draws;
        partial += d.partial;
    }
    CHECK(partial > 0);  // the race was real
    CHECK_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdiBefore);
    std::printf("  %d drawings by two threads (%d began while a summary was partly appended), %d rounds of appends, "
                "each summary freed under them\n",
                draws, partial, live.rounds.load());
}

}  // namespace
