// The Grafolin demo host: loads Grafolin.dll by file name like any host,
// draws one embedded signal in every mode onto a sheet of labelled panels
// with the real GDI, saves the sheet as a PNG, and saves one drawing as a
// placeable metafile file.
//
//   grafolin_demo [--short] [--out FOLDER]
//
// --short draws a smaller signal, for tests.
#include <windows.h>
#include <gdiplus.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dib_canvas.h"
#include "grafolin.h"
#include "grafolin_dll.h"
#include "signal.h"
#include "stream.h"

namespace {

// One panel of the sheet: what it shows and how it is drawn.
struct Panel {
    const char* title;
    std::int32_t viewStart, viewEnd, valueTop, valueBottom;
    short mirror, scaleMode;
    std::int32_t resoX, resoY;  // the layout grid for this panel
    bool sixteenBit;
    std::int32_t extraOffsetX, extraOffsetY;  // a second, shifted drawing when nonzero
    bool spiky = false;  // the spiky signal instead of the main one
    bool peaks = false;  // drawn by the peak-preserving export
    bool deep = false;   // the long spiky signal
    bool summarised = false;  // drawn through a summary of it
    bool inVolts = false;     // the main signal as float volts with dropouts
};

// The main signal as a host that measures in volts holds it: floats, a
// thousandth of the counts, with dropouts marked as gaps (NaN), and a
// summary of them.
struct VoltTrace {
    std::vector<float> samples;
    GrafolinSummary* summary = nullptr;
};

VoltTrace inVolts(const hosted::GrafolinDll& g, const demo::Signal& signal) {
    VoltTrace trace;
    const std::size_t n = signal.samples.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A dropout of a hundredth of the trace every tenth of it, and a
        // lost sample here and there.
        const bool dropout = (i % (n / 10)) >= n / 20 && (i % (n / 10)) < n / 20 + n / 100;
        const bool lost = i % 7919 == 0;
        trace.samples.push_back(dropout || lost ? std::nanf("") : static_cast<float>(signal.samples[i]) * 0.001f);
    }
    trace.summary = g.DrawSummary32fCreate(trace.samples.data(), static_cast<std::int32_t>(n));
    return trace;
}

constexpr int kColumns = 2;
constexpr int kPanelWidth = 700;
constexpr int kPanelHeight = 230;
constexpr int kLabelHeight = 34;
constexpr int kMargin = 10;
constexpr int kTitleHeight = 40;
constexpr int kPlotWidth = kPanelWidth - 2 * kMargin;
constexpr int kPlotHeight = kPanelHeight - kLabelHeight - kMargin;

// The sheet of panels: a white DIB section with labels, grids and frames.
class Sheet {
public:
    Sheet(int width, int height) : canvas_(width, height), dc_(canvas_.dc()) {
        font_ = CreateFontA(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "Arial");
        bold_ = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "Arial");
        SetBkMode(dc_, TRANSPARENT);
    }
    ~Sheet() {
        SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        DeleteObject(font_);
        DeleteObject(bold_);
    }
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;
    HDC dc() const { return dc_; }

    void fill(RECT r, COLORREF color) {
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc_, &r, brush);
        DeleteObject(brush);
    }
    void text(int x, int y, const std::string& s, bool title = false, COLORREF color = RGB(30, 30, 30)) {
        SelectObject(dc_, title ? bold_ : font_);
        SetTextColor(dc_, color);
        TextOutA(dc_, x, y, s.c_str(), static_cast<int>(s.size()));
    }
    void frame(RECT r, COLORREF grid) {
        HPEN pen = CreatePen(PS_SOLID, 1, grid);
        HGDIOBJ old = SelectObject(dc_, pen);
        for (int k = 1; k < 10; ++k) {
            const int x = r.left + (r.right - r.left) * k / 10;
            MoveToEx(dc_, x, r.top, nullptr);
            LineTo(dc_, x, r.bottom);
        }
        for (int k = 1; k < 4; ++k) {
            const int y = r.top + (r.bottom - r.top) * k / 4;
            MoveToEx(dc_, r.left, y, nullptr);
            LineTo(dc_, r.right, y);
        }
        SelectObject(dc_, GetStockObject(NULL_BRUSH));
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        Rectangle(dc_, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
        SelectObject(dc_, old);
        DeleteObject(pen);
    }

    bool savePng(const std::wstring& name) const {
        GdiFlush();
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
        Gdiplus::GpBitmap* image = nullptr;
        bool saved = false;
        if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(canvas_.bitmap(), nullptr, &image) == Gdiplus::Ok) {
            const CLSID pngEncoder = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
            saved = Gdiplus::DllExports::GdipSaveImageToFile(image, name.c_str(), &pngEncoder, nullptr) == Gdiplus::Ok;
            Gdiplus::DllExports::GdipDisposeImage(image);
        }
        Gdiplus::GdiplusShutdown(token);
        return saved;
    }

