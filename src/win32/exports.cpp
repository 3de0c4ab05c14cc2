// The module's exported entry points. Each reads its 16-bit arguments, binds
// the real GDI device or OS calls and hands over to the portable core. The
// .def file gives them their decorated names.
#include <windows.h>

#include "fpu_shield.h"
#include "gdi_device.h"
#include "grafolin.h"
#include "metafile/apm_writer.h"
#include "module_setup.h"
#include "plot/draw_trace.h"
#include "plot/sample_traits.h"
#include "plot/settings.h"
#include "plot/summary/summary.h"
#include "plot/summary/summary_table.h"
#include "win32_os.h"

#include <new>

namespace {

// The library's state: the settings, and the summaries by handle. Hosts set
// the settings from one thread, not while drawing. Summaries change under
// one lock (create, append, update, free); drawings through them take none.
grafolin::PlotSettings plotSettings = grafolin::kInitialPlotSettings;
grafolin::SummaryTable summaries;

class SummaryChangeLock {
public:
    SummaryChangeLock() { grafolin::lockSummaryChanges(); }
    ~SummaryChangeLock() { grafolin::unlockSummaryChanges(); }
    SummaryChangeLock(const SummaryChangeLock&) = delete;
    SummaryChangeLock& operator=(const SummaryChangeLock&) = delete;
};

// A summary's memory: the process heap, which answers null when it has none.
struct ProcessHeap {
    void* allocate(std::size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }
    void release(void* block) { HeapFree(GetProcessHeap(), 0, block); }
};
static_assert(grafolin::SummaryMemory<ProcessHeap>);

// While a free waits for the drawings still reading its summary.
void letDrawingsRun() { Sleep(0); }

template <typename Sample>
constexpr grafolin::SummaryKind kindOf() {
    return sizeof(Sample) == 4 ? grafolin::SummaryKind::Int32 : grafolin::SummaryKind::UInt16;
}

template <typename Sample>
void destroy(grafolin::SampleSummary<Sample>* summary) {
    ProcessHeap heap;
    summary->releaseAll(heap);
    summary->~SampleSummary();
    heap.release(summary);
}

template <typename Sample>
GrafolinSummary* createSummary(const Sample* samples, int32_t count) {
    const grafolin::FloatingPointShield shield;
    if (samples == nullptr || count < 0) return nullptr;
    ProcessHeap heap;
    void* block = heap.allocate(sizeof(grafolin::SampleSummary<Sample>));
    if (block == nullptr) return nullptr;
    auto* summary = new (block) grafolin::SampleSummary<Sample>();
    // Built before it is registered: no drawing can find it half made.
    if (!summary->append(heap, grafolin::moduleScanKernels(), samples, count)) {
        destroy(summary);
        return nullptr;
    }
    const SummaryChangeLock one;
    const std::uintptr_t handle = summaries.add(kindOf<Sample>(), summary, grafolin::nextSummarySerial);
    if (handle == 0) destroy(summary);
    return reinterpret_cast<GrafolinSummary*>(handle);
}

template <typename Sample, typename Change>
int32_t changeOf(std::uintptr_t handle, const void* samples, Change change) {
    auto* summary = static_cast<grafolin::SampleSummary<Sample>*>(summaries.find(handle, kindOf<Sample>()));
    return summary != nullptr && change(*summary, static_cast<const Sample*>(samples)) ? 1 : 0;
}

// Append and update: change(summary, samples in its type) under the lock,
// for the summary the handle names, whichever its sample type; 0 for a
// handle that names none.
template <typename Change>
int32_t changeSummary(GrafolinSummary* summary, const void* samples, Change change) {
    const grafolin::FloatingPointShield shield;
    const SummaryChangeLock one;
    const auto handle = reinterpret_cast<std::uintptr_t>(summary);
    switch (summaries.kindOf(handle)) {
        case grafolin::SummaryKind::Int32: return changeOf<int32_t>(handle, samples, change);
        case grafolin::SummaryKind::UInt16: return changeOf<uint16_t>(handle, samples, change);
        case grafolin::SummaryKind::None: break;
    }
    return 0;
}

enum class TraceMode { Thinned, PeakPreserving };

// Every drawing entry point: the real device, the core in the export's mode,
// and the 16-bit 0 that drawing calls always return.
template <typename Traits, TraceMode Mode>
short drawOn(void* dc, const typename Traits::Sample* samples, const SegmentTable* segments,
             const grafolin::TraceRequest& request, GrafolinSummary* summary = nullptr) {
    const grafolin::FloatingPointShield shield;
    grafolin::GdiDevice device(static_cast<HDC>(dc));
    if constexpr (Mode == TraceMode::PeakPreserving) {
        // The summary, if the handle names a live one of these samples'
        // type, held against a free until the drawing ends.
        using Sample = typename Traits::Sample;
        const grafolin::SummaryTable::Reading reading =
            summaries.read(reinterpret_cast<std::uintptr_t>(summary), kindOf<Sample>());
        grafolin::drawPeaks<Traits>(device, samples, segments, request, plotSettings, grafolin::moduleScanKernels(),
                                    static_cast<const grafolin::SampleSummary<Sample>*>(reading.summary()));
    } else {
        grafolin::drawTrace<Traits>(device, samples, segments, request, plotSettings);
    }
    return 0;
}

}  // namespace

