// Drawings recorded into enhanced metafiles: saved as placeable metafiles
// and played back at the recorded size they show the pixels the drawing
// shows made directly; played back larger they still show the trace; and
// the metafile's bounds cover what the drawing shows, not the far points it
// leaves for GDI to clip.
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "case_call.h"
#include "check.h"
#include "dib_canvas.h"
#include "emf_records.h"
#include "grafolin_dll.h"
#include "logical_reference.h"
#include "peak_cases.h"

namespace {

using grafolin::test::TraceCase;
using hosted::dll;

// A drawing export applied to a case, its summary (where it takes one) made
// by the caller from the case's samples.
struct DrawingExport {
    const char* name;
    std::function<void(HDC, const TraceCase&, GrafolinSummary* wide, GrafolinSummary* narrow)> draw;
};

// A float or double entry point on the case's values, its band as doubles.
template <typename Sample, typename Entry>
void drawAsFloats(Entry entry, HDC dc, const TraceCase& c) {
    const std::vector<Sample> values(c.samples.begin(), c.samples.end());
    const hosted::SettingsGuard settings(c.settings);
    const hosted::CaseTable table(c);
    const grafolin::TraceRequest& r = c.request;
    entry(dc, values.data(), table.get(), r.viewStart, r.viewEnd, r.valueTop, r.valueBottom, r.width, r.height, r.mirror,
          r.scaleMode);
}

const std::vector<DrawingExport>& drawingExports() {
    static const std::vector<DrawingExport> exports = {
        {"DrawGraph", [](HDC dc, const TraceCase& c, auto, auto) { hosted::drawCase(dll().DrawGraph, dc, c, c.samples.data()); }},
        {"DrawGraph2", [](HDC dc, const TraceCase& c, auto, auto) { hosted::drawCase(dll().DrawGraph2, dc, c, c.samples16.data()); }},
        {"DrawGraphPeaks",
         [](HDC dc, const TraceCase& c, auto, auto) { hosted::drawCase(dll().DrawGraphPeaks, dc, c, c.samples.data()); }},
        {"DrawGraph2Peaks",
         [](HDC dc, const TraceCase& c, auto, auto) { hosted::drawCase(dll().DrawGraph2Peaks, dc, c, c.samples16.data()); }},
        {"DrawGraphSummary",
         [](HDC dc, const TraceCase& c, GrafolinSummary* wide, auto) {
             hosted::drawCaseThrough(dll().DrawGraphSummary, dc, c, c.samples.data(), wide);
         }},
        {"DrawGraph2Summary",
         [](HDC dc, const TraceCase& c, auto, GrafolinSummary* narrow) {
             hosted::drawCaseThrough(dll().DrawGraph2Summary, dc, c, c.samples16.data(), narrow);
         }},
        // The other kinds on the case's values: signed 16-bit clamped, float
        // and double as they are (whole numbers, drawn as the 32-bit kind
        // draws them).
        {"DrawGraph16s",
         [](HDC dc, const TraceCase& c, auto, auto) {
             hosted::drawCase(dll().DrawGraph16s, dc, c, grafolin::test::signed16Of(c.samples).data());
         }},
        {"DrawGraph16sPeaks",
         [](HDC dc, const TraceCase& c, auto, auto) {
             hosted::drawCase(dll().DrawGraph16sPeaks, dc, c, grafolin::test::signed16Of(c.samples).data());
         }},
        {"DrawGraph32f", [](HDC dc, const TraceCase& c, auto, auto) { drawAsFloats<float>(dll().DrawGraph32f, dc, c); }},
        {"DrawGraph32fPeaks",
         [](HDC dc, const TraceCase& c, auto, auto) { drawAsFloats<float>(dll().DrawGraph32fPeaks, dc, c); }},
        {"DrawGraph64f", [](HDC dc, const TraceCase& c, auto, auto) { drawAsFloats<double>(dll().DrawGraph64f, dc, c); }},
        {"DrawGraph64fPeaks",
         [](HDC dc, const TraceCase& c, auto, auto) { drawAsFloats<double>(dll().DrawGraph64fPeaks, dc, c); }},
    };
    return exports;
}

// The summaries of a case's samples, for the length of a scope.
struct CaseSummaries {
    explicit CaseSummaries(const TraceCase& c)
        : wide(dll().DrawSummaryCreate(c.samples.data(), static_cast<std::int32_t>(c.samples.size()))),
          narrow(dll().DrawSummary2Create(c.samples16.data(), static_cast<std::int32_t>(c.samples16.size()))) {}
    ~CaseSummaries() {
        dll().DrawSummaryFree(wide);
        dll().DrawSummaryFree(narrow);
    }
    CaseSummaries(const CaseSummaries&) = delete;
    CaseSummaries& operator=(const CaseSummaries&) = delete;
    GrafolinSummary* wide;
    GrafolinSummary* narrow;
};

// A metafile of what draw does, referred to the screen; made without a
// frame (GDI works it out from the bounds) unless one is given, in device
// pixels.
template <typename Draw>
HENHMETAFILE recorded(Draw draw, const RECT* framePixels = nullptr) {
    RECT frame{};
    if (framePixels != nullptr) {
        HDC screen = GetDC(nullptr);
        const int mmWide = GetDeviceCaps(screen, HORZSIZE) * 100, mmHigh = GetDeviceCaps(screen, VERTSIZE) * 100;
        const int wide = GetDeviceCaps(screen, HORZRES), high = GetDeviceCaps(screen, VERTRES);
        frame = {MulDiv(framePixels->left, mmWide, wide), MulDiv(framePixels->top, mmHigh, high),
                 MulDiv(framePixels->right, mmWide, wide), MulDiv(framePixels->bottom, mmHigh, high)};
        ReleaseDC(nullptr, screen);
    }
    HDC recorder = CreateEnhMetaFileA(nullptr, nullptr, framePixels != nullptr ? &frame : nullptr, nullptr);
    draw(recorder);
    return CloseEnhMetaFile(recorder);
}

// A metafile of what draw does on a canvas width x height, its corners set
// so that the bounds take the canvas in whole; prepare(dc) first.
template <typename Prepare, typename Draw>
HENHMETAFILE recordedOnCanvas(int width, int height, Prepare prepare, Draw draw) {
    return recorded([&](HDC dc) {
        prepare(dc);
        SetPixel(dc, 0, 0, RGB(255, 255, 255));
        SetPixel(dc, width - 1, height - 1, RGB(255, 255, 255));
        draw(dc);
    });
}

RECT boundsOf(HENHMETAFILE metafile) {
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(metafile, sizeof header, &header);
    return {header.rclBounds.left, header.rclBounds.top, header.rclBounds.right, header.rclBounds.bottom};
}

// The records of a placeable file's metafile.
struct SavedRecords {
    bool read = false;
    int lines = 0;                // lines drawn: one a LineTo, count - 1 a Polyline
    std::vector<RECT> clips;      // each IntersectClipRect's rectangle
    HMETAFILE metafile = nullptr; // to play back
};

SavedRecords readPlaceable(const char* name) {
    std::ifstream in(name, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SavedRecords saved;
    if (bytes.size() <= 22 + 18) return saved;
    saved.read = true;
    auto word = [&](std::size_t at) {
        std::int16_t v = 0;
        if (at + 2 <= bytes.size()) std::memcpy(&v, &bytes[at], 2);
        return v;
    };
    for (std::size_t at = 22 + 18; at + 6 <= bytes.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, &bytes[at], 4);
        const auto function = static_cast<std::uint16_t>(word(at + 4));
        if (size < 3) break;
        if (function == 0x0213) ++saved.lines;                                      // META_LINETO
        if (function == 0x0325 && word(at + 6) > 1) saved.lines += word(at + 6) - 1;  // META_POLYLINE
        if (function == 0x0416) saved.clips.push_back({word(at + 12), word(at + 10), word(at + 8), word(at + 6)});
        at += 2 * static_cast<std::size_t>(size);
    }
    saved.metafile = SetMetaFileBitsEx(static_cast<UINT>(bytes.size() - 22), bytes.data() + 22);
    return saved;
}

// The lines a metafile draws, read from its records.
int linesIn(HENHMETAFILE metafile) {
    int lines = 0;
    for (const auto& call : hosted::callsInMetafile(metafile)) lines += call.op == grafolin::test::Op::LineTo ? 1 : 0;
    return lines;
}

// The inked pixels of a canvas.
int inked(const hosted::DibCanvas& canvas, int width, int height) {
    int total = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) total += canvas.black(x, y) ? 1 : 0;
    }
    return total;
}

