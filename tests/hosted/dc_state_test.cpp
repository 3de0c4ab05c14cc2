// A drawing call gives the caller's device context back as it found it:
// mapping mode, extents, origins and save level.
#include <windows.h>

#include <string>

#include "check.h"
#include "dc_state.h"
#include "grafolin_dll.h"
#include "trace_cases.h"

namespace {

using hosted::dll;
using hosted::stateOf;

HOSTED_TEST(dc_state, CallerStateIsUnchangedAfterEveryKindOfCall) {
    hosted::CallerContext caller;
    const hosted::DcState before = stateOf(caller.dc());
    CHECK_EQ(before.saveLevel, 2);

    for (const auto& c : grafolin::test::handPickedCases()) {
        const auto table = grafolin::test::segmentTableBytes(c.segments, c.count);
        for (bool nullTable : {false, true}) {
            dll().drawSetReso(c.settings.resoX, c.settings.resoY);
            dll().drawSetOffset(c.settings.offsetX, c.settings.offsetY);
            dll().drawGraph(caller.dc(), c.samples.data(),
                            nullTable ? nullptr : reinterpret_cast<const SegmentTable*>(table.data()),
                            c.request.viewStart, c.request.viewEnd, c.request.valueTop, c.request.valueBottom,
                            c.request.width, c.request.height, c.request.mirror, c.request.scaleMode);
            CHECK_EQ_WHY(stateOf(caller.dc()), before, c.name + (nullTable ? std::string(", null table") : ""));
        }
    }
    dll().drawSetReso(501, 201);
    dll().drawSetOffset(0, 0);

    // A caller in the default text mapping.
    HDC plain = CreateCompatibleDC(nullptr);
    const hosted::DcState plainBefore = stateOf(plain);
    const auto c = grafolin::test::bandCase("plain", {10, 200, -30, 40});
    const auto table = grafolin::test::segmentTableBytes(c.segments, c.count);
    dll().drawGraph(plain, c.samples.data(), reinterpret_cast<const SegmentTable*>(table.data()), 0, 100, 100, 0, 101,
                    101, 1, 0);
    CHECK_EQ(stateOf(plain), plainBefore);
    DeleteDC(plain);
}

}  // namespace