private:
    hosted::DibCanvas canvas_;
    HDC dc_;
    HFONT font_, bold_;
};

double nowMs() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// One drawing call for a panel at the given offset, onto any context.
void drawPanelTrace(const hosted::GrafolinDll& g, const demo::Signal& signal, const Panel& p, HDC dc, int offsetX,
                    int offsetY, GrafolinSummary* summary, const VoltTrace& volts) {
    g.DrawSetReso(p.resoX, p.resoY);
    g.DrawSetOffset(offsetX, offsetY);
    const double top = p.valueTop * 0.001, bottom = p.valueBottom * 0.001;  // in volts
    if (p.inVolts && p.summarised) {
        g.DrawGraph32fSummary(dc, volts.samples.data(), signal.segments(), p.viewStart, p.viewEnd, top, bottom,
                              kPlotWidth, kPlotHeight, p.mirror, p.scaleMode, volts.summary);
    } else if (p.inVolts) {
        g.DrawGraph32fPeaks(dc, volts.samples.data(), signal.segments(), p.viewStart, p.viewEnd, top, bottom,
                            kPlotWidth, kPlotHeight, p.mirror, p.scaleMode);
    } else if (p.summarised) {
        g.DrawGraphSummary(dc, signal.samples.data(), signal.segments(), p.viewStart, p.viewEnd, p.valueTop,
                           p.valueBottom, kPlotWidth, kPlotHeight, p.mirror, p.scaleMode, summary);
    } else if (p.peaks) {
        g.DrawGraphPeaks(dc, signal.samples.data(), signal.segments(), p.viewStart, p.viewEnd, p.valueTop,
                         p.valueBottom, kPlotWidth, kPlotHeight, p.mirror, p.scaleMode);
    } else if (p.sixteenBit) {
        g.DrawGraph2(dc, signal.samples16.data(), signal.segments(), p.viewStart, p.viewEnd, p.valueTop,
                     p.valueBottom, kPlotWidth, kPlotHeight, p.mirror, p.scaleMode);
    } else {
        g.DrawGraph(dc, signal.samples.data(), signal.segments(), p.viewStart, p.viewEnd, p.valueTop, p.valueBottom,
                    kPlotWidth, kPlotHeight, p.mirror, p.scaleMode);
    }
}

// Records a drawing into an enhanced metafile; the caller deletes it.
HENHMETAFILE recordPanel(const hosted::GrafolinDll& g, const demo::Signal& signal, const Panel& p,
                         GrafolinSummary* summary, const VoltTrace& volts) {
    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, "Grafolin demo\0trace\0");
    drawPanelTrace(g, signal, p, dc, 0, 0, summary, volts);
    return CloseEnhMetaFile(dc);
}

// The points a call draws: its moves and lines (a polyline counts each of
// its points) in a metafile.
int CALLBACK countPoints(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM counted) {
    int& points = *reinterpret_cast<int*>(counted);
    switch (record->iType) {
        case EMR_MOVETOEX:
        case EMR_LINETO: ++points; break;
        case EMR_POLYLINETO: points += static_cast<int>(reinterpret_cast<const EMRPOLYLINETO*>(record)->cptl); break;
        case EMR_POLYLINETO16:
            points += static_cast<int>(reinterpret_cast<const EMRPOLYLINETO16*>(record)->cpts);
            break;
        // On a metafile the peak mode sends polylines that name their
        // first point.
        case EMR_POLYLINE: points += static_cast<int>(reinterpret_cast<const EMRPOLYLINE*>(record)->cptl); break;
        case EMR_POLYLINE16: points += static_cast<int>(reinterpret_cast<const EMRPOLYLINE16*>(record)->cpts); break;
        default: break;
    }
    return 1;
}