// A dense trace of 400 x 200, one record, in the band -300..300: inside it
// throughout, or with some samples far beyond it.
TraceCase denseTrace(const std::string& name, std::int32_t count, const std::vector<std::pair<std::int32_t, std::int32_t>>& beyond) {
    TraceCase c;
    c.name = name;
    c.settings = grafolin::kInitialPlotSettings;
    c.request = {0, count - 1, 300, -300, 400, 200, 0, 1};
    for (std::int32_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::int32_t>(250.0 * std::sin(i * 0.0007) + ((i * 7919) % 61) - 30);
        c.samples.push_back(v);
    }
    for (const auto& [at, value] : beyond) c.samples[static_cast<std::size_t>(at)] = value;
    for (const std::int32_t v : c.samples) c.samples16.push_back(static_cast<std::uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v));
    c.segments = {{1.0, 0, count - 1, 0, count - 1}};
    c.count = 1;
    return c;
}

// The cases: the peak cases (far values, mirror and offset, layout mode and
// sparse data among them), and dense traces inside their band and beyond.
std::vector<TraceCase> roundTripCases() {
    std::vector<TraceCase> cases = grafolin::test::peakCases(16, 20000);
    cases.push_back(denseTrace("20,000 samples inside the band", 20000, {}));
    cases.push_back(denseTrace("samples far above and below the band", 20000,
                               {{0, 40000}, {5000, -70000}, {5001, 90000}, {12345, 2000000000}, {19999, -35000}}));
    return cases;
}

