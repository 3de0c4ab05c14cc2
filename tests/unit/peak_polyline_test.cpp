// The peak mode's emitter as pure pieces: the cut of a line to the reach
// rectangle, and the polyline's states (no point yet or after a gap, the
// current point beyond reach, the current point within reach) through the
// moves and lines they send.
#include "plot/peaks/peak_polyline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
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
    void emitWholePolyline(const PlotPoint* points, int count) {
        sent.push_back("P " + text(points[0]));
        emitPolyline(points + 1, count - 1);
    }
    static std::string text(const PlotPoint& p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
    std::vector<std::string> sent;
};

// Lines for the device to clip: the box plays no part.
const LineEnds kSentAsTheyAre{{-1, 1, -1, 1}, {false, true}, false};

// The clip box's columns: the view's widened by 2^14, but no further than
// 16 bits reach once shifted, and never narrower than the plot itself.
TEST(ClipBox, WidensTheViewsColumnsNoFurtherThanSixteenBitsReach) {
    struct Case {
        const char* why;
        std::int32_t first, last;
        std::int64_t shift;
        std::int64_t left, right;
    };
    const Case cases[] = {
        {"a narrow plot", 0, 399, 0, -16384, 16783},
        {"mirrored ends in either order", 399, 0, 0, -16384, 16783},
        {"a plot 16385 wide", 0, 16384, 0, -16384, 32767},
        {"a panel at offset 16000", 0, 399, 16000, -16384, 16767},
        {"a panel shifted left by 20000", 0, 399, -20000, -12768, 16783},
        {"a plot whose own columns pass 16 bits", 0, 399, 32600, -16384, 399},
        {"shifted below 16 bits", 0, 399, -40000, 0, 16783},
    };
    for (const Case& c : cases) {
        const PixelBox box = clipBoxAround(c.first, c.last, -3, 120, c.shift);
        EXPECT_EQ(box.left, c.left) << c.why;
        EXPECT_EQ(box.right, c.right) << c.why;
        EXPECT_EQ(box.bottom, -3) << c.why;
        EXPECT_EQ(box.top, 120) << c.why;
    }
}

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
            PeakPolyline<RecordingFrame> polyline(frame, reach, kSentAsTheyAre);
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
    PeakPolyline<RecordingFrame> polyline(frame, reach, kSentAsTheyAre);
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


// The pixels a one-pixel pen sets for a line from a to b, end excluded, by
// the rule in line_pixels.h worked out per step from the exact fraction.
std::set<std::pair<std::int64_t, std::int64_t>> linePixels(WholePoint a, WholePoint b, AxesTurned turned) {
    std::set<std::pair<std::int64_t, std::int64_t>> pixels;
    const std::int64_t dx = b.x - a.x, dy = b.y - a.y;
    const bool xMajor = std::abs(dx) > std::abs(dy);
    const std::int64_t n = xMajor ? std::abs(dx) : std::abs(dy);
    for (std::int64_t k = 0; k < n; ++k) {
        // The minor coordinate at step k is a + minor * k / n: the nearest
        // whole number, a tie to the smaller device coordinate.
        const std::int64_t minor = xMajor ? dy : dx, origin = xMajor ? a.y : a.x;
        const std::int64_t twice = 2 * (origin * n + minor * k);  // 2 n times the exact coordinate
        std::int64_t low = origin + (minor * k - ((minor * k) % n + n) % n) / n;  // floor
        const std::int64_t gap = twice - 2 * n * low;                                // 2 n times the fraction
        const bool turnedAxis = xMajor ? turned.y : turned.x;
        const std::int64_t nearest = gap > n ? low + 1 : gap < n ? low : (turnedAxis ? low + 1 : low);
        const std::int64_t major = (xMajor ? a.x : a.y) + (((xMajor ? dx : dy) > 0) ? k : -k);
        pixels.insert(xMajor ? std::make_pair(major, nearest) : std::make_pair(nearest, major));
    }
    return pixels;
}

// A frame that sets the pixels of the lines it is sent (moves start anew),
// each line drawn by the rule above.
struct PixelFrame {
    explicit PixelFrame(AxesTurned t) : turned(t) {}
    PlotPoint shifted(std::int32_t x, std::int32_t y) const { return {x, y}; }
    void emitShiftedMove(const PlotPoint& p) {
        pen = {p.x, p.y};
        corners.push_back(pen);
    }
    void emitWholePolyline(const PlotPoint* points, int count) {
        emitShiftedMove(points[0]);
        emitPolyline(points + 1, count - 1);
    }
    void emitPolyline(const PlotPoint* points, int count) {
        for (int k = 0; k < count; ++k) {
            const WholePoint to{points[k].x, points[k].y};
            for (const auto& p : linePixels(pen, to, turned)) pixels.insert(p);
            pen = to;
            corners.push_back(to);
        }
    }
    AxesTurned turned;
    WholePoint pen{0, 0};
    std::set<std::pair<std::int64_t, std::int64_t>> pixels;
    std::vector<WholePoint> corners;  // every point sent but moves
};

std::set<std::pair<std::int64_t, std::int64_t>> inBox(const std::set<std::pair<std::int64_t, std::int64_t>>& pixels,
                                                      const PixelBox& box) {
    std::set<std::pair<std::int64_t, std::int64_t>> kept;
    for (const auto& p : pixels) {
        if (box.holds({p.first, p.second})) kept.insert(p);
    }
    return kept;
}

