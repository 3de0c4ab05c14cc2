// A host with floating-point state of its own: exceptions unmasked (as some
// hosts run), rounding toward minus infinity, denormals flushed. Drawing
// calls with inputs whose arithmetic divides by zero, meets NaN or overflows
// must not raise, must draw exactly what they draw in the default state, and
// must give the host its state back.
#include <windows.h>

#include <emmintrin.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "check.h"
#include "emf_records.h"
#include "case_call.h"
#include "grafolin_dll.h"
#include "trace_cases.h"

namespace {

using hosted::dll;

// Invalid, zero-divide and overflow unmasked; round down; flush to zero.
constexpr unsigned kHostMxcsr = (0x1F80 & ~(0x0080u | 0x0200u | 0x0400u)) | 0x2000u | 0x8000u;
// Invalid, zero-divide and overflow unmasked; 53-bit precision; round down.
constexpr unsigned short kHostX87 = 0x0672;

unsigned short x87Control() {
    unsigned short cw;
    asm volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

void setX87Control(unsigned short cw) {
    asm volatile("fnclex\n\tfldcw %0" : : "m"(cw));
}

struct FpState {
    unsigned mxcsr;
    unsigned short x87;
};

// Runs call with the host's state set and reads the state back before
// anything else can touch it; the default state is back afterwards.
template <typename Call>
FpState underHostState(Call call, unsigned short hostX87 = kHostX87) {
    const unsigned savedMxcsr = _mm_getcsr();
    const unsigned short savedX87 = x87Control();
    _mm_setcsr(kHostMxcsr);
    setX87Control(hostX87);
    call();
    const FpState after{_mm_getcsr() & ~0x3Fu, x87Control()};  // flags aside
    setX87Control(savedX87);
    _mm_setcsr(savedMxcsr);
    return after;
}

std::vector<grafolin::test::TraceCase> arithmeticHazards() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto base = grafolin::test::bandCase("", {10, 150, -40, 60, 90, 100, 101, 0, 50});
    std::vector<grafolin::test::TraceCase> cases;
    auto add = [&](std::string why, auto change) {
        auto c = base;
        c.name = std::move(why);
        change(c);
        cases.push_back(c);
    };
    add("a NaN step", [&](auto& c) { c.segments[0].step = nan; });
    add("an infinite step", [&](auto& c) { c.segments[0].step = std::numeric_limits<double>::infinity(); });
    add("gridWidth 1: a zero divisor", [](auto& c) { c.request.width = 1; });
    add("valueTop equal to valueBottom", [](auto& c) { c.request.valueTop = c.request.valueBottom; });
    add("viewEnd equal to viewStart", [](auto& c) { c.request.viewEnd = c.request.viewStart; });
    add("resoX 0 in layout mode", [](auto& c) {
        c.request.scaleMode = 0;
        c.settings.resoX = 0;
    });
    add("columns far beyond 32 bits", [](auto& c) {
        c.request.viewStart = INT_MIN;
        c.request.viewEnd = INT_MIN + 1;
        c.request.width = 32767;
    });
    add("the tiniest step", [](auto& c) { c.segments[0].step = std::numeric_limits<double>::denorm_min(); });
    return cases;
}

HOSTED_TEST(fpu, HostStateNeitherRaisesNorChangesThePoints) {
    std::vector<grafolin::test::TraceCase> cases = grafolin::test::handPickedCases();
    for (auto& c : arithmeticHazards()) cases.push_back(c);
    for (const auto& c : cases) {
        auto draw = [&](HDC dc) {
            hosted::drawCaseWide(dc, c);
            hosted::drawCase(dll().DrawGraphPeaks, dc, c, c.samples.data());
        };
        const auto expected = hosted::recordCalls(draw);
        FpState after{};
        const auto underHost = hosted::recordCalls([&](HDC dc) { after = underHostState([&] { draw(dc); }); });
        CHECK_EQ_WHY(grafolin::test::toString(underHost), grafolin::test::toString(expected), c.name);
        CHECK_EQ_WHY(after.mxcsr, kHostMxcsr, c.name + ": the host's SSE state is back");
        CHECK_EQ_WHY(after.x87, kHostX87, c.name + ": the host's x87 state is back");
    }
}

// The bytes of the metafile a recorder made, made without a frame so that
// GDI works the frame out from the bounds.
std::vector<unsigned char> closedBits(HDC recorder) {
    HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
    std::vector<unsigned char> bits(GetEnhMetaFileBits(metafile, 0, nullptr));
    GetEnhMetaFileBits(metafile, static_cast<UINT>(bits.size()), bits.data());
    DeleteEnhMetaFile(metafile);
    return bits;
}

// GDI works a metafile's bounds and frame out while the library's calls
// run; under the host's x87 precision and rounding they would come out
// otherwise than under the default state.
HOSTED_TEST(fpu, RecordedMetafilesDoNotDependOnTheHostsX87State) {
    struct HostX87 {
        const char* why;
        unsigned short control;
    };
    const HostX87 states[] = {
        {"24-bit precision, rounding up", 0x087F},
        {"64-bit precision, rounding toward zero", 0x0F7F},
        {"53-bit precision, rounding down, exceptions unmasked", kHostX87},
    };
    // Coordinates past 2^24, which 24-bit precision does not hold.
    auto c = grafolin::test::bandCase("a trace moved far", {10, 150, -40, 60, 90, 100, 101, 0, 50});
    c.settings.offsetX = (1 << 25) + 1;
    c.settings.offsetY = -((1 << 25) + 3);
    auto draw = [&](HDC dc) {
        hosted::drawCaseWide(dc, c);
        hosted::drawCase(dll().DrawGraphPeaks, dc, c, c.samples.data());
    };
    HDC recorder = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    draw(recorder);
    const auto expected = closedBits(recorder);
    for (const HostX87& state : states) {
        recorder = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        const FpState after = underHostState([&] { draw(recorder); }, state.control);
        CHECK_WHY(closedBits(recorder) == expected, state.why);
        CHECK_EQ_WHY(after.x87, state.control, std::string(state.why) + ": the host's x87 state is back");
    }
}

HOSTED_TEST(fpu, WriterLeavesTheHostStateAlone) {
    HDC recorder = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    MoveToEx(recorder, 0, 0, nullptr);
    LineTo(recorder, 300, 200);
    HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
    int32_t result = 0;
    const FpState after = underHostState([&] { result = dll().CreateAPMFile(metafile, "fpu.apm", 0, 0, 300, 200); });
    CHECK_EQ(result, 1);
    CHECK_EQ(after.mxcsr, kHostMxcsr);
    CHECK_EQ(after.x87, kHostX87);
    DeleteEnhMetaFile(metafile);
}

}  // namespace
