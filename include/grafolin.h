/*
 * grafolin.h: the public interface of Grafolin.dll, for C and C++ hosts.
 *
 * Grafolin draws sampled traces onto a GDI device context that the host
 * owns, clipped to a band of values: thinned to about one point per grid
 * column (DrawGraph and its kinds), or as the exact picture of every sample
 * in view, so that no peak is lost (the peak mode, directly or at a cost
 * flat in the data through a summary the host creates and appends to). Its
 * samples are 32-bit or 16-bit integers, floats or doubles (not a number
 * being a gap); DrawViewExtremes answers what a view or one device column
 * shows without drawing; and CreateAPMFile saves an enhanced metafile as a
 * placeable metafile file, safely (the old file stays whole until the new
 * one is complete).
 *
 * Two modules, one per architecture, both named Grafolin.dll: a process
 * loads the one that matches it (a 64-bit process cannot load a 32-bit DLL).
 *
 * 32-bit x86: every function is __stdcall (arguments pushed right to left,
 * one 4-byte slot each, the callee removes them) and is exported under its
 * decorated name, leading underscore and byte count included:
 *
 *     _DrawGraph@44  _DrawGraph2@44  _DrawGraphPeaks@44  _DrawGraph2Peaks@44
 *     _DrawSetReso@8  _DrawSetOffset@8  _CreateAPMFile@24  _GrafolinVersion@0
 *     _DrawSummaryCreate@8  _DrawSummary2Create@8  _DrawSummaryAppend@12
 *     _DrawSummaryUpdate@16  _DrawSummaryFree@4  _DrawGraphSummary@48
 *     _DrawGraph2Summary@48  _DrawGraph16s@44  _DrawGraph16sPeaks@44
 *     _DrawGraph16sSummary@48  _DrawSummary16sCreate@8  _DrawGraph32f@52
 *     _DrawGraph32fPeaks@52  _DrawGraph32fSummary@56  _DrawSummary32fCreate@8
 *     _DrawGraph64f@52  _DrawGraph64fPeaks@52  _DrawGraph64fSummary@56
 *     _DrawSummary64fCreate@8  _DrawViewExtremes@44  _CreateAPMFileW@24
 *
 * A C or C++ compiler for 32-bit x86 Windows produces exactly those names
 * from the declarations below, so linking with the import library binds them
 * at load time. Every function is also exported under its plain name
 * (DrawGraph, ...), an alias of the same entry point, so that a host that
 * binds at run time, in any language, names it alike on both architectures.
 *
 * x64: the one calling convention of the platform; every function is
 * exported under its plain name (DrawGraph, ...) and also under the 32-bit
 * decorated name as an alias of the same entry point (_DrawGraph@44, ...),
 * so a host's declarations written for the 32-bit module keep binding once
 * their handle and pointer types widen to 64 bits.
 *
 * Arguments declared `short` are 16-bit values in a full slot (4 bytes on
 * x86, 8 on x64): only the low 16 bits are read, as a signed value, whatever
 * the caller left above them. Arguments declared int32_t read the low 32
 * bits of their slot or register. Handles and pointers are the platform's
 * width; the segment table holds no pointer, so its layout is the same on
 * both.
 *
 * Handles are declared as `void *` so that this header does not need
 * <windows.h>; pass an HDC or an HENHMETAFILE where the comment says so.
 *
 * The library needs a processor with SSE2. Each call runs with the
 * floating-point units in their default state (SSE and x87 alike: every
 * exception masked, rounding to nearest, no flushing of denormals, the x87
 * unit at 53-bit precision), GDI's own work within the call included, and
 * gives the caller's own state back on return, so a host that unmasks
 * exceptions or changes the rounding mode or the precision gets the same
 * points, the same metafile records and bounds, and no exception.
 *
 * The library keeps two process-wide settings (the layout grid and the
 * drawing offset), the summaries a host creates, and the count their
 * handles are numbered by, and nothing else. That count is a few bytes of
 * the process heap, taken by the first instance of the module in the
 * process and kept for the process's life, which every instance finds
 * through the process's environment variable GRAFOLIN_SUMMARY_HANDLES (the
 * process id and the count's address in hex; a child process inherits it
 * and replaces it with its own): no other process can reach it, so handles
 * come from one count across every instance and reload of the module in
 * the process, whatever other processes do. It starts no
 * threads, keeps no pointer after a call returns but the samples' address a
 * summary is given, and writes no file except the one it is asked to write.
 *
 * Threads (the one statement of what may run at once; the README and the
 * code point here):
 *   - Drawing calls may run on any number of threads at once, each into its
 *     own device context, through one summary too, while one thread appends
 *     to that summary. No drawing takes a lock. DrawViewExtremes counts as
 *     a drawing here, in all of this.
 *   - The settings are plain variables every drawing reads: call
 *     DrawSetReso and DrawSetOffset only while no drawing runs.
 *   - Create, append, update and free take one lock of the module's, so
 *     calls of theirs from several threads happen one at a time. Free waits,
 *     outside that lock, until the drawings already running through its
 *     summary have finished (one that starts after it reads the samples).
 *     Update must not run while its summary is drawn through: hold it back
 *     with a lock of the host's own.
 *   - Saves may run on several threads at once; those of one process to one
 *     name commit one at a time (see CreateAPMFile).
 */
#ifndef GRAFOLIN_H
#define GRAFOLIN_H

/* The version of the library this header describes; Grafolin.dll carries the
 * same numbers in its version resource, and GrafolinVersion() returns
 * GRAFOLIN_VERSION_NUMBER at run time. Both compare as integers:
 * GRAFOLIN_VERSION is major * 10000 + minor * 100 + patch (kept for hosts
 * that test it), GRAFOLIN_VERSION_NUMBER major * 1000000 + minor * 1000 +
 * patch. */
