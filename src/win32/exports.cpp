// The module's drawing, settings, saving and version entry points (the
// summaries' are in summary_exports.cpp). Each reads its 16-bit arguments,
// binds the real GDI device or OS calls and hands over to the portable core.
// The .def file gives them their decorated names.
#include <windows.h>

#include "entry_point.h"
#include "fpu_shield.h"
#include "gdi_device.h"
#include "grafolin.h"
#include "metafile/apm_writer.h"
#include "module_setup.h"
#include "module_summaries.h"
#include "plot/draw_trace.h"
#include "plot/sample_kinds.h"
#include "plot/settings.h"
#include "plot/summary/summary.h"
#include "plot/view/view_extremes.h"
#include "win32_os.h"

namespace {

// The settings every drawing uses (the header says when they may change).
grafolin::PlotSettings plotSettings = grafolin::kInitialPlotSettings;

// A template argument, not a run-time flag: each export fixes its mode when drawOn is
// instantiated. The exports named Peaks and those named Summary share PeakPreserving and differ
// only in whether they hand over a summary handle.
enum class TraceMode { Thinned, PeakPreserving };

// Every drawing entry point: its arguments as the core's request, the real
// device, the core in the export's mode, and the 16-bit 0 that drawing
// calls always return.
template <grafolin::SampleTraits Traits, TraceMode Mode, typename Value = typename Traits::Value>
short drawOn(void* dc, const typename Traits::Sample* samples, const SegmentTable* segments, int32_t viewStart,
             int32_t viewEnd, Value valueTop, Value valueBottom, short width, short height, short mirror,
             short scaleMode, GrafolinSummary* summary = nullptr) {
    // The shield comes first because locals are destroyed in reverse order: the summary reading
    // and the device are gone before the host's floating-point state comes back, so none of the
    // core's work runs under that state.
    const grafolin::FloatingPointShield shield;
    // The fields are filled by position, and neighbours share a type, so a swapped pair would
    // still compile. Value is deduced from valueTop and valueBottom, which must therefore agree:
    // int32_t from the integer exports, double from the float and double ones.
    const grafolin::BasicTraceRequest<Value> request{viewStart, viewEnd, valueTop, valueBottom,
                                                     width,     height,  mirror,   scaleMode};
    // The device only stores the handle and has no destructor of its own, so the device context
    // stays the host's to release.
    grafolin::GdiDevice device(static_cast<HDC>(dc));
    // The choice is made at compile time, so a Thinned instantiation contains no summary code at
    // all; a handle passed to one would be ignored without a word.
    if constexpr (Mode == TraceMode::PeakPreserving) {
        // The summary, if the handle names a live one of these samples'
        // kind, held against a free until the drawing ends.
        const grafolin::SummaryTable::Reading reading = grafolin::readSummary(summary, Traits::kKind);
        // The cast to this sample type rests on the kind given to readSummary just above; the two
        // must keep naming the same Traits. The reading is a named local so that it outlives the
        // whole call: as a temporary in an earlier statement it would let go of the summary before
        // the core had used it.
        grafolin::drawPeaks<Traits>(
            device, samples, segments, request, plotSettings, grafolin::moduleScanKernels(),
            static_cast<const grafolin::SampleSummary<typename Traits::Sample>*>(reading.summary()));
    } else {
        // The thinned walk takes neither scan kernels nor a summary; it works from the samples,
        // the segments, the request and the module's settings alone.
        grafolin::drawTrace<Traits>(device, samples, segments, request, plotSettings);
    }
    return 0;
}

// A view query on samples of one kind: the summary held against a free
// while it answers, as a drawing holds it.
template <grafolin::SampleTraits Traits>
int32_t viewExtremesOf(const void* samples, const SegmentTable* segments, const grafolin::ViewQuery& query,
                       GrafolinSummary* summary, GrafolinExtremes* out) {
    using Sample = typename Traits::Sample;
    // No shield is set up here and out is not tested: the caller must have done both, as
    // DrawViewExtremes does before it dispatches on the kind.
    const grafolin::SummaryTable::Reading reading = grafolin::readSummary(summary, Traits::kKind);
    // The untyped sample pointer gets its element type from Traits, so the kind the host named
    // decides how its memory is read. The answer goes into *out, and the core's yes or no becomes
    // the 1 or 0 the host sees.
    return grafolin::viewExtremes(static_cast<const Sample*>(samples), segments, query, plotSettings,
                                  grafolin::moduleScanKernels(),
                                  static_cast<const grafolin::SampleSummary<Sample>*>(reading.summary()), *out)
               ? 1
               : 0;
}

}  // namespace

