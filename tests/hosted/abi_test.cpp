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
#include "stdcall_probe.h"
#include "trace_cases.h"

namespace {

using hosted::dll;

// First in the group, so that it runs before any setter in this process.
HOSTED_TEST(abi, SettingsStartAt501By201AndNoOffset) {
    // A flat trace at valueTop over 501 positions in layout mode: on the
    // default 501 x 201 grid that is one point per position, on row 200,
    // scaled by 1000/501 and 400/201 to end at device (998, 398).
    const std::vector<std::int32_t> samples(501, 100);
    const auto table = grafolin::test::segmentTableBytes({{1.0, 0, 500, 0, 500}}, 1);
    const auto calls = hosted::recordCalls([&](HDC dc) {
        dll().DrawGraph(dc, samples.data(), reinterpret_cast<const SegmentTable*>(table.data()), 0, 500, 100, 0,
                        1001, 401, 0, 0);
    });
    std::vector<hosted::DeviceCall> points;
    for (const auto& call : calls) {
        if (call.op == hosted::Op::MoveTo || call.op == hosted::Op::LineTo) points.push_back(call);
    }
    CHECK_EQ(points.size(), 501u);
    if (points.size() != 501u) return;
    CHECK_EQ(grafolin::test::toString(points.front()), std::string("MoveToEx 0 398"));
    CHECK_EQ(grafolin::test::toString(points.back()), std::string("LineTo 998 398"));
}

HOSTED_TEST(abi, VersionResourceCarriesTheHeadersVersion) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(dll().module, path, MAX_PATH);
    DWORD ignored = 0;
    std::vector<unsigned char> info(GetFileVersionInfoSizeA(path, &ignored));
    CHECK(!info.empty());
    if (info.empty() || !GetFileVersionInfoA(path, 0, static_cast<DWORD>(info.size()), info.data())) return;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    CHECK(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr);
    if (fixed == nullptr) return;
    CHECK_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(GRAFOLIN_VERSION_MAJOR << 16 | GRAFOLIN_VERSION_MINOR));
    CHECK_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(GRAFOLIN_VERSION_PATCH << 16));
    CHECK_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
}

HOSTED_TEST(abi, DecoratedNamesResolveAndUndecoratedOnesDoNot) {
    struct Export {
        std::string name;
        int bytes;
    };
    const Export exports[] = {
#define GRAFOLIN_EXPORT(name, bytes) {#name, bytes},
#include "win32/export_list.h"
#undef GRAFOLIN_EXPORT
    };
    for (const Export& e : exports) {
        const std::string decorated = "_" + e.name + "@" + std::to_string(e.bytes);
        CHECK_EQ_WHY(dll().find(decorated.c_str()) != nullptr, true, decorated);
        for (const std::string& absent : {e.name, e.name + "@" + std::to_string(e.bytes), "_" + e.name}) {
            CHECK_EQ_WHY(dll().find(absent.c_str()) == nullptr, true, absent);
        }
    }
}

HOSTED_TEST(abi, SettersReturnTheirFirstArgumentAndBalanceTheStack) {
    struct Case {
        const char* name;
        std::uint32_t first, second;
    };
    const Case cases[] = {
        {"_DrawSetReso@8", 640, 480},
        {"_DrawSetReso@8", 0x80000000u, 7},
        {"_DrawSetOffset@8", static_cast<std::uint32_t>(-10), 5},
        {"_DrawSetOffset@8", 0, 0},
    };
    for (const Case& c : cases) {
        const std::uint32_t slots[] = {c.first, c.second};
        const auto result = hosted::callWithSlots(dll().find(c.name), slots, 2);
        CHECK_EQ_WHY(result.eax, c.first, c.name);
        CHECK_EQ_WHY(result.stackDrift, 0, c.name);
    }
    hosted::SettingsGuard::apply(grafolin::kInitialPlotSettings);
}

// A trace entry point called with raw slots: 16-bit arguments carry `high`
// in their upper half.
std::vector<hosted::DeviceCall> drawWithSlots(const char* entry, const void* samples, const grafolin::test::TraceCase& c,
                                              std::uint32_t high, hosted::ProbeResult* probe) {
    const auto table = grafolin::test::segmentTableBytes(c.segments, c.count);
    return hosted::recordCalls([&](HDC dc) {
        auto slot16 = [&](std::int16_t v) { return high << 16 | static_cast<std::uint16_t>(v); };
        const std::uint32_t slots[] = {
            reinterpret_cast<std::uint32_t>(dc),
            reinterpret_cast<std::uint32_t>(samples),
            reinterpret_cast<std::uint32_t>(table.data()),
            static_cast<std::uint32_t>(c.request.viewStart),
            static_cast<std::uint32_t>(c.request.viewEnd),
            static_cast<std::uint32_t>(c.request.valueTop),
            static_cast<std::uint32_t>(c.request.valueBottom),
            slot16(c.request.width),
            slot16(c.request.height),
            slot16(c.request.mirror),
            slot16(c.request.scaleMode),
        };
        *probe = hosted::callWithSlots(dll().find(entry), slots, 11);
    });
}

HOSTED_TEST(abi, TraceEntriesReadOnlyTheLow16BitsOfTheirShortSlots) {
    std::vector<grafolin::test::TraceCase> cases = grafolin::test::handPickedCases();
    for (auto& c : grafolin::test::handPicked16Cases()) cases.push_back(c);
    for (const auto& c : cases) {
        const bool wide = !c.samples.empty();
        const char* entry = wide ? "_DrawGraph@44" : "_DrawGraph2@44";
        const void* samples = wide ? static_cast<const void*>(c.samples.data()) : c.samples16.data();
        const hosted::SettingsGuard settings(c.settings);
        hosted::ProbeResult clean{}, dirty{}, negative{};
        const auto expected = drawWithSlots(entry, samples, c, 0, &clean);
        const auto withGarbage = drawWithSlots(entry, samples, c, 0xDEAD, &dirty);
        const auto withOnes = drawWithSlots(entry, samples, c, 0xFFFF, &negative);
        CHECK_EQ_WHY(expected.size() >= 6, true, c.name);
        CHECK_EQ_WHY(grafolin::test::toString(withGarbage), grafolin::test::toString(expected), c.name);
        CHECK_EQ_WHY(grafolin::test::toString(withOnes), grafolin::test::toString(expected), c.name);
        for (const auto& probe : {clean, dirty, negative}) {
            CHECK_EQ_WHY(probe.stackDrift, 0, c.name);
            CHECK_EQ_WHY(probe.eax & 0xFFFF, 0u, c.name);
        }
    }
}

}  // namespace
