// What the module sets up when it loads, before any export runs, and takes
// down when it is unloaded: the SIMD kernels this processor runs, the lock
// under which one process's saves commit, the one under which summaries
// change, and the process's count of summary handles.
#pragma once

#include <cstdint>

#include "plot/scan/scan_kernels.h"

namespace grafolin {

void setUpModule();
// unloading: the module is unloaded from a process that goes on (not the
// process ending), so what it holds goes back.
void tearDownModule(bool unloading);

// The next summary handle's number: one count per process, shared by every
// instance of the module loaded in it and kept across unloads, so that no
// instance takes another's handles or one from before an unload.
std::uint32_t nextSummarySerial();

// Frees the summaries still live (summary_exports.cpp, which keeps them).
void releaseLiveSummaries();

const ScanKernels& moduleScanKernels();

// One of the module's locks: lock() and unlock() (a BasicLockable, as the
// summary table's free takes one), or Holding for a scope.
class ModuleLock {
public:
    void lock();
    void unlock();

private:
    friend ModuleLock& fileCommitLock();
    friend ModuleLock& summaryChangeLock();
    explicit constexpr ModuleLock(int which) : which_(which) {}
    int which_;
};

// Held for each replace and move onto a requested name, so that saves from
// the threads of one process commit one at a time: the platform's replace
// moves the old file aside before it moves the new one in, and a second
// replace of the same name in that moment fails and leaves the platform's
// own temporary file behind.
ModuleLock& fileCommitLock();

// Held by create, append, update and free, so that a process's changes to
// its summaries (and to the table of them) happen one at a time; never by a
// drawing.
ModuleLock& summaryChangeLock();

class Holding {
public:
    explicit Holding(ModuleLock& lock) : lock_(lock) { lock_.lock(); }
    ~Holding() { lock_.unlock(); }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

private:
    ModuleLock& lock_;
};

}  // namespace grafolin