#define GRAFOLIN_VERSION_MAJOR 0
#define GRAFOLIN_VERSION_MINOR 6
#define GRAFOLIN_VERSION_PATCH 1
#define GRAFOLIN_VERSION_STRING "0.6.1"
#define GRAFOLIN_VERSION \
    (GRAFOLIN_VERSION_MAJOR * 10000 + GRAFOLIN_VERSION_MINOR * 100 + GRAFOLIN_VERSION_PATCH)
#define GRAFOLIN_VERSION_NUMBER \
    (GRAFOLIN_VERSION_MAJOR * 1000000 + GRAFOLIN_VERSION_MINOR * 1000 + GRAFOLIN_VERSION_PATCH)

#include <stddef.h>
#if defined(_MSC_VER) && _MSC_VER < 1600
/* Visual C++ before 2010 has no <stdint.h>. */
typedef __int32 int32_t;
typedef unsigned __int16 uint16_t;
typedef __int16 int16_t;
#else
#include <stdint.h>
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define GRAFOLIN_CALL __stdcall
#elif defined(_WIN32)
/* x64 has one calling convention; the module exports the plain names. */
#define GRAFOLIN_CALL
#else
/* Not Windows: the declarations are only read for the types. */
#define GRAFOLIN_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * TraceSegment: one run of samples lying `step` apart on the position axis.
 * 24 bytes, no gaps:
 *
 *   offset 0   step        IEEE double, distance between consecutive samples
 *                          in position units; must be greater than 0 (a
 *                          segment whose step is 0, negative or not a number
 *                          draws nothing)
 *   offset 8   firstIndex  index in the sample array of the first sample
 *   offset 12  lastIndex   index of the last sample
 *   offset 16  startPos    position of the sample at firstIndex
 *   offset 20  endPos      position of the sample at lastIndex
 *
 * Positions are in the caller's own units, the same as viewStart/viewEnd.
 * The library trusts the record: samples firstIndex..lastIndex must exist and
 * lie `step` apart from startPos to endPos. It never reads a sample outside
 * firstIndex..lastIndex, whatever the record's numbers, indices at both ends
 * of the 32-bit range included.
 */
typedef struct TraceSegment {
    double step;
    int32_t firstIndex;
    int32_t lastIndex;
    int32_t startPos;
    int32_t endPos;
} TraceSegment;

/*
 * SegmentTable: `count` records, drawn in table order; each begins a new line
 * (no line joins one segment to the next), which is how a gap is left in a
 * trace. 0 or a negative count means no segments.
 *
 *   offset 0        count     signed 32-bit
 *   offset 4        reserved  not read; brings the records to offset 8
 *   offset 8 + 24k  record k  TraceSegment
 *
 * The array is declared with one element in the usual Windows way: allocate
 * GRAFOLIN_SEGMENT_TABLE_SIZE(n) bytes for a table of n records. The table
 * needs no more than 4-byte alignment.
 */
typedef struct SegmentTable {
    int32_t count;
    int32_t reserved;
    TraceSegment segments[1];
} SegmentTable;

#define GRAFOLIN_SEGMENT_TABLE_SIZE(n) (8u + 24u * (size_t)(n))

/* Layout checks: the build fails when a compiler lays these out differently
 * (the negative array size works in C89, C99, C11 and C++ alike). */
#define GRAFOLIN_LAYOUT_CHECK(name, condition) \
    typedef char grafolin_layout_check_##name[(condition) ? 1 : -1]
GRAFOLIN_LAYOUT_CHECK(segment_size, sizeof(TraceSegment) == 24);
GRAFOLIN_LAYOUT_CHECK(segment_step, offsetof(TraceSegment, step) == 0);
GRAFOLIN_LAYOUT_CHECK(segment_first_index, offsetof(TraceSegment, firstIndex) == 8);
GRAFOLIN_LAYOUT_CHECK(segment_last_index, offsetof(TraceSegment, lastIndex) == 12);
GRAFOLIN_LAYOUT_CHECK(segment_start_pos, offsetof(TraceSegment, startPos) == 16);
GRAFOLIN_LAYOUT_CHECK(segment_end_pos, offsetof(TraceSegment, endPos) == 20);
GRAFOLIN_LAYOUT_CHECK(table_count, offsetof(SegmentTable, count) == 0);
GRAFOLIN_LAYOUT_CHECK(table_records, offsetof(SegmentTable, segments) == 8);
GRAFOLIN_LAYOUT_CHECK(double_size, sizeof(double) == 8);

/*
 * DrawGraph (_DrawGraph@44): draws the visible part of a trace of signed
 * 32-bit samples as a polyline clipped to the band valueBottom..valueTop.
 *
 *   dc           HDC to draw on, with the pen the host selected
 *   samples      the sample array (signed 32-bit)
 *   segments     where the samples lie on the position axis (above)
 *   viewStart,   the visible window of positions; viewStart is the left
 *   viewEnd      edge (the right edge when mirrored); must differ
 *   valueTop,    the band of values shown; values outside it are clipped
 *   valueBottom  to its edges; must differ
 *   width,       the plot area in device units: viewStart..viewEnd span
 *   height       columns 0..width-1; valueBottom lies on the bottom row
 *                (device row height), valueTop on the row under the top row,
 *                and excursions above the band are clipped on the top row
 *   mirror       nonzero: the position axis runs right to left
 *   scaleMode    1: direct mode, one grid column per device unit (width
 *                must be at least 2); any other value: layout mode, the
 *                trace is computed on the resoX x resoY grid set by
 *                DrawSetReso and scaled by (width-1)/resoX, (height-1)/resoY
 *
 * Dense data are thinned to one sample per grid column; sparse data draw
 * every sample. Each point is one MoveToEx or LineTo on dc, shifted by the
 * offset set with DrawSetOffset. The call saves dc first (SaveDC), sets an
 * anisotropic mapping with the vertical axis up, and restores dc last
 * (RestoreDC), so mapping mode, extents and origins are as the host left
 * them. A null samples or segments pointer draws nothing. Returns 0.
 *
 * A picked sample is the one at the running position plus 0.501, truncated
 * toward zero; at negative indices that can be one past lastIndex, and
 * there lastIndex is read instead.
 */
