// One way to hand a shared drawing case to the real DLL: its settings for
// the length of a scope, and the eleven-argument call built from it.
#pragma once

#include <windows.h>

#include <vector>

#include "grafolin_dll.h"
#include "trace_cases.h"

namespace hosted {

// Applies settings to the DLL and puts the defaults back when it goes, so a
// test that returns early leaves the next one the settings of a fresh load.
class SettingsGuard {
public:
    explicit SettingsGuard(const grafolin::PlotSettings& settings) { apply(settings); }
    ~SettingsGuard() { apply(grafolin::kInitialPlotSettings); }
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;

    static void apply(const grafolin::PlotSettings& s) {
        dll().DrawSetReso(s.resoX, s.resoY);
        dll().DrawSetOffset(s.offsetX, s.offsetY);
    }
};

using grafolin::test::CaseTable;

// Calls a trace entry point (any with the eleven arguments) with the case's
// request, on dc, with the settings already in force.
template <typename Entry, typename Sample>
short callCase(Entry entry, HDC dc, const grafolin::test::TraceCase& c, const Sample* samples, const CaseTable& table) {
    const grafolin::TraceRequest& r = c.request;
    return entry(dc, samples, table.get(), r.viewStart, r.viewEnd, r.valueTop, r.valueBottom, r.width, r.height,
                 r.mirror, r.scaleMode);
}

// The same, applying the case's settings for the call.
template <typename Entry, typename Sample>
short drawCase(Entry entry, HDC dc, const grafolin::test::TraceCase& c, const Sample* samples) {
    const SettingsGuard settings(c.settings);
    return callCase(entry, dc, c, samples, CaseTable(c));
}

// The same through a summary: the entry points whose twelfth argument is
// the summary, with the settings in force, and with the case's applied.
template <typename Entry, typename Sample>
short callCaseThrough(Entry entry, HDC dc, const grafolin::test::TraceCase& c, const Sample* samples,
                      const CaseTable& table, GrafolinSummary* summary) {
    const grafolin::TraceRequest& r = c.request;
    return entry(dc, samples, table.get(), r.viewStart, r.viewEnd, r.valueTop, r.valueBottom, r.width, r.height,
                 r.mirror, r.scaleMode, summary);
}
template <typename Entry, typename Sample>
short drawCaseThrough(Entry entry, HDC dc, const grafolin::test::TraceCase& c, const Sample* samples,
                      GrafolinSummary* summary) {
    const SettingsGuard settings(c.settings);
    return callCaseThrough(entry, dc, c, samples, CaseTable(c), summary);
}

// The 32-bit or the 16-bit entry point with the case's own samples.
inline short drawCaseWide(HDC dc, const grafolin::test::TraceCase& c) {
    return drawCase(dll().DrawGraph, dc, c, c.samples.data());
}
inline short drawCaseNarrow(HDC dc, const grafolin::test::TraceCase& c) {
    return drawCase(dll().DrawGraph2, dc, c, c.samples16.data());
}

}  // namespace hosted
