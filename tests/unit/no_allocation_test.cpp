// A drawing call allocates nothing: every allocation in this program goes
// through the counting operators below, and none may happen inside a call.
// (A program of its own, as it replaces the global allocation operators.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "plot/draw_trace.h"
#include "plot/sample_kinds.h"
#include "counting_device.h"
#include "peak_cases.h"
#include "trace_cases.h"

namespace {
// This only grows, since the deletes leave it alone, so a block allocated and freed again within
// one drawing still shows in a before/after difference.
long allocations = 0;
}

// Takes its memory from malloc, as a new expression here would call itself. A request for 0 bytes
// asks for 1, because malloc(0) may return null and operator new must not.
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Forwards to the single form, so an array allocation is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
// All four deletes end in free, to match the malloc above; the sized forms are replaced too, as
// the compiler may call either.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace grafolin {
namespace {

TEST(NoAllocation, DrawingCallsAllocateNothing) {
    for (const test::TraceCase& c : test::crossBuildPeakCases()) {
        const test::CaseTable table(c);
        const SegmentTable* segments = table.get();
        test::CountingDevice device;
        // Read after the table and device are built, so that only the drawings fall inside the
        // difference.
        const long before = allocations;
        if (!c.samples.empty()) drawTrace<Int32Samples>(device, c.samples.data(), segments, c.request, c.settings);
        if (!c.samples16.empty()) drawTrace<UInt16Samples>(device, c.samples16.data(), segments, c.request, c.settings);
        if (!c.samples.empty()) {
            drawPeaks<Int32Samples>(device, c.samples.data(), segments, c.request, c.settings, kSse2Kernels);
        }
        if (!c.samples16.empty()) {
            drawPeaks<UInt16Samples>(device, c.samples16.data(), segments, c.request, c.settings, kSse2Kernels);
        }
        EXPECT_EQ(allocations - before, 0) << c.name;
    }
    // Without this the test could pass emptily: with the operators unused, the count would stay 0
    // and so would each difference.
    EXPECT_GT(allocations, 0) << "the counting operators are in use";
}

// Memory for summaries, from the counting operators too.
struct NewMemory {
    void* allocate(std::size_t bytes) { return ::operator new(bytes); }
    void release(void* block) { ::operator delete(block); }
};

TEST(NoAllocation, DrawingThroughASummaryAllocatesNothing) {
    NewMemory memory;
    for (const test::TraceCase& c : test::peakCases(40, 300000)) {
        const auto n = static_cast<std::int32_t>(c.samples.size());
        SampleSummary<std::int32_t> wide;
        SampleSummary<std::uint16_t> narrow;
        // Two readings split the work: from this one to the next come the appends, which may
        // allocate, and after that only the two drawings.
        const long beforeCreate = allocations;
        ASSERT_TRUE(wide.append(memory, kSse2Kernels, c.samples.data(), n));
        ASSERT_TRUE(narrow.append(memory, kSse2Kernels, c.samples16.data(), n));
        const test::CaseTable table(c);
        test::CountingDevice device;
        const long before = allocations;
        drawPeaks<Int32Samples>(device, c.samples.data(), table.get(), c.request, c.settings, kSse2Kernels, &wide);
        drawPeaks<UInt16Samples>(device, c.samples16.data(), table.get(), c.request, c.settings, kSse2Kernels,
                                 &narrow);
        EXPECT_EQ(allocations - before, 0) << c.name;
        if (n >= 256) EXPECT_GT(before, beforeCreate) << "the summaries' memory comes from the counting operators";
        // Given back to the memory that append drew from, once the last drawing has read them.
        wide.releaseAll(memory);
        narrow.releaseAll(memory);
    }
}

}  // namespace
}  // namespace grafolin
