// A drawing call gives the caller's device context back as it found it:
// mapping mode, extents, origins and save level.
#include <windows.h>

#include <string>

#include "check.h"
#include "grafolin_dll.h"
#include "trace_cases.h"

namespace {

using hosted::dll;

struct DcState {
    int mapMode;
    SIZE windowExt, viewportExt;
    POINT windowOrg, viewportOrg;
    int saveLevel;

    bool operator==(const DcState& o) const {
        return mapMode == o.mapMode && windowExt.cx == o.windowExt.cx && windowExt.cy == o.windowExt.cy &&
               viewportExt.cx == o.viewportExt.cx && viewportExt.cy == o.viewportExt.cy &&
               windowOrg.x == o.windowOrg.x && windowOrg.y == o.windowOrg.y && viewportOrg.x == o.viewportOrg.x &&
               viewportOrg.y == o.viewportOrg.y && saveLevel == o.saveLevel;
    }
};

std::ostream& operator<<(std::ostream& out, const DcState& s) {
    return out << "mode " << s.mapMode << " wext " << s.windowExt.cx << "," << s.windowExt.cy << " vext "
               << s.viewportExt.cx << "," << s.viewportExt.cy << " worg " << s.windowOrg.x << "," << s.windowOrg.y
               << " vorg " << s.viewportOrg.x << "," << s.viewportOrg.y << " level " << s.saveLevel;
}

DcState stateOf(HDC dc) {
    DcState s{};
    s.mapMode = GetMapMode(dc);
    GetWindowExtEx(dc, &s.windowExt);
    GetViewportExtEx(dc, &s.viewportExt);
    GetWindowOrgEx(dc, &s.windowOrg);
    GetViewportOrgEx(dc, &s.viewportOrg);
    // SaveDC answers with the new level; undo it at once.
    s.saveLevel = SaveDC(dc) - 1;
    RestoreDC(dc, -1);
    return s;
}

HOSTED_TEST(dc_state, CallerStateIsUnchangedAfterEveryKindOfCall) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 64, 64);
    HGDIOBJ old = SelectObject(dc, bitmap);

    // A caller with its own anisotropic mapping and two saved levels.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 3, 7, nullptr);
    SetViewportExtEx(dc, 5, -2, nullptr);
    SetWindowOrgEx(dc, 11, 13, nullptr);
    SetViewportOrgEx(dc, 17, 19, nullptr);
    SaveDC(dc);
    SaveDC(dc);
    const DcState before = stateOf(dc);
    CHECK_EQ(before.saveLevel, 2);

    for (const auto& c : grafolin::test::handPickedCases()) {
        const auto table = grafolin::test::segmentTableBytes(c.segments, c.count);
        for (bool nullTable : {false, true}) {
            dll().drawSetReso(c.settings.resoX, c.settings.resoY);
            dll().drawSetOffset(c.settings.offsetX, c.settings.offsetY);
            dll().drawGraph(dc, c.samples.data(),
                                 nullTable ? nullptr : reinterpret_cast<const SegmentTable*>(table.data()),
                                 c.request.viewStart, c.request.viewEnd, c.request.valueTop, c.request.valueBottom,
                                 c.request.width, c.request.height, c.request.mirror, c.request.scaleMode);
            CHECK_EQ_WHY(stateOf(dc), before, c.name + (nullTable ? std::string(", null table") : ""));
        }
    }
    dll().drawSetReso(501, 201);
    dll().drawSetOffset(0, 0);

    // A caller in the default text mapping.
    HDC plain = CreateCompatibleDC(nullptr);
    const DcState plainBefore = stateOf(plain);
    const auto c = grafolin::test::bandCase("plain", {10, 200, -30, 40});
    const auto table = grafolin::test::segmentTableBytes(c.segments, c.count);
    dll().drawGraph(plain, c.samples.data(), reinterpret_cast<const SegmentTable*>(table.data()), 0, 100, 100, 0,
                         101, 101, 1, 0);
    CHECK_EQ(stateOf(plain), plainBefore);
    DeleteDC(plain);

    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace
