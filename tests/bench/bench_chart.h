// A chart of time per call against N on log axes, drawn with GDI into a
// DIB section and saved as a PNG through GDI+.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dib_canvas.h"

namespace bench {

// saveChart scans the series for the range of positive times, widens it to whole powers of ten for
// the vertical axis, and takes the horizontal range from the caller. Two lambdas then turn N and
// time into pixels, and both the grid and the curves go through them, so they stay aligned. Series
// are painted in the order given, later ones over earlier ones. The finished bitmap goes to GDI+
// only once GDI has been flushed.
struct ChartSeries {
    const char* name;
    COLORREF color;
    int width;  // the first series drawn wide and pale shows under the others
    std::vector<std::pair<double, double>> points;  // N, microseconds; values <= 0 left out
};

inline void saveChart(const char* title, const std::vector<ChartSeries>& series, int lowExponent, int highExponent,
                      const wchar_t* file) {
    const int w = 900, h = 520, left = 90, right = 220, top = 40, bottom = 60;
    hosted::DibCanvas chart(w, h);
    HDC dc = chart.dc();
    SetBkMode(dc, TRANSPARENT);
    HFONT font = CreateFontA(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "Arial");
    SelectObject(dc, font);
    double low = 1e30, high = 0;
    for (const ChartSeries& s : series) {
        for (const auto& [n, v] : s.points) {
            if (v > 0) low = std::min(low, v), high = std::max(high, v);
        }
    }
    // Whole decades around the data: times from 35 to 4200 microseconds give 1 and 4, an axis from
    // 10 us to 10 ms. At least one positive time must be present.
    const double yLow = std::floor(std::log10(low)), yHigh = std::ceil(std::log10(high));
    const double span = highExponent - lowExponent;
    // The plot is 900 - 90 - 220 = 590 pixels wide, so with exponents 3 to 7 an N of 100000 lands
    // at 90 + 2/4 * 590 = 385. The two exponents must differ, since span divides.
    auto px = [&](double n) { return left + static_cast<int>((std::log10(n) - lowExponent) / span * (w - left - right)); };
    // Pixel rows grow downwards, hence the subtraction: on an axis from 1 to 3, 100 us lies at 460
    // - 210 = 250.
    auto py = [&](double us) {
        return h - bottom - static_cast<int>((std::log10(us) - yLow) / (yHigh - yLow) * (h - top - bottom));
    };
    HPEN grid = CreatePen(PS_SOLID, 1, RGB(225, 225, 225));
    SelectObject(dc, grid);
    for (int e = lowExponent; e <= highExponent; ++e) {
        MoveToEx(dc, px(std::pow(10, e)), top, nullptr);
        LineTo(dc, px(std::pow(10, e)), h - bottom);
        const std::string label = "10^" + std::to_string(e);
        TextOutA(dc, px(std::pow(10, e)) - 14, h - bottom + 8, label.c_str(), static_cast<int>(label.size()));
    }
    for (int e = static_cast<int>(yLow); e <= static_cast<int>(yHigh); ++e) {
        MoveToEx(dc, left, py(std::pow(10, e)), nullptr);
        LineTo(dc, w - right, py(std::pow(10, e)));
        const double us = std::pow(10, e);
        char label[32];
        if (us < 1000) std::snprintf(label, sizeof label, "%g us", us);
        else if (us < 1e6) std::snprintf(label, sizeof label, "%g ms", us / 1000);
        else std::snprintf(label, sizeof label, "%g s", us / 1e6);
        TextOutA(dc, 10, py(std::pow(10, e)) - 8, label, static_cast<int>(std::strlen(label)));
    }
    TextOutA(dc, left, 12, title, static_cast<int>(std::strlen(title)));
    TextOutA(dc, (w - right) / 2, h - 24, "N samples", 9);
    int legendY = top + 10;
    for (const ChartSeries& s : series) {
        HPEN pen = CreatePen(PS_SOLID, s.width, s.color);
        SelectObject(dc, pen);
        bool first = true;
        for (const auto& [n, v] : s.points) {
            // Zero has no logarithm; the curve joins the points on either side of a skipped one.
            if (v <= 0) continue;
            const int x = px(n), y = py(v);
            if (first) MoveToEx(dc, x, y, nullptr); else LineTo(dc, x, y);
            // Rectangle leaves out its right and bottom edges, so this is a 7 by 7 marker centred
            // on the point.
            Rectangle(dc, x - 3, y - 3, x + 4, y + 4);
            MoveToEx(dc, x, y, nullptr);
            first = false;
        }
        MoveToEx(dc, w - right + 15, legendY + 8, nullptr);
        LineTo(dc, w - right + 40, legendY + 8);
        SetTextColor(dc, s.color);
        TextOutA(dc, w - right + 46, legendY, s.name, static_cast<int>(std::strlen(s.name)));
        legendY += 22;
        // GDI does not delete a pen that is still selected, so a stock pen takes its place first.
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
    DeleteObject(grid);
    // GDI may still hold batched calls; they must reach the DIB's pixels before GDI+ reads them.
    GdiFlush();
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    Gdiplus::GpBitmap* image = nullptr;
    Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(chart.bitmap(), nullptr, &image);
    const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    Gdiplus::DllExports::GdipSaveImageToFile(image, file, &png, nullptr);
    Gdiplus::DllExports::GdipDisposeImage(image);
    Gdiplus::GdiplusShutdown(token);
    DeleteObject(font);
}

}  // namespace bench
