// Benchmarks of Grafolin.dll with the real GDI, drawing into a 1000 x 400
// 24-bit DIB section. Each drawing call is set beside two figures:
//   the limit        the very same device calls (recorded into an enhanced
//                    metafile, then replayed on the same context), so the
//                    difference is the library's own cost;
//   the alternative  what a host would otherwise write: every sample mapped
//                    to a point and drawn with one Polyline, GDI clipping.
// Every figure is the median of repeated calls. Prints a Markdown table and
// writes performance-chart.png (time per call against N, log axes).
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_signal.h"
#include "bench_chart.h"
#include "bench_timing.h"
#include "dib_canvas.h"
#include "emf_records.h"
#include "grafolin_dll.h"
#include "trace_cases.h"

namespace {

using bench::medianMicroseconds;
using bench::replay;
using hosted::dll;
using grafolin::test::DeviceCall;
using grafolin::test::Op;

// main builds a signal and a one-segment table for each size, wraps the library call in a Drawing,
// and passes it to measure, which records its device calls once and then times the call and their
// replay on one shared canvas. Each resulting Row is printed at once; the 32-bit rows are also
// kept for the chart at the end. The closures capture samples and tables by reference, so a
// Drawing has to be measured while its data is in scope. The metafile writer is timed separately,
// against plain system calls.
constexpr int kWidth = 1000;
constexpr int kHeight = 400;

using Canvas = hosted::DibCanvas;

// Counts the end points of moves and lines only, so state changes such as clipping or mapping
// calls do not show in the points column.
int pointsIn(const std::vector<DeviceCall>& calls) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const DeviceCall& c) {
        return c.op == Op::MoveTo || c.op == Op::LineTo;
    }));
}

// draw runs both on a recording context and on the canvas, so it must use the HDC it is passed and
// no other.
struct Drawing {
    std::string label;
    std::int32_t count;
    std::function<void(HDC)> draw;
    std::function<void(HDC)> alternative;  // empty where no alternative is measured
};

// Times are in microseconds; an alternative of 0 means that none was measured.
struct Row {
    std::string label;
    std::int32_t count;
    double library, limit, alternative;
    int points;
};

// The library and its limit are timed in turns, so drift of the machine falls on both. The
// alternative is timed afterwards, by itself. The replay keeps its default batch of 1, so each
// recorded line goes out as its own LineTo.
Row measure(const Canvas& canvas, const Drawing& d) {
    const auto calls = hosted::recordCalls(d.draw);
    Row row{d.label, d.count, 0, 0, 0, pointsIn(calls)};
    const auto both = medianMicroseconds({[&] { d.draw(canvas.dc()); }, [&] { replay(canvas.dc(), calls); }});
    row.library = both[0];
    row.limit = both[1];
    if (d.alternative) row.alternative = medianMicroseconds([&] { d.alternative(canvas.dc()); });
    return row;
}

// The alternative: every sample becomes a point, clipped by GDI to the plot.
class PolylineHost {
public:
    // Keeps a reference to the samples, which must outlive this object. The points are allocated
    // here, so that draw's time holds only the mapping and the GDI calls.
    explicit PolylineHost(const std::vector<std::int32_t>& samples) : samples_(samples), points_(samples.size()) {}
    void draw(HDC dc) {
        // The first sample falls on column 0 and the last on column 999, so at least two samples
        // are needed. With 10000 samples about ten share each column.
        const double columnsPerPosition = (kWidth - 1) / static_cast<double>(samples_.size() - 1);
        // 399 / 10000 = 0.0399 rows per value: the band's top, 10000, maps to row 1, and a peak of
        // 16011 to row -238, which the clip cuts off.
        const double rowsPerValue = (kHeight - 1) / static_cast<double>(bench::kBandTop - bench::kBandBottom);
        for (std::size_t i = 0; i < samples_.size(); ++i) {
            points_[i].x = static_cast<LONG>(i * columnsPerPosition + 0.5);
            points_[i].y = static_cast<LONG>(kHeight - (samples_[i] - bench::kBandBottom) * rowsPerValue + 0.5);
        }
        // IntersectClipRect can only shrink the clip region, so the context is restored to keep
        // this clip out of later drawings on the same canvas.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, 0, 0, kWidth, kHeight);
        Polyline(dc, points_.data(), static_cast<int>(points_.size()));
        RestoreDC(dc, saved);
    }

private:
    const std::vector<std::int32_t>& samples_;
    std::vector<POINT> points_;
};