short GRAFOLIN_CALL DrawGraph(void *dc, const int32_t *samples, const SegmentTable *segments,
                              int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                              int32_t valueBottom, short width, short height, short mirror,
                              short scaleMode);

/*
 * DrawGraph2 (_DrawGraph2@44): as DrawGraph, for unsigned 16-bit samples
 * (0..65535, compared with the signed band limits). The value 0 is set apart:
 * a segment whose first drawn sample is 0 starts on the bottom edge whatever
 * the band, and a later 0 stands for valueBottom when valueBottom is negative
 * (so it is drawn on the bottom row instead of clipped). Crossings with the
 * band's edges keep their fractional columns. Returns 0.
 */
short GRAFOLIN_CALL DrawGraph2(void *dc, const uint16_t *samples, const SegmentTable *segments,
                               int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                               int32_t valueBottom, short width, short height, short mirror,
                               short scaleMode);

/*
 * DrawGraphPeaks (_DrawGraphPeaks@44): the peak-preserving trace of signed
 * 32-bit samples. Same arguments, settings, set-up and tear-down, guards
 * and return value (0) as DrawGraph; where DrawGraph thins dense data to one
 * sample per grid column, this draws the picture of every sample in view,
 * so a spike one sample wide is never lost and does not come and go as the
 * view scrolls or zooms.
 *
 * The picture: per segment, the samples firstDrawn..lastDrawn (as DrawGraph
 * finds them); sample i at grid column ((k * step + startPos) - viewStart)
 * / posPerColumn with k = i - firstIndex, and at row (v - valueBottom) *
 * rowsPerValue + 0.49 truncated toward zero, the difference formed exactly
 * (never wrapped in 32 bits); device points as DrawGraph makes them (scaled,
 * shifted, mirrored). The segment is drawn as one polyline through all its
 * device points, clipped to the band's rows (grid rows 0 to the grid's
 * height, shifted with the trace) and to the view's columns widened by 2^14
 * on each side, but no further than the 16 bits of a placeable metafile
 * reach once the offset is added (so that whenever the plot's own
 * coordinates fit in 16 bits, so does the clip).
 * The clip is intersected with the host's own clip region inside the saved
 * state, and undone by the tear-down. A segment with one sample in view
 * draws nothing. With a solid one-pixel pen and a mix mode that gives the
 * same pixel when drawn twice (the default R2_COPYPEN), the pixels are
 * exactly those of that polyline; other pens and mix modes are used as
 * selected.
 *
 * Far points: a device point more than a margin beyond the band's rows or
 * the view's columns (judged before any truncation) is not sent as it is:
 * each line to or from it is cut where it leaves the rectangle of the band's
 * rows and the view's columns widened by the margin on every side, the cut
 * end rounded to the nearest unit (halves up). The margin is 2^25 on a
 * device context without a world transform (a shift aside: screens, memory
 * bitmaps, printers, metafiles played back at their recorded size), so
 * there the pixels are exactly those of the host's own polyline through
 * every sample's device point for points up to 2^25 beyond the band and the
 * view; it is 2^20 where dc is in GM_ADVANCED mode with any other world
 * transform, so that scaling by up to 64 keeps every coordinate below 2^27
 * (GDI misplaces coordinates from 2^28 on), and there a cut end's rounding
 * may move a line between two far points by a column. A point whose
 * coordinates are not finite numbers (a band of zero height) is left out.
 *
 * Metafiles: on an enhanced (or Windows) metafile context without a world
 * transform (a shift aside), a line with an end outside the clip is sent
 * instead as the few lines, each along an axis or a diagonal, that set
 * exactly its pixels inside the clip (a pixel of a line being the nearest to
 * it at each step along its longer axis, a tie going to the smaller device
 * coordinate, as GDI draws, the context's layout read so that a
 * right-to-left one turns the ties with the device's x axis), and every
 * batch as a Polyline that names its first point. So every coordinate recorded lies within the clip, the
 * metafile's bounds cover what the drawing shows (the band's rows and the
 * trace's columns) and never a far point, the file CreateAPMFile saves holds
 * each coordinate in its 16 bits, and the metafile played back at its
 * recorded size sets the pixels the drawing sets made directly, under
 * either layout (left to right, or LAYOUT_RTL on both contexts). The
 * mapping is the drawing's own, and under a world transform lines go as
 * they are, so the layout is the one state of the context that turns the
 * device's x axis there.
 *
 * Cost: the samples are read once (a SIMD minimum and maximum per device
 * column); the device sees at most five points per device column, batched
 * into PolylineTo calls (Polyline calls on a metafile, with a line that
 * leaves the clip as a few more points), whatever the sample count.
 *
 * World transforms: the reduction per device column holds wherever a
 * logical column lands on one column (or one row) of pixels and no two
 * logical rows on one pixel: the identity, mirroring, 90-degree turns, and
 * scaling that does not shrink the rows' axis (exact up to a scaling of 64;
 * beyond, coordinates may pass what GDI places right). When dc is in GM_ADVANCED
 * mode with a world transform that rotates or shears otherwise, or shrinks
 * the rows' axis, every sample's point in view is sent instead (the same
 * picture, exactly, at the cost of a host's own Polyline of every sample).
 *
 * The module picks its SIMD kernels when it loads: AVX2 where the processor
 * and the system support it, SSE2 otherwise; both give the same calls. As a
 * diagnostic, the environment variable GRAFOLIN_SIMD=sse2, read once at
 * load, holds it to the SSE2 kernels.
 */