int pointsDrawn(HENHMETAFILE metafile) {
    int points = 0;
    EnumEnhMetaFile(nullptr, metafile, countPoints, &points, nullptr);
    return points;
}

std::string folderPath(const std::string& folder, const char* file) {
    char full[MAX_PATH];
    const std::string relative = folder.empty() ? file : folder + "\\" + file;
    return GetFullPathNameA(relative.c_str(), MAX_PATH, full, nullptr) ? full : relative;
}

}  // namespace

int main(int argc, char** argv) {
    bool shortRun = false;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0) {
            shortRun = true;
        } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            folder = argv[++i];
        } else {
            std::printf("usage: grafolin_demo [--short] [--out FOLDER]\n");
            return 2;
        }
    }
    // Exits with a message when Grafolin.dll or one of its exports is missing.
    const hosted::GrafolinDll& g = hosted::dll();

    const demo::Signal signal = demo::makeSignal(shortRun ? 60000 : 2000000);
    const demo::Signal spiky = demo::makeSpikySignal(shortRun ? 60000 : 2000000);
    // A deep acquisition, summarised once, as a host that redraws it frame
    // after frame would.
    const demo::Signal deep = demo::makeSpikySignal(shortRun ? 300000 : 20000000);
    GrafolinSummary* deepSummary = g.DrawSummaryCreate(deep.samples.data(), static_cast<std::int32_t>(deep.samples.size()));
    if (deepSummary == nullptr) {
        std::printf("Could not summarise the deep signal\n");
        return 1;
    }
    const VoltTrace volts = inVolts(g, signal);
    if (volts.summary == nullptr) {
        std::printf("Could not summarise the signal in volts\n");
        return 1;
    }
    const std::int32_t span = signal.lastPos;
    const std::int32_t peak = 7919 * 3 + 30;  // the fourth peak, in the first segment
    const Panel panels[] = {
        {"Direct mode: the whole trace, one point per column", 0, span, 32000, -4000, 0, 1, 501, 201, false, 0, 0},
        {"Layout mode, default 501 x 201 grid", 0, span, 32000, -4000, 0, 0, 501, 201, false, 0, 0},
        {"Layout mode, DrawSetReso(120, 40): a coarse grid", 0, span, 32000, -4000, 0, 0, 120, 40, false, 0, 0},
        {"Mirrored: the position axis runs right to left", 0, span, 32000, -4000, 1, 1, 501, 201, false, 0, 0},
        {"DrawSetOffset: a copy 14 right and 12 down", peak - 3000, peak + 3000, 32000, -4000, 0, 1, 501, 201, false,
         14, 12},
        {"Narrow band 9000..16000: peaks and dips clipped", 0, span, 16000, 9000, 0, 1, 501, 201, false, 0, 0},
        {"16-bit samples (DrawGraph2): dips below 0 clamp to 0", 0, span, 32000, -4000, 0, 1, 501, 201, true, 0, 0},
        {"Zoom on one peak: sparse data, every sample drawn", peak - 200, peak + 200, 32000, -4000, 0, 1, 501, 201,
         false, 0, 0},
        {"Spiky signal, DrawGraph: one sample a column, most spikes missed", 0, spiky.lastPos, 28000, 0, 0, 1, 501,
         201, false, 0, 0, true, false},
        {"The same, DrawGraphPeaks: every sample's picture, every spike", 0, spiky.lastPos, 28000, 0, 0, 1, 501, 201,
         false, 0, 0, true, true},
        {"A deep signal, DrawGraphPeaks: every sample read", 0, deep.lastPos, 28000, 0, 0, 1, 501, 201, false, 0, 0,
         false, true, true, false},
        {"The same through a summary, DrawGraphSummary: the same calls", 0, deep.lastPos, 28000, 0, 0, 1, 501, 201,
         false, 0, 0, false, true, true, true},
        {"Float volts with dropouts (NaN), DrawGraph32fPeaks: gaps kept", 0, span, 32000, -4000, 0, 1, 501, 201,
         false, 0, 0, false, true, false, false, true},
        {"The same through a summary, DrawGraph32fSummary: the same calls", 0, span, 32000, -4000, 0, 1, 501, 201,
         false, 0, 0, false, true, false, true, true},
    };
    const int panelCount = static_cast<int>(sizeof panels / sizeof panels[0]);
    const int rows = (panelCount + kColumns - 1) / kColumns;
    Sheet sheet(kColumns * kPanelWidth, kTitleHeight + rows * kPanelHeight);
    sheet.text(kMargin, 10, "Grafolin: " + std::to_string(signal.samples.size()) +
                                " samples in three segments with a gap, drawn by Grafolin.dll", true);

    std::printf("%-66s %10s %8s %10s\n", "panel", "samples", "points", "time (ms)");
    HPEN tracePen = CreatePen(PS_SOLID, 1, RGB(20, 70, 170));
    HPEN copyPen = CreatePen(PS_SOLID, 1, RGB(200, 60, 30));
    for (int k = 0; k < panelCount; ++k) {
        const Panel& p = panels[k];
        const int left = (k % kColumns) * kPanelWidth + kMargin;
        const int top = kTitleHeight + (k / kColumns) * kPanelHeight + kLabelHeight;
        sheet.frame({left, top, left + kPlotWidth, top + kPlotHeight}, RGB(225, 228, 235));

        const demo::Signal& shown = p.deep ? deep : p.spiky ? spiky : signal;
        SelectObject(sheet.dc(), tracePen);
        const double start = nowMs();
        drawPanelTrace(g, shown, p, sheet.dc(), left, top, deepSummary, volts);
        const double elapsed = nowMs() - start;
        if (p.extraOffsetX != 0 || p.extraOffsetY != 0) {
            SelectObject(sheet.dc(), copyPen);
            drawPanelTrace(g, shown, p, sheet.dc(), left + p.extraOffsetX, top + p.extraOffsetY, deepSummary, volts);
        }
        SelectObject(sheet.dc(), GetStockObject(BLACK_PEN));

        HENHMETAFILE recorded = recordPanel(g, shown, p, deepSummary, volts);
        const int points = pointsDrawn(recorded);
        DeleteEnhMetaFile(recorded);
        char figures[128];
        std::snprintf(figures, sizeof figures, "%zu samples, %d points, %.2f ms", shown.samples.size(), points,
                      elapsed);
        sheet.text(left, top - kLabelHeight + 2, p.title);
        sheet.text(left, top - kLabelHeight + 17, figures, false, RGB(110, 110, 110));
        std::printf("%-66s %10zu %8d %10.2f\n", p.title, shown.samples.size(), points, elapsed);
    }
    DeleteObject(tracePen);
    DeleteObject(copyPen);
    g.DrawSummaryFree(deepSummary);
    g.DrawSummaryFree(volts.summary);
    g.DrawSetReso(501, 201);
    g.DrawSetOffset(0, 0);

    const std::string sheetPath = folderPath(folder, "grafolin-demo.png");
    const std::wstring wideSheetPath(sheetPath.begin(), sheetPath.end());
    if (!sheet.savePng(wideSheetPath)) {
        std::printf("Could not save %s\n", sheetPath.c_str());
        return 1;
    }

    // One drawing kept as a placeable metafile: the narrow-band panel.
    const std::string apmPath = folderPath(folder, "grafolin-trace.apm");
    HENHMETAFILE metafile = recordPanel(g, signal, panels[5], nullptr, volts);
    const int saved = g.CreateAPMFile(metafile, apmPath.c_str(), 0, 0, kPlotWidth, kPlotHeight);
    DeleteEnhMetaFile(metafile);
    if (!saved) {
        std::printf("Could not save %s\n", apmPath.c_str());
        return 1;
    }
    std::printf("\nwrote %s\nwrote %s\n", sheetPath.c_str(), apmPath.c_str());

    // Live data: a stream appended on one thread, drawn on this one.
    if (!demo::runStream(g, shortRun ? 2000000 : 20000000)) {
        std::printf("The stream failed\n");
        return 1;
    }
    return 0;
}
