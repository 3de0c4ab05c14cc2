// The module's boundary as a host meets it: export names, the stdcall
// contract, 16-bit argument slots and the setters.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "check.h"
#include "emf_records.h"
#include "case_call.h"
#include "grafolin_dll.h"
#include "abi_probe.h"
#include "trace_cases.h"

namespace {

using hosted::dll;

// First in the group, so that it runs before any setter in this process.
HOSTED_TEST(abi, SettingsStartAt501By201AndNoOffset) {
    // A flat trace at valueTop over 501 positions in layout mode: on the
    // default 501 x 201 grid that is one point per position, on row 200,
    // scaled by 1000/501 and 400/201 to end at device (998, 398).
    const std::vector<std::int32_t> samples(501, 100);
    // One record covers the whole trace: samples 0 to 500 lie on positions 0 to 500 at a step of
    // 1.0, so each position gets its own sample.
    const auto table = grafolin::test::segmentTableBytes({{1.0, 0, 500, 0, 500}}, 1);
    const auto calls = hosted::recordCalls([&](HDC dc) {
        dll().DrawGraph(dc, samples.data(), reinterpret_cast<const SegmentTable*>(table.data()), 0, 500, 100, 0,
                        1001, 401, 0, 0);
    });
    // The recording also holds calls that place no point, so only MoveTo and LineTo are kept
    // before counting.
    std::vector<hosted::DeviceCall> points;
    for (const auto& call : calls) {
        if (call.op == hosted::Op::MoveTo || call.op == hosted::Op::LineTo) points.push_back(call);
    }
    CHECK_EQ(points.size(), 501u);
    // A failed check doesn't end the test, and front() and back() on an empty vector would be
    // undefined, so it stops here.
    if (points.size() != 501u) return;
    // The last point is at position 500 and row 200: 500 * 1000 / 501 = 998.004 and 200 * 400 /
    // 201 = 398.01, giving 998 and 398. The first differs only in x, where 0 stays 0.
    CHECK_EQ(grafolin::test::toString(points.front()), std::string("MoveToEx 0 398"));
    CHECK_EQ(grafolin::test::toString(points.back()), std::string("LineTo 998 398"));
}

HOSTED_TEST(abi, VersionResourceAndVersionQueryCarryTheHeadersVersion) {
    // The run-time query, through the stack-checking call on x86.
    const auto result = hosted::callWithSlots(reinterpret_cast<const void*>(dll().GrafolinVersion), nullptr, 0);
    CHECK_EQ(static_cast<std::int32_t>(result.eax), GRAFOLIN_VERSION_NUMBER);
    CHECK_EQ(result.stackDrift, 0);
    // The second call goes through the typed pointer and pins the packing: major 1, minor 2, patch
    // 3 would give 1002003.
    CHECK_EQ(dll().GrafolinVersion(), GRAFOLIN_VERSION_MAJOR * 1000000 + GRAFOLIN_VERSION_MINOR * 1000 +
                                          GRAFOLIN_VERSION_PATCH);

    char path[MAX_PATH] = {};
    GetModuleFileNameA(dll().module, path, MAX_PATH);
    DWORD ignored = 0;
    // The size is 0 when the file has no version resource. The vector is then empty, which the
    // check reports before the buffer is read.
    std::vector<unsigned char> info(GetFileVersionInfoSizeA(path, &ignored));
    CHECK(!info.empty());
    if (info.empty() || !GetFileVersionInfoA(path, 0, static_cast<DWORD>(info.size()), info.data())) return;
    // VerQueryValueA sets this to point into info rather than to a copy, so info must outlive
    // every use of it.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    CHECK(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr);
    if (fixed == nullptr) return;
    // Each DWORD packs two 16-bit fields, the more significant one on top: 1.2 is 0x00010002. The
    // patch fills the upper half of the LS word, and the lower half must be 0.
    CHECK_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(GRAFOLIN_VERSION_MAJOR << 16 | GRAFOLIN_VERSION_MINOR));
    CHECK_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(GRAFOLIN_VERSION_PATCH << 16));
    CHECK_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
}

// Every export under its plain name and its decorated one, the same entry
// point, on both architectures; no other spelling.
HOSTED_TEST(abi, ExactlyTheDocumentedNamesResolve) {
    struct Export {
        std::string name;
        int bytes;
    };
    // The list is included with GRAFOLIN_EXPORT defined to turn each entry into one initializer,
    // so a new export in the list is tested without a change here.
    const Export exports[] = {
#define GRAFOLIN_EXPORT(name, bytes) {#name, bytes},
#include "export_list.h"
#undef GRAFOLIN_EXPORT
    };
    for (const Export& e : exports) {
        // The number is the argument bytes a stdcall callee removes: two 4-byte arguments give @8.
        // The same spelling is looked up on x64.
        const std::string decorated = "_" + e.name + "@" + std::to_string(e.bytes);
        CHECK_EQ_WHY(dll().find(decorated.c_str()) != nullptr, true, decorated);
        // Two missing names would also compare equal; the check above rules that out by requiring
        // the decorated one to resolve.
        CHECK_EQ_WHY(dll().find(e.name.c_str()) == dll().find(decorated.c_str()), true, e.name + " and " + decorated);
        for (const std::string& absent : {e.name + "@" + std::to_string(e.bytes), "_" + e.name}) {
            CHECK_EQ_WHY(dll().find(absent.c_str()) == nullptr, true, absent);
        }
    }
}