short GRAFOLIN_CALL DrawGraphPeaks(void *dc, const int32_t *samples, const SegmentTable *segments,
                                   int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                   int32_t valueBottom, short width, short height, short mirror,
                                   short scaleMode);

/*
 * DrawGraph2Peaks (_DrawGraph2Peaks@44): as DrawGraphPeaks, for unsigned
 * 16-bit samples; a 0 stands for valueBottom when valueBottom is negative,
 * as in DrawGraph2, and every other sample is its value. Returns 0.
 */
short GRAFOLIN_CALL DrawGraph2Peaks(void *dc, const uint16_t *samples, const SegmentTable *segments,
                                    int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                    int32_t valueBottom, short width, short height, short mirror,
                                    short scaleMode);

/*
 * DrawSetReso (_DrawSetReso@8): sets the layout grid used by drawing calls in
 * layout mode to resoX columns by resoY rows. Nothing is checked; the next
 * layout-mode drawing call needs both nonzero. Default 501 x 201.
 * Returns resoX.
 */
int32_t GRAFOLIN_CALL DrawSetReso(int32_t resoX, int32_t resoY);

/*
 * DrawSetOffset (_DrawSetOffset@8): every point later drawn moves offsetX
 * device units to the right and offsetY down, mirrored or not. Default 0, 0.
 * Returns offsetX.
 */
int32_t GRAFOLIN_CALL DrawSetOffset(int32_t offsetX, int32_t offsetY);

/*
 * CreateAPMFile (_CreateAPMFile@24): saves an enhanced metafile as a
 * placeable metafile (APM) file: a 22-byte placeable header followed by the
 * metafile converted to the Windows metafile form (GetWinMetaFileBits with
 * MM_TEXT and the screen as reference).
 *
 *   metafile   HENHMETAFILE to save; it stays the caller's and is never
 *              deleted
 *   fileName   path of the file in the ANSI code page, converted to UTF-16
 *              as the platform's ANSI calls convert it and then saved as
 *              CreateAPMFileW saves it: up to MAX_PATH - 1 UTF-16 units,
 *              its folder (up to and including the last separator) at
 *              most MAX_PATH - 14; created, or replaced when it exists
 *   left, top, the bounding box stored in the header, in metafile units,
 *   right,     as given (not checked or reordered)
 *   bottom
 *
 * The header's units per inch are the screen's horizontal pixels per inch,
 * rounded. Returns 1 when the header and the whole metafile were written,
 * 0 otherwise.
 *
 * A save never destroys the file it replaces. A disk file is written whole
 * under a temporary name in the same folder (gflXXXX.tmp, unique per call),
 * flushed, and only then moved onto the name in one step: ReplaceFile when
 * the name exists (keeping the old file's attributes and security),
 * MoveFileEx otherwise. Any failure (a null argument, a metafile that cannot
 * be converted, no memory, a folder where no new file can be made, a write
 * or flush that fails, as on a full disk, or a target the platform will not
 * replace: read-only, held open by another handle without delete sharing,
 * or a folder, or a name longer than the limits above) returns 0 and
 * leaves the name exactly as it was, the old file byte for byte or no file,
 * with no temporary file behind. (Should the
 * platform's ReplaceFile take the old file away and then fail to move the
 * new one in, the move is finished with MoveFileEx; if that fails too, the
 * new drawing is kept under its temporary name rather than lost; and should
 * both the removal of the temporary file and its delete-on-close fallback
 * fail, it stays.) A name that is a device (such as NUL), a console or a
 * pipe is written directly, so a save never replaces one with a regular
 * file.
 *
 * Saves may run on several threads at once. Saves of one process to one
 * name commit one at a time: each returns 1 (its whole drawing was moved
 * onto the name, where a later save may replace it) or 0, the name ends
 * holding one of the whole drawings, and no temporary file is left. Saves from several processes to
 * one name are not coordinated beyond what the platform's replace does.
 */
int32_t GRAFOLIN_CALL CreateAPMFile(void *metafile, const char *fileName, short left, short top,
                                    short right, short bottom);

/*
 * CreateAPMFileW (_CreateAPMFileW@24): CreateAPMFile with the file name in
 * UTF-16 (wchar_t), handed to the platform's wide calls whole, so that any
 * name the file system takes can be saved, whatever the ANSI code page: a
 * user folder in Korean, a name with "é". The limits count UTF-16 units:
 * the name up to MAX_PATH - 1, its folder (up to and including the last
 * separator) at most MAX_PATH - 14, a "\\?\" prefix included; the prefix
 * does not lift them, because the temporary file is named in that folder by
 * GetTempFileNameW, which takes no longer one. Everything else is
 * CreateAPMFile's: the result, the refusals, the never-destroyed file, the
 * devices written directly, and saves racing to one name (the two entries'
 * saves to one name commit one at a time alike).
 */
int32_t GRAFOLIN_CALL CreateAPMFileW(void *metafile, const wchar_t *fileName, short left, short top,
                                     short right, short bottom);

