// One drawing operation on a device context, as the native recording device
// sees it and as the hosted tests read it back out of an enhanced metafile.
// Both sides print calls the same way, so their sequences compare as text.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace grafolin::test {

// OtherRecord stands for a metafile record of any other kind, which the core
// must never cause.
// A PolylineTo is read as a LineTo per point, so a batched drawing compares
// with one drawn point by point.
enum class Op {
    SaveDC,
    RestoreDC,
    SetMapMode,
    SetWindowExt,
    SetViewportExt,
    SetViewportOrg,
    MoveTo,
    LineTo,
    IntersectClipRect,
    OtherRecord
};

struct ClipRect {
    std::int32_t left, top, right, bottom;
    bool operator==(const ClipRect&) const = default;
};

struct DeviceCall {
    Op op;
    std::int32_t a = 0;
    std::int32_t b = 0;
    ClipRect clip = {};  // IntersectClipRect only
    bool operator==(const DeviceCall&) const = default;
};

inline const char* opName(Op op) {
    switch (op) {
        case Op::SaveDC: return "SaveDC";
        case Op::RestoreDC: return "RestoreDC";
        case Op::SetMapMode: return "SetMapMode";
        case Op::SetWindowExt: return "SetWindowExtEx";
        case Op::SetViewportExt: return "SetViewportExtEx";
        case Op::SetViewportOrg: return "SetViewportOrgEx";
        case Op::MoveTo: return "MoveToEx";
        case Op::LineTo: return "LineTo";
        case Op::IntersectClipRect: return "IntersectClipRect";
        case Op::OtherRecord: return "OtherRecord";
    }
    return "?";
}

inline std::string toString(const DeviceCall& call) {
    std::ostringstream out;
    out << opName(call.op);
    switch (call.op) {
        case Op::SaveDC: break;
        case Op::IntersectClipRect:
            out << ' ' << call.clip.left << ' ' << call.clip.top << ' ' << call.clip.right << ' ' << call.clip.bottom;
            break;
        case Op::RestoreDC:
        case Op::OtherRecord:
        case Op::SetMapMode: out << ' ' << call.a; break;
        default: out << ' ' << call.a << ' ' << call.b; break;
    }
    return out.str();
}

inline std::string toString(const std::vector<DeviceCall>& calls) {
    std::string text;
    for (const DeviceCall& call : calls) text += toString(call) + "\n";
    return text;
}

// Shorthands that keep tables of expected calls readable.
inline DeviceCall move(std::int32_t x, std::int32_t y) { return {Op::MoveTo, x, y}; }
inline DeviceCall line(std::int32_t x, std::int32_t y) { return {Op::LineTo, x, y}; }

}  // namespace grafolin::test