namespace grafolin {

// At an unload no call can be running: every summary still live goes back
// to the heap.
void releaseLiveSummaries() {
    summaries.releaseAll([](SummaryKind kind, void* summary) {
        if (kind == SummaryKind::Int32) {
            destroy(static_cast<SampleSummary<int32_t>*>(summary));
        } else {
            destroy(static_cast<SampleSummary<uint16_t>*>(summary));
        }
    });
}

}  // namespace grafolin

// Hosts may call with the stack aligned to 4 bytes only; the core's doubles
// must not assume more.
#define GRAFOLIN_ENTRY __attribute__((force_align_arg_pointer))

extern "C" {

// The 16-bit parameters are declared short: the compiler reads only the low
// 16 bits of each slot, sign-extended, whatever the caller left above them.
GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph(void* dc, const int32_t* samples, const SegmentTable* segments,
                                             int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                             int32_t valueBottom, short width, short height, short mirror,
                                             short scaleMode) {
    return drawOn<grafolin::Int32Samples, TraceMode::Thinned>(dc, samples, segments,
                                          {viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode});
}

GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph2(void* dc, const uint16_t* samples, const SegmentTable* segments,
                                              int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                              int32_t valueBottom, short width, short height, short mirror,
                                              short scaleMode) {
    return drawOn<grafolin::UInt16Samples, TraceMode::Thinned>(dc, samples, segments,
                                           {viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode});
}

GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraphPeaks(void* dc, const int32_t* samples, const SegmentTable* segments,
                                                  int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                                  int32_t valueBottom, short width, short height, short mirror,
                                                  short scaleMode) {
    return drawOn<grafolin::Int32Samples, TraceMode::PeakPreserving>(
        dc, samples, segments, {viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode});
}

GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph2Peaks(void* dc, const uint16_t* samples, const SegmentTable* segments,
                                                   int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                                   int32_t valueBottom, short width, short height, short mirror,
                                                   short scaleMode) {
    return drawOn<grafolin::UInt16Samples, TraceMode::PeakPreserving>(
        dc, samples, segments, {viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode});
}

GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL DrawSetReso(int32_t resoX, int32_t resoY) {
    plotSettings.resoX = resoX;
    plotSettings.resoY = resoY;
    return resoX;
}

GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL DrawSetOffset(int32_t offsetX, int32_t offsetY) {
    plotSettings.offsetX = offsetX;
    plotSettings.offsetY = offsetY;
    return offsetX;
}

GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL CreateAPMFile(void* metafile, const char* fileName, short left, short top,
                                                  short right, short bottom) {
    const grafolin::FloatingPointShield shield;
    grafolin::Win32Os os;
    return grafolin::writePlaceableMetafile(os, metafile, fileName, {left, top, right, bottom});
}

GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL GrafolinVersion(void) { return GRAFOLIN_VERSION_NUMBER; }

GRAFOLIN_ENTRY GrafolinSummary* GRAFOLIN_CALL DrawSummaryCreate(const int32_t* samples, int32_t count) {
    return createSummary(samples, count);
}

GRAFOLIN_ENTRY GrafolinSummary* GRAFOLIN_CALL DrawSummary2Create(const uint16_t* samples, int32_t count) {
    return createSummary(samples, count);
}

GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL DrawSummaryAppend(GrafolinSummary* summary, const void* samples,
                                                      int32_t newCount) {
    return changeSummary(summary, samples, [&](auto& s, const auto* values) {
        ProcessHeap heap;
        return s.append(heap, grafolin::moduleScanKernels(), values, newCount);
    });
}

GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL DrawSummaryUpdate(GrafolinSummary* summary, const void* samples, int32_t first,
                                                      int32_t count) {
    return changeSummary(summary, samples, [&](auto& s, const auto* values) {
        return s.update(grafolin::moduleScanKernels(), values, first, count);
    });
}

GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL DrawSummaryFree(GrafolinSummary* summary) {
    const auto handle = reinterpret_cast<std::uintptr_t>(summary);
    grafolin::SummaryKind kind;
    grafolin::SummaryTable::Retired retired;
    {
        const SummaryChangeLock one;
        kind = summaries.kindOf(handle);
        retired = summaries.retire(handle);
    }
    if (retired.summary == nullptr) return 0;
    // Outside the lock, so that other summaries' calls go on while the
    // drawings still reading this one finish; no call can reach it now.
    summaries.awaitReaders(retired, letDrawingsRun);
    if (kind == grafolin::SummaryKind::Int32) {
        destroy(static_cast<grafolin::SampleSummary<int32_t>*>(retired.summary));
    } else {
        destroy(static_cast<grafolin::SampleSummary<uint16_t>*>(retired.summary));
    }
    const SummaryChangeLock one;
    summaries.recycle(retired);
    return 1;
}

GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraphSummary(void* dc, const int32_t* samples, const SegmentTable* segments,
                                                    int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                                    int32_t valueBottom, short width, short height, short mirror,
                                                    short scaleMode, GrafolinSummary* summary) {
    return drawOn<grafolin::Int32Samples, TraceMode::PeakPreserving>(
        dc, samples, segments, {viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode}, summary);
}

GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph2Summary(void* dc, const uint16_t* samples, const SegmentTable* segments,
                                                     int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                                     int32_t valueBottom, short width, short height, short mirror,
                                                     short scaleMode, GrafolinSummary* summary) {
    return drawOn<grafolin::UInt16Samples, TraceMode::PeakPreserving>(
        dc, samples, segments, {viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode}, summary);
}

}  // extern "C"