/*
 * GrafolinVersion (_GrafolinVersion@0): the version of the loaded module,
 * major * 1000000 + minor * 1000 + patch (GRAFOLIN_VERSION_NUMBER of the
 * header it was built from), so that a host can tell at run time which
 * module it loaded, whatever header it was compiled with.
 */
int32_t GRAFOLIN_CALL GrafolinVersion(void);

/*
 * Summaries: for a host that redraws a deep acquisition, scrolled or zoomed,
 * frame after frame, or one that shows it while it streams in. A summary
 * holds, per block of 256 samples, the least and the greatest value in the
 * samples' own type and where each first occurs, and levels above it each
 * folding 16 entries of the one below: 1.0 to 1.45 % of the samples' bytes,
 * at most 1.6 % with the room its levels grow into, for every sample type.
 * Of float and double samples it also keeps, for each block that holds a
 * gap, its first and last runs of numbers and the values the runs between
 * them take (a piece or more), and for each group of blocks that holds a gap
 * or an infinity the same and what a view query counts of it: at most 5 %
 * of the samples' bytes in all, whatever their gaps. A drawing through it
 * reads the summary's entries and at most a few blocks of samples per
 * device column, however many samples (and gaps, and infinities) the
 * column holds, and makes exactly the device calls DrawGraphPeaks makes on
 * the same arguments: the same picture, the same calls, at a cost that does
 * not grow with the data. Only runs built to defeat it (runs between gaps
 * whose values share none, a staircase broken at every step) send a
 * column to its blocks' samples, each read once.
 *
 * The host keeps the samples: a summary keeps their address (the one last
 * given) and never copies them. Memory is taken only by create, append and
 * (for floating-point samples whose gaps move) update, never while drawing;
 * when it runs out the call returns 0 and the summary is as it was.
 *
 * Live data (which calls may run at once: see Threads at the top): a
 * drawing takes the summarised count once, at its start; what lies below
 * it comes from the summary, which an append never moves or changes, and
 * what the segments reach beyond it is read from the samples. Every drawing
 * makes DrawGraphPeaks's calls, whatever count it took.
 *
 * What the host keeps stable: the array's address (the one last passed to
 * create, append or update: a drawing given another pointer reads the
 * samples) and the values below the count it last passed, except through
 * update, for as long as the summary lives; the samples an append or a
 * drawing reaches must be written before the call.
 *
 * A ring buffer (a fixed array overwritten in a circle, drawn as two
 * segments, the older part first) keeps its summary through update:
 *
 *     // ring[RING] filled once, then overwritten from `head` on
 *     GrafolinSummary *s = DrawSummaryCreate(ring, RING);
 *     ...
 *     for (int32_t i = 0; i < n; ++i) ring[(head + i) % RING] = next[i];
 *     int32_t first = head, tail = RING - head;        // up to the end
 *     DrawSummaryUpdate(s, ring, first, n < tail ? n : tail);
 *     if (n > tail) DrawSummaryUpdate(s, ring, 0, n - tail);  // wrapped
 *     head = (head + n) % RING;
 *     // two records, the oldest sample at position 0 (when head > 0):
 *     //   {1.0, head, RING - 1, 0, RING - 1 - head}
 *     //   {1.0, 0, head - 1, RING - head, RING - 1}
 *     DrawGraphSummary(dc, ring, table, 0, RING - 1, top, bottom, w, h, 0, 1, s);
 *
 * GrafolinSummary is an opaque handle, pointer-sized. It is never a
 * pointer but a number, counted once per process for every instance of the
 * module loaded in it and on across unloads: a freed handle comes back only
 * after 2^32 - 1 further creates, however many summaries are live, and a
 * handle of another loaded instance, or of the module before an unload,
 * names nothing. A null, freed, double-freed, forged or foreign handle, or
 * one of another sample type, is refused by append, update and free (0)
 * and makes a drawing read the samples, as DrawGraphPeaks does. Summaries
 * still live when the module is unloaded (FreeLibrary) are freed with it.
 */
typedef struct GrafolinSummary GrafolinSummary;

/*
 * DrawSummaryCreate (_DrawSummaryCreate@8): a summary over samples[0 ..
 * count) of signed 32-bit samples; 0 for null samples, a negative count or
 * no memory (or more than 4096 summaries live at once).
 */
GrafolinSummary *GRAFOLIN_CALL DrawSummaryCreate(const int32_t *samples, int32_t count);

/*
 * DrawSummary2Create (_DrawSummary2Create@8): the same over unsigned 16-bit
 * samples.
 */
GrafolinSummary *GRAFOLIN_CALL DrawSummary2Create(const uint16_t *samples, int32_t count);

/*
 * DrawSummaryAppend (_DrawSummaryAppend@12): the host's array, at samples
 * now (it may have moved), holds newCount samples, at least as many as the
 * summary has taken in, the ones before unchanged; the summary takes in the
 * new ones, at a cost per sample no more than create's. Returns 1, or 0 (a
 * handle that is not a live summary, null samples, a newCount below the
 * summarised count, no memory) with the summary as it was.
 */
int32_t GRAFOLIN_CALL DrawSummaryAppend(GrafolinSummary *summary, const void *samples, int32_t newCount);

/*
 * DrawSummaryUpdate (_DrawSummaryUpdate@16): the host changed samples[first
 * .. first + count) of its array, at samples now, all below the summarised
 * count; the summary works out again only the blocks and the entries above
 * that cover them (a cost in proportion to count, plus a logarithm). Takes
 * no memory, except for float and double samples where gaps come into
 * blocks that held none. Not while the summary is drawn through. Returns 1,
 * or 0 (a handle that is not a live summary, null samples, a negative first
 * or count, a range reaching past the summarised count, no memory) with the
 * summary as it was.
 */
int32_t GRAFOLIN_CALL DrawSummaryUpdate(GrafolinSummary *summary, const void *samples, int32_t first,
                                        int32_t count);

/*
 * DrawSummaryFree (_DrawSummaryFree@4): frees a summary, once the drawings
 * already running through it have finished; 1, or 0 for a handle that is
 * not a live summary. The handle is stale from then on.
 */
int32_t GRAFOLIN_CALL DrawSummaryFree(GrafolinSummary *summary);

/*
 * DrawGraphSummary (_DrawGraphSummary@48): DrawGraphPeaks through a summary
 * of signed 32-bit samples, its arguments followed by the summary. Where the
 * summary cannot serve (no live summary of 32-bit samples, a samples pointer
 * other than the one it was last given, columns reaching past the
 * summarised count) the samples are read as DrawGraphPeaks reads them; the
 * calls are DrawGraphPeaks's whatever it was given. Returns 0.
 */
short GRAFOLIN_CALL DrawGraphSummary(void *dc, const int32_t *samples, const SegmentTable *segments,
                                     int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                     int32_t valueBottom, short width, short height, short mirror,
                                     short scaleMode, GrafolinSummary *summary);

/*
 * DrawGraph2Summary (_DrawGraph2Summary@48): DrawGraph2Peaks through a
 * summary of unsigned 16-bit samples. Returns 0.
 */
short GRAFOLIN_CALL DrawGraph2Summary(void *dc, const uint16_t *samples, const SegmentTable *segments,
                                      int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                      int32_t valueBottom, short width, short height, short mirror,
                                      short scaleMode, GrafolinSummary *summary);

/*
 * Signed 16-bit samples (converters' counts, PCM audio): each call draws
 * exactly what the 32-bit one draws on the same values widened to int32_t,
 * the same device calls in the same order, and a summary of them serves as
 * a summary of 32-bit samples does (at half the bytes).
 *
 * DrawGraph16s (_DrawGraph16s@44): DrawGraph's trace of signed 16-bit
 * samples. Returns 0.
 */
short GRAFOLIN_CALL DrawGraph16s(void *dc, const int16_t *samples, const SegmentTable *segments,
                                 int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                 int32_t valueBottom, short width, short height, short mirror,
                                 short scaleMode);

/*
 * DrawGraph16sPeaks (_DrawGraph16sPeaks@44): DrawGraphPeaks's trace of
 * signed 16-bit samples. Returns 0.
 */
short GRAFOLIN_CALL DrawGraph16sPeaks(void *dc, const int16_t *samples, const SegmentTable *segments,
                                      int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                      int32_t valueBottom, short width, short height, short mirror,
                                      short scaleMode);

/*
 * DrawSummary16sCreate (_DrawSummary16sCreate@8): a summary over
 * samples[0 .. count) of signed 16-bit samples, as DrawSummaryCreate.
 */
GrafolinSummary *GRAFOLIN_CALL DrawSummary16sCreate(const int16_t *samples, int32_t count);

/*
 * DrawGraph16sSummary (_DrawGraph16sSummary@48): DrawGraph16sPeaks through
 * a summary of signed 16-bit samples, as DrawGraphSummary. Returns 0.
 */
short GRAFOLIN_CALL DrawGraph16sSummary(void *dc, const int16_t *samples, const SegmentTable *segments,
                                        int32_t viewStart, int32_t viewEnd, int32_t valueTop,
                                        int32_t valueBottom, short width, short height, short mirror,
                                        short scaleMode, GrafolinSummary *summary);

