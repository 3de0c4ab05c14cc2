// Fuzzes one drawing call end to end. The input decodes into the settings,
// the drawing arguments and a segment table whose records lie inside a
// sample array allocated to its exact size (so AddressSanitizer catches any
// read past it), with hostile numbers everywhere else: any step including 0,
// negative ones, infinities and NaN, any view, band, size and setting.
// Positions are derived from the steps the way hosts derive them, rounded
// one of three ways. The records' indices start at 0, at INT32_MIN, end at
// INT32_MAX or at -1, with the samples pointer placed to match. Each input draws in the thinning or the peak-preserving
// mode. Checks: the call ends after a bounded number of points, saves the
// context first and restores that very state last, and the peak mode clips
// once, inside the saved state, sends no coordinate GDI would misplace, and
// on a device that keeps its points none beyond 16 bits while the plot's
// own coordinates fit in them.
//
// Built for 32-bit samples, and with GRAFOLIN_FUZZ_16BIT for unsigned
// 16-bit, GRAFOLIN_FUZZ_16S for signed 16-bit, GRAFOLIN_FUZZ_32F and
// GRAFOLIN_FUZZ_64F for float and double samples, any bit pattern (gaps and
// infinities among them), in bands with any limits, not a number and
// infinities included.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "plot/draw_trace.h"
#include "plot/sample_kinds.h"