// The direct drawing, and the same recorded: the metafile played back into
// its own bounds (the recorded size) sets the same pixels. Saved as a
// placeable file, every line of the metafile is in the file, its clip a
// rectangle that holds the plot, and the file played back inks pixels. (The
// file's lines are as the platform's conversion makes them, which here
// drops the mapping and so turns the picture over: they are counted, not
// compared pixel for pixel.)
HOSTED_TEST(metafile, SavedDrawingsPlayedAtTheRecordedSizeShowTheDirectDrawingsPixels) {
    int compared = 0;
    for (const TraceCase& c : roundTripCases()) {
        const CaseSummaries summaries(c);
        const int width = c.request.width + 100, height = c.request.height + 80;
        for (const DrawingExport& e : drawingExports()) {
            const std::string what = c.name + " " + e.name;
            hosted::DibCanvas direct(width, height), played(width, height), saved(width, height);
            e.draw(direct.dc(), c, summaries.wide, summaries.narrow);
            HENHMETAFILE metafile = recordedOnCanvas(
                width, height, [](HDC) {}, [&](HDC dc) { e.draw(dc, c, summaries.wide, summaries.narrow); });
            const RECT bounds = boundsOf(metafile);
            PlayEnhMetaFile(played.dc(), metafile, &bounds);
            std::string where;
            const int wrong = played.differences(direct, width, height, &where);
            CHECK_EQ_WHY(wrong, 0, what + ", the metafile played back:" + where);

            CHECK_EQ_WHY(dll().CreateAPMFile(metafile, "round_trip.apm", 0, 0, static_cast<short>(width),
                                             static_cast<short>(height)),
                         1, what);
            const SavedRecords file = readPlaceable("round_trip.apm");
            CHECK_WHY(file.read && file.metafile != nullptr, what);
            CHECK_EQ_WHY(file.lines, linesIn(metafile), what + ", the saved file's lines");
            for (const RECT& clip : file.clips) {
                CHECK_WHY(clip.left < 0 && clip.right > c.request.width && clip.top < clip.bottom,
                          what + ", the saved clip " + std::to_string(clip.left) + " " + std::to_string(clip.top) + " " +
                              std::to_string(clip.right) + " " + std::to_string(clip.bottom));
            }
            PlayMetaFile(saved.dc(), file.metafile);
            CHECK_WHY(inked(direct, width, height) == 0 || inked(saved, width, height) > 0,
                      what + ", the saved file played back inks nothing");
            DeleteMetaFile(file.metafile);
            DeleteEnhMetaFile(metafile);
            ++compared;
        }
    }
    std::printf("  %d recorded and saved drawings played back and compared\n", compared);
}