// Polylines through far points, with lines cut at the box: inside it the
// pixels of the lines sent as they are, for every orientation of the axes,
// and no point sent outside it.
TEST(PeakPolyline, LinesCutAtTheBoxSetTheSamePixelsInside) {
    const PixelBox box{-20, 60, 0, 40};
    const ReachRectangle reach{-1e6, 1e6, -1e6, 1e6};
    struct Case {
        const char* why;
        std::vector<PeakPoint> points;
    };
    std::vector<Case> cases = {
        {"up through the top and back, a column apart", {{10, 20}, {11, 5000}, {12, 21}, {13, -3000}, {14, 10}}},
        {"within one column far above and below", {{30, 10}, {30, 90000}, {30, -90000}, {30, 35}}},
        {"crossing the whole band both ways", {{0, -500}, {3, 700}, {6, -900}, {9, 1100}}},
        {"shallow lines leaving by the sides", {{0, 10}, {-5000, 13}, {40, 12}, {7000, 39}, {50, 1}}},
        {"through the corners", {{-30, -10}, {70, 50}, {-30, 50}, {70, -10}}},
        {"outside on one side throughout", {{0, 100}, {5, 200}, {9, 150}}},
        {"outside above, then below, then inside", {{0, 100}, {1, -100}, {2, 20}, {3, 21}}},
        {"steep ties: even rises a column apart", {{10, 38}, {11, 80}, {12, 2}, {13, -40}, {14, 39}}},
        {"shallow ties: even runs a row apart", {{-18, 39}, {2000, 40}, {-18, 41}, {-3000, 38}}},
    };
    // Random polylines reaching far beyond the box.
    std::mt19937 random(11);
    for (int n = 0; n < 100; ++n) {
        Case c{"random", {}};
        for (int k = 0; k < 12; ++k) {
            const std::int64_t reachOut = (random() % 3 == 0) ? 2000 : 60;
            c.points.push_back({static_cast<double>(static_cast<std::int64_t>(random() % (2 * reachOut + 1)) - reachOut + 20),
                                static_cast<double>(static_cast<std::int64_t>(random() % (2 * reachOut + 1)) - reachOut + 20)});
        }
        cases.push_back(c);
    }
    for (const AxesTurned turned : {AxesTurned{false, true}, AxesTurned{true, true}, AxesTurned{false, false}}) {
        for (const Case& c : cases) {
            PixelFrame whole(turned), cut(turned);
            for (auto [frame, cutting] : {std::pair{&whole, false}, std::pair{&cut, true}}) {
                PeakPolyline<PixelFrame> polyline(*frame, reach, {box, turned, cutting});
                polyline.start(c.points.front());
                for (std::size_t k = 1; k < c.points.size(); ++k) polyline.lineTo(c.points[k]);
                polyline.flush();
            }
            EXPECT_EQ(inBox(cut.pixels, box), inBox(whole.pixels, box)) << c.why;
            for (const WholePoint& p : cut.corners) EXPECT_TRUE(box.holds(p)) << c.why << ": " << p.x << " " << p.y;
        }
    }
}

TEST(LinePixels, StepsInTheBoxAndTheirCornersFollowTheRule) {
    const PixelBox box{0, 30, 0, 20};
    std::mt19937 random(5);
    for (int n = 0; n < 3000; ++n) {
        const WholePoint a{static_cast<std::int64_t>(random() % 121) - 45, static_cast<std::int64_t>(random() % 101) - 40};
        const WholePoint b{static_cast<std::int64_t>(random() % 121) - 45, static_cast<std::int64_t>(random() % 101) - 40};
        const AxesTurned turned{random() % 2 == 0, random() % 2 == 0};
        const LinePixels line(a, b, turned);
        const auto expected = inBox(linePixels(a, b, turned), box);
        std::int64_t first = 0, last = 0;
        if (!line.within(box, first, last)) {
            EXPECT_TRUE(expected.empty());
            continue;
        }
        std::set<std::pair<std::int64_t, std::int64_t>> visited;
        for (std::int64_t k = first; k <= last; ++k) visited.insert({line.at(k).x, line.at(k).y});
        EXPECT_EQ(visited, expected);
        // The corners, joined by lines along an axis or a diagonal, set
        // the pixels of the steps first .. last - 1 and end on last's.
        std::vector<WholePoint> corners;
        line.corners(first, last, [&](const WholePoint& p) { corners.push_back(p); });
        std::set<std::pair<std::int64_t, std::int64_t>> drawn;
        for (std::size_t k = 0; k + 1 < corners.size(); ++k) {
            const std::int64_t dx = corners[k + 1].x - corners[k].x, dy = corners[k + 1].y - corners[k].y;
            EXPECT_TRUE(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy));
            for (const auto& p : linePixels(corners[k], corners[k + 1], turned)) drawn.insert(p);
        }
        drawn.insert({line.at(last).x, line.at(last).y});
        EXPECT_EQ(drawn, visited);
        EXPECT_EQ(corners.back(), line.at(last));
    }
}

}  // namespace
}  // namespace grafolin
