// Benchmarks of the peak-preserving traces under Wine, into a 1000 x 400
// 24-bit DIB section, at 10^5 to 10^8 samples, each row side by side:
//   library     _DrawGraphPeaks@44 (or _DrawGraph2Peaks@44)
//   limit       the bare SIMD minimum and maximum scan of the same samples,
//               plus the bare replay of the very calls the library made
//   thinning    _DrawGraph@44 (or _DrawGraph2@44) on the same data
//   naive       a host's Polyline of every sample, clipped to the band, with
//               the same pixels (checked at 10^7)
// Medians of five calls (the naive host: of one call from 10^7 up). Prints a
// Markdown table and writes peaks-chart.png.
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <emmintrin.h>

#include "bench_chart.h"
#include "bench_signal.h"
#include "bench_timing.h"
#include "dib_canvas.h"
#include "emf_records.h"
#include "grafolin_dll.h"
#include "plot/scan/scan_kernels.h"
#include "trace_cases.h"

namespace {

using bench::medianMicroseconds;
using hosted::dll;

// Times drawing calls of the library under test against reference costs and prints the results as
// Markdown tables. main generates the same pseudo-random data for one sample type and count at a
// time, then hands it with the matching library entry points to a measuring template. The drawing
// templates first record the GDI calls a drawing makes, then time the drawing, a bare replay of
// those calls and an alternative, all on one shared canvas. Summary benchmarks add a create step
// before and a free step after the last drawing that uses the summary. One environment variable
// picks a subset of the tables, another changes the counts of the gap table.
constexpr int kWidth = 1000;
constexpr int kHeight = 400;

// Spiky data: quiet noise with one-sample spikes far apart, so a thinning
// walk misses most of them.
template <typename Sample>
std::vector<Sample> spikySamples(std::int32_t count) {
    // The generator starts from a fixed seed and wraps modulo 2^32, so repeated calls give
    // identical data, and the sample types differ only in storage. The callers rely on this when
    // they regenerate samples for another gap pattern and compare the rows.
    std::vector<Sample> samples(static_cast<std::size_t>(count));
    std::uint32_t noise = 99;
    for (std::int32_t i = 0; i < count; ++i) {
        noise = noise * 1664525u + 1013904223u;
        // The top byte is 0 to 255, so quiet values lie in 4872 to 5127. Spikes move them to 8872
        // to 9127 or 872 to 1127, and a sample that meets both conditions cancels out. All of
        // these fit int16 and uint16 and are exact in float, so the cast loses nothing.
        std::int32_t v = 5000 + static_cast<std::int32_t>(noise >> 24) - 128;
        if (noise % 9973 == 0) v += 4000;  // a one-sample spike
        if (noise % 10007 == 0) v -= 4000;
        samples[static_cast<std::size_t>(i)] = static_cast<Sample>(v);
    }
    return samples;
}

// The naive host: every sample's point by the documented rule, drawn with
// Polyline in chunks that share their end points, clipped to the band.
template <typename Sample>
void naivePolyline(HDC dc, const std::vector<Sample>& samples) {
    // Needs at least two samples, since one would make posPerColumn zero and divide by it. Only
    // the 32-bit integer runs come here, so no gap has to be turned into a coordinate.
    const auto n = static_cast<std::int32_t>(samples.size());
    // First and last samples land on columns 0 and 999. For n = 100,000 a column is 99,999 / 999,
    // about 100.1 samples: sample 50 gives 0.4995 and rounds to column 0, sample 51 gives 0.5095
    // and rounds to column 1.
    const double posPerColumn = static_cast<double>(n - 1) / (kWidth - 1);
    const double rowsPerValue = (kHeight - 1) / static_cast<double>(bench::kBandTop - bench::kBandBottom);
    const int saved = SaveDC(dc);
    // The wide horizontal limits leave the columns unclipped. The lower edge of a clip rectangle
    // is exclusive, so kHeight + 1 is needed to keep row 400, where a value of kBandBottom is
    // drawn.
    IntersectClipRect(dc, -100000, 0, 100000, kHeight + 1);
    std::vector<POINT> chunk;
    chunk.reserve(1 << 20);
    for (std::int32_t i = 0; i < n; ++i) {
        const double column = static_cast<double>(i) / posPerColumn;
        // Adding 0.49 before truncating sends an exact half downwards: 10.5 becomes 10.99 and then
        // 10, while 10.6 becomes 11.09 and then 11. Rounding with 0.5 instead would move such
        // points by a row and show up in the pixel comparison.
        const double row = std::trunc((static_cast<double>(samples[static_cast<std::size_t>(i)]) - bench::kBandBottom) *
                                          rowsPerValue +
                                      0.49);
        // Rows count upwards from the bottom while y grows downwards. kBandBottom gives row 0 and
        // y = 400, and kBandTop gives row 399 and y = 1.
        chunk.push_back({static_cast<LONG>(column + 0.5), kHeight - static_cast<LONG>(row + 0.5)});
        // clear() keeps the capacity, so later chunks fill to the same size without reallocating.
        // The second condition flushes the remainder. Should the last sample come directly after a
        // flush, the chunk still holds two points, the carried one and the new one, which is the
        // least Polyline can draw.
        if (chunk.size() == chunk.capacity() || i == n - 1) {
            Polyline(dc, chunk.data(), static_cast<int>(chunk.size()));
            const POINT last = chunk.back();
            chunk.clear();
            // Carrying the last point over draws the segment between two chunks. Polyline also
            // leaves out the final pixel of a cosmetic line, and the next chunk supplies it by
            // starting there.
            chunk.push_back(last);
        }
    }
    RestoreDC(dc, saved);
}

// One line of the first table, with its times in microseconds per call. A naive time of 0 means it
// was not measured and prints as a dash.
struct PeakRow {
    std::string label;
    std::int32_t count;
    double library, scan, replay, thinning, naive;
    // Counts the MoveTo and LineTo calls the library issued, not the samples.
    int points;
};

// A plain read of every sample, by the fastest scan this processor runs:
// its least and greatest, no indices (gaps caught).
template <typename Sample>
grafolin::SampleRange32 plainScan(const Sample* p, std::size_t n) {
    Sample least = 0, greatest = 0;
    // The processor check must come first, because running AVX2 code on a processor without it
    // raises an illegal instruction fault.
    if (grafolin::avx2Runs()) {
        grafolin::simd::avx2::range(p, n, least, greatest);
    } else {
        grafolin::simd::sse2::range(p, n, least, greatest);
    }
    return {static_cast<std::int32_t>(least), static_cast<std::int32_t>(greatest)};
}

// A plain SIMD read of n bytes: what a create of summaries is held to.
volatile int plainReadSink = 0;
// Reads two vectors per turn into separate accumulators, so the loads don't all wait on one chain
// of ORs. Unaligned loads accept any address. A tail of less than 32 bytes stays unread: 100 bytes
// hold 6 whole vectors, the loop takes 96 bytes and leaves 4, which is nothing at the sizes
// measured here.
void plainRead(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const __m128i*>(bytes);
    __m128i a = _mm_setzero_si128(), b = a;
    for (std::size_t k = 0; k + 2 <= n / 16; k += 2) {
        a = _mm_or_si128(a, _mm_loadu_si128(p + k));
        b = _mm_or_si128(b, _mm_loadu_si128(p + k + 1));
    }
    plainReadSink = _mm_cvtsi128_si32(_mm_or_si128(a, b));
}
// A list with one entry yields one median, hence the index 0.
double plainReadMicroseconds(const void* bytes, std::size_t n) {
    return medianMicroseconds({[&] { plainRead(bytes, n); }}, 5)[0];
}

template <typename Sample, typename Peaks, typename Thin>
PeakRow measure(const char* label, hosted::DibCanvas& canvas, const std::vector<Sample>& samples, Peaks peaks,
                Thin thin, bool withNaive) {
    // The peaks and thin callables must share one parameter list, since both get the same view:
    // all samples, the full band and the full canvas.
    const auto n = static_cast<std::int32_t>(samples.size());
    // A single segment covers samples 0 to n - 1. The segments pointer looks into the bytes of
    // table, so table has to stay alive as long as anything draws through it.
    const auto table = grafolin::test::segmentTableBytes({{1.0, 0, n - 1, 0, n - 1}}, 1);
    const auto* segments = reinterpret_cast<const SegmentTable*>(table.data());
    auto library = [&](HDC dc) {
        peaks(dc, samples.data(), segments, 0, n - 1, bench::kBandTop, bench::kBandBottom, kWidth, kHeight, 0, 1);
    };
    // Recording happens once, ahead of the timing. The replay then issues exactly the calls the
    // library made for this data, without the work of finding them.
    const auto calls = hosted::recordCalls(library);
    // Writing the result to a volatile keeps the scan from being optimized away.
    volatile std::int32_t sink = 0;
    auto scan = [&] {
        const grafolin::SampleRange32 r = plainScan(samples.data(), samples.size());
        sink = r.least + r.greatest;
    };
    PeakRow row{label, n, 0, 0, 0, 0, 0, 0};
    // Each comparison adds 0 or 1, so other recorded calls, such as state changes, do not count as
    // points.
    for (const auto& c : calls) row.points += c.op == grafolin::test::Op::MoveTo || c.op == grafolin::test::Op::LineTo;
    // The medians come back in the order of the callables, and the indices below depend on it:
    // library, scan, replay, thinning.
    const auto times = medianMicroseconds(
        {[&] { library(canvas.dc()); }, scan, [&] { bench::replay(canvas.dc(), calls, 512); },
         [&] { thin(canvas.dc(), samples.data(), segments, 0, n - 1, bench::kBandTop, bench::kBandBottom, kWidth, kHeight, 0, 1); }},
        5);
    row.library = times[0];
    row.scan = times[1];
    row.replay = times[2];
    row.thinning = times[3];
    if (withNaive) {
        // From 10^7 samples a single naive call is timed, which keeps the slowest entry from
        // dominating the whole run. Smaller counts use the median of five.
        row.naive = n >= 10000000 ? bench::timeOnce([&] { naivePolyline(canvas.dc(), samples); })
                                  : medianMicroseconds({[&] { naivePolyline(canvas.dc(), samples); }}, 5)[0];
    }
    (void)sink;
    return row;
}

// The ratio compares the library with scan plus replay. With a scan of 600, a replay of 400 and a
// library time of 1200 it prints 1.200, so 1.000 would mean no cost beyond reading the samples and
// issuing the calls.
void print(const PeakRow& r) {
    const double limit = r.scan + r.replay;
    char naive[64] = "-", speedup[64] = "-";
    if (r.naive > 0) {
        std::snprintf(naive, sizeof naive, "%.0f", r.naive);
        std::snprintf(speedup, sizeof speedup, "%.0f", r.naive / r.library);
    }
    std::printf("| %s | %d | %.0f | %.0f + %.0f | %.3f | %.0f | %s | %s | %d |\n", r.label.c_str(), r.count, r.library,
                r.scan, r.replay, r.library / limit, r.thinning, naive, speedup, r.points);
    std::fflush(stdout);
}

// A drawing through a summary beside the bare replay of its own calls (its
// limit) and the same drawing by scanning; the summary made once, timed once.
struct SummaryRow {
    // The first three times below are microseconds per drawing, and createMs is in milliseconds,
    // as its table column says.
    std::string label;
    std::int32_t count;
    double summary, replay, scanning, createMs;
};

template <typename Sample, typename Create, typename Draw, typename Peaks>
SummaryRow measureSummary(const char* label, hosted::DibCanvas& canvas, const std::vector<Sample>& samples,
                          Create create, Draw draw, Peaks peaks) {
    // The scan is no part of the limit here, unlike in measure: a drawing through a summary is
    // compared with the replay alone.
    const auto n = static_cast<std::int32_t>(samples.size());
    const auto table = grafolin::test::segmentTableBytes({{1.0, 0, n - 1, 0, n - 1}}, 1);
    const auto* segments = reinterpret_cast<const SegmentTable*>(table.data());
    GrafolinSummary* summary = nullptr;
    // The clock covers the create call only, and the summary it returns serves all the drawings
    // below.
    const double createUs = bench::timeOnce([&] { summary = create(samples.data(), n); });
    auto through = [&](HDC dc) {
        draw(dc, samples.data(), segments, 0, n - 1, bench::kBandTop, bench::kBandBottom, kWidth, kHeight, 0, 1, summary);
    };
    const auto calls = hosted::recordCalls(through);
    const auto times = medianMicroseconds(
        {[&] { through(canvas.dc()); }, [&] { bench::replay(canvas.dc(), calls, 512); },
         [&] { peaks(canvas.dc(), samples.data(), segments, 0, n - 1, bench::kBandTop, bench::kBandBottom, kWidth, kHeight, 0, 1); }},
        5);
    // The lambda through holds the summary by reference, so the free must come after the last
    // timed drawing.
    dll().DrawSummaryFree(summary);
    return {label, n, times[0], times[1], times[2], createUs / 1000.0};
}

void print(const SummaryRow& r) {
    std::printf("| %s | %d | %.0f | %.0f | %.3f | %.0f | %.1f | %.1f |\n", r.label.c_str(), r.count, r.summary, r.replay,
                r.summary / r.replay, r.scanning, r.scanning / r.summary, r.createMs);
    std::fflush(stdout);
}

// The library's pixels against the naive host's, at one size.
template <typename Sample>
int pixelDifferences(const std::vector<Sample>& samples) {
    const auto n = static_cast<std::int32_t>(samples.size());
    const auto table = grafolin::test::segmentTableBytes({{1.0, 0, n - 1, 0, n - 1}}, 1);
    // One row taller than the canvas used for timing, because the lowest value of the band falls
    // on y = kHeight. On a canvas of kHeight rows that line would be cut off and differences in it
    // missed.
    hosted::DibCanvas a(kWidth, kHeight + 1), b(kWidth, kHeight + 1);
    dll().DrawGraphPeaks(a.dc(), samples.data(), reinterpret_cast<const SegmentTable*>(table.data()), 0, n - 1,
                         bench::kBandTop, bench::kBandBottom, kWidth, kHeight, 0, 1);
    naivePolyline(b.dc(), samples);
    std::string where;
    return a.differences(b, kWidth, kHeight + 1, &where);
}

// A drawing through a summary while another thread appends to the same
// summary (10,000 samples each millisecond: 10^7 a second), beside the same
// drawing with the appender idle; in turns, each after a pause long enough
// for the appender to have stopped or started.
struct Appender {
    // The plain fields must be filled in before the thread starts. From then on have belongs to
    // the appending thread alone, so it needs no atomic. The two flags carry orders from the
    // measuring thread, and appended carries the count back.
    GrafolinSummary* summary;
    const std::int32_t* samples;
    std::int32_t have, total;
    std::atomic<bool> appending{false}, stop{false};
    std::atomic<std::int64_t> appended{0};
};

DWORD WINAPI appendPaced(void* argument) {
    Appender& a = *static_cast<Appender*>(argument);
    // stop is looked at once per turn, so the thread ends within about one sleep and one append of
    // the request.
    while (!a.stop.load()) {
        // The bound keeps have within the samples that exist. Once they are used up, the thread
        // only sleeps until it is told to stop, even while appending is set.
        if (a.appending.load() && a.have + 10000 <= a.total) {
            a.have += 10000;
            // The call takes the new total, not the number added. With 50,000,000 samples already
            // in the summary, the first append passes 50,010,000.
            dll().DrawSummaryAppend(a.summary, a.samples, a.have);
            a.appended += 10000;
        }
        Sleep(1);
    }
    return 0;
}

void measureRacing(hosted::DibCanvas& canvas, const std::vector<std::int32_t>& samples) {
    const auto n = static_cast<std::int32_t>(samples.size());
    // Only the first half is drawn, so the appended samples lie outside the view and both timings
    // do the same drawing work. The second half is the appender's supply: 50,000,000 samples out
    // of 10^8 are enough for 5,000 appends.
    const std::int32_t drawn = n / 2;
    const auto table = grafolin::test::segmentTableBytes({{1.0, 0, drawn - 1, 0, drawn - 1}}, 1);
    const auto* segments = reinterpret_cast<const SegmentTable*>(table.data());
    // The thread works on this local object, so the function must wait for the thread before it
    // returns. The samples vector already holds all n values, so appending never moves the buffer.
    Appender a;
    a.summary = dll().DrawSummaryCreate(samples.data(), drawn);
    a.samples = samples.data();
    a.have = drawn;
    a.total = n;
    HANDLE thread = CreateThread(nullptr, 0, appendPaced, &a, 0, nullptr);
    auto draw = [&] {
        dll().DrawGraphSummary(canvas.dc(), samples.data(), segments, 0, drawn - 1, bench::kBandTop, bench::kBandBottom,
                               kWidth, kHeight, 0, 1, a.summary);
    };
    std::vector<double> alone, racing;
    // Alternating within each round spreads the growth of the summary and any drift in machine
    // load over both lists. An odd number of rounds leaves one middle value as the median.
    for (int round = 0; round < 41; ++round) {
        a.appending.store(false);
        Sleep(3);
        alone.push_back(bench::timeOnce(draw));
        a.appending.store(true);
        Sleep(3);
        racing.push_back(bench::timeOnce(draw));
    }
    // The order matters: ask the thread to stop, wait for its end, then free the summary. Freeing
    // earlier could pull it from under a running append. After the wait, appended has its final
    // value too.
    a.stop.store(true);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    dll().DrawSummaryFree(a.summary);
    const double aloneUs = bench::median(alone), racingUs = bench::median(racing);
    std::printf("| _DrawGraphSummary@48 | %d | %.0f | %.0f | %.3f | %lld |\n", drawn, aloneUs, racingUs,
                racingUs / aloneUs, static_cast<long long>(a.appended.load()));
    std::fflush(stdout);
}

// Creates of every kind at 10^8 samples beside a plain SIMD read of the
// same bytes, and beside the create's block scan alone, writing its entries
// into memory already touched: what a create costs beyond it is mostly the
// system's faults on the first touch of each page of new entries.
void printCreates() {
    std::printf("\n| create | N | create (ms) | block scan alone (ms) | plain read (ms) | read / create | read / scan |\n"
                "|---|---:|---:|---:|---:|---:|---:|\n");
    const grafolin::ScanKernels& kernels = grafolin::chooseScanKernels(false);
    // Creates, scans and reads in turns, so that the machine's changing
    // load falls on all alike.
    auto createRow = [&](const char* label, const auto& samples, auto create) {
        using Sample = std::decay_t<decltype(samples[0])>;
        const auto n = static_cast<std::int32_t>(samples.size());
        // The vector constructs its entries here, outside the timed part, which is what touches
        // their memory. The division drops an incomplete last block, so scanBlocks gets whole
        // blocks only.
        std::vector<grafolin::BlockExtremes<Sample>> entries(samples.size() / grafolin::kScanBlock);
        std::vector<double> creates, scans, reads;
        for (int k = 0; k < 7; ++k) {
            GrafolinSummary* summary = nullptr;
            creates.push_back(bench::timeOnce([&] { summary = create(samples.data(), n); }));
            // Freed within the turn, so that two summaries never exist at once and every create
            // starts from the same situation.
            dll().DrawSummaryFree(summary);
            scans.push_back(bench::timeOnce([&] { grafolin::scanBlocks(kernels, samples.data(), entries.size(), entries.data()); }));
            reads.push_back(bench::timeOnce([&] { plainRead(samples.data(), samples.size() * sizeof(samples[0])); }));
        }
        const double created = bench::median(creates), scanned = bench::median(scans), read = bench::median(reads);
        // The ratios put the read on top: a read of 40 ms and a create of 50 ms give 0.80, and a
        // value near 1 means the create costs little more than reading memory.
        std::printf("| %s | %d | %.1f | %.1f | %.1f | %.2f | %.2f |\n", label, n, created / 1000, scanned / 1000,
                    read / 1000, read / created, read / scanned);
        std::fflush(stdout);
    };
    // Each sample vector is a temporary that dies at the end of its statement. Only one kind is in
    // memory at a time, which matters when 10^8 doubles take 800 MB.
    createRow("_DrawSummaryCreate@8", spikySamples<std::int32_t>(100000000), dll().DrawSummaryCreate);
    createRow("_DrawSummary2Create@8", spikySamples<std::uint16_t>(100000000), dll().DrawSummary2Create);
    createRow("_DrawSummary16sCreate@8", spikySamples<std::int16_t>(100000000), dll().DrawSummary16sCreate);
    createRow("_DrawSummary32fCreate@8", spikySamples<float>(100000000), dll().DrawSummary32fCreate);
    createRow("_DrawSummary64fCreate@8", spikySamples<double>(100000000), dll().DrawSummary64fCreate);
}

// View queries of one kind: through a summary the whole view and a device
// column (each the median of a batch, per call), flat in N; from the
// samples the whole view beside a plain SIMD read of the samples in view.
template <typename Sample, typename Create>
void viewRow(const char* label, std::int32_t kind, std::int32_t n, Create create) {
    const auto samples = spikySamples<Sample>(n);
    GrafolinSummary* summary = create(samples.data(), n);
    const auto table = grafolin::test::segmentTableBytes({{1.0, 0, n - 1, 0, n - 1}}, 1);
    const auto* segments = reinterpret_cast<const SegmentTable*>(table.data());
    GrafolinExtremes e{};
    // Column -1 asks for the whole view, 0 to kWidth - 1 for one device column. A null summary
    // makes the query work from the samples.
    auto ask = [&](GrafolinSummary* through, std::int32_t column) {
        dll().DrawViewExtremes(kind, samples.data(), segments, 0, n - 1, kWidth, 0, 1, through, column, &e);
    };
    constexpr int kBatch = 64;
    const auto times = medianMicroseconds(
        {[&] {
             for (int k = 0; k < kBatch; ++k) ask(summary, -1);
         },
         [&] {
             // 37 and 1000 share no factor, so the 64 queries hit 64 different columns: 0, 37, 74
             // and so on, reaching 999 at k = 27 and 36 at k = 28. Repeating one column would
             // favour whatever is already in the cache.
             for (int k = 0; k < kBatch; ++k) ask(summary, (k * 37) % kWidth);
         }});
    const double scanned = medianMicroseconds([&] { ask(nullptr, -1); });
    const double read = plainReadMicroseconds(samples.data(), samples.size() * sizeof(Sample));
    std::printf("| %s | %d | %.2f | %.2f | %.1f | %.1f | %.2f |\n", label, n, times[0] / kBatch, times[1] / kBatch, scanned,
                read, scanned / read);
    std::fflush(stdout);
    dll().DrawSummaryFree(summary);
}

void printViews() {
    std::printf("\n| view query | N | whole view through the summary (us) | a column through it (us) | whole view "
                "from the samples (us) | plain read (us) | samples / read |\n|---|---:|---:|---:|---:|---:|---:|\n");
    std::vector<std::int32_t> counts = {100000, 1000000, 10000000, 100000000};
    // 10^9 32-bit samples take 4 GB, more than a 32-bit process can hold. The count itself still
    // fits an int32.
    if (sizeof(void*) == 8) counts.push_back(1000000000);
    for (std::int32_t n : counts) viewRow<std::int32_t>("_DrawViewExtremes@44, int32", GRAFOLIN_INT32, n, dll().DrawSummaryCreate);
    for (std::int32_t n : {1000000, 100000000}) {
        viewRow<std::uint16_t>("_DrawViewExtremes@44, uint16", GRAFOLIN_UINT16, n, dll().DrawSummary2Create);
        viewRow<std::int16_t>("_DrawViewExtremes@44, int16", GRAFOLIN_INT16, n, dll().DrawSummary16sCreate);
        viewRow<float>("_DrawViewExtremes@44, float", GRAFOLIN_FLOAT, n, dll().DrawSummary32fCreate);
        viewRow<double>("_DrawViewExtremes@44, double", GRAFOLIN_DOUBLE, n, dll().DrawSummary64fCreate);
    }
}

// Gaps and infinities through summaries, against the same samples without
// them: per kind, N and pattern, the create, a redraw, a view query of the
// whole view and of one column (each query the median of a batch, per call).
struct GapPattern {
    const char* label;
    bool infinities;                  // the pattern's samples are infinities, not gaps
    // Tells by index whether the pattern replaces sample i. A plain function pointer is enough, as
    // the lambdas below capture nothing.
    bool (*at)(std::size_t i);
    bool staircase = false;           // the other samples climb, so that no two runs share a value
};
// The pattern without gaps must stay first, because gapRows takes its redraw time as the base for
// the ratios of all that follow.
const GapPattern kGapPatterns[] = {
    {"none", false, [](std::size_t) { return false; }},
    {"NaN 1 in 10^4", false, [](std::size_t i) { return i % 10000 == 5000; }},
    {"NaN 1 in 10^2", false, [](std::size_t i) { return i % 100 == 50; }},
    {"NaN bursts of 1,000 every 10^5", false, [](std::size_t i) { return i % 100000 >= 50000 && i % 100000 < 51000; }},
    {"+inf 1 in 10^4", true, [](std::size_t i) { return i % 10000 == 5000; }},
    {"+inf 1 in 10^2", true, [](std::size_t i) { return i % 100 == 50; }},
    {"+inf bursts of 1,000 every 10^5", true, [](std::size_t i) { return i % 100000 >= 50000 && i % 100000 < 51000; }},
    {"a staircase broken by NaN every 4 samples (built to defeat it)", false, [](std::size_t i) { return i % 4 == 3; },
     true},
};

template <typename Sample, typename Create, typename Draw, typename Peaks>
void gapRows(const char* kindName, std::int32_t kind, std::int32_t n, Create create, Draw draw, Peaks peaks,
             hosted::DibCanvas& canvas) {
    const auto table = grafolin::test::segmentTableBytes({{1.0, 0, n - 1, 0, n - 1}}, 1);
    const auto* segments = reinterpret_cast<const SegmentTable*>(table.data());
    double gapless = 0;
    for (const GapPattern& pattern : kGapPatterns) {
        // Generated afresh for every pattern, since the loop below overwrites samples in place.
        auto samples = spikySamples<Sample>(n);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Steps of four samples climb by 0.5: samples 0 to 2 hold kBandBottom, 4 to 6 hold
            // kBandBottom + 0.5. The climb starts over after 20,000 steps, or 80,000 samples. This
            // must run before the gap test, which then overwrites every fourth sample.
            if (pattern.staircase) samples[i] = static_cast<Sample>(bench::kBandBottom + (i / 4) % 20000 * 0.5);
            // For float samples the two branches meet in double and convert back on assignment.
            // NaN and infinity both survive that.
            if (pattern.at(i)) samples[i] = pattern.infinities ? std::numeric_limits<Sample>::infinity() : std::nan("");
        }
        std::vector<double> creates;
        GrafolinSummary* summary = nullptr;
        for (int k = 0; k < 3; ++k) {
            // Frees the previous summary before the next create, so only one is held at a time.
            // The last of the three stays for the drawings and queries below.
            if (summary != nullptr) dll().DrawSummaryFree(summary);
            creates.push_back(bench::timeOnce([&] { summary = create(samples.data(), n); }));
        }
        GrafolinExtremes e{};
        constexpr int kBatch = 64;
        auto through = [&](HDC dc) {
            draw(dc, samples.data(), segments, 0, n - 1, bench::kBandTop, bench::kBandBottom, kWidth, kHeight, 0, 1,
                 summary);
        };
        const auto calls = hosted::recordCalls(through);
        const auto times = medianMicroseconds(
            {[&] { through(canvas.dc()); }, [&] { bench::replay(canvas.dc(), calls, 512); },
             [&] {
                 for (int k = 0; k < kBatch; ++k) {
                     dll().DrawViewExtremes(kind, samples.data(), segments, 0, n - 1, kWidth, 0, 1, summary, -1, &e);
                 }
             },
             [&] {
                 for (int k = 0; k < kBatch; ++k) {
                     dll().DrawViewExtremes(kind, samples.data(), segments, 0, n - 1, kWidth, 0, 1, summary,
                                            (k * 37) % kWidth, &e);
                 }
             }},
            5);
        // Set on the first pattern only, so its own ratio prints as 1.00.
        if (gapless == 0) gapless = times[0];
        // The same drawing by scanning, once (up to 10^8 samples).
        char scanned[32] = "-";
        // Above this count the column keeps its dash. The scan time is from a single call, so it
        // is noisier than the medians beside it.
        if (n <= 100000000) {
            std::snprintf(scanned, sizeof scanned, "%.0f", bench::timeOnce([&] {
                peaks(canvas.dc(), samples.data(), segments, 0, n - 1, bench::kBandTop, bench::kBandBottom, kWidth,
                      kHeight, 0, 1);
            }));
        }
        std::printf("| %s | %d | %s | %.1f | %.0f | %.2f | %.0f | %s | %.2f | %.2f |\n", kindName, n, pattern.label,
                    bench::median(creates) / 1000, times[0], times[0] / gapless, times[1], scanned, times[2] / kBatch,
                    times[3] / kBatch);
        std::fflush(stdout);
        dll().DrawSummaryFree(summary);
    }
}