extern "C" {

// The 16-bit parameters are declared short: the compiler reads only the low
// 16 bits of each slot, sign-extended, whatever the caller left above them.
GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph(void* dc, const int32_t* samples, const SegmentTable* segments,
                                             int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                             int32_t valueBottom, short width, short height, short mirror,
                                             short scaleMode) {
    // The traits type must fit the pointer type in the signature; together with the mode it is all
    // that tells one drawing export from another.
    return drawOn<grafolin::Int32Samples, TraceMode::Thinned>(
        dc, samples, segments, viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode);
}

// Eleven parameters of one 4-byte slot each, the shorts included, make the 44 bytes given in
// export_list.h. A change to the parameters must be made there too, as the count is part of the
// decorated name.
GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph2(void* dc, const uint16_t* samples, const SegmentTable* segments,
                                              int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                              int32_t valueBottom, short width, short height, short mirror,
                                              short scaleMode) {
    // The samples are unsigned, 0 to 65535, yet the band's limits stay 32-bit signed, so a band
    // may reach below 0 or above 65535.
    return drawOn<grafolin::UInt16Samples, TraceMode::Thinned>(
        dc, samples, segments, viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode);
}

GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraphPeaks(void* dc, const int32_t* samples, const SegmentTable* segments,
                                                  int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                                  int32_t valueBottom, short width, short height, short mirror,
                                                  short scaleMode) {
    // No handle is passed, so summary takes its default and drawOn calls readSummary with null;
    // the rest of the path is the one DrawGraphSummary takes.
    return drawOn<grafolin::Int32Samples, TraceMode::PeakPreserving>(
        dc, samples, segments, viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode);
}

GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph2Peaks(void* dc, const uint16_t* samples, const SegmentTable* segments,
                                                   int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                                   int32_t valueBottom, short width, short height, short mirror,
                                                   short scaleMode) {
    return drawOn<grafolin::UInt16Samples, TraceMode::PeakPreserving>(
        dc, samples, segments, viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode);
}

// Both values are stored as given, zero and negative ones included, and stay in force for every
// later drawing and view query of the module, whatever device context it uses. There is no
// floating-point work here, hence no shield.
GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL DrawSetReso(int32_t resoX, int32_t resoY) {
    plotSettings.resoX = resoX;
    plotSettings.resoY = resoY;
    // The result is the new horizontal value, not the one it replaced: DrawSetReso(100, 50)
    // returns 100.
    return resoX;
}

// Stores the offset in the same shared settings and leaves the grid alone, so the two setters may
// be called in either order. It returns the new offsetX, not the old one.
GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL DrawSetOffset(int32_t offsetX, int32_t offsetY) {
    plotSettings.offsetX = offsetX;
    plotSettings.offsetY = offsetY;
    return offsetX;
}

// The ANSI name becomes UTF-16 as the platform's ANSI calls make it (the
// code page's best fit, nothing refused), then goes the wide way; a name of
// MAX_PATH units or more is refused, as the writer refuses it.
GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL CreateAPMFile(void* metafile, const char* fileName, short left, short top,
                                                  short right, short bottom) {
    if (fileName == nullptr) return 0;
    // MAX_PATH is 260 and counts the terminator, so the longest name that fits has 259 units.
    wchar_t wide[MAX_PATH];
    // A length of -1 makes the call read up to the terminating null and convert that too, so wide
    // is terminated on success. A name of 260 units would need 261 places; the call then returns 0
    // and nothing is written to disk.
    if (MultiByteToWideChar(CP_ACP, 0, fileName, -1, wide, MAX_PATH) == 0) return 0;
    // The shield is left to the wide version, which sets up its own.
    return CreateAPMFileW(metafile, wide, left, top, right, bottom);
}

GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL CreateAPMFileW(void* metafile, const wchar_t* fileName, short left, short top,
                                                   short right, short bottom) {
    // Saving is shielded like drawing, because GDI may do floating-point work on the metafile as
    // well.
    const grafolin::FloatingPointShield shield;
    grafolin::Win32Os os;
    // The four shorts fill the rectangle by position: left, top, right, bottom. The writer's
    // result goes back to the host unchanged.
    return grafolin::writePlaceableMetafile(os, metafile, fileName, {left, top, right, bottom});
}

// The number is fixed when the module is built, so a host learns the version of the DLL it has
// actually loaded.
GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL GrafolinVersion(void) { return GRAFOLIN_VERSION_NUMBER; }

// The handle is a twelfth 4-byte slot after DrawGraphPeaks' eleven, which gives 48 bytes. The
// samples are still passed along with it.
GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraphSummary(void* dc, const int32_t* samples, const SegmentTable* segments,
                                                    int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                                    int32_t valueBottom, short width, short height, short mirror,
                                                    short scaleMode, GrafolinSummary* summary) {
    return drawOn<grafolin::Int32Samples, TraceMode::PeakPreserving>(
        dc, samples, segments, viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode, summary);
}

GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph2Summary(void* dc, const uint16_t* samples, const SegmentTable* segments,
                                                     int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                                     int32_t valueBottom, short width, short height, short mirror,
                                                     short scaleMode, GrafolinSummary* summary) {
    return drawOn<grafolin::UInt16Samples, TraceMode::PeakPreserving>(
        dc, samples, segments, viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode, summary);
}

GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph16s(void* dc, const int16_t* samples, const SegmentTable* segments,
                                                int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                                int32_t valueBottom, short width, short height, short mirror,
                                                short scaleMode) {
    // The same 16 bits mean something else here than in DrawGraph2: 0xFFFF is -1 as a signed
    // sample and 65535 as an unsigned one.
    return drawOn<grafolin::Int16Samples, TraceMode::Thinned>(
        dc, samples, segments, viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode);
}

GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph16sPeaks(void* dc, const int16_t* samples, const SegmentTable* segments,
                                                     int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                                     int32_t valueBottom, short width, short height, short mirror,
                                                     short scaleMode) {
    return drawOn<grafolin::Int16Samples, TraceMode::PeakPreserving>(
        dc, samples, segments, viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode);
}

GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph16sSummary(void* dc, const int16_t* samples,
                                                       const SegmentTable* segments, int32_t viewStart,
                                                       int32_t viewEnd, int32_t valueTop, int32_t valueBottom,
                                                       short width, short height, short mirror, short scaleMode,
                                                       GrafolinSummary* summary) {
    return drawOn<grafolin::Int16Samples, TraceMode::PeakPreserving>(
        dc, samples, segments, viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode, summary);
}

// Floating-point samples: the band's limits are doubles.
GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph32f(void* dc, const float* samples, const SegmentTable* segments,
                                                int32_t viewStart, int32_t viewEnd, double valueTop, double valueBottom,
                                                short width, short height, short mirror, short scaleMode) {
    // Nine 4-byte slots and two 8-byte doubles make 36 + 16 = 52 bytes. The limits are doubles
    // although the samples are floats, so Value is double here.
    return drawOn<grafolin::Float32Samples, TraceMode::Thinned>(
        dc, samples, segments, viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode);
}

GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph32fPeaks(void* dc, const float* samples, const SegmentTable* segments,
                                                     int32_t viewStart, int32_t viewEnd, double valueTop,
                                                     double valueBottom, short width, short height, short mirror,
                                                     short scaleMode) {
    return drawOn<grafolin::Float32Samples, TraceMode::PeakPreserving>(
        dc, samples, segments, viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode);
}

// Ten 4-byte slots, the handle being the tenth, and two doubles make 56 bytes.
GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph32fSummary(void* dc, const float* samples, const SegmentTable* segments,
                                                       int32_t viewStart, int32_t viewEnd, double valueTop,
                                                       double valueBottom, short width, short height, short mirror,
                                                       short scaleMode, GrafolinSummary* summary) {
    return drawOn<grafolin::Float32Samples, TraceMode::PeakPreserving>(
        dc, samples, segments, viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode, summary);
}

GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph64f(void* dc, const double* samples, const SegmentTable* segments,
                                                int32_t viewStart, int32_t viewEnd, double valueTop, double valueBottom,
                                                short width, short height, short mirror, short scaleMode) {
    // The samples travel by pointer, so their width does not change the argument bytes: 52, as for
    // DrawGraph32f.
    return drawOn<grafolin::Float64Samples, TraceMode::Thinned>(
        dc, samples, segments, viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode);
}

GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph64fPeaks(void* dc, const double* samples, const SegmentTable* segments,
                                                     int32_t viewStart, int32_t viewEnd, double valueTop,
                                                     double valueBottom, short width, short height, short mirror,
                                                     short scaleMode) {
    return drawOn<grafolin::Float64Samples, TraceMode::PeakPreserving>(
        dc, samples, segments, viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode);
}

GRAFOLIN_ENTRY short GRAFOLIN_CALL DrawGraph64fSummary(void* dc, const double* samples, const SegmentTable* segments,
                                                       int32_t viewStart, int32_t viewEnd, double valueTop,
                                                       double valueBottom, short width, short height, short mirror,
                                                       short scaleMode, GrafolinSummary* summary) {
    return drawOn<grafolin::Float64Samples, TraceMode::PeakPreserving>(
        dc, samples, segments, viewStart, viewEnd, valueTop, valueBottom, width, height, mirror, scaleMode, summary);
}

// Asks about the samples instead of drawing them, so it takes no device context, height or value
// band. It reads the same plotSettings as the drawings, and a change of grid or offset can
// therefore change its answer.
GRAFOLIN_ENTRY int32_t GRAFOLIN_CALL DrawViewExtremes(int32_t kind, const void* samples, const SegmentTable* segments,
                                                     int32_t viewStart, int32_t viewEnd, short width, short mirror,
                                                     short scaleMode, GrafolinSummary* summary, int32_t column,
                                                     GrafolinExtremes* out) {
    const grafolin::FloatingPointShield shield;
    // viewExtremesOf dereferences out, so a null one has to be turned away here. The shield's
    // destructor restores the host's state on this early return too.
    if (out == nullptr) return 0;
    const grafolin::ViewQuery query{viewStart, viewEnd, width, mirror, scaleMode, column};
    // Starts at 0 so that a kind for which the lambda is not run counts as unanswered.
    int32_t answered = 0;
    // Turns the run-time kind into a compile-time type. The lambda's argument matters only for its
    // type, and it is taken by value so that decltype names the traits type itself and not a
    // reference to it. The lambda returns nothing; its result leaves through answered.
    grafolin::withTraitsOf(kind, [&](auto traits) {
        answered = viewExtremesOf<decltype(traits)>(samples, segments, query, summary, out);
    });
    return answered;
}

}  // extern "C"