HOSTED_TEST(abi, SettersReturnTheirFirstArgumentAndBalanceTheStack) {
    struct Case {
        const char* name;
        const void* entry;
        std::uint32_t first, second;
    };
    const void* reso = reinterpret_cast<const void*>(dll().DrawSetReso);
    const void* offset = reinterpret_cast<const void*>(dll().DrawSetOffset);
    // Values travel as unsigned bit patterns, so -10 is passed, and expected back, as 0xFFFFFFF6.
    const Case cases[] = {
        {"DrawSetReso", reso, 640, 480},
        {"DrawSetReso", reso, 0x80000000u, 7},
        {"DrawSetOffset", offset, static_cast<std::uint32_t>(-10), 5},
        {"DrawSetOffset", offset, 0, 0},
    };
    for (const Case& c : cases) {
        // On x86 slot32 drops the garbage, so both passes make the same call there; on x64 it
        // fills the upper half of each slot.
        for (std::uint32_t garbage : {0u, 0xDEADBEEFu}) {
            const hosted::Slot slots[] = {hosted::slot32(c.first, garbage), hosted::slot32(c.second, garbage)};
            const auto result = hosted::callWithSlots(c.entry, slots, 2);
            CHECK_EQ_WHY(result.eax, c.first, c.name);
            CHECK_EQ_WHY(result.stackDrift, 0, c.name);
        }
    }
    // The setters change state that lasts for the whole process, so the initial settings are put
    // back for the tests that follow.
    hosted::SettingsGuard::apply(grafolin::kInitialPlotSettings);
}

// A trace entry point called with raw slots: every argument narrower than
// its slot carries `garbage` above it (16-bit arguments in their upper half
// on x86; 32-bit and 16-bit ones up to 64 bits on x64).
std::vector<hosted::DeviceCall> drawWithSlots(const void* entry, const void* samples, const grafolin::test::TraceCase& c,
                                              std::uint32_t garbage, hosted::ProbeResult* probe) {
    // The slots carry only the table's raw address, so the bytes are held out here, where they
    // outlive the call.
    const auto table = grafolin::test::segmentTableBytes(c.segments, c.count);
    return hosted::recordCalls([&](HDC dc) {
        using hosted::slot16;
        using hosted::slot32;
        const auto& r = c.request;
        // The order and widths must match the entry's parameters, since no compiler checks a raw
        // slot. A mirror of 1 with garbage 0xDEADBEEF becomes 0xBEEF0001 on x86 and
        // 0xDEADBEEFBEEF0001 on x64.
        const hosted::Slot slots[] = {
            hosted::pointerSlot(dc),
            hosted::pointerSlot(samples),
            hosted::pointerSlot(table.data()),
            slot32(static_cast<std::uint32_t>(r.viewStart), garbage),
            slot32(static_cast<std::uint32_t>(r.viewEnd), garbage),
            slot32(static_cast<std::uint32_t>(r.valueTop), garbage),
            slot32(static_cast<std::uint32_t>(r.valueBottom), garbage),
            slot16(r.width, garbage),
            slot16(r.height, garbage),
            slot16(r.mirror, garbage),
            slot16(r.scaleMode, garbage),
        };
        *probe = hosted::callWithSlots(entry, slots, 11);
    });
}

HOSTED_TEST(abi, TraceEntriesReadOnlyTheLowBitsOfTheirSlots) {
    std::vector<grafolin::test::TraceCase> cases = grafolin::test::handPickedCases();
    for (auto& c : grafolin::test::handPicked16Cases()) cases.push_back(c);
    for (const auto& c : cases) {
        // A case fills either its 32-bit or its 16-bit samples. This one flag picks both the array
        // and the entry points, which must agree, or an entry would read samples of the wrong
        // width.
        const bool wide = !c.samples.empty();
        const void* samples = wide ? static_cast<const void*>(c.samples.data()) : c.samples16.data();
        const void* thinning = wide ? reinterpret_cast<const void*>(dll().DrawGraph)
                                    : reinterpret_cast<const void*>(dll().DrawGraph2);
        const void* peaks = wide ? reinterpret_cast<const void*>(dll().DrawGraphPeaks)
                                 : reinterpret_cast<const void*>(dll().DrawGraph2Peaks);
        const hosted::SettingsGuard settings(c.settings);
        for (const void* entry : {thinning, peaks}) {
            hosted::ProbeResult clean{}, dirty{}, negative{};
            const auto expected = drawWithSlots(entry, samples, c, 0, &clean);
            const auto withGarbage = drawWithSlots(entry, samples, c, 0xDEADBEEF, &dirty);
            // All ones catch a slot read too wide as a negative number: a width of 300 would be
            // 0xFFFF012C on x86, or -65236.
            const auto withOnes = drawWithSlots(entry, samples, c, 0xFFFFFFFF, &negative);
            // Without a minimum, entries that drew nothing would pass the comparisons below, as
            // empty recordings are equal.
            CHECK_EQ_WHY(expected.size() >= 6, true, c.name);
            CHECK_EQ_WHY(grafolin::test::toString(withGarbage), grafolin::test::toString(expected), c.name);
            CHECK_EQ_WHY(grafolin::test::toString(withOnes), grafolin::test::toString(expected), c.name);
            for (const auto& probe : {clean, dirty, negative}) {
                CHECK_EQ_WHY(probe.stackDrift, 0, c.name);
                // Only the low 16 bits of the result are held to 0; whatever the entry leaves
                // above them is ignored.
                CHECK_EQ_WHY(probe.eax & 0xFFFF, 0u, c.name);
            }
        }
    }
}

}  // namespace