// A 16-bit signal with 1 % of its samples clipped at both ends, beside the
// unclipped one.
void clippedRows(std::int32_t n, hosted::DibCanvas& canvas) {
    const auto table = grafolin::test::segmentTableBytes({{1.0, 0, n - 1, 0, n - 1}}, 1);
    const auto* segments = reinterpret_cast<const SegmentTable*>(table.data());
    double unclipped = 0;
    // The unclipped run must come first, because its drawing time is the divisor for both rows.
    for (const bool clipped : {false, true}) {
        auto samples = spikySamples<std::int16_t>(n);
        if (clipped) {
            // Every 50th sample is replaced, alternating between the ends: 0, 100 and 200 get the
            // maximum, 50, 150 and 250 the minimum. That makes one sample in 100 at each end.
            for (std::size_t i = 0; i < samples.size(); i += 50) samples[i] = i % 100 == 0 ? INT16_MAX : INT16_MIN;
        }
        GrafolinSummary* summary = nullptr;
        const double created = bench::timeOnce([&] { summary = dll().DrawSummary16sCreate(samples.data(), n); });
        const double drawn = medianMicroseconds([&] {
            dll().DrawGraph16sSummary(canvas.dc(), samples.data(), segments, 0, n - 1, bench::kBandTop,
                                      bench::kBandBottom, kWidth, kHeight, 0, 1, summary);
        });
        if (!clipped) unclipped = drawn;
        // The four dashes fill the replay, scanning and query columns, which these rows don't
        // measure, so that they fit the ten columns of the table printGaps opens.
        std::printf("| int16 | %d | %s | %.1f | %.0f | %.2f | - | - | - | - |\n", n, clipped ? "1 % clipped at both ends" : "none",
                    created / 1000, drawn, drawn / unclipped);
        std::fflush(stdout);
        dll().DrawSummaryFree(summary);
    }
}

