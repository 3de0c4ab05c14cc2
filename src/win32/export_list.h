// Every export of Grafolin.dll, once: its name and the bytes of arguments a
// 32-bit x86 caller pushes (the N of its decorated name _Name@N). The .def
// file, the export-table check and the tests' and demo's bindings all come
// from this list: CMake reads the GRAFOLIN_EXPORT lines below as text, C++
// code defines GRAFOLIN_EXPORT(name, bytes) and includes the file.

// Traces thinned to about one point per grid column.
GRAFOLIN_EXPORT(DrawGraph, 44)
GRAFOLIN_EXPORT(DrawGraph2, 44)

// The settings those traces read: the layout grid and the offset.
GRAFOLIN_EXPORT(DrawSetReso, 8)
GRAFOLIN_EXPORT(DrawSetOffset, 8)

// Saving an enhanced metafile as a placeable metafile file, under an ANSI
// or a UTF-16 name.
GRAFOLIN_EXPORT(CreateAPMFile, 24)
GRAFOLIN_EXPORT(CreateAPMFileW, 24)

// Peak-preserving traces: the picture of every sample in view.
GRAFOLIN_EXPORT(DrawGraphPeaks, 44)
GRAFOLIN_EXPORT(DrawGraph2Peaks, 44)

// The library's version, at run time.
GRAFOLIN_EXPORT(GrafolinVersion, 0)

// Summaries of a host's samples, and the peak-preserving traces drawn
// through them.
GRAFOLIN_EXPORT(DrawSummaryCreate, 8)
GRAFOLIN_EXPORT(DrawSummary2Create, 8)
GRAFOLIN_EXPORT(DrawSummaryAppend, 12)
GRAFOLIN_EXPORT(DrawSummaryUpdate, 16)
GRAFOLIN_EXPORT(DrawSummaryFree, 4)
GRAFOLIN_EXPORT(DrawGraphSummary, 48)
GRAFOLIN_EXPORT(DrawGraph2Summary, 48)

// Signed 16-bit samples, in every mode.
GRAFOLIN_EXPORT(DrawGraph16s, 44)
GRAFOLIN_EXPORT(DrawGraph16sPeaks, 44)
GRAFOLIN_EXPORT(DrawSummary16sCreate, 8)
GRAFOLIN_EXPORT(DrawGraph16sSummary, 48)

// Float and double samples, with gaps, in every mode; the band's limits
// are doubles (two slots each on 32-bit x86).
GRAFOLIN_EXPORT(DrawGraph32f, 52)
GRAFOLIN_EXPORT(DrawGraph32fPeaks, 52)
GRAFOLIN_EXPORT(DrawSummary32fCreate, 8)
GRAFOLIN_EXPORT(DrawGraph32fSummary, 56)
GRAFOLIN_EXPORT(DrawGraph64f, 52)
GRAFOLIN_EXPORT(DrawGraph64fPeaks, 52)
GRAFOLIN_EXPORT(DrawSummary64fCreate, 8)
GRAFOLIN_EXPORT(DrawGraph64fSummary, 56)

// What the view shows: the extremes of the samples a view or a device
// column holds.
GRAFOLIN_EXPORT(DrawViewExtremes, 44)
