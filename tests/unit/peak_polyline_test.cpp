// The peak mode's emitter as pure pieces: the cut of a line to the reach
// rectangle, and the polyline's states (no point yet or after a gap, the
// current point beyond reach, the current point within reach) through the
// moves and lines they send.
#include "plot/peak_polyline.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace grafolin {
namespace {

TEST(ReachCut, KeepsThePartOfALineInsideTheRectangle) {
    const ReachRectangle reach{0, 100, 0, 50};  // left, right, bottom, top
    struct Case {
        const char* why;
        PeakPoint p, q;
        bool meets;
        double t0, t1;
    };
    const Case cases[] = {
        {"a miss beside the rectangle", {-10, -10}, {-5, 60}, false, 0, 0},
        {"a miss past a corner", {-10, 45}, {10, 65}, false, 0, 0},
        {"wholly inside", {10, 10}, {20, 20}, true, 0, 1},
        {"entering", {-10, 10}, {10, 10}, true, 0.5, 1},
        {"leaving", {90, 10}, {110, 10}, true, 0, 0.5},
        {"passing through", {-50, 25}, {150, 25}, true, 0.25, 0.75},
        {"passing through top to bottom", {50, 150}, {50, -50}, true, 0.5, 0.75},
        {"along an edge", {0, 0}, {100, 0}, true, 0, 1},
        {"through a corner", {-10, 60}, {10, 40}, true, 0.5, 1},
        {"a point on an edge", {100, 50}, {100, 50}, true, 0, 1},
    };
    for (const Case& c : cases) {
        double t0 = -1, t1 = -1;
        EXPECT_EQ(reach.cut(c.p, c.q, t0, t1), c.meets) << c.why;
        if (!c.meets) continue;
        EXPECT_EQ(t0, c.t0) << c.why;
        EXPECT_EQ(t1, c.t1) << c.why;
    }
}

// A frame that records what the polyline sends, as text: "M x y" for a move,
// "L x y" for each point of a batch, "|" after each batch.
struct RecordingFrame {
    PlotPoint shifted(std::int32_t x, std::int32_t y) const { return {x, y}; }
    void emitShiftedMove(const PlotPoint& p) { sent.push_back("M " + text(p)); }
    void emitPolyline(const PlotPoint* points, int count) {
        for (int k = 0; k < count; ++k) sent.push_back("L " + text(points[k]));
        sent.push_back("|");
    }
    static std::string text(const PlotPoint& p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
    std::vector<std::string> sent;
};

TEST(PeakPolyline, EachStateSendsWhatItsNextPointNeeds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double far = 1e9;
    const ReachRectangle reach{-100, 100, -100, 100};
    struct Case {
        const char* why;
        std::vector<PeakPoint> points;  // the first starts the segment
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"within reach throughout: one move, one batch", {{1, 2}, {3, 4}, {5, 6}}, {"M 1 2", "L 3 4", "L 5 6", "|"}},
        {"a single point: the move only", {{1, 2}}, {"M 1 2"}},
        {"leaving reach: the line is cut where it leaves", {{0, 0}, {0, far}}, {"M 0 0", "L 0 100", "|"}},
        {"coming back: a move to where it enters", {{0, 0}, {0, far}, {10, 0}},
         {"M 0 0", "L 0 100", "|", "M 10 100", "L 10 0", "|"}},
        {"starting beyond reach: the first line enters", {{0, -far}, {0, 0}}, {"M 0 -100", "L 0 0", "|"}},
        {"beyond reach throughout: nothing", {{far, far}, {far, -far}}, {}},
        {"passing through from beyond to beyond", {{-far, 0}, {far, 0}}, {"M -100 0", "L 100 0", "|"}},
        {"a point not a number: a gap, then a move", {{1, 1}, {2, 2}, {nan, 0}, {4, 4}, {5, 5}},
         {"M 1 1", "L 2 2", "|", "M 4 4", "L 5 5", "|"}},
        {"a segment starting on a point not a number", {{nan, nan}, {4, 4}, {5, 5}}, {"M 4 4", "L 5 5", "|"}},
    };
    for (const Case& c : cases) {
        RecordingFrame frame;
        {
            PeakPolyline<RecordingFrame> polyline(frame, reach);
            polyline.start(c.points.front());
            for (std::size_t k = 1; k < c.points.size(); ++k) polyline.lineTo(c.points[k]);
            polyline.flush();
        }
        EXPECT_EQ(frame.sent, c.sent) << c.why;
    }
}

TEST(PeakPolyline, BatchesFullBuffersAndStartsEachSegmentAnew) {
    const ReachRectangle reach{-1e6, 1e6, -1e6, 1e6};
    RecordingFrame frame;
    PeakPolyline<RecordingFrame> polyline(frame, reach);
    polyline.start({0, 0});
    for (int k = 1; k <= 600; ++k) polyline.lineTo({static_cast<double>(k), 0});
    polyline.start({7, 7});  // a new segment: what was batched goes first
    polyline.lineTo({8, 8});
    polyline.flush();
    std::vector<std::size_t> bars;
    for (std::size_t k = 0; k < frame.sent.size(); ++k) {
        if (frame.sent[k] == "|") bars.push_back(k);
    }
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0], 1u + 512u) << "a full batch of 512 points";
    EXPECT_EQ(frame.sent[bars[1] + 1], "M 7 7");
    EXPECT_EQ(frame.sent[bars[1] - 1], "L 600 0");
}

}  // namespace
}  // namespace grafolin