/*
 * Float and double samples, with gaps. Each call takes DrawGraph's
 * arguments (DrawGraphSummary's, for the one through a summary) with
 * samples of type float or double and the band's limits valueTop and
 * valueBottom as doubles (two 4-byte slots each on 32-bit x86, hence @52 and
 * @56; XMM registers or their stack slots on x64, as the platform passes
 * doubles).
 *
 * Values: a sample is widened to double. An infinity is drawn as the
 * greatest or least finite value of the sample's own type (FLT_MAX for
 * float, DBL_MAX for double), so its line runs off the band's edge; an
 * infinite band limit likewise (FLT_MAX for a float call, DBL_MAX for a
 * double one, whatever the limit's own type). A band limit that is not a number draws
 * nothing (the set-up and tear-down only).
 *
 * Gaps: a sample that is not a number (any NaN) is a gap. It is never drawn
 * and never counted as an extreme; no line is drawn into or out of it; the
 * trace goes on at the next sample that is a number with a move.
 *
 * The thinning mode (DrawGraph32f, DrawGraph64f): DrawGraph's segment walk
 * and band logic, computed in double: a value is Below when under
 * valueBottom and Above when over valueTop (in DrawGraph's order of tests);
 * the row of an inside value v is (v - valueBottom) * rowsPerValue + 0.49
 * truncated toward zero, with rowsPerValue = (gridHeight - 1) / (valueTop -
 * valueBottom); crossings are DrawGraph's, previousColumn + columnStep /
 * (p - q) * (edge - q), truncated to whole columns, and the point after an
 * excursion lands on its column truncated. Differences are formed in
 * double and never wrapped; where one would overflow (values near DBL_MAX
 * of opposite signs), it is formed from the halves of its terms, which
 * gives the same fraction, so a crossing stays between the two samples it
 * lies between and every row lands where the band puts it. A picked gap
 * breaks the trace: the next picked number starts it again exactly as a
 * segment's first drawn sample does (Below tested first, a move to its row
 * or to the edge it lies beyond), so no crossing spans a gap.
 *
 * The peak mode (DrawGraph32fPeaks, DrawGraph64fPeaks, and through a
 * summary): DrawGraphPeaks's picture, the row of sample v being (v -
 * valueBottom) * rowsPerValue + 0.49 truncated toward zero (the difference
 * formed from halves, and the row doubled back, where it would overflow;
 * a row beyond 2^62 taken as 2^62, and one below -2^62 as -2^62, both far
 * beyond any reach), with one polyline per maximal run of samples that are
 * numbers, clipped as a segment is; a run of one sample draws nothing, as a
 * one-sample segment does. The pixel promise of DrawGraphPeaks holds for
 * every device column free of gaps; the far-point rule cuts a line to a
 * point far beyond the band from its near end, so values around 1e300 keep
 * their lines.
 *
 * The gap rule: a device column (of one record) that holds a gap is drawn
 * as follows. Each run of two or more numbers in the column (the part of a
 * maximal run of numbers that the column holds) sets every row from its
 * least to its greatest sample, both included, rows beyond the band's
 * taken as the row just beyond its edge (which the clip leaves unset); the
 * column is drawn as the vertical lines of the union of those spans, one
 * line a piece of the union, lowest rows first, however many runs there
 * are and in whatever order they come (a piece lo..hi as a line from row lo
 * to row hi + 1; where rows are not finite numbers, as a band of no height
 * gives, no run sets any). The line into the column's first run (from the
 * sample before it, where that is a number) and the line out of its last
 * run (to the sample after it, where that is a number) are drawn as in any
 * column; a run of one sample that joins no neighbour draws nothing; no
 * line crosses a gap. Its pixels differ from one polyline per
 * run only by the runs' end pixels, which a polyline leaves out. Where
 * every sample is drawn (a device that does not keep columns), each run is
 * its own polyline as above.
 *
 * Equalities a host can rely on: on integral values, with integral band
 * limits, where every difference DrawGraph forms of the samples and the
 * limits fits 32 bits, DrawGraph64f and DrawGraph64fPeaks make exactly the
 * calls DrawGraph and DrawGraphPeaks make on the same values as int32_t.
 * Apart from infinities, a float call makes exactly the calls the double
 * one makes on the values widened.
 *
 * Summaries of float and double samples keep, per block, the extremes of
 * its samples, or that it holds a gap; a drawing through one makes exactly
 * the calls of the peak mode on the same arguments, as DrawGraphSummary
 * does.
 *
 * DrawGraph32f (_DrawGraph32f@52), DrawGraph64f (_DrawGraph64f@52): the
 * thinning mode. Return 0.
 */
short GRAFOLIN_CALL DrawGraph32f(void *dc, const float *samples, const SegmentTable *segments,
                                 int32_t viewStart, int32_t viewEnd, double valueTop, double valueBottom,
                                 short width, short height, short mirror, short scaleMode);
short GRAFOLIN_CALL DrawGraph64f(void *dc, const double *samples, const SegmentTable *segments,
                                 int32_t viewStart, int32_t viewEnd, double valueTop, double valueBottom,
                                 short width, short height, short mirror, short scaleMode);

/*
 * DrawGraph32fPeaks (_DrawGraph32fPeaks@52), DrawGraph64fPeaks
 * (_DrawGraph64fPeaks@52): the peak mode. Return 0.
 */
short GRAFOLIN_CALL DrawGraph32fPeaks(void *dc, const float *samples, const SegmentTable *segments,
                                      int32_t viewStart, int32_t viewEnd, double valueTop, double valueBottom,
                                      short width, short height, short mirror, short scaleMode);
short GRAFOLIN_CALL DrawGraph64fPeaks(void *dc, const double *samples, const SegmentTable *segments,
                                      int32_t viewStart, int32_t viewEnd, double valueTop, double valueBottom,
                                      short width, short height, short mirror, short scaleMode);

/*
 * DrawSummary32fCreate (_DrawSummary32fCreate@8), DrawSummary64fCreate
 * (_DrawSummary64fCreate@8): a summary over samples[0 .. count) of float
 * (double) samples, as DrawSummaryCreate.
 */
GrafolinSummary *GRAFOLIN_CALL DrawSummary32fCreate(const float *samples, int32_t count);
GrafolinSummary *GRAFOLIN_CALL DrawSummary64fCreate(const double *samples, int32_t count);

/*
 * DrawGraph32fSummary (_DrawGraph32fSummary@56), DrawGraph64fSummary
 * (_DrawGraph64fSummary@56): the peak mode through a summary of float
 * (double) samples, as DrawGraphSummary. Return 0.
 */
short GRAFOLIN_CALL DrawGraph32fSummary(void *dc, const float *samples, const SegmentTable *segments,
                                        int32_t viewStart, int32_t viewEnd, double valueTop,
                                        double valueBottom, short width, short height, short mirror,
                                        short scaleMode, GrafolinSummary *summary);
short GRAFOLIN_CALL DrawGraph64fSummary(void *dc, const double *samples, const SegmentTable *segments,
                                        int32_t viewStart, int32_t viewEnd, double valueTop,
                                        double valueBottom, short width, short height, short mirror,
                                        short scaleMode, GrafolinSummary *summary);

/*
 * What the view shows, asked without drawing: the extremes of the samples
 * the peak mode draws for a view (to fit the value axis to it), or of those
 * it places in one device column (to read out what lies under a cursor).
 *
 * Sample kinds, as DrawViewExtremes takes them:
 */
