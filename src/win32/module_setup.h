// What the module sets up when it loads, before any export runs, and takes
// down when it is unloaded: the SIMD kernels this processor runs, the lock
// under which one process's saves commit and the one under which summaries
// change.
#pragma once

#include "plot/scan_kernels.h"

namespace grafolin {

void setUpModule();
void tearDownModule();

const ScanKernels& moduleScanKernels();

// Held for each replace and move onto a requested name, so that saves from
// the threads of one process commit one at a time: the platform's replace
// moves the old file aside before it moves the new one in, and a second
// replace of the same name in that moment fails and leaves the platform's
// own temporary file behind.
void lockFileCommits();
void unlockFileCommits();

// Held by create, append, update and free, so that a process's changes to
// its summaries (and to the table of them) happen one at a time; never by a
// drawing.
void lockSummaryChanges();
void unlockSummaryChanges();

}  // namespace grafolin
