// Timing for the hosted benchmarks: medians of calls taken in turns, and
// the replay of recorded device calls that makes a drawing's limit.
#pragma once

#include <windows.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "device_call.h"

namespace bench {

using grafolin::test::DeviceCall;
using grafolin::test::Op;

inline double nowSeconds() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / frequency;
}

inline double median(std::vector<double> times) {
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

inline double timeOnce(const std::function<void()>& call) {
    const double start = nowSeconds();
    call();
    GdiFlush();
    return (nowSeconds() - start) * 1e6;
}

// The median times of calls, in microseconds, taken in turns so that any
// drift of the machine falls on each alike: at least 15 rounds and at least
// half a second of them, after two warm-up rounds.
inline std::vector<double> medianMicroseconds(const std::vector<std::function<void()>>& calls, int rounds = 15) {
    std::vector<std::vector<double>> times(calls.size());
    for (int warm = 0; warm < 2; ++warm) {
        for (const auto& call : calls) call();
    }
    const double begin = nowSeconds();
    while (static_cast<int>(times[0].size()) < rounds || (nowSeconds() - begin < 0.5 && times[0].size() < 20000)) {
        for (std::size_t k = 0; k < calls.size(); ++k) times[k].push_back(timeOnce(calls[k]));
    }
    std::vector<double> medians;
    for (const auto& t : times) medians.push_back(median(t));
    return medians;
}

inline double medianMicroseconds(const std::function<void()>& call) { return medianMicroseconds(std::vector{call})[0]; }

// Replays recorded device calls on a context: the cost of the calls alone.
// Consecutive lines go out as PolylineTo calls of up to `batch` points, as
// the peak-preserving drawing sends them; a batch of 1 sends each as LineTo.
inline void replay(HDC dc, const std::vector<DeviceCall>& calls, std::size_t batch = 1) {
    int saved = 0;
    std::vector<POINT> lines;
    auto flush = [&] {
        if (!lines.empty()) PolylineTo(dc, lines.data(), static_cast<DWORD>(lines.size()));
        lines.clear();
    };
    for (const DeviceCall& c : calls) {
        if (batch > 1 && c.op == Op::LineTo) {
            lines.push_back({c.a, c.b});
            if (lines.size() == batch) flush();
            continue;
        }
        flush();
        switch (c.op) {
            case Op::SaveDC: saved = SaveDC(dc); break;
            case Op::RestoreDC: RestoreDC(dc, saved); break;
            case Op::SetMapMode: SetMapMode(dc, c.a); break;
            case Op::SetWindowExt: SetWindowExtEx(dc, c.a, c.b, nullptr); break;
            case Op::SetViewportExt: SetViewportExtEx(dc, c.a, c.b, nullptr); break;
            case Op::SetViewportOrg: SetViewportOrgEx(dc, c.a, c.b, nullptr); break;
            case Op::MoveTo: MoveToEx(dc, c.a, c.b, nullptr); break;
            case Op::LineTo: LineTo(dc, c.a, c.b); break;
            case Op::IntersectClipRect: IntersectClipRect(dc, c.clip.left, c.clip.top, c.clip.right, c.clip.bottom); break;
            case Op::OtherRecord: break;
        }
    }
    flush();
}


}  // namespace bench