#define GRAFOLIN_INT32 1  /* DrawGraph's samples */
#define GRAFOLIN_UINT16 2 /* DrawGraph2's */
#define GRAFOLIN_INT16 3  /* DrawGraph16s's */
#define GRAFOLIN_FLOAT 4  /* DrawGraph32f's */
#define GRAFOLIN_DOUBLE 5 /* DrawGraph64f's */

/* The answer: 48 bytes, the same on both architectures. */
typedef struct GrafolinExtremes {
    double least, greatest;        /* of the finite samples counted; 0 when none */
    int32_t count;                 /* finite samples counted */
    int32_t leastIndex;            /* array index of least's first occurrence, in drawing order; -1 when none */
    int32_t greatestIndex;         /* of greatest's */
    int32_t firstIndex, lastIndex; /* the first and the last sample met, in drawing order; -1 when none */
    int32_t gaps;                  /* NaN samples met */
    int32_t infinite;              /* infinite samples met (never in least or greatest) */
    int32_t reserved;              /* 0 */
} GrafolinExtremes;

GRAFOLIN_LAYOUT_CHECK(extremes_size, sizeof(GrafolinExtremes) == 48);
GRAFOLIN_LAYOUT_CHECK(extremes_least, offsetof(GrafolinExtremes, least) == 0);
GRAFOLIN_LAYOUT_CHECK(extremes_greatest, offsetof(GrafolinExtremes, greatest) == 8);
GRAFOLIN_LAYOUT_CHECK(extremes_count, offsetof(GrafolinExtremes, count) == 16);
GRAFOLIN_LAYOUT_CHECK(extremes_least_index, offsetof(GrafolinExtremes, leastIndex) == 20);
GRAFOLIN_LAYOUT_CHECK(extremes_greatest_index, offsetof(GrafolinExtremes, greatestIndex) == 24);
GRAFOLIN_LAYOUT_CHECK(extremes_first_index, offsetof(GrafolinExtremes, firstIndex) == 28);
GRAFOLIN_LAYOUT_CHECK(extremes_last_index, offsetof(GrafolinExtremes, lastIndex) == 32);
GRAFOLIN_LAYOUT_CHECK(extremes_gaps, offsetof(GrafolinExtremes, gaps) == 36);
GRAFOLIN_LAYOUT_CHECK(extremes_infinite, offsetof(GrafolinExtremes, infinite) == 40);
GRAFOLIN_LAYOUT_CHECK(extremes_reserved, offsetof(GrafolinExtremes, reserved) == 44);

/*
 * DrawViewExtremes (_DrawViewExtremes@44): the extremes of the samples of
 * `kind` (GRAFOLIN_INT32 .. GRAFOLIN_DOUBLE) that the peak mode draws for
 * these arguments, written to *out.
 *
 *   kind, samples, segments   the samples, of that kind, and their table
 *   viewStart .. scaleMode    as the drawing's; the band and the height
 *                             place no sample in a column, so they are not
 *                             asked for
 *   summary                   a summary, or null: a live summary of this
 *                             kind over these very samples answers from its
 *                             entries; any other handle (another kind's, a
 *                             freed one, no handle at all) leaves the
 *                             samples to be read, as a drawing does
 *   column                    -1: every sample drawn (autoscale); any other
 *                             value: the samples placed in that device
 *                             column (a cursor readout)
 *
 * The samples met: per record, in table order, the samples firstDrawn ..
 * lastDrawn as DrawGraph finds them, in index order (a record with one
 * sample in view is not drawn, and none of its samples is met). In a device
 * column: those of them whose device x is the column, the device x of
 * sample i being
 *
 *   c = ((k * step + startPos) - viewStart) / posPerColumn   (k = i - firstIndex)
 *   x = c * scaleX + 0.5, truncated toward zero               (limited to +-2^62)
 *   device x = x + offsetX, or width - x + offsetX when mirrored
 *
 * (a point whose c * scaleX is not a number, as an infinite step makes of a
 * record's first sample, is in no column), with posPerColumn as the peak
 * mode's (above), scaleX 1 in the direct mode and (width - 1) / resoX in
 * the layout mode, and offsetX the one DrawSetOffset set: the device unit
 * the point lands on, before any world transform of the host's own. A host
 * turns its cursor into that unit as it would any point it draws (DPtoLP's
 * inverse, for instance).
 *
 * Counted: NaN samples in gaps, infinite ones in infinite, every other one
 * in count, least and greatest (each its first occurrence's value, exactly:
 * integers and floats widened to double). Nothing met gives count 0, gaps
 * and infinite 0, least and greatest 0, and the indices -1.
 *
 * Returns 1, with *out filled; 0, with *out untouched, for a null out, an
 * unknown kind, null samples or segments, viewStart equal to viewEnd, or a
 * grid of fewer than two columns (width below 2 in the direct mode, resoX
 * below 2 in the layout mode): no sample has a column there.
 *
 * Cost: through a summary, a few entries per level and at most a few blocks
 * of samples read per run end, whatever the samples in view; without one,
 * one SIMD read of the samples met. Gaps and infinities (and values at
 * their type's finite ends) are found through the entries and taken one by
 * one: the cost grows with their number. A column query finds its samples
 * by a binary search of each record. Never a read outside the records; no
 * memory taken; callable on any thread whenever a drawing may be.
 */
int32_t GRAFOLIN_CALL DrawViewExtremes(int32_t kind, const void *samples, const SegmentTable *segments,
                                       int32_t viewStart, int32_t viewEnd, short width, short mirror,
                                       short scaleMode, GrafolinSummary *summary, int32_t column,
                                       GrafolinExtremes *out);

#ifdef __cplusplus
}
#endif

#endif /* GRAFOLIN_H */