// A metafile played back larger than recorded (a print, a zoom) shows the
// trace: the peak-mode drawing and the host's own polyline of every sample,
// recorded with one frame and played into one rectangle, set the same
// pixels where the trace stays in its band (lines cut at the band are exact
// at the recorded size only, so a trace that leaves it shows nearly alike).
HOSTED_TEST(metafile, PlayedBackUpTo64TimesLargerThePeakModeShowsTheTrace) {
    struct Case {
        TraceCase c;
        bool exact;
    };
    const Case cases[] = {
        {denseTrace("20,000 samples inside the band", 20000, {}), true},
        {denseTrace("samples far above and below the band", 20000, {{300, 40000}, {301, -70000}, {700, 90000}}), false},
    };
    const int canvasWidth = 1500, canvasHeight = 900;
    int compared = 0;
    for (const Case& k : cases) {
        const TraceCase& c = k.c;
        const CaseSummaries summaries(c);
        const RECT frame{0, 0, c.request.width + 100, c.request.height + 80};
        HENHMETAFILE reference = recorded(
            [&](HDC dc) { hosted::drawLogicalReference(dc, c, grafolin::test::everySample(c, false)); }, &frame);
        for (const int scale : {16, 64}) {
            // The part of the enlarged picture where the trace starts.
            const RECT target{-scale * 5, -scale * 60, scale * frame.right - scale * 5, scale * frame.bottom - scale * 60};
            hosted::DibCanvas expected(canvasWidth, canvasHeight);
            PlayEnhMetaFile(expected.dc(), reference, &target);
            const int expectedInk = inked(expected, canvasWidth, canvasHeight);
            CHECK_WHY(expectedInk > 0, c.name + ": the reference shows in the canvas");
            for (const DrawingExport& e : drawingExports()) {
                const std::string name = e.name;
                // The 32-bit samples' reference, which doubles of the same
                // values draw too.
                if (name != "DrawGraphPeaks" && name != "DrawGraphSummary" && name != "DrawGraph64fPeaks") continue;
                HENHMETAFILE metafile =
                    recorded([&](HDC dc) { e.draw(dc, c, summaries.wide, summaries.narrow); }, &frame);
                hosted::DibCanvas played(canvasWidth, canvasHeight);
                PlayEnhMetaFile(played.dc(), metafile, &target);
                const std::string what = c.name + " " + name + " scaled by " + std::to_string(scale);
                std::string where;
                const int wrong = played.differences(expected, canvasWidth, canvasHeight, &where);
                if (k.exact) {
                    CHECK_EQ_WHY(wrong, 0, what + ":" + where);
                } else {
                    CHECK_WHY(wrong * 10 < expectedInk, what + ": " + std::to_string(wrong) + " of " +
                                                            std::to_string(expectedInk) + " pixels differ");
                }
                DeleteEnhMetaFile(metafile);
                ++compared;
            }
        }
        DeleteEnhMetaFile(reference);
    }
    std::printf("  %d enlarged playbacks compared\n", compared);
}

