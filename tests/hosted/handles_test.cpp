// Summary handles as a hostile host holds them: a freed handle kept while
// the table turns over a million times with every other slot taken, a
// handle of another loaded copy of the module, one from before an unload;
// and the summaries a module holds when it is unloaded, given back.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "check.h"
#include "grafolin_dll.h"

namespace {

using hosted::dll;

HOSTED_TEST(handles, AFreedHandleIsRefusedWhileTheTableTurnsOverWithEveryOtherSlotTaken) {
    const std::vector<std::int32_t> samples(600, 7);
    const auto n = static_cast<std::int32_t>(samples.size());
    std::vector<GrafolinSummary*> live;
    for (int k = 0; k < 4096; ++k) live.push_back(dll().DrawSummaryCreate(samples.data(), n));
    CHECK(live.back() != nullptr);
    GrafolinSummary* const freed = live[1234];
    CHECK_EQ(dll().DrawSummaryFree(freed), 1);
    // One slot left to turn over: far more times than a slot's count of
    // reuses could tell apart if it were kept per slot.
    int again = 0, refused = 0;
    for (int k = 0; k < (1 << 20) + 2; ++k) {
        GrafolinSummary* s = dll().DrawSummaryCreate(samples.data(), n);
        if (s == nullptr) ++refused;
        if (s == freed) ++again;
        if (k == 0) {
            CHECK_WHY(dll().DrawSummaryCreate(samples.data(), n) == nullptr, "4096 summaries live: no more");
        }
        dll().DrawSummaryFree(s);
    }
    CHECK_EQ(refused, 0);
    CHECK_EQ_WHY(again, 0, "the freed handle handed out again");
    CHECK_EQ(dll().DrawSummaryAppend(freed, samples.data(), n), 0);
    CHECK_EQ(dll().DrawSummaryFree(freed), 0);
    for (GrafolinSummary* s : live) {
        if (s != freed) CHECK_EQ(dll().DrawSummaryFree(s), 1);
    }
}

// A second copy of the module, loaded from a file of its own: a module
// instance apart from the one the tests bind.
struct SecondCopy {
    HMODULE module = nullptr;
    decltype(&::DrawSummaryCreate) create = nullptr;
    decltype(&::DrawSummaryAppend) append = nullptr;
    decltype(&::DrawSummaryFree) free = nullptr;

    static std::string path() {
        char original[MAX_PATH] = {};
        GetModuleFileNameA(dll().module, original, MAX_PATH);
        char folder[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, folder);
        const std::string copy = std::string(folder) + "\\GrafolinCopy.dll";
        CopyFileA(original, copy.c_str(), FALSE);
        return copy;
    }

    void load() {
        module = LoadLibraryA(path().c_str());
        create = reinterpret_cast<decltype(create)>(find(GRAFOLIN_DECORATED_NAME(DrawSummaryCreate, 8)));
        append = reinterpret_cast<decltype(append)>(find(GRAFOLIN_DECORATED_NAME(DrawSummaryAppend, 12)));
        free = reinterpret_cast<decltype(free)>(find(GRAFOLIN_DECORATED_NAME(DrawSummaryFree, 4)));
    }
    void* find(const char* name) const { return reinterpret_cast<void*>(GetProcAddress(module, name)); }
    void unload() {
        FreeLibrary(module);
        module = nullptr;
    }
    bool loaded() const { return module != nullptr && module != dll().module && create && append && free; }
};

HOSTED_TEST(handles, HandlesOfAnotherInstanceAndFromBeforeAnUnloadAreRefused) {
    const std::vector<std::int32_t> samples(5000, 3);
    const auto n = static_cast<std::int32_t>(samples.size());
    SecondCopy second;
    second.load();
    CHECK(second.loaded());
    if (!second.loaded()) return;

    GrafolinSummary* ours = dll().DrawSummaryCreate(samples.data(), n);
    GrafolinSummary* theirs = second.create(samples.data(), n);
    CHECK(ours != nullptr && theirs != nullptr && ours != theirs);
    CHECK_EQ_WHY(second.append(ours, samples.data(), n), 0, "the other instance's handle");
    CHECK_EQ_WHY(second.free(ours), 0, "the other instance's handle");
    CHECK_EQ_WHY(dll().DrawSummaryAppend(theirs, samples.data(), n), 0, "the other instance's handle");
    CHECK_EQ_WHY(dll().DrawSummaryFree(theirs), 0, "the other instance's handle");
    CHECK_EQ(dll().DrawSummaryAppend(ours, samples.data(), n), 1);
    CHECK_EQ(second.append(theirs, samples.data(), n), 1);

    // Unloaded with its summary live, and loaded again: the old handle
    // names nothing in the new instance, and new handles are new numbers.
    second.unload();
    second.load();
    CHECK(second.loaded());
    CHECK_EQ_WHY(second.append(theirs, samples.data(), n), 0, "a handle from before the unload");
    CHECK_EQ_WHY(second.free(theirs), 0, "a handle from before the unload");
    GrafolinSummary* fresh = second.create(samples.data(), n);
    CHECK(fresh != nullptr && fresh != theirs && fresh != ours);
    CHECK_EQ(second.free(fresh), 1);
    second.unload();
    CHECK_EQ(dll().DrawSummaryFree(ours), 1);
}

// The bytes of the process heap's blocks in use, where the module takes
// its summaries from.
SIZE_T heapBytesInUse() {
    HANDLE heap = GetProcessHeap();
    SIZE_T used = 0;
    HeapLock(heap);
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heap, &entry)) {
        if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) used += entry.cbData;
    }
    HeapUnlock(heap);
    return used;
}

HOSTED_TEST(handles, SummariesLiveAtAnUnloadAreGivenBack) {
    // Each round leaves 16 summaries of 2^22 samples live in the copy as it
    // is unloaded: about 3.5 MB a round, were they kept.
    const std::vector<std::int32_t> samples(1u << 22, 11);
    const auto n = static_cast<std::int32_t>(samples.size());
    SecondCopy second;
    SIZE_T before = 0;
    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        second.load();
        CHECK(second.loaded());
        if (!second.loaded()) return;
        for (int k = 0; k < 16; ++k) CHECK(second.create(samples.data(), n) != nullptr);
        second.unload();
        if (round == 1) before = heapBytesInUse();  // after the first rounds' own growth
    }
    const SIZE_T after = heapBytesInUse();
    const double grownMegabytes = (static_cast<double>(after) - static_cast<double>(before)) / (1 << 20);
    std::printf("  the heap's blocks in use grew by %.1f MB over %d unloads\n", grownMegabytes, kRounds - 2);
    CHECK_WHY(grownMegabytes < 8.0, "the summaries live at each unload were kept");
}

}  // namespace
