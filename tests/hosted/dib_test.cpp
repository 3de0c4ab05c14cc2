// Drawing with the real GDI into a DIB section: the trace lands on the pixels
// the mapping promises, the offset moves it right and down, and mirroring
// turns the position axis around.
#include <windows.h>

#include <string>

#include "check.h"
#include "dib_canvas.h"
#include "case_call.h"
#include "grafolin_dll.h"
#include "trace_cases.h"

namespace {

using hosted::dll;

constexpr int kWidth = 200;
constexpr int kHeight = 100;

// The canvas is 200 x 100.
class Canvas : public hosted::DibCanvas {
public:
    Canvas() : DibCanvas(kWidth, kHeight) {}
};

// A flat trace at value 50 over positions 0..lastPos, direct mode, band
// 0..99 on the 100-row plot: one row per value, so it lies on grid row 50,
// device row 100 - 50.
void drawFlatTrace(const Canvas& canvas, std::int32_t lastPos, short mirror) {
    const std::vector<std::int32_t> samples(static_cast<std::size_t>(lastPos) + 1, 50);
    const auto table = grafolin::test::segmentTableBytes({{1.0, 0, lastPos, 0, lastPos}}, 1);
    dll().DrawGraph(canvas.dc(), samples.data(), reinterpret_cast<const SegmentTable*>(table.data()), 0,
                         kWidth - 1, 99, 0, kWidth, kHeight, mirror, 1);
}

struct Pixel {
    int x, y;
    bool black;
};

HOSTED_TEST(dib, TraceLandsWhereTheMappingPutsIt) {
    struct Case {
        const char* why;
        std::int32_t offsetX, offsetY;
        std::int32_t lastPos;
        short mirror;
        std::vector<Pixel> pixels;
    };
    const Case cases[] = {
        {"row 50 from the left edge", 0, 0, kWidth - 1, 0, {{0, 50, true}, {100, 50, true}, {100, 49, false}, {100, 51, false}}},
        {"offset 20 right and 10 down", 20, 10, kWidth - 1, 0,
         {{10, 60, false}, {30, 60, true}, {100, 60, true}, {100, 50, false}}},
        {"left half only", 0, 0, 99, 0, {{50, 50, true}, {150, 50, false}}},
        {"mirrored: the left half of the positions lies on the right", 0, 0, 99, 1, {{150, 50, true}, {50, 50, false}}},
        {"mirrored with offset still moves right", 20, 0, 99, 1, {{170, 50, true}, {115, 50, false}, {50, 50, false}}},
    };
    for (const Case& c : cases) {
        Canvas canvas;
        const hosted::SettingsGuard settings({501, 201, c.offsetX, c.offsetY});
        drawFlatTrace(canvas, c.lastPos, c.mirror);
        for (const Pixel& p : c.pixels) {
            CHECK_EQ_WHY(canvas.black(p.x, p.y), p.black,
                         std::string(c.why) + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
        }
    }
}

}  // namespace