// A metafile made without a frame takes its frame from its bounds, so the
// bounds of a peak-mode drawing must cover what it shows (the band's rows,
// the trace's columns) and no more: a point far beyond the band, left for GDI to clip,
// would squash the whole trace onto a few rows when the metafile is played
// into its rectangle.
HOSTED_TEST(metafile, BoundsCoverTheBandAndTheTraceNotTheFarPoints) {
    struct Beyond {
        const char* why;
        std::vector<std::pair<std::int32_t, std::int32_t>> samples;
    };
    const Beyond cases[] = {
        {"one sample far above", {{50000, 100000}}},
        {"one sample far below", {{50000, -100000}}},
        {"the first sample far below, the last far above", {{0, -2000000000}, {99999, 2000000000}}},
        {"far both ways a sample apart", {{30000, 30000}, {30001, -30000}}},
    };
    for (const Beyond& f : cases) {
        const TraceCase c = denseTrace(f.why, 100000, f.samples);
        const CaseSummaries summaries(c);
        for (const DrawingExport& e : drawingExports()) {
            const std::string name = e.name;
            // The thinning mode sends no point beyond the band.
            if (name.find("Peaks") == std::string::npos && name.find("Summary") == std::string::npos) continue;
            HENHMETAFILE metafile = recorded([&](HDC dc) { e.draw(dc, c, summaries.wide, summaries.narrow); });
            const RECT b = boundsOf(metafile);
            // The band's rows are the device rows 0 .. 200 of a plot 200 high.
            const std::string what = std::string(f.why) + " " + e.name + ": bounds " + std::to_string(b.left) + " " +
                                     std::to_string(b.top) + " " + std::to_string(b.right) + " " + std::to_string(b.bottom);
            CHECK_WHY(b.top >= 0 && b.bottom <= 200, what);
            CHECK_WHY(b.left >= 0 && b.right <= 399, what);
            DeleteEnhMetaFile(metafile);
        }
    }
}

// The peak exports with their summaries, as drawingExports() names them.
bool isPeakExport(const std::string& name) {
    return name.find("Peaks") != std::string::npos || name.find("Summary") != std::string::npos;
}

// Plots whose columns pass x = 16383 once shifted (a wide plot, a panel at a
// large offset, mirrored too) while every coordinate of the plot's own fits
// in 16 bits: the saved placeable file and a Windows metafile context keep
// the trace, every recorded clip within 16 bits and holding the plot.
HOSTED_TEST(metafile, PlotsPastColumn16383KeepTheirTraceInSavedFilesAndWindowsMetafiles) {
    struct Plot {
        const char* why;
        std::int16_t width;
        std::int32_t offsetX;
        std::int16_t mirror;
    };
    const Plot plots[] = {
        {"a plot 16385 wide", 16385, 0, 0},
        {"a plot 16385 wide, mirrored", 16385, 0, 1},
        {"a panel 400 wide at offset 16000", 400, 16000, 0},
        {"a panel 400 wide at offset 16000, mirrored", 400, 16000, 1},
        {"a panel 400 wide at offset -16300", 400, -16300, 0},
    };
    for (const Plot& plot : plots) {
        TraceCase c = denseTrace(plot.why, 40000, {{1000, 40000}, {1001, -70000}});
        c.request.width = plot.width;
        c.request.mirror = plot.mirror;
        c.settings.offsetX = plot.offsetX;
        // Where the plot lies on the canvas, and the canvas around it.
        const int left = plot.mirror ? -plot.offsetX : plot.offsetX;
        const int width = left + plot.width + 20, height = c.request.height + 20;
        const CaseSummaries summaries(c);
        for (const DrawingExport& e : drawingExports()) {
            if (!isPeakExport(e.name)) continue;
            const std::string what = c.name + " " + e.name;
            const bool onCanvas = left >= 0;
            hosted::DibCanvas direct(onCanvas ? width : 1, height);
            if (onCanvas) e.draw(direct.dc(), c, summaries.wide, summaries.narrow);
            const int directInk = onCanvas ? inked(direct, width, height) : 1;
            CHECK_WHY(directInk > 0, what + ": the direct drawing inks nothing");

            HENHMETAFILE metafile = recorded([&](HDC dc) { e.draw(dc, c, summaries.wide, summaries.narrow); });
            CHECK_EQ_WHY(dll().CreateAPMFile(metafile, "wide.apm", -32768, -32768, 32767, 32767), 1, what);
            const SavedRecords file = readPlaceable("wide.apm");
            CHECK_WHY(file.read && file.metafile != nullptr && !file.clips.empty(), what);
            for (const RECT& clip : file.clips) {
                const std::string rect = std::to_string(clip.left) + " " + std::to_string(clip.right);
                CHECK_WHY(clip.left < clip.right && clip.left <= left && clip.right >= left + plot.width - 1,
                          what + ", the saved clip's columns " + rect);
            }
            // Played back into a canvas that holds the file's columns: the
            // trace shows (the platform's conversion turns it over, so the
            // pixels are counted, not compared).
            if (onCanvas) {
                hosted::DibCanvas saved(width, height);
                SetViewportOrgEx(saved.dc(), 0, 0, nullptr);
                PlayMetaFile(saved.dc(), file.metafile);
                CHECK_WHY(inked(saved, width, height) * 2 > directInk,
                          what + ", the saved file played back inks " + std::to_string(inked(saved, width, height)) +
                              " of " + std::to_string(directInk) + " pixels");

                HDC windowsMetafile = CreateMetaFileA(nullptr);
                e.draw(windowsMetafile, c, summaries.wide, summaries.narrow);
                HMETAFILE played = CloseMetaFile(windowsMetafile);
                hosted::DibCanvas replayed(width, height);
                PlayMetaFile(replayed.dc(), played);
                std::string where;
                CHECK_EQ_WHY(replayed.differences(direct, width, height, &where), 0,
                             what + ", a Windows metafile played back:" + where);
                DeleteMetaFile(played);
            }
            DeleteMetaFile(file.metafile);
            DeleteEnhMetaFile(metafile);
        }
    }
}