namespace {

using namespace grafolin;

#if defined(GRAFOLIN_FUZZ_16BIT)
using Traits = UInt16Samples;
#elif defined(GRAFOLIN_FUZZ_16S)
using Traits = Int16Samples;
#elif defined(GRAFOLIN_FUZZ_32F)
using Traits = Float32Samples;
#elif defined(GRAFOLIN_FUZZ_64F)
using Traits = Float64Samples;
#else
using Traits = Int32Samples;
#endif
using Sample = Traits::Sample;
using Value = Traits::Value;

// A band limit: any 32-bit value, or for doubles any bit pattern half the
// time and a whole number with a fraction the other half.
Value bandLimit(fuzz::FuzzInput& in) {
    if constexpr (std::is_floating_point_v<Value>) {
        if (in.below(2) == 0) return in.take<double>();
        return in.take<std::int32_t>() / (1.0 + in.below(64));
    } else {
        return in.take<std::int32_t>();
    }
}

// A sample: any bit pattern; floating-point samples half the time from a
// narrow range, with gaps and infinities mixed in.
Sample anySample(fuzz::FuzzInput& in) {
    if constexpr (std::is_floating_point_v<Sample>) {
        switch (in.below(16)) {
            case 0: return std::numeric_limits<Sample>::quiet_NaN();
            case 1: return std::numeric_limits<Sample>::infinity();
            case 2: return -std::numeric_limits<Sample>::infinity();
            case 3:
            case 4: return in.take<Sample>();
            default: return static_cast<Sample>(static_cast<std::int16_t>(in.take<std::int16_t>()) / 8.0);
        }
    } else {
        return in.take<Sample>();
    }
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

// Checks the call's shape as it happens and stops a runaway walk.
class CheckingDevice {
public:
    explicit CheckingDevice(long pointBound) : pointBound_(pointBound) {}

    int saveDC() {
        if (calls_++ != 0) fail("SaveDC is not the first call");
        return 7;
    }
    void restoreDC(int saved) {
        if (saved != 7) fail("RestoreDC does not restore the saved state");
        if (restored_) fail("RestoreDC called twice");
        restored_ = true;
        ++calls_;
    }
    void setMapMode(int) { setUp(); }
    void setWindowExt(int, int) { setUp(); }
    void setViewportExt(int, int) { setUp(); }
    void setViewportOrg(int, int) { setUp(); }
    void moveTo(int x, int y) { point(x, y); }
    void lineTo(int x, int y) { point(x, y); }
    void polylineTo(const PlotPoint* points, int count) {
        if (count <= 0) fail("an empty polyline");
        for (int k = 0; k < count; ++k) point(points[k].x, points[k].y);
    }
    void polyline(const PlotPoint* points, int count) {
        if (count < 2) fail("a polyline of fewer than two points");
        for (int k = 0; k < count; ++k) point(points[k].x, points[k].y);
    }
    void intersectClipRect(int left, int top, int right, int bottom) {
        setUp();
        if (++clips_ > 1) fail("more than one clip");
        for (const int v : {left, top, right, bottom}) {
            if (within16Bits_ && (v < INT16_MIN || v > INT16_MAX)) fail("a clip coordinate beyond 16 bits");
        }
    }
    bool keepsDeviceColumns() {
        setUp();
        return keepsColumns_;
    }
    bool keepsCoordinates() {
        setUp();
        return keepsPoints_;
    }
    bool transformsCoordinates() {
        setUp();
        return transforms_;
    }
    bool runsRightToLeft() {
        setUp();
        return rightToLeft_;
    }
    void keepPoints() { keepsPoints_ = true; }
    void limitCoordinates(std::int64_t bound) { coordinateBound_ = bound; }
    // Every coordinate sent must fit in 16 bits, as the plot's own do.
    void limitTo16Bits() { within16Bits_ = true; }
    void rotate() {
        keepsColumns_ = false;
        transforms_ = true;
    }
    void scale() { transforms_ = true; }
    void layOutRightToLeft() { rightToLeft_ = true; }

    bool restored() const { return restored_; }

private:
    void setUp() {
        if (calls_++ == 0 || restored_) fail("set-up outside SaveDC..RestoreDC");
    }
    void point(std::int64_t x, std::int64_t y) {
        if (calls_++ == 0 || restored_) fail("a point outside SaveDC..RestoreDC");
        if (++points_ > pointBound_) fail("more points than the samples allow");
        if (x > coordinateBound_ || x < -coordinateBound_ || y > coordinateBound_ || y < -coordinateBound_) {
            fail("a coordinate beyond the reach");
        }
        if (within16Bits_ && (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX)) {
            fail("a coordinate beyond 16 bits on a device that keeps its points");
        }
    }

    long pointBound_;
    std::int64_t coordinateBound_ = INT64_MAX;
    bool keepsColumns_ = true;
    bool keepsPoints_ = false;
    bool transforms_ = false;
    bool rightToLeft_ = false;
    bool within16Bits_ = false;
    int clips_ = 0;
    long points_ = 0;
    long calls_ = 0;
    bool restored_ = false;
};

double hostileStep(fuzz::FuzzInput& in) {
    const double inf = std::numeric_limits<double>::infinity();
    switch (in.below(10)) {
        case 0: return 0.0;
        case 1: return -1.0;
        case 2: return std::numeric_limits<double>::quiet_NaN();
        case 3: return inf;
        case 4: return -inf;
        case 5: return std::numeric_limits<double>::denorm_min();
        case 6: return in.take<double>();  // any bit pattern
        case 7: return 1.0 / (1 + in.below(1000));
        default: return (1 + in.below(100000)) / (1.0 + in.below(1000));
    }
}

// The position of a sample `count` steps after start, as a host would store
// it: truncated, rounded to nearest or rounded up, in 32 bits.
std::int32_t derivedPosition(std::int32_t start, std::int32_t count, double step, std::uint32_t rounding) {
    const double exact = count * step;
    const double rounded = rounding == 0 ? exact : rounding == 1 ? std::round(exact) : std::ceil(exact);
    return wrapAdd(start, truncToInt32(rounded));
}

// Whether a plot in direct mode has its own coordinates in 16 bits once
// shifted: its columns 0 .. width - 1, its rows 0 .. height and the row
// below, where the clip's rectangle starts.
bool plotFitsIn16Bits(const BasicTraceRequest<Value>& r, const PlotSettings& settings) {
    if (r.scaleMode != kDirectScaleMode || r.width < 1 || r.height < 1) return false;
    const std::int64_t dx = r.mirror != 0 ? -static_cast<std::int64_t>(settings.offsetX) : settings.offsetX;
    const std::int64_t dy = -static_cast<std::int64_t>(settings.offsetY);
    auto fits = [](std::int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; };
    return fits(dx) && fits(r.width - 1 + dx) && fits(dy - 1) && fits(r.height + dy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    PlotSettings settings{in.take<std::int32_t>(), in.take<std::int32_t>(), in.take<std::int32_t>(),
                          in.take<std::int32_t>()};
    const std::int32_t viewStart = in.take<std::int32_t>(), viewEnd = in.take<std::int32_t>();
    const Value valueTop = bandLimit(in), valueBottom = bandLimit(in);
    BasicTraceRequest<Value> request{viewStart,
                                     viewEnd,
                                     valueTop,
                                     valueBottom,
                                     in.take<std::int16_t>(),
                                     in.take<std::int16_t>(),
                                     in.take<std::int16_t>(),
                                     in.take<std::int16_t>()};
    // Small plots now and then, so that fuzzing reaches dense data quickly;
    // and wide plots at offsets that still fit in 16 bits, or just do not.
    const std::uint32_t plotShape = in.below(4);
    if (plotShape < 2) {
        request.width = static_cast<std::int16_t>(in.below(64));
        request.height = static_cast<std::int16_t>(in.below(64));
    } else if (plotShape == 2) {
        request.width = static_cast<std::int16_t>(1 + in.below(32767));
        request.height = static_cast<std::int16_t>(1 + in.below(400));
        request.scaleMode = kDirectScaleMode;
        settings.offsetX = static_cast<std::int32_t>(in.below(65536)) - 32768;
        settings.offsetY = static_cast<std::int32_t>(in.below(1024)) - 512;
    }

    const auto sampleCount = static_cast<std::int32_t>(1 + in.below(4096));
    std::unique_ptr<Sample[]> samples(new Sample[static_cast<std::size_t>(sampleCount)]);
    for (std::int32_t i = 0; i < sampleCount; ++i) samples[static_cast<std::size_t>(i)] = anySample(in);

    // Where index 0 of the array lies in the index range.
    const std::int64_t bases[] = {0, INT32_MIN, static_cast<std::int64_t>(INT32_MAX) - sampleCount + 1, -sampleCount};
    const auto indexBase = static_cast<std::int32_t>(bases[in.below(4)]);
    // Formed as an integer: only indices inside the records are added to it.
    const auto* indexed = reinterpret_cast<const Sample*>(
        reinterpret_cast<std::uintptr_t>(samples.get()) -
        static_cast<std::uintptr_t>(static_cast<std::intptr_t>(indexBase)) * sizeof(Sample));

    const auto recordCount = static_cast<std::int32_t>(in.below(5));
    std::unique_ptr<unsigned char[]> table(new unsigned char[GRAFOLIN_SEGMENT_TABLE_SIZE(recordCount)]);
    std::memcpy(table.get(), &recordCount, 4);
    std::memset(table.get() + 4, 0, 4);
    long pointBound = 0;
    for (std::int32_t k = 0; k < recordCount; ++k) {
        SegmentRecord r{};
        r.step = hostileStep(in);
        r.firstIndex = static_cast<std::int32_t>(in.below(static_cast<std::uint32_t>(sampleCount)));
        r.lastIndex = r.firstIndex + static_cast<std::int32_t>(in.below(static_cast<std::uint32_t>(sampleCount - r.firstIndex)));
        r.startPos = in.take<std::int32_t>();
        r.endPos = derivedPosition(r.startPos, r.lastIndex - r.firstIndex, r.step, in.below(3));
        r.firstIndex += indexBase;
        r.lastIndex += indexBase;
        unsigned char* record = table.get() + 8 + 24 * k;
        std::memcpy(record + 0, &r.step, 8);
        std::memcpy(record + 8, &r.firstIndex, 4);
        std::memcpy(record + 12, &r.lastIndex, 4);
        std::memcpy(record + 16, &r.startPos, 4);
        std::memcpy(record + 20, &r.endPos, 4);
        // A move to start, then at most a move and a line per further sample.
        pointBound += 1 + 2L * (static_cast<std::int64_t>(r.lastIndex) - r.firstIndex);
    }
    const bool nullSamples = in.below(16) == 0;
    const bool nullTable = in.below(16) == 0;
    const bool peaks = in.below(2) == 0;
    const auto* segments = nullTable ? nullptr : reinterpret_cast<const SegmentTable*>(table.get());

    if (peaks) {
        // At most five points a column and a move and a line per cut
        // (offsets shift every point, so the reach is checked without them).
        // A device that keeps its points (a metafile) gets every line with
        // an end outside the clip box as pieces along the box's rows or
        // columns, two a row or column at most, and no coordinate more than
        // one unit outside the box (the view's columns and the band's rows
        // stay within twice 16 bits; the box widens the columns by 2^14).
        const bool keepsPoints = in.below(4) == 0;
        constexpr long kPiecesPerCut = 2 * 2 * 65536L + 3;
        CheckingDevice device(keepsPoints ? pointBound * kPiecesPerCut + 8 * recordCount + 8
                                          : pointBound * 3 + 8 * recordCount + 8);
        const std::uint32_t transform = in.below(8);
        if (transform == 0) device.rotate();
        if (transform == 1) device.scale();
        if (in.below(4) == 0) device.layOutRightToLeft();
        const bool transforms = transform <= 1;
        if (settings.offsetX == 0 && settings.offsetY == 0) {
            const std::int64_t far = transforms ? 1LL << 20 : 1LL << 25;
            device.limitCoordinates(keepsPoints && !transforms ? 2 * 65536LL + 16384 + 1 : far + 3 * 65536LL);
        }
        if (keepsPoints && !transforms) {
            device.keepPoints();
            if (plotFitsIn16Bits(request, settings)) device.limitTo16Bits();
        }
        const ScanKernels& kernels = in.below(2) == 0 ? kSse2Kernels : kAvx2Kernels;
        drawPeaks<Traits>(device, nullSamples ? nullptr : indexed, segments, request, settings,
                          avx2Runs() ? kernels : kSse2Kernels);
        if (!device.restored()) fail("the call did not restore the context");
        return 0;
    }
    CheckingDevice device(pointBound);
    drawTrace<Traits>(device, nullSamples ? nullptr : indexed, segments, request, settings);
    if (!device.restored()) fail("the call did not restore the context");
    return 0;
}
