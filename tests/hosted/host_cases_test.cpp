// The table of drawings every real host draws (tests/hosts/cases.txt), drawn
// here through the C bindings: the same inputs and the same expected pixels
// as the Pascal and Node.js hosts.
#include <windows.h>

#include <cmath>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "dib_canvas.h"
#include "grafolin_dll.h"

namespace {

using hosted::dll;

// One pixel of the expected drawing, in canvas coordinates. The case file writes black as a
// number, and any nonzero value means black.
struct Probe {
    int x, y;
    bool black;
};

// One drawing as the case file gives it. settings holds the two DrawSetReso arguments and then the
// two DrawSetOffset arguments. request holds viewStart, viewEnd, valueTop, valueBottom, width,
// height, mirror and scaleMode, in the order the drawing calls take them.
struct HostCase {
    std::string name;
    int entry = 0, canvasWidth = 0, canvasHeight = 0;
    std::int32_t settings[4] = {};
    std::int32_t request[8] = {};
    std::vector<std::int32_t> samples;
    // The segment table as raw bytes, because its length depends on the segment count. It is cast
    // to SegmentTable where it is used.
    std::vector<unsigned char> table;
    std::vector<Probe> probes;
};

// Blank lines are skipped only in front of a name; inside a case a blank line counts as one of its
// four number lines. A file that cannot be opened gives an empty list, which the caller's check of
// the case count reports.
std::vector<HostCase> readCases(const char* path) {
    std::ifstream in(path);
    std::vector<HostCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        HostCase c;
        c.name = line;
        // The numbers take four lines: the call, the samples, the segments
        // and the probes.
        std::string numbers, more;
        // The added space keeps the last number of one line apart from the first of the next: 3
        // and 4 would otherwise read as 34.
        for (int k = 0; k < 4 && std::getline(in, more); ++k) numbers += more + " ";
        std::istringstream n(numbers);
        n >> c.entry >> c.canvasWidth >> c.canvasHeight;
        for (auto& v : c.settings) n >> v;
        for (auto& v : c.request) n >> v;
        int count = 0, base = 0, spikes = 0;
        n >> count >> base >> spikes;
        // Samples are a flat run with exceptions: count 5, base 10 and one spike "2 90" give 10,
        // 10, 90, 10, 10. A spike's index has to lie in 0 to count - 1.
        c.samples.assign(static_cast<std::size_t>(count), base);
        for (int k = 0; k < spikes; ++k) {
            int at = 0, value = 0;
            n >> at >> value;
            c.samples[static_cast<std::size_t>(at)] = value;
        }
        int segments = 0;
        n >> segments;
        c.table.assign(GRAFOLIN_SEGMENT_TABLE_SIZE(segments), 0);
        auto* table = reinterpret_cast<SegmentTable*>(c.table.data());
        table->count = segments;
        for (int k = 0; k < segments; ++k) {
            // A step is written as numerator and denominator, so 1 and 3 give the double nearest
            // to one third with no decimal rounding in the text.
            double num = 0, den = 1;
            TraceSegment& s = table->segments[k];
            n >> num >> den >> s.firstIndex >> s.lastIndex >> s.startPos >> s.endPos;
            s.step = num / den;
        }
        int probes = 0;
        n >> probes;
        for (int k = 0; k < probes; ++k) {
            Probe p{};
            int black = 0;
            n >> p.x >> p.y >> black;
            p.black = black != 0;
            c.probes.push_back(p);
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

// The case file's path comes from the environment. The fixed case count makes a shortened or
// unread file fail instead of passing with fewer drawings, and has to be changed along with the
// table.
HOSTED_TEST(host_cases, EveryHostsTableDrawsTheExpectedPixels) {
    const char* path = std::getenv("GRAFOLIN_HOST_CASES");
    CHECK(path != nullptr);
    if (path == nullptr) return;
    const auto cases = readCases(path);
    CHECK_EQ(cases.size(), 11u);
    for (const HostCase& c : cases) {
        hosted::DibCanvas canvas(c.canvasWidth, c.canvasHeight);
        dll().DrawSetReso(c.settings[0], c.settings[1]);
        dll().DrawSetOffset(c.settings[2], c.settings[3]);
        const std::int32_t* r = c.request;
        const auto* table = reinterpret_cast<const SegmentTable*>(c.table.data());
        const auto w = static_cast<short>(r[4]), h = static_cast<short>(r[5]), m = static_cast<short>(r[6]),
                   s = static_cast<short>(r[7]);
        // The narrower copies are made for every case, whichever entry it uses. Conversion to 16
        // unsigned bits wraps, so -1 becomes 65535, and entries 2 and 4 need samples from 0 to
        // 65535 to keep their values.
        const std::vector<std::uint16_t> narrow(c.samples.begin(), c.samples.end());
        const std::vector<std::int16_t> signed16(c.samples.begin(), c.samples.end());
        // Doubles and floats, INT32_MIN standing for a gap.
        std::vector<double> doubles;
        for (const std::int32_t v : c.samples) doubles.push_back(v == INT32_MIN ? std::nan("") : v);
        // A float holds whole numbers exactly up to 2^24; 16777217 would become 16777216.
        const std::vector<float> floats(doubles.begin(), doubles.end());
        // An entry number without a case below leaves -1 here, so the check for 0 fails instead of
        // passing without a drawing.
        short result = -1;
        switch (c.entry) {
            case 1: result = dll().DrawGraph(canvas.dc(), c.samples.data(), table, r[0], r[1], r[2], r[3], w, h, m, s); break;
            case 2: result = dll().DrawGraph2(canvas.dc(), narrow.data(), table, r[0], r[1], r[2], r[3], w, h, m, s); break;
            case 3:
                result = dll().DrawGraphPeaks(canvas.dc(), c.samples.data(), table, r[0], r[1], r[2], r[3], w, h, m, s);
                break;
            case 4:
                result = dll().DrawGraph2Peaks(canvas.dc(), narrow.data(), table, r[0], r[1], r[2], r[3], w, h, m, s);
                break;
            case 5: {
                // The summary is built from the very samples drawn, and freed only after the
                // drawing that uses it.
                GrafolinSummary* summary =
                    dll().DrawSummaryCreate(c.samples.data(), static_cast<std::int32_t>(c.samples.size()));
                CHECK_EQ_WHY(summary != nullptr, true, c.name);
                result = dll().DrawGraphSummary(canvas.dc(), c.samples.data(), table, r[0], r[1], r[2], r[3], w, h, m,
                                                s, summary);
                CHECK_EQ_WHY(dll().DrawSummaryFree(summary), 1, c.name);
                break;
            }
            case 6:
                result = dll().DrawGraph64fPeaks(canvas.dc(), doubles.data(), table, r[0], r[1], r[2], r[3], w, h, m, s);
                break;
            case 7: {
                GrafolinSummary* summary = dll().DrawSummary32fCreate(floats.data(), static_cast<std::int32_t>(floats.size()));
                CHECK_EQ_WHY(summary != nullptr, true, c.name);
                result = dll().DrawGraph32fSummary(canvas.dc(), floats.data(), table, r[0], r[1], r[2], r[3], w, h, m, s,
                                                   summary);
                CHECK_EQ_WHY(dll().DrawSummaryFree(summary), 1, c.name);
                break;
            }
            case 8:
                result = dll().DrawGraph16s(canvas.dc(), signed16.data(), table, r[0], r[1], r[2], r[3], w, h, m, s);
                break;
            case 9: {
                // The band asked of the view, then the drawing in it.
                GrafolinSummary* summary = dll().DrawSummary64fCreate(doubles.data(), static_cast<std::int32_t>(doubles.size()));
                CHECK_EQ_WHY(summary != nullptr, true, c.name);
                GrafolinExtremes e{};
                // The extremes replace the case's own band: e.greatest and e.least go where the
                // other entries pass r[2] and r[3]. Width, mirror and scale mode must match those
                // of the drawing, so that both calls are asked about the same view.
                CHECK_EQ_WHY(dll().DrawViewExtremes(GRAFOLIN_DOUBLE, doubles.data(), table, r[0], r[1], w, m, s, summary, -1, &e),
                             1, c.name);
                // Each case of this entry is expected to report 1 here, so a new one has to keep
                // that true.
                CHECK_EQ_WHY(e.gaps, 1, c.name);
                result = dll().DrawGraph64fSummary(canvas.dc(), doubles.data(), table, r[0], r[1], e.greatest, e.least, w, h,
                                                   m, s, summary);
                CHECK_EQ_WHY(dll().DrawSummaryFree(summary), 1, c.name);
                break;
            }
        }
        CHECK_EQ_WHY(result, 0, c.name);
        // Only the listed pixels are compared; a difference anywhere else in the canvas goes
        // unnoticed.
        for (const Probe& p : c.probes) {
            CHECK_EQ_WHY(canvas.black(p.x, p.y), p.black,
                         c.name + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
        }
    }
    // The last case's settings would otherwise stay in force in the DLL for whatever draws next in
    // this process.
    dll().DrawSetReso(501, 201);
    dll().DrawSetOffset(0, 0);
}

}  // namespace
