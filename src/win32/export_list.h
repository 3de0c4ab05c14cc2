// Every export of Grafolin.dll, once: its name and the bytes of arguments a
// 32-bit x86 caller pushes (the N of its decorated name _Name@N). The .def
// file, the export-table check and the tests' and demo's bindings all come
// from this list: CMake reads the lines below as text, C++ code defines
// GRAFOLIN_EXPORT(name, bytes) and includes the file.
GRAFOLIN_EXPORT(DrawGraph, 44)
GRAFOLIN_EXPORT(DrawGraph2, 44)
GRAFOLIN_EXPORT(DrawSetReso, 8)
GRAFOLIN_EXPORT(DrawSetOffset, 8)
GRAFOLIN_EXPORT(CreateAPMFile, 24)
GRAFOLIN_EXPORT(DrawGraphPeaks, 44)
GRAFOLIN_EXPORT(DrawGraph2Peaks, 44)
