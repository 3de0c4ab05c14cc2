// The demo's stream: samples acquired on one thread and appended to a
// summary, batch by batch, while the main thread draws frames through it, as
// a data logger's UI thread would, with no lock between them. Prints the
// frames drawn, the samples appended and the worst frame time.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "grafolin_dll.h"
#include "signal.h"

namespace demo {

struct Stream {
    const hosted::GrafolinDll* g;
    std::vector<std::int32_t> samples;  // allocated for the whole run up front: it never moves
    GrafolinSummary* summary = nullptr;
    std::atomic<std::int32_t> acquired{0};
    std::atomic<bool> failed{false};
};

// The acquisition thread: 10,000 samples a millisecond (10^7 a second),
// each batch written, then appended, then published.
inline DWORD WINAPI acquire(void* argument) {
    Stream& s = *static_cast<Stream*>(argument);
    const Signal source = makeSpikySignal(100000);
    const auto total = static_cast<std::int32_t>(s.samples.size());
    for (std::int32_t have = 0; have < total;) {
        const std::int32_t next = have + 10000 < total ? have + 10000 : total;
        for (std::int32_t i = have; i < next; ++i) s.samples[static_cast<std::size_t>(i)] = source.samples[i % 100000];
        if (s.g->DrawSummaryAppend(s.summary, s.samples.data(), next) != 1) s.failed.store(true);
        s.acquired.store(next);
        have = next;
        Sleep(1);
    }
    return 0;
}

inline double streamNowMs() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Frames of the last million samples acquired, 640 x 200, into a DIB
// section, until the acquisition ends. False when a call failed.
inline bool runStream(const hosted::GrafolinDll& g, std::int32_t total) {
    Stream s;
    s.g = &g;
    s.samples.assign(static_cast<std::size_t>(total), 0);
    s.summary = g.DrawSummaryCreate(s.samples.data(), 0);
    if (s.summary == nullptr) return false;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 640;
    info.bmiHeader.biHeight = -200;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);

    const double start = streamNowMs();
    HANDLE acquisition = CreateThread(nullptr, 0, acquire, &s, 0, nullptr);
    int frames = 0;
    double worst = 0, sum = 0, askedWorst = 0, askedSum = 0;
    GrafolinExtremes band{};
    std::vector<unsigned char> table(GRAFOLIN_SEGMENT_TABLE_SIZE(1), 0);
    auto* segments = reinterpret_cast<SegmentTable*>(table.data());
    segments->count = 1;
    while (acquisition != nullptr && WaitForSingleObject(acquisition, 0) == WAIT_TIMEOUT) {
        const std::int32_t n = s.acquired.load();
        if (n < 2) {
            Sleep(1);
            continue;
        }
        segments->segments[0] = TraceSegment{1.0, 0, n - 1, 0, n - 1};
        const std::int32_t from = n > 1000000 ? n - 1000000 : 0;
        const double frameStart = streamNowMs();
        // Autoscaled: the band of what the frame shows, asked of the summary.
        if (g.DrawViewExtremes(GRAFOLIN_INT32, s.samples.data(), segments, from, n - 1, 640, 0, 1, s.summary, -1, &band) != 1 ||
            band.count == 0) {
            s.failed.store(true);
        }
        const double asked = streamNowMs() - frameStart;
        askedWorst = asked > askedWorst ? asked : askedWorst;
        askedSum += asked;
        const auto top = static_cast<std::int32_t>(band.greatest);
        const auto bottom = static_cast<std::int32_t>(band.least);
        PatBlt(dc, 0, 0, 640, 200, WHITENESS);
        g.DrawGraphSummary(dc, s.samples.data(), segments, from, n - 1, top > bottom ? top : bottom + 1, bottom, 640,
                           200, 0, 1, s.summary);
        GdiFlush();
        const double took = streamNowMs() - frameStart;
        worst = took > worst ? took : worst;
        sum += took;
        ++frames;
    }
    const double seconds = (streamNowMs() - start) / 1000.0;
    if (acquisition != nullptr) CloseHandle(acquisition);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    g.DrawSummaryFree(s.summary);
    const std::int32_t appended = s.acquired.load();
    std::printf("\nstream: %d frames drawn through a summary while another thread appended %d samples "
                "(%.1f million a second) in %.2f s; frame time worst %.2f ms, mean %.2f ms\n",
                frames, appended, appended / seconds / 1e6, seconds, worst, frames > 0 ? sum / frames : 0.0);
    std::printf("stream: each frame autoscaled to the band DrawViewExtremes gives (the last %.0f .. %.0f, "
                "samples %d .. %d), asked in %.1f us at worst, %.1f us on average\n",
                band.least, band.greatest, band.firstIndex, band.lastIndex, askedWorst * 1000,
                frames > 0 ? askedSum * 1000 / frames : 0.0);
    return acquisition != nullptr && !s.failed.load() && frames > 0 && appended == total;
}

}  // namespace demo
