// The plot surface of one drawing call: it saves the caller's device context,
// sets up a mapping with one logical unit per device unit and the vertical
// axis up, turns grid coordinates into device units and emits the points,
// and finally gives the context back as it found it.
//
// Device is any DrawingDevice (see device.h).
#pragma once

#include <cstdint>

#include "plot/arith.h"
#include "plot/column_geometry.h"
#include "plot/device.h"
#include "plot/peaks/line_pixels.h"
#include "plot/settings.h"
#include "plot/trace_request.h"

namespace grafolin {

template <DrawingDevice Device>
class PlotFrame {
public:
    // The set-up: scale, save, mapping, grid. Results of the device calls are
    // not examined; a failed call leaves its effect undone and drawing goes on.
    template <typename Value>
    PlotFrame(Device& device, const BasicTraceRequest<Value>& request, const PlotSettings& settings)
        : device_(device),
          offsetX_(settings.offsetX),
          offsetY_(settings.offsetY),
          columns_(columnGeometry(request.viewStart, request.viewEnd, request.width, request.scaleMode, settings)) {
        const bool direct = request.scaleMode == kDirectScaleMode;
        // Rows as columns: layout mode divides by resoY, not by the grid's
        // last row.
        scaleY_ = direct ? 1.0 : differenceAsDouble(request.height, 1) / static_cast<double>(settings.resoY);

        savedState_ = device_.saveDC();
        device_.setMapMode(kMapModeAnisotropic);
        mirror_ = request.mirror != 0;
        if (mirror_) {
            device_.setWindowExt(-1, -1);
            device_.setViewportExt(1, 1);
            device_.setViewportOrg(request.width, request.height);
        } else {
            device_.setWindowExt(1, -1);
            device_.setViewportExt(1, 1);
            device_.setViewportOrg(0, request.height);
        }

        gridHeight_ = direct ? request.height : low16(settings.resoY);
        const ValueSpan span = valueSpan(request.valueTop, request.valueBottom);
        rowsPerValue_ = differenceAsDouble(gridHeight_, 1) / span.span;
        valueScale_ = span.valueScale;
    }

    PlotFrame(const PlotFrame&) = delete;
    PlotFrame& operator=(const PlotFrame&) = delete;

    // The tear-down: mapping mode, extents and origins return to the caller's.
    void restore() { device_.restoreDC(savedState_); }

    std::int16_t gridWidth() const { return columns_.gridWidth; }
    std::int16_t gridHeight() const { return gridHeight_; }
    double posPerColumn() const { return columns_.posPerColumn; }
    double rowsPerValue() const { return rowsPerValue_; }
    // What a band of doubles scales its differences by (see valueSpan).
    double valueScale() const { return valueScale_; }

    // Truncation, not flooring: a column of -0.7 scales to -0.2 and lands on 0.
    std::int32_t toDeviceX(double column) const { return truncToInt32(unroundedDeviceX(column)); }
    std::int32_t toDeviceY(double row) const { return truncToInt32(unroundedDeviceY(row)); }

    void emitMove(std::int32_t x, std::int32_t y) { device_.moveTo(shiftedX(x), shiftedY(y)); }
    void emitLine(std::int32_t x, std::int32_t y) { device_.lineTo(shiftedX(x), shiftedY(y)); }

    // For the batched emitters: the device point before truncation (column
    // or row scaled, with the rounding bias), the shift on its own, a batch
    // of points already shifted, and a move to a point already shifted.
    double unroundedDeviceX(double column) const { return columns_.unroundedDeviceX(column); }
    double unroundedDeviceY(double row) const { return row * scaleY_ + kDeviceRoundingBias; }
    PlotPoint shifted(std::int32_t x, std::int32_t y) const { return {shiftedX(x), shiftedY(y)}; }
    void emitPolyline(const PlotPoint* points, int count) { device_.polylineTo(points, count); }
    void emitWholePolyline(const PlotPoint* points, int count) { device_.polyline(points, count); }
    void emitShiftedMove(const PlotPoint& point) { device_.moveTo(point.x, point.y); }

    // Whether the position axis runs right to left on the device.
    bool mirrored() const { return mirror_; }

    // What the offset adds to a logical column as it is sent (see shiftedX).
    std::int64_t columnShift() const { return mirror_ ? -static_cast<std::int64_t>(offsetX_) : offsetX_; }

    // Clips further drawing, inside the saved state, to the box's device
    // rows (before the shift, both drawn) and to columns within its own.
    // With the vertical axis up, the logical rectangle from the low row - 1
    // to the high row covers exactly those rows once mapped; the columns
    // covered are those from left to right but one end, which end depending
    // on the mirroring.
    void clipToBox(const PixelBox& box) {
        device_.intersectClipRect(shiftedX(static_cast<std::int32_t>(box.left)),
                                  wrapSub(shiftedY(static_cast<std::int32_t>(box.bottom)), 1),
                                  shiftedX(static_cast<std::int32_t>(box.right)),
                                  shiftedY(static_cast<std::int32_t>(box.top)));
    }

private:
    // The mapping turns logical x around when mirrored, so the offset is
    // subtracted there to move the plot right in both orientations; logical y
    // points up, so the offset is subtracted to move it down.
    std::int32_t shiftedX(std::int32_t x) const { return mirror_ ? wrapSub(x, offsetX_) : wrapAdd(x, offsetX_); }
    std::int32_t shiftedY(std::int32_t y) const { return wrapSub(y, offsetY_); }

    Device& device_;
    std::int32_t offsetX_;
    std::int32_t offsetY_;
    ColumnGeometry columns_;
    double scaleY_ = 1.0;
    int savedState_ = 0;
    bool mirror_ = false;
    std::int16_t gridHeight_ = 0;
    double rowsPerValue_ = 0.0;
    double valueScale_ = 1.0;
};

}  // namespace grafolin