void printGaps(hosted::DibCanvas& canvas) {
    std::printf("\n| kind | N | pattern | create (ms) | redraw (us) | / gapless | limit: replay (us) | by scanning (us) | "
                "view query (us) | column query (us) |\n|---|---:|---|---:|---:|---:|---:|---:|---:|---:|\n");
    // GRAFOLIN_BENCH_N: one count alone, for a quicker look.
    std::vector<std::int32_t> counts = {10000000, 100000000};
    if (sizeof(void*) == 8) counts.push_back(1000000000);
    // Replaces the whole list, including the 10^9 added for 64-bit processes. The clipped rows
    // below keep their own two counts.
    if (const char* one = std::getenv("GRAFOLIN_BENCH_N")) counts = {static_cast<std::int32_t>(std::atol(one))};
    for (const std::int32_t n : counts) {
        gapRows<float>("float", GRAFOLIN_FLOAT, n, dll().DrawSummary32fCreate, dll().DrawGraph32fSummary,
                       dll().DrawGraph32fPeaks, canvas);
        gapRows<double>("double", GRAFOLIN_DOUBLE, n, dll().DrawSummary64fCreate, dll().DrawGraph64fSummary,
                        dll().DrawGraph64fPeaks, canvas);
    }
    for (const std::int32_t n : {10000000, 100000000}) clippedRows(n, canvas);
}

}  // namespace

