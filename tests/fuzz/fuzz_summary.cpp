// Fuzzes summaries: a sequence of appends (some below the summarised count,
// some to an array that has moved, each allocation of each one possibly
// failing by the input's schedule), edits of the samples taken in by update
// (some of ranges beyond the count), and drawings through the summary with
// random records, views, bands and sizes, all interleaved. Checks: an append
// that fails leaves the count and the memory as they were; update refuses
// the ranges beyond the count, and fails otherwise only when memory for the
// sides of gaps runs out, with the memory as it was (it takes none for
// integers); every drawing
// through the summary makes exactly the calls of the scanning peak mode, and
// every view query (of the whole view and of a device column) gives the
// scan's answer bit for bit; all memory is released at the end.
//
// Built for 32-bit samples, and with GRAFOLIN_FUZZ_64F for doubles with
// gaps (at densities from every other sample to one in thousands, or in
// bursts) and infinities among them.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "fuzz_input.h"
#include "plot/draw_trace.h"
#include "plot/sample_kinds.h"
#include "plot/summary/summary.h"
#include "plot/view/view_extremes.h"
#include "recording_device.h"
#include "trace_cases.h"

namespace {

using namespace grafolin;

#if defined(GRAFOLIN_FUZZ_64F)
using Traits = Float64Samples;
#else
using Traits = Int32Samples;
#endif
using Sample = Traits::Sample;

// How an input's doubles hold gaps: one in `density` samples, or bursts of
// `burst` every `density`, and values that wander, or climb a staircase
// whose runs between gaps share no value (the most pieces a shape meets).
struct GapStyle {
    std::uint32_t density = 24;
    std::uint32_t burst = 0;
    bool staircase = false;
};

GapStyle gapStyle(fuzz::FuzzInput& in) {
    const std::uint32_t densities[] = {2, 3, 24, 300, 5000};
    GapStyle style;
    style.density = densities[in.below(5)];
    style.burst = in.below(4) == 0 ? 1 + in.below(700) : 0;
    style.staircase = in.below(3) == 0;
    return style;
}

// Sample i within the spread; for doubles, with a fraction, and gaps and
// infinities by the style.
Sample nextSample(fuzz::FuzzInput& in, std::uint32_t spread, const GapStyle& style, std::size_t i) {
    const auto whole = static_cast<std::int32_t>(in.below(spread)) - static_cast<std::int32_t>(spread / 2);
    if constexpr (std::is_floating_point_v<Sample>) {
        if (style.burst > 0 ? i % (style.density + style.burst) < style.burst : in.below(style.density) == 0) {
            return std::nan("");
        }
        switch (in.below(48)) {
            case 0: return HUGE_VAL;
            case 1: return -HUGE_VAL;
            default: return style.staircase ? static_cast<double>(i % (2 * spread)) * 0.5 - spread / 2.0 : whole + in.below(4) * 0.25;
        }
    } else {
        static_cast<void>(style);
        static_cast<void>(i);
        return whole;
    }
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

// Memory whose allocations fail where the input says.
struct ScheduledMemory {
    fuzz::FuzzInput* in;
    std::map<void*, std::size_t> live;  // every block not yet released, and its size
    std::size_t failed = 0;              // allocations refused so far

    std::size_t bytes() const {
        std::size_t total = 0;
        for (const auto& [block, size] : live) total += size;
        return total;
    }

    void* allocate(std::size_t bytes) {
        if (in->below(8) == 0) {
            ++failed;
            return nullptr;
        }
        void* block = std::malloc(bytes);
        if (block != nullptr) live[block] = bytes;
        return block;
    }
    void release(void* block) {
        if (live.erase(block) != 1) fail("a block released that was not allocated, or twice");
        std::free(block);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    const auto total = static_cast<std::int32_t>(1 + in.below(40000));
    std::vector<Sample> source(static_cast<std::size_t>(total));
    const std::uint32_t spread = 1 + in.below(1000);
    const GapStyle style = gapStyle(in);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = nextSample(in, spread, style, i);

    ScheduledMemory memory{&in, {}};
    SampleSummary<Sample> summary;
    std::vector<Sample> host;  // the host's array: what it has so far
    const ScanKernels& kernels = avx2Runs() && in.below(2) == 0 ? kAvx2Kernels : kSse2Kernels;
    for (int step = 0; step < 12; ++step) {
        const std::uint32_t op = in.below(5);
        if (op == 0) {
            // An edit of the host's samples, taken in by update: a range
            // within the count, now and then one reaching past it.
            const std::int32_t count = summary.view().count;
            const auto first = static_cast<std::int32_t>(in.below(static_cast<std::uint32_t>(count) + 2)) - 1;
            const auto length = static_cast<std::int32_t>(in.below(in.below(4) == 0 ? 40001 : 600));
            const bool within = first >= 0 && static_cast<std::int64_t>(first) + length <= count;
            if (within) {
                for (std::int32_t i = first; i < first + length; ++i) {
                    host[static_cast<std::size_t>(i)] = nextSample(in, spread, style, static_cast<std::size_t>(i));
                }
            }
            const std::size_t bytes = memory.bytes();
            const std::size_t live = memory.live.size();
            const std::size_t failedBefore = memory.failed;
            const bool ok = summary.update(memory, kernels, host.empty() ? source.data() : host.data(), first, length);
            if (!within && ok) fail("update accepted a range beyond the count");
            if (within && !ok && memory.failed == failedBefore) fail("update refused a range within the count");
            if (summary.view().count != count) fail("an update changed the count");
            if (!ok && (memory.bytes() != bytes || memory.live.size() != live)) fail("a failed update kept memory");
            if (!std::is_floating_point_v<Sample> && memory.bytes() != bytes) fail("an update of integers took memory");
            continue;
        }
        if (op <= 2) {
            // An append: to a count anywhere up to the total, now and then
            // below the summarised one, the array moving now and then.
            const std::int32_t before = summary.view().count;
            const std::size_t bytes = memory.bytes();
            const std::size_t live = memory.live.size();
            const auto count = static_cast<std::int32_t>(in.below(static_cast<std::uint32_t>(total) + 1));
            if (count > static_cast<std::int32_t>(host.size())) {
                if (in.below(3) == 0) host = std::vector<Sample>(host);
                host.insert(host.end(), source.begin() + static_cast<std::ptrdiff_t>(host.size()),
                            source.begin() + count);
            }
            const bool ok = summary.append(memory, kernels, host.data(), count);
            if (count < before && ok) fail("an append below the summarised count succeeded");
            if (!ok && (summary.view().count != before || memory.bytes() != bytes || memory.live.size() != live)) {
                fail("a failed append changed the summary");
            }
            continue;
        }
        // A drawing through the summary, against the scan.
        if (host.empty()) continue;
        const auto n = static_cast<std::int32_t>(host.size());
        const std::int32_t first = static_cast<std::int32_t>(in.below(static_cast<std::uint32_t>(n)));
        const std::int32_t last = first + static_cast<std::int32_t>(in.below(static_cast<std::uint32_t>(n - first)));
        const double steps[] = {1.0, 0.5, 0.1, 1.0 / 3.0, 0.01, 3.0};
        const double s = steps[in.below(6)];
        const auto endPos = static_cast<std::int32_t>((last - first) * s);
        const std::vector<SegmentRecord> records = {{s, first, last, 0, endPos}};
        const std::int32_t viewStart = static_cast<std::int32_t>(in.below(static_cast<std::uint32_t>(endPos) + 1)) - 2;
        const std::int32_t viewEnd = viewStart + 1 + static_cast<std::int32_t>(in.below(static_cast<std::uint32_t>(endPos) + 3));
        const std::int32_t bottom = -static_cast<std::int32_t>(in.below(spread));
        const BasicTraceRequest<Traits::Value> request{viewStart,
                                   viewEnd,
                                   static_cast<Traits::Value>(bottom + 1 + static_cast<std::int32_t>(in.below(2 * spread))),
                                   static_cast<Traits::Value>(bottom),
                                   static_cast<std::int16_t>(2 + in.below(300)),
                                   static_cast<std::int16_t>(2 + in.below(300)),
                                   static_cast<std::int16_t>(in.below(2)),
                                   static_cast<std::int16_t>(in.below(4) == 0 ? 0 : kDirectScaleMode)};
        const PlotSettings settings{static_cast<std::int32_t>(2 + in.below(600)),
                                    static_cast<std::int32_t>(2 + in.below(300)), 0, 0};
        const test::CaseTable table(records, 1);
        test::RecordingDevice scanned, through;
        // Now and then into a metafile, where lines leaving the band are cut.
        scanned.keepsPoints = through.keepsPoints = in.below(4) == 0;
        drawPeaks<Traits>(scanned, host.data(), table.get(), request, settings, kSse2Kernels);
        drawPeaks<Traits>(through, host.data(), table.get(), request, settings, kernels, &summary);
        if (!(scanned.calls == through.calls)) fail("a drawing through the summary differs from the scan");
        for (const std::int32_t column : {-1, static_cast<std::int32_t>(in.below(request.width + 4u)) - 2}) {
            const ViewQuery q{viewStart, viewEnd, request.width, request.mirror, request.scaleMode, column};
            GrafolinExtremes fromSamples{}, fromSummary{};
            const bool a = viewExtremes(host.data(), table.get(), q, settings, kSse2Kernels,
                                        static_cast<const SampleSummary<Sample>*>(nullptr), fromSamples);
            const bool b = viewExtremes(host.data(), table.get(), q, settings, kernels, &summary, fromSummary);
            if (a != b || std::memcmp(&fromSamples, &fromSummary, sizeof fromSamples) != 0) {
                fail("a view query through the summary differs from the samples'");
            }
        }
    }
    summary.releaseAll(memory);
    if (!memory.live.empty()) fail("memory left after the summary was released");
    return 0;
}
