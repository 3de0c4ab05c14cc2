// The summaries' exported entry points: create, append, update and free,
// each under the one lock of summary changes, and the table of summaries by
// handle that drawings read without it (the threading contract is the
// header's). A summary's sample kind turns back into its type in one place,
// withTraitsOf.
#include <windows.h>

#include <new>

#include "entry_point.h"
#include "fpu_shield.h"
#include "grafolin.h"
#include "module_setup.h"
#include "module_summaries.h"
#include "plot/sample_kinds.h"
#include "plot/summary/summary.h"
#include "handles/summary_table.h"

namespace grafolin {
namespace {

SummaryTable summaries;

// A summary's memory: the process heap, which answers null when it has none.
struct ProcessHeap {
    void* allocate(std::size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }
    void release(void* block) { HeapFree(GetProcessHeap(), 0, block); }
};
static_assert(SummaryMemory<ProcessHeap>);

// While a free waits for the drawings still reading its summary.
void letDrawingsRun() { Sleep(0); }

template <SampleTraits Traits>
using SummaryOf = SampleSummary<typename Traits::Sample>;

template <SampleTraits Traits>
void destroy(SummaryOf<Traits>* summary) {
    ProcessHeap heap;
    summary->releaseAll(heap);
    summary->~SampleSummary();
    heap.release(summary);
}

// Frees a summary the table gave back, of the kind it names.
void destroyOfKind(SampleKind kind, void* summary) {
    withTraitsOf(kind, [&](auto traits) {
        using Traits = decltype(traits);
        destroy<Traits>(static_cast<SummaryOf<Traits>*>(summary));
    });
}

template <SampleTraits Traits>
GrafolinSummary* createSummary(const typename Traits::Sample* samples, int32_t count) {
    const FloatingPointShield shield;
    if (samples == nullptr || count < 0) return nullptr;
    ProcessHeap heap;
    void* block = heap.allocate(sizeof(SummaryOf<Traits>));
    if (block == nullptr) return nullptr;
    auto* summary = new (block) SummaryOf<Traits>();
    // Built before it is registered: no drawing can find it half made.
    if (!summary->append(heap, moduleScanKernels(), samples, count)) {
        destroy<Traits>(summary);
        return nullptr;
    }
    const Holding one(summaryChangeLock());
    const std::uintptr_t handle = summaries.add(Traits::kKind, summary, nextSummarySerial);
    if (handle == 0) destroy<Traits>(summary);
    return reinterpret_cast<GrafolinSummary*>(handle);
}

// Append and update: change(summary, samples in its type) under the lock,
// for the summary the handle names, whichever its kind; 0 for a handle that
// names none.
template <typename Change>
int32_t changeSummary(GrafolinSummary* handle, const void* samples, Change change) {
    const FloatingPointShield shield;
    const Holding one(summaryChangeLock());
    const auto number = reinterpret_cast<std::uintptr_t>(handle);
    bool changed = false;
    const SampleKind kind = summaries.kindOf(number);
    withTraitsOf(kind, [&](auto traits) {
        using Traits = decltype(traits);
        auto* summary = static_cast<SummaryOf<Traits>*>(summaries.find(number, kind));
        changed = change(*summary, static_cast<const typename Traits::Sample*>(samples));
    });
    return changed ? 1 : 0;
}

}  // namespace

SummaryTable::Reading readSummary(GrafolinSummary* handle, SampleKind kind) {
    return summaries.read(reinterpret_cast<std::uintptr_t>(handle), kind);
}

// At an unload no call can be running: every summary still live goes back
// to the heap.
void releaseLiveSummaries() { summaries.releaseAll(destroyOfKind); }

}  // namespace grafolin

extern "C" {

GRAFOLIN_ENTRY GrafolinSummary* GRAFOLIN_CALL DrawSummaryCreate(const int32_t* samples, int32_t count) {
    return grafolin::createSummary<grafolin::Int32Samples>(samples, count);
}

GRAFOLIN_ENTRY GrafolinSummary* GRAFOLIN_CALL DrawSummary2Create(const uint16_t* samples, int32_t count) {
    return grafolin::createSummary<grafolin::UInt16Samples>(samples, count);
}

GRAFOLIN_ENTRY GrafolinSummary* GRAFOLIN_CALL DrawSummary16sCreate(const int16_t* samples, int32_t count) {
    return grafolin::createSummary<grafolin::Int16Samples>(samples, count);
}

GRAFOLIN_ENTRY GrafolinSummary* GRAFOLIN_CALL DrawSummary32fCreate(const float* samples, int32_t count) {
    return grafolin::createSummary<grafolin::Float32Samples>(samples, count);
}

GRAFOLIN_ENTRY GrafolinSummary* GRAFOLIN_CALL DrawSummary64fCreate(const double* samples, int32_t count) {
    return grafolin::createSummary<grafolin::Float64Samples>(samples, count);
}

GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL DrawSummaryAppend(GrafolinSummary* summary, const void* samples,
                                                      int32_t newCount) {
    return grafolin::changeSummary(summary, samples, [&](auto& s, const auto* values) {
        grafolin::ProcessHeap heap;
        return s.append(heap, grafolin::moduleScanKernels(), values, newCount);
    });
}

GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL DrawSummaryUpdate(GrafolinSummary* summary, const void* samples, int32_t first,
                                                      int32_t count) {
    return grafolin::changeSummary(summary, samples, [&](auto& s, const auto* values) {
        grafolin::ProcessHeap heap;
        return s.update(heap, grafolin::moduleScanKernels(), values, first, count);
    });
}

GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL DrawSummaryFree(GrafolinSummary* summary) {
    return grafolin::summaries.free(reinterpret_cast<std::uintptr_t>(summary), grafolin::summaryChangeLock(),
                                    grafolin::letDrawingsRun, grafolin::destroyOfKind)
               ? 1
               : 0;
}

}  // extern "C"
