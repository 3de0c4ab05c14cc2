// Summary handles across whole unloads of the module, in a process of its
// own that never keeps the module loaded between rounds: every handle comes
// from one count, whatever another party did first with the names a module
// might have used (a file mapping made and closed after the load, an event
// held under the name: each in a group of its own, so that its process
// makes the name before any module is loaded) or with the process's
// environment. An object made here under a session-wide name is what
// another process of the session making it first comes to.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "check.h"
#include "grafolin.h"
#include "grafolin_dll.h"

namespace {

// The module loaded by file name for one round, the three calls bound.
struct Round {
    HMODULE module = LoadLibraryA("Grafolin.dll");
    decltype(&::DrawSummaryCreate) create = bind<decltype(create)>(GRAFOLIN_DECORATED_NAME(DrawSummaryCreate, 8));
    decltype(&::DrawSummaryAppend) append = bind<decltype(append)>(GRAFOLIN_DECORATED_NAME(DrawSummaryAppend, 12));
    decltype(&::DrawSummaryFree) free = bind<decltype(free)>(GRAFOLIN_DECORATED_NAME(DrawSummaryFree, 4));

    template <typename F>
    F bind(const char* name) const {
        return module != nullptr ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
    }
    bool loaded() const { return module != nullptr && create != nullptr && append != nullptr && free != nullptr; }
    ~Round() {
        if (module != nullptr) FreeLibrary(module);
    }
    Round() = default;
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;
};

// v in hex, `digits` digits.
std::wstring hex(std::uint64_t v, int digits) {
    std::wstring out(static_cast<std::size_t>(digits), L'0');
    for (int k = digits - 1; k >= 0; --k, v >>= 4) out[static_cast<std::size_t>(k)] = L"0123456789abcdef"[v & 15];
    return out;
}

// The name the module once counted its handles under, for this process.
std::wstring oldCountName() { return L"Local\\Grafolin.SummaryHandles." + hex(GetCurrentProcessId(), 8); }

// An environment value as the module writes one: a process and an address.
std::wstring countValue(DWORD process, const void* address) {
    return hex(process, 8) + L":" + hex(reinterpret_cast<std::uintptr_t>(address), 2 * sizeof(void*));
}

// Rounds of load, creates (the last one left live at the unload), unload:
// every handle new, and each one the count's next number. afterFirstLoad
// runs once the first round's module is loaded.
template <typename AfterFirstLoad>
void checkRounds(const std::string& why, int rounds, AfterFirstLoad afterFirstLoad) {
    const std::vector<std::int32_t> samples(300, 5);
    std::set<std::uintptr_t> seen;
    std::uintptr_t last = 0;
    for (int round = 0; round < rounds; ++round) {
        Round module;
        CHECK_WHY(module.loaded(), why);
        if (!module.loaded()) return;
        if (round == 0) afterFirstLoad();
        for (int k = 0; k < 5; ++k) {
            GrafolinSummary* s = module.create(samples.data(), 300);
            const auto handle = reinterpret_cast<std::uintptr_t>(s);
            CHECK_WHY(s != nullptr, why);
            CHECK_WHY(seen.insert(handle).second, why + ": handle " + std::to_string(handle) + " came again in round " +
                                                      std::to_string(round));
            if (last != 0) {
                CHECK_EQ_WHY(handle, last + 1, why + ": the count goes on in round " + std::to_string(round));
            }
            last = handle;
            if (k < 4) CHECK_EQ_WHY(module.free(s), 1, why);
        }
    }
    // A handle live at the last unload names nothing in a new instance.
    Round module;
    CHECK_EQ_WHY(module.free(reinterpret_cast<GrafolinSummary*>(last)), 0, why + ": a handle from before the unload");
}

void nothing() {}

HOSTED_TEST(reload, HandlesComeFromOneCountAcrossUnloads) { checkRounds("nothing made first", 6, nothing); }

HOSTED_TEST(reload_mapping, AMappingOfTheOldNameMadeFirstAndClosedChangesNothing) {
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, oldCountName().c_str());
    CHECK(mapping != nullptr);
    checkRounds("a mapping made first and closed after the load", 6, [&] {
        if (mapping != nullptr) CloseHandle(mapping);
    });
}

HOSTED_TEST(reload_event, AnEventHeldUnderTheOldNameChangesNothing) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, oldCountName().c_str());
    CHECK(event != nullptr);
    checkRounds("an event held under the name", 6, nothing);
    if (event != nullptr) CloseHandle(event);
}

// What the process's environment says is checked before it is believed: a
// value of another process, a made-up address, a block that does not name
// itself or names another process is replaced, and the count goes on from a
// block of its own.
HOSTED_TEST(reload, AForgedOrForeignEnvironmentValueIsNotBelieved) {
    wchar_t own[64] = {};
    const DWORD kept = GetEnvironmentVariableW(L"GRAFOLIN_SUMMARY_HANDLES", own, 64);
    static std::uint32_t decoy[4] = {0, 0, 0, 0};  // readable memory that does not name itself
    // A block laid out as the module's, naming itself but another process.
    struct Block {
        volatile LONG count;
        DWORD process;
        const void* self;
    };
    static Block foreign = {0, GetCurrentProcessId() ^ 0x40u, &foreign};
    const std::wstring values[] = {countValue(GetCurrentProcessId(), decoy), countValue(GetCurrentProcessId() ^ 0x40u, decoy),
                                   countValue(GetCurrentProcessId(), &foreign),
                                   countValue(GetCurrentProcessId(), reinterpret_cast<void*>(std::uintptr_t{16})),
                                   countValue(GetCurrentProcessId(), reinterpret_cast<void*>(~std::uintptr_t{15})),
                                   L"not a value at all"};
    for (const std::wstring& value : values) {
        SetEnvironmentVariableW(L"GRAFOLIN_SUMMARY_HANDLES", value.c_str());
        checkRounds("a forged environment value", 2, nothing);
        CHECK_WHY(decoy[0] == 0 && decoy[1] == 0, "the decoy written");
        CHECK_WHY(foreign.count == 0, "another process's block counted on");
    }
    if (kept > 0 && kept < 64) SetEnvironmentVariableW(L"GRAFOLIN_SUMMARY_HANDLES", own);
}

}  // namespace
