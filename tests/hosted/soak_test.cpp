// A long run in one process: 100,000 drawing calls on one device context and
// 2,000 metafile saves. The process's handle count, GDI object count and
// memory must stay flat, the context's save level must end where it began,
// and every saved file must be complete and identical to the first.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "check.h"
#include "dc_state.h"
#include "case_call.h"
#include "grafolin_dll.h"
#include "saved_files.h"
#include "trace_cases.h"

namespace {

using hosted::dll;

// What the process holds. Wine answers 0 for the handle and GDI object
// counts, so each is also probed: a handle just created and closed again
// takes the lowest free slot (kernel) or the head of the free list (GDI),
// and lands elsewhere once something between two probes kept one.
struct Usage {
    DWORD handles = 0;
    DWORD gdiObjects = 0;
    std::uintptr_t nextHandle = 0;
    std::uintptr_t nextGdiSlot = 0;
    SIZE_T committedBytes = 0;
};

Usage usageNow() {
    Usage u;
    GetProcessHandleCount(GetCurrentProcess(), &u.handles);
    u.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    u.nextHandle = reinterpret_cast<std::uintptr_t>(event);
    CloseHandle(event);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    u.nextGdiSlot = reinterpret_cast<std::uintptr_t>(brush) & 0xFFFF;
    DeleteObject(brush);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    u.committedBytes = memory.PagefileUsage;
    return u;
}

void report(const char* what, const Usage& start, const Usage& end) {
    std::printf("  %s: handles %lu -> %lu (next handle %#lx -> %#lx), GDI objects %lu -> %lu (next slot %#lx -> %#lx), "
                "committed bytes %lu -> %lu\n",
                what, start.handles, end.handles, static_cast<unsigned long>(start.nextHandle),
                static_cast<unsigned long>(end.nextHandle), start.gdiObjects, end.gdiObjects,
                static_cast<unsigned long>(start.nextGdiSlot), static_cast<unsigned long>(end.nextGdiSlot),
                static_cast<unsigned long>(start.committedBytes), static_cast<unsigned long>(end.committedBytes));
}

void checkFlat(const Usage& start, const Usage& end, const char* what) {
    CHECK_EQ_WHY(end.handles, start.handles, what);
    CHECK_EQ_WHY(end.nextHandle, start.nextHandle, what);
    CHECK_EQ_WHY(end.gdiObjects, start.gdiObjects, what);
    CHECK_EQ_WHY(end.nextGdiSlot, start.nextGdiSlot, what);
    CHECK_EQ_WHY(end.committedBytes <= start.committedBytes + 1024 * 1024, true, what);
}

std::string contentOf(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

HOSTED_TEST(soak, HundredThousandDrawingCallsLeaveNothingBehind) {
    hosted::CallerContext caller;
    std::vector<std::int32_t> samples(400);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int32_t>((i * 53) % 260) - 80;
    const std::vector<std::uint16_t> samples16 = {samples.begin(), samples.end()};
    const auto table = grafolin::test::segmentTableBytes({{1.0, 0, 199, 0, 199}, {2.0, 200, 399, 300, 698}}, 2);
    const auto* segments = reinterpret_cast<const SegmentTable*>(table.data());
    const hosted::DcState before = hosted::stateOf(caller.dc());

    auto draw = [&](int k) {
        // Modes, mirroring and offsets vary from call to call.
        dll().DrawSetOffset(k % 7, k % 5);
        switch (k % 4) {
            case 0: dll().DrawGraph(caller.dc(), samples.data(), segments, 0, 700, 100, 0, 60, 40, k % 3 == 0, k % 5); break;
            case 1: dll().DrawGraph2(caller.dc(), samples16.data(), segments, 0, 700, 100, 0, 60, 40, k % 3 == 0, k % 5); break;
            case 2:
                dll().DrawGraphPeaks(caller.dc(), samples.data(), segments, 0, 700, 100, 0, 60, 40, k % 3 == 0, k % 5);
                break;
            default:
                dll().DrawGraph2Peaks(caller.dc(), samples16.data(), segments, 0, 700, 100, 0, 60, 40, k % 3 == 0,
                                      k % 5);
                break;
        }
    };
    for (int k = 0; k < 1000; ++k) draw(k);  // warm-up: the first calls may allocate in GDI
    const Usage start = usageNow();
    for (int k = 1000; k < 100000; ++k) draw(k);
    const Usage end = usageNow();
    hosted::SettingsGuard::apply(grafolin::kInitialPlotSettings);
    report("100,000 drawing calls", start, end);
    checkFlat(start, end, "drawing calls");
    CHECK_EQ(hosted::stateOf(caller.dc()), before);
}

HOSTED_TEST(soak, TwoThousandSavesAreCompleteAndIdentical) {
    // A real trace: the layout-mode case of the shared table.
    const auto cases = grafolin::test::handPickedCases();
    const auto& c = *std::find_if(cases.begin(), cases.end(),
                                  [](const auto& k) { return k.name == "layout mode, default grid"; });
    HDC recorder = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    hosted::drawCaseWide(recorder, c);
    HENHMETAFILE metafile = CloseEnhMetaFile(recorder);

    CHECK_EQ(dll().CreateAPMFile(metafile, "soak.apm", 0, 0, 1000, 400), 1);
    const std::string first = contentOf("soak.apm");
    CHECK_EQ_WHY(first.size() > 22, true, "the first save holds a metafile");
    for (int k = 0; k < 20; ++k) dll().CreateAPMFile(metafile, "soak.apm", 0, 0, 1000, 400);  // warm-up
    const Usage start = usageNow();
    int saved = 0, identical = 0;
    for (int k = 0; k < 2000; ++k) {
        saved += dll().CreateAPMFile(metafile, "soak.apm", 0, 0, 1000, 400);
        identical += contentOf("soak.apm") == first;
    }
    const Usage end = usageNow();
    report("2,000 saves", start, end);
    std::printf("  %d saved, %d identical to the first, %lu bytes each\n", saved, identical,
                static_cast<unsigned long>(first.size()));
    CHECK_EQ(saved, 2000);
    CHECK_EQ(identical, 2000);
    CHECK_EQ_WHY(hosted::temporariesIn("."), 0, "no temporary file left by 2,000 saves");
    checkFlat(start, end, "saves");
    DeleteEnhMetaFile(metafile);
}

}  // namespace