// One segment over all the samples, its span being the last sample's position: 100 samples 10
// apart give 99 * 10 = 990.
std::vector<unsigned char> tableFor(std::int32_t count, double step) {
    const auto span = static_cast<std::int32_t>((count - 1) * step);
    return grafolin::test::segmentTableBytes({{step, 0, count - 1, 0, span}}, 1);
}

// A view of the same bytes, not a copy: the vector must stay alive and unchanged while the table
// is in use.
const SegmentTable* asTable(const std::vector<unsigned char>& bytes) {
    return reinterpret_cast<const SegmentTable*>(bytes.data());
}

// A ratio to limit of 1.000 means no cost beyond the device calls; a ratio to alternative below 1
// means the library is faster than the Polyline. Both alternative columns show a dash where
// nothing was measured.
void printRow(const Row& r) {
    char alternative[64] = "-";
    char ratio[64] = "-";
    if (r.alternative > 0) {
        std::snprintf(alternative, sizeof alternative, "%.1f", r.alternative);
        std::snprintf(ratio, sizeof ratio, "%.3f", r.library / r.alternative);
    }
    std::printf("| %s | %d | %.1f | %.1f | %.3f | %s | %s | %d |\n", r.label.c_str(), r.count, r.library, r.limit,
                r.library / r.limit, alternative, ratio, r.points);
    // Shows each row as soon as it is measured, even when the output goes to a file or a pipe.
    std::fflush(stdout);
}

// Time per call against N on log axes: the library, its limit and the
// alternative.
void saveChart(const std::vector<Row>& rows, const wchar_t* file) {
    // The limit comes first because it is wide and pale: the library's thin line, drawn last,
    // stays visible on top even where the two coincide.
    std::vector<bench::ChartSeries> series = {{"limit (same GDI calls)", RGB(140, 210, 150), 7, {}},
                                              {"alternative (Polyline)", RGB(200, 60, 30), 2, {}},
                                              {"library", RGB(20, 70, 170), 2, {}}};
    for (const Row& r : rows) {
        series[0].points.push_back({static_cast<double>(r.count), r.limit});
        series[1].points.push_back({static_cast<double>(r.count), r.alternative});
        series[2].points.push_back({static_cast<double>(r.count), r.library});
    }
    // Exponents 3 to 7 match main's sweep from 1000 to 10000000 samples; a change to one needs a
    // change to the other.
    bench::saveChart("_DrawGraph@44, one dense segment: time per call against samples (N)", series, 3, 7, file);
}

}  // namespace

