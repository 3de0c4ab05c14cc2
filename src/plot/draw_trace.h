// One drawing call from end to end: set-up, the segment walk feeding the band
// logic, tear-down. Each point goes to the device the moment it is known;
// nothing is allocated and no point is buffered.
#pragma once

#include "grafolin.h"
#include "plot/band.h"
#include "plot/device.h"
#include "plot/frame.h"
#include "plot/segment_table.h"
#include "plot/segment_walk.h"
#include "plot/settings.h"
#include "plot/trace_request.h"

namespace grafolin {

template <typename Traits, DrawingDevice Device>
void drawTrace(Device& device, const typename Traits::Sample* samples, const SegmentTable* segments,
               const TraceRequest& request, const PlotSettings& settings) {
    PlotFrame<Device> frame(device, request, settings);
    // A host that passes no table or no samples gets nothing drawn rather
    // than a crash; its context is saved and restored all the same.
    if (samples != nullptr && segments != nullptr) {
        BandClipper<Traits, PlotFrame<Device>> band(frame, request.valueTop, request.valueBottom);
        walkSegments<Traits>(SegmentTableView(segments), samples, request.viewStart, request.viewEnd,
                             frame.posPerColumn(), band);
    }
    frame.restore();
}

}  // namespace grafolin