// Under a right-to-left layout on the recording context and on the
// bitmap, a recorded peak drawing played back sets the direct drawing's
// pixels: steep lines that leave the band, whose pieces' ties turn with the
// layout's device x.
HOSTED_TEST(metafile, UnderARightToLeftLayoutTheRecordedDrawingSetsTheDirectDrawingsPixels) {
    std::vector<TraceCase> cases;
    {
        TraceCase c = grafolin::test::bandCase("samples {0, 150} in a 2 x 200 plot", {0, 150});
        c.request.width = 2;
        c.request.height = 200;
        c.segments = {{100.0, 0, 1, 0, 100}};  // the second sample on the last column
        cases.push_back(c);
    }
    for (int k = 0; k < 96; ++k) {
        TraceCase c = grafolin::test::bandCase("steep line " + std::to_string(k), {(k * 37) % 90, 120 + 13 * k});
        if (k % 3 == 0) std::swap(c.samples[0], c.samples[1]);
        c.request.width = static_cast<std::int16_t>(2 + k % 6);
        c.request.height = static_cast<std::int16_t>(100 + (k * 7) % 150);
        c.request.mirror = static_cast<std::int16_t>(k % 2);
        c.segments = {{100.0, 0, 1, 0, 100}};  // the second sample on the last column
        cases.push_back(c);
    }
    int compared = 0;
    for (TraceCase& c : cases) {
        c.samples16.assign(c.samples.begin(), c.samples.end());
        const CaseSummaries summaries(c);
        const int width = c.request.width + 40, height = c.request.height + 40;
        for (const DrawingExport& e : drawingExports()) {
            if (!isPeakExport(e.name)) continue;
            const std::string what = c.name + " " + e.name;
            hosted::DibCanvas direct(width, height), played(width, height);
            SetLayout(direct.dc(), LAYOUT_RTL);
            SetLayout(played.dc(), LAYOUT_RTL);
            e.draw(direct.dc(), c, summaries.wide, summaries.narrow);
            HENHMETAFILE metafile = recordedOnCanvas(
                width, height, [](HDC dc) { SetLayout(dc, LAYOUT_RTL); },
                [&](HDC dc) { e.draw(dc, c, summaries.wide, summaries.narrow); });
            const RECT bounds = boundsOf(metafile);
            PlayEnhMetaFile(played.dc(), metafile, &bounds);
            std::string where;
            CHECK_EQ_WHY(played.differences(direct, width, height, &where), 0, what + ":" + where);
            DeleteEnhMetaFile(metafile);
            ++compared;
        }
    }
    std::printf("  %d drawings under a right-to-left layout recorded and compared\n", compared);
}

}  // namespace