int main() {
    hosted::DibCanvas canvas(kWidth, kHeight);
    // The loop over 32-bit samples below fills these series by index, so their order here and the
    // indices there must change together.
    std::vector<bench::ChartSeries> chart = {{"peaks' limit (scan + replay)", RGB(140, 210, 150), 7, {}},
                                             {"naive Polyline", RGB(200, 60, 30), 2, {}},
                                             {"_DrawGraph@44 (thinning)", RGB(120, 120, 120), 2, {}},
                                             {"_DrawGraphPeaks@44", RGB(20, 70, 170), 2, {}}};
    std::printf("kernels: %s\n\n", grafolin::avx2Runs() ? "AVX2" : "SSE2");
    std::printf("| drawing | N | library (us) | limit: scan + replay (us) | ratio to limit | thinning (us) | "
                "naive Polyline (us) | naive / library | points |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    // GRAFOLIN_BENCH_ONLY=summary: the rows through summaries alone, for a
    // quicker look while tuning them; =create, the creates alone; =view, the
    // view queries alone; =gaps, gaps and infinities through summaries (the
    // summary rows leave those out).
    const char* only = std::getenv("GRAFOLIN_BENCH_ONLY");
    if (only != nullptr && std::strcmp(only, "create") == 0) {
        printCreates();
        return 0;
    }
    if (only != nullptr && std::strcmp(only, "view") == 0) {
        printViews();
        return 0;
    }
    if (only != nullptr && std::strcmp(only, "gaps") == 0) {
        printGaps(canvas);
        return 0;
    }
    // The value "summary" skips the peak rows, the gap table and the chart, while the creates,
    // view queries and the race still run. Any other value not handled above behaves as if the
    // variable were unset.
    const bool allRows = only == nullptr || std::strcmp(only, "summary") != 0;
    for (std::int32_t n : {100000, 1000000, 10000000, 100000000}) {
        if (!allRows) break;
        const auto samples = spikySamples<std::int32_t>(n);
        const PeakRow row = measure("_DrawGraphPeaks@44", canvas, samples, dll().DrawGraphPeaks, dll().DrawGraph, true);
        print(row);
        const double at = static_cast<double>(n);
        chart[0].points.push_back({at, row.scan + row.replay});
        chart[1].points.push_back({at, row.naive});
        chart[2].points.push_back({at, row.thinning});
        chart[3].points.push_back({at, row.library});
        // Checked at one count only, as it draws the naive trace once more. It goes out as a row
        // of its own within the running table.
        if (n == 10000000) std::printf("| pixels differing from the naive host at 10^7 | %d |\n", pixelDifferences(samples));
    }
    for (std::int32_t n : {100000, 1000000, 10000000, 100000000}) {
        if (!allRows) break;
        const auto samples = spikySamples<std::uint16_t>(n);
        print(measure("_DrawGraph2Peaks@44", canvas, samples, dll().DrawGraph2Peaks, dll().DrawGraph2, false));
    }
    // The new kinds, and floating-point samples with gaps.
    for (std::int32_t n : {100000, 1000000, 10000000, 100000000}) {
        if (!allRows) break;
        print(measure("_DrawGraph16sPeaks@44", canvas, spikySamples<std::int16_t>(n), dll().DrawGraph16sPeaks,
                      dll().DrawGraph16s, false));
    }
    for (std::int32_t n : {100000, 1000000, 10000000, 100000000}) {
        if (!allRows) break;
        print(measure("_DrawGraph32fPeaks@52", canvas, spikySamples<float>(n), dll().DrawGraph32fPeaks,
                      dll().DrawGraph32f, false));
    }
    for (std::int32_t n : {100000, 1000000, 10000000, 100000000}) {
        if (!allRows) break;
        print(measure("_DrawGraph64fPeaks@52", canvas, spikySamples<double>(n), dll().DrawGraph64fPeaks,
                      dll().DrawGraph64f, false));
    }
    for (std::int32_t n : {1000000, 10000000, 100000000}) {
        if (!allRows) break;
        auto samples = spikySamples<double>(n);
        for (std::size_t i = 500; i < samples.size(); i += 1000) samples[i] = std::nan("");
        print(measure("_DrawGraph64fPeaks@52, a NaN per 1,000 samples", canvas, samples, dll().DrawGraph64fPeaks,
                      dll().DrawGraph64f, false));
        // Removes the first set of gaps by writing the middle of the quiet range, not the values
        // that were there before. Without this the second row would contain both sets.
        for (std::size_t i = 500; i < samples.size(); i += 1000) samples[i] = 5000;
        // Samples per column: 10^7 / 1000 gives a NaN at 5,000, 15,000 and so on, 1,000 in all. At
        // 10^6 samples the spacing is 1,000, so both patterns hit the same positions.
        const std::size_t column = samples.size() / kWidth;
        for (std::size_t i = column / 2; i < samples.size(); i += column) samples[i] = std::nan("");
        print(measure("_DrawGraph64fPeaks@52, a NaN in every column", canvas, samples, dll().DrawGraph64fPeaks,
                      dll().DrawGraph64f, false));
    }
    // Through summaries: 10^5 to 10^8 samples, and 10^9 in a 64-bit process.
    std::printf("\n| drawing | N | through the summary (us) | limit: replay (us) | ratio to limit | by scanning (us) | "
                "scanning / summary | create (ms) |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
    // These two series are kept apart from chart until the end, because inserting them earlier
    // would shift the indices used above.
    bench::ChartSeries summarySeries{"_DrawGraphSummary@48", RGB(150, 40, 160), 2, {}};
    bench::ChartSeries summaryLimit{"summary's limit (replay)", RGB(220, 180, 230), 7, {}};
    std::vector<std::int32_t> counts = {100000, 1000000, 10000000, 100000000};
    if (sizeof(void*) == 8) counts.push_back(1000000000);
    for (std::int32_t n : counts) {
        const auto samples = spikySamples<std::int32_t>(n);
        const SummaryRow row =
            measureSummary("_DrawGraphSummary@48", canvas, samples, dll().DrawSummaryCreate, dll().DrawGraphSummary,
                           dll().DrawGraphPeaks);
        print(row);
        summarySeries.points.push_back({static_cast<double>(n), row.summary});
        summaryLimit.points.push_back({static_cast<double>(n), row.replay});
    }
    for (std::int32_t n : {100000, 1000000, 10000000, 100000000}) {
        const auto samples = spikySamples<std::uint16_t>(n);
        print(measureSummary("_DrawGraph2Summary@48", canvas, samples, dll().DrawSummary2Create,
                             dll().DrawGraph2Summary, dll().DrawGraph2Peaks));
    }
    for (std::int32_t n : {100000, 1000000, 10000000, 100000000}) {
        print(measureSummary("_DrawGraph16sSummary@48", canvas, spikySamples<std::int16_t>(n), dll().DrawSummary16sCreate,
                             dll().DrawGraph16sSummary, dll().DrawGraph16sPeaks));
    }
    for (std::int32_t n : {100000, 1000000, 10000000, 100000000}) {
        print(measureSummary("_DrawGraph32fSummary@56", canvas, spikySamples<float>(n), dll().DrawSummary32fCreate,
                             dll().DrawGraph32fSummary, dll().DrawGraph32fPeaks));
    }
    for (std::int32_t n : {100000, 1000000, 10000000, 100000000}) {
        print(measureSummary("_DrawGraph64fSummary@56", canvas, spikySamples<double>(n), dll().DrawSummary64fCreate,
                             dll().DrawGraph64fSummary, dll().DrawGraph64fPeaks));
    }
    for (std::int32_t n : {10000000, 100000000}) {
        auto samples = spikySamples<double>(n);
        for (std::size_t i = 500; i < samples.size(); i += 1000) samples[i] = std::nan("");
        print(measureSummary("_DrawGraph64fSummary@56, a NaN per 1,000 samples", canvas, samples,
                             dll().DrawSummary64fCreate, dll().DrawGraph64fSummary, dll().DrawGraph64fPeaks));
        // Same reset as in the peak rows, so that the next row has only its one gap per column.
        for (std::size_t i = 500; i < samples.size(); i += 1000) samples[i] = 5000;
        const std::size_t column = samples.size() / kWidth;
        for (std::size_t i = column / 2; i < samples.size(); i += column) samples[i] = std::nan("");
        print(measureSummary("_DrawGraph64fSummary@56, a NaN in every column", canvas, samples,
                             dll().DrawSummary64fCreate, dll().DrawGraph64fSummary, dll().DrawGraph64fPeaks));
    }
    // The densities a sensor's dropouts and a link's losses give, through
    // summaries: what a redraw with gaps costs beside the gapless one.
    struct GapDensity {
        const char* label;
        bool (*isGap)(std::size_t i);
    };
    const GapDensity densities[] = {
        {"_DrawGraph64fSummary@56, a NaN per 10,000 samples", [](std::size_t i) { return i % 10000 == 5000; }},
        {"_DrawGraph64fSummary@56, a NaN per 100 samples", [](std::size_t i) { return i % 100 == 50; }},
        {"_DrawGraph64fSummary@56, bursts of 1,000 NaN every 100,000 samples",
         [](std::size_t i) { return i % 100000 >= 50000 && i % 100000 < 51000; }},
    };
    for (std::int32_t n : {10000000, 100000000}) {
        // The rows to compare with are the gapless ones of the same entry point and count, printed
        // further up.
        for (const GapDensity& density : densities) {
            auto samples = spikySamples<double>(n);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                if (density.isGap(i)) samples[i] = std::nan("");
            }
            print(measureSummary(density.label, canvas, samples, dll().DrawSummary64fCreate, dll().DrawGraph64fSummary,
                                 dll().DrawGraph64fPeaks));
        }
    }
    if (allRows) printGaps(canvas);
    printCreates();
    printViews();
    std::printf("\n| drawing | N drawn | alone (us) | racing an appender (us) | ratio | samples appended meanwhile |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    measureRacing(canvas, spikySamples<std::int32_t>(100000000));
    // Without the peak rows four of the series have no points, so the run ends before the chart.
    if (!allRows) return 0;
    // Goes in directly after the peaks' limit and moves the naive, thinning and library series up
    // by one. Indexing chart by the old positions is wrong from here on.
    chart.insert(chart.begin() + 1, summaryLimit);
    chart.push_back(summarySeries);
    // The numbers 5 and 9 or 8 match the powers of ten of the smallest and greatest N plotted.
    // Only a 64-bit process has a point at 10^9, so the upper one must follow the counts used for
    // the summary rows.
    bench::saveChart(sizeof(void*) == 8 ? "Peak-preserving trace, 32-bit samples, x64 module: time per call against N"
                                        : "Peak-preserving trace, 32-bit samples, 32-bit module: time per call against N",
                     chart, 5,
                     sizeof(void*) == 8 ? 9 : 8, L"peaks-chart.png");
    std::printf("\nchart: peaks-chart.png\n");
    return 0;
}
