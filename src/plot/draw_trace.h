// One drawing call from end to end: set-up, the segment walk feeding the band
// logic, tear-down. Each point goes to the device the moment it is known;
// nothing is allocated and no point is buffered. The peak-preserving call
// below batches its points instead, from a fixed buffer on the stack.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

#include "grafolin.h"
#include "plot/thinned/band.h"
#include "plot/device.h"
#include "plot/frame.h"
#include "plot/peaks/peak_walk.h"
#include "plot/segment_table.h"
#include "plot/thinned/segment_walk.h"
#include "plot/settings.h"
#include "plot/scan/scan_kernels.h"
#include "plot/trace_request.h"

namespace grafolin {

// Whether a call has anything to draw: a host that passes no table or no
// samples, or a band limit that is not a number, gets nothing drawn rather
// than a crash or a trace on made-up rows; its context is saved and
// restored all the same.
template <typename Sample, typename Value>
bool drawsAnything(const Sample* samples, const SegmentTable* segments, const BasicTraceRequest<Value>& request) {
    return samples != nullptr && segments != nullptr && !isGap(request.valueTop) && !isGap(request.valueBottom);
}

// A band's limits as the values samples stand for: an infinite limit is the
// greatest or least finite value of the samples' own type (FLT_MAX for a
// float call), as an infinite sample is.
template <SampleTraits Traits>
BasicTraceRequest<typename Traits::Value> withFiniteLimits(BasicTraceRequest<typename Traits::Value> request) {
    using Sample = typename Traits::Sample;
    if constexpr (std::is_floating_point_v<Sample>) {
        constexpr double greatest = std::numeric_limits<Sample>::max();
        const auto finite = [](double limit) { return std::isinf(limit) ? (limit > 0 ? greatest : -greatest) : limit; };
        request.valueTop = finite(request.valueTop);
        request.valueBottom = finite(request.valueBottom);
    }
    return request;
}

template <SampleTraits Traits, DrawingDevice Device>
void drawTrace(Device& device, const typename Traits::Sample* samples, const SegmentTable* segments,
               const BasicTraceRequest<typename Traits::Value>& asked, const PlotSettings& settings) {
    const auto request = withFiniteLimits<Traits>(asked);
    PlotFrame<Device> frame(device, request, settings);
    if (drawsAnything(samples, segments, request)) {
        BandClipper<Traits, PlotFrame<Device>> band(frame, request.valueTop, request.valueBottom);
        walkSegments<Traits>(SegmentTableView(segments), samples, request.viewStart, request.viewEnd,
                             frame.posPerColumn(), band);
    }
    frame.restore();
}

// One peak-preserving drawing call: the set-up of drawTrace, a clip to the
// band's rows (and to columns well beyond the view's) inside the saved
// state (so the tear-down undoes it and the host's own clip region still
// applies), the every-sample walk of each record, tear-down. With a summary
// of these very samples (the array at the address the summary was last
// given), each column's extremes come from it where it covers them; the
// calls are the same either way.
template <SampleTraits Traits, DrawingDevice Device>
void drawPeaks(Device& device, const typename Traits::Sample* samples, const SegmentTable* segments,
               const BasicTraceRequest<typename Traits::Value>& asked, const PlotSettings& settings,
               const ScanKernels& kernels, const SampleSummary<typename Traits::Sample>* summary = nullptr) {
    const auto request = withFiniteLimits<Traits>(asked);
    PlotFrame<Device> frame(device, request, settings);
    if (drawsAnything(samples, segments, request)) {
        const std::int32_t bottomRow = frame.toDeviceY(0);
        const std::int32_t topRow = frame.toDeviceY(frame.gridHeight());
        const std::int32_t lowRow = bottomRow < topRow ? bottomRow : topRow;
        const std::int32_t highRow = bottomRow < topRow ? topRow : bottomRow;
        const std::int32_t firstColumn = frame.toDeviceX(0.0);
        const std::int32_t lastColumn = frame.toDeviceX(differenceAsDouble(frame.gridWidth(), 1));
        // Ties fall toward the smaller device x: logical x runs against it
        // when mirrored, or under a right-to-left layout, not under both.
        const AxesTurned turned{frame.mirrored() != device.runsRightToLeft(), true};
        const LineEnds ends{clipBoxAround(firstColumn, lastColumn, lowRow, highRow, frame.columnShift()), turned,
                            device.keepsCoordinates()};
        frame.clipToBox(ends.box);

        const double farMargin = device.transformsCoordinates() ? kTransformedFarMargin : kFarMargin;
        const ReachRectangle reach = reachAround(firstColumn, lastColumn, lowRow, highRow, farMargin);
        // Under a rotated or sheared world transform a logical column is no
        // column of pixels, and only the points of every sample draw the
        // picture of every sample.
        const PeakReduction reduction =
            device.keepsDeviceColumns() ? PeakReduction::PerDeviceColumn : PeakReduction::EverySample;
        PeakWalk<Traits, PlotFrame<Device>> walk(samples, frame, request.valueBottom, reach, ends, reduction);
        const SegmentTableView table(segments);
        const std::int32_t count = table.count();
        withExtremesSource(samples, kernels, summary, [&](const auto& source) {
            for (std::int32_t k = 0; k < count; ++k) walk.segment(table.record(k), request.viewStart, request.viewEnd, source);
        });
        walk.finish();
    }
    frame.restore();
}

}  // namespace grafolin