int main() {
    Canvas canvas(kWidth, kHeight);
    // Set once, before the first drawing, so that every row is measured under the same settings.
    dll().DrawSetReso(501, 201);
    dll().DrawSetOffset(0, 0);
    std::printf("| drawing | N | library (us/call) | limit (us/call) | ratio to limit | alternative (us/call) | "
                "ratio to alternative | points |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");

    std::vector<Row> dense32;
    for (std::int32_t n : {1000, 10000, 100000, 1000000, 10000000}) {
        const auto samples = bench::benchSamples(n);
        // The signal stays between 4488 and 16011, which fits signed and unsigned 16-bit samples,
        // so the conversions here and below keep every value and all sample types draw the same
        // trace.
        const auto samples16 = bench::benchSamples16(samples);
        const auto table = tableFor(n, 1.0);
        PolylineHost host(samples);
        const Drawing wide{"_DrawGraph@44 dense", n,
                           [&](HDC dc) {
                               dll().DrawGraph(dc, samples.data(), asTable(table), 0, n - 1, bench::kBandTop,
                                                    bench::kBandBottom, kWidth, kHeight, 0, 1);
                           },
                           [&](HDC dc) { host.draw(dc); }};
        const Drawing narrow{"_DrawGraph2@44 dense", n,
                             [&](HDC dc) {
                                 dll().DrawGraph2(dc, samples16.data(), asTable(table), 0, n - 1,
                                                       bench::kBandTop, bench::kBandBottom, kWidth, kHeight, 0, 1);
                             },
                             {}};
        // Only this row is kept for the chart: of the drawings in the sweep, it alone has an
        // alternative to plot.
        dense32.push_back(measure(canvas, wide));
        printRow(dense32.back());
        printRow(measure(canvas, narrow));
        // The same values as signed 16-bit, float and double samples.
        const std::vector<std::int16_t> samples16s(samples.begin(), samples.end());
        const std::vector<float> samples32f(samples.begin(), samples.end());
        const std::vector<double> samples64f(samples.begin(), samples.end());
        printRow(measure(canvas, {"_DrawGraph16s@44 dense", n,
                                  [&](HDC dc) {
                                      dll().DrawGraph16s(dc, samples16s.data(), asTable(table), 0, n - 1, bench::kBandTop,
                                                         bench::kBandBottom, kWidth, kHeight, 0, 1);
                                  },
                                  {}}));
        printRow(measure(canvas, {"_DrawGraph32f@52 dense", n,
                                  [&](HDC dc) {
                                      dll().DrawGraph32f(dc, samples32f.data(), asTable(table), 0, n - 1, bench::kBandTop,
                                                         bench::kBandBottom, kWidth, kHeight, 0, 1);
                                  },
                                  {}}));
        printRow(measure(canvas, {"_DrawGraph64f@52 dense", n,
                                  [&](HDC dc) {
                                      dll().DrawGraph64f(dc, samples64f.data(), asTable(table), 0, n - 1, bench::kBandTop,
                                                         bench::kBandBottom, kWidth, kHeight, 0, 1);
                                  },
                                  {}}));
    }

    // One segment of `count` samples `step` apart, drawn by _DrawGraph@44 in
    // the given scale mode, beside its limit.
    auto single = [&](const char* label, std::int32_t count, double step, short scaleMode) {
        const auto samples = bench::benchSamples(count);
        const auto table = tableFor(count, step);
        // The same formula as tableFor's span, so the view takes in exactly the whole segment.
        const auto viewEnd = static_cast<std::int32_t>((count - 1) * step);
        printRow(measure(canvas, {label, count,
                                  [&](HDC dc) {
                                      dll().DrawGraph(dc, samples.data(), asTable(table), 0, viewEnd, bench::kBandTop,
                                                      bench::kBandBottom, kWidth, kHeight, 0, scaleMode);
                                  },
                                  {}}));
    };
    // Neighbouring samples lie about ten columns apart, the opposite of the dense rows, where
    // columns hold one or more samples.
    single("_DrawGraph@44 sparse", 100, 10.0, 1);  // 100 samples across 1000 columns
    single("_DrawGraph@44 layout mode", 100000, 1.0, 0);  // the default 501 x 201 grid

    // The writer beside a bare size query, conversion and file write.
    {
        const auto samples = bench::benchSamples(100000);
        const auto table = tableFor(100000, 1.0);
        // With no file name the metafile is kept in memory, and with no reference context it takes
        // the screen's resolution.
        HDC recorder = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        dll().DrawGraph(recorder, samples.data(), asTable(table), 0, 99999, bench::kBandTop, bench::kBandBottom,
                             kWidth, kHeight, 0, 1);
        HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
        // Both calls run many times over, so each run writes over the file left by the one before.
        const auto times = medianMicroseconds({[&] { dll().CreateAPMFile(metafile, "bench.apm", 0, 0, kWidth, kHeight); }, [&] {
            HDC screen = GetDC(nullptr);
            // With a null buffer the call only returns the size needed; the second call does the
            // conversion into a buffer of that size.
            const UINT size = GetWinMetaFileBits(metafile, 0, nullptr, MM_TEXT, screen);
            std::vector<BYTE> bits(size);
            GetWinMetaFileBits(metafile, size, bits.data(), MM_TEXT, screen);
            ReleaseDC(nullptr, screen);
            const BYTE header[22] = {};
            HANDLE file = CreateFileA("bare.apm", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD written = 0;
            WriteFile(file, header, sizeof header, &written, nullptr);
            WriteFile(file, bits.data(), size, &written, nullptr);
            CloseHandle(file);
        }});
        // The results come back in the order of the calls. The bare sequence takes the limit's
        // column in the row below.
        const double library = times[0], bare = times[1];
        std::printf("| _CreateAPMFile@24 (metafile of a 100000-sample drawing) | - | %.1f | %.1f | %.3f | - | - | - |\n",
                    library, bare, library / bare);
        // Deleted only after the timing, since every timed call reads the metafile.
        DeleteEnhMetaFile(metafile);
    }

    saveChart(dense32, L"performance-chart.png");
    std::printf("\nchart: performance-chart.png\n");
    return 0;
}
