// A drawing call gives the caller's device context back as it found it:
// mapping mode, extents, origins and save level.
#include <windows.h>

#include <string>

#include "check.h"
#include "dc_state.h"
#include "case_call.h"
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
        hosted::drawCaseWide(caller.dc(), c);
        CHECK_EQ_WHY(stateOf(caller.dc()), before, c.name);
        const hosted::SettingsGuard settings(c.settings);
        const auto r = c.request;
        dll().DrawGraph(caller.dc(), c.samples.data(), nullptr, r.viewStart, r.viewEnd, r.valueTop, r.valueBottom,
                        r.width, r.height, r.mirror, r.scaleMode);
        CHECK_EQ_WHY(stateOf(caller.dc()), before, c.name + ", null table");
    }

    // A caller in the default text mapping.
    HDC plain = CreateCompatibleDC(nullptr);
    const hosted::DcState plainBefore = stateOf(plain);
    const auto c = grafolin::test::bandCase("plain", {10, 200, -30, 40});
    const auto table = grafolin::test::segmentTableBytes(c.segments, c.count);
    dll().DrawGraph(plain, c.samples.data(), reinterpret_cast<const SegmentTable*>(table.data()), 0, 100, 100, 0, 101,
                    101, 1, 0);
    CHECK_EQ(stateOf(plain), plainBefore);
    DeleteDC(plain);
}

}  // namespace
