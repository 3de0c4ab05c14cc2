/* A C host linked with Grafolin's import library: it calls every function by
 * its plain name, draws traces into an enhanced metafile and saves it as
 * a placeable metafile file, then checks what it wrote. Exit code 0 when all
 * went as documented. */
#include <windows.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "grafolin.h"

static int failures = 0;

/* A failure is printed and counted but does not stop the run, so later checks still report; main
   turns the count into the exit code. */
static void check(int ok, const char *what) {
    if (!ok) {
        printf("FAILED: %s\n", what);
        ++failures;
    }
}

int main(void) {
    int32_t samples[1000];
    uint16_t samples16[1000];
    int16_t samples16s[1000];
    float samples32f[1000];
    double samples64f[1000];
    /* The table ends in its segments, so the allocation is sized for two of them; writing a third
       would run past it. */
    SegmentTable *table = (SegmentTable *)malloc(GRAFOLIN_SEGMENT_TABLE_SIZE(2));
    HDC dc;
    HENHMETAFILE metafile;
    GrafolinSummary *summary, *summary16, *summary16s, *summary32f, *summary64f;
    GrafolinExtremes extremes;
    FILE *file;
    unsigned char header[22];
    long size;
    int i;

    for (i = 0; i < 1000; ++i) {
        /* The values sweep -10 to 109 and so pass both edges of the 0 to 100 band drawn below: i =
           0 gives -10 and i = 3 gives 111 - 10 = 101. The floating-point ones are half of that, -5
           to 54.5, against a band of -5 to 50; halves are exact in float. */
        samples[i] = (i * 37) % 120 - 10;
        samples16[i] = (uint16_t)((i * 37) % 120);
        samples16s[i] = (int16_t)((i * 37) % 120 - 10);
        samples64f[i] = ((i * 37) % 120 - 10) * 0.5;
        samples32f[i] = (float)samples64f[i];
    }
    /* Two runs with a gap between positions 499 and 600. */
    table->count = 2;
    table->segments[0].step = 1.0;
    table->segments[0].firstIndex = 0;
    table->segments[0].lastIndex = 499;
    table->segments[0].startPos = 0;
    table->segments[0].endPos = 499;
    /* Indexes run on from 499 to 500 while positions jump to 600. At step 1 the 499 steps up to
       index 999 end on position 1099, the view's end in the calls below. */
    table->segments[1].step = 1.0;
    table->segments[1].firstIndex = 500;
    table->segments[1].lastIndex = 999;
    table->segments[1].startPos = 600;
    table->segments[1].endPos = 1099;

    check(DrawSetReso(640, 480) == 640, "DrawSetReso returns its first argument");
    check(DrawSetOffset(0, 0) == 0, "DrawSetOffset returns its first argument");
    check(GrafolinVersion() == GRAFOLIN_VERSION_NUMBER, "GrafolinVersion is the header's version");

    /* Without a file name the metafile stays in memory. dc records the drawings until
       CloseEnhMetaFile ends it and returns the metafile's handle, so all drawing has to come
       before that. */
    dc = CreateEnhMetaFileA(NULL, NULL, NULL, NULL);
    check(DrawGraph(dc, samples, table, 0, 1099, 100, 0, 400, 200, 0, 0) == 0, "DrawGraph returns 0");
    check(DrawGraph2(dc, samples16, table, 0, 1099, 100, 0, 400, 200, 1, 0) == 0, "DrawGraph2 returns 0");
    check(DrawGraphPeaks(dc, samples, table, 0, 1099, 100, 0, 400, 200, 0, 1) == 0, "DrawGraphPeaks returns 0");
    check(DrawGraph2Peaks(dc, samples16, table, 0, 1099, 100, 0, 400, 200, 0, 0) == 0, "DrawGraph2Peaks returns 0");
    /* Covering 600 of the 1000 samples leaves 400 for the append, which is given the new total and
       not the number added. */
    summary = DrawSummaryCreate(samples, 600);
    summary16 = DrawSummary2Create(samples16, 1000);
    check(summary != NULL && summary16 != NULL, "DrawSummaryCreate and DrawSummary2Create give summaries");
    check(DrawSummaryAppend(summary, samples, 1000) == 1, "DrawSummaryAppend takes in the rest");
    check(DrawSummaryUpdate(summary, samples, 100, 500) == 1, "DrawSummaryUpdate takes in a range");
    /* The last two arguments are a start and a count: 900 + 101 = 1001, one more than the 1000
       samples the summary covers after the append. */
    check(DrawSummaryUpdate(summary, samples, 900, 101) == 0, "DrawSummaryUpdate refuses one past the count");
    check(DrawGraphSummary(dc, samples, table, 0, 1099, 100, 0, 400, 200, 0, 1, summary) == 0,
          "DrawGraphSummary returns 0");
    check(DrawGraph2Summary(dc, samples16, table, 0, 1099, 100, 0, 400, 200, 0, 1, summary16) == 0,
          "DrawGraph2Summary returns 0");
    check(DrawSummaryFree(summary) == 1 && DrawSummaryFree(summary16) == 1, "DrawSummaryFree frees them");
    check(DrawSummaryFree(summary) == 0, "a freed summary is refused");

    check(DrawGraph16s(dc, samples16s, table, 0, 1099, 100, 0, 400, 200, 0, 0) == 0, "DrawGraph16s returns 0");
    check(DrawGraph16sPeaks(dc, samples16s, table, 0, 1099, 100, 0, 400, 200, 0, 1) == 0,
          "DrawGraph16sPeaks returns 0");
    summary16s = DrawSummary16sCreate(samples16s, 1000);
    check(summary16s != NULL, "DrawSummary16sCreate gives a summary");
    check(DrawGraph16sSummary(dc, samples16s, table, 0, 1099, 100, 0, 400, 200, 0, 1, summary16s) == 0,
          "DrawGraph16sSummary returns 0");
    check(DrawSummaryFree(summary16s) == 1, "DrawSummaryFree frees a signed 16-bit summary");

    /* Set before the floating-point summaries are created, so they take in the gap without a
       DrawSummaryUpdate. */
    samples64f[300] = samples64f[301] = NAN; /* a gap */
    samples32f[300] = samples32f[301] = NAN;
    check(DrawGraph32f(dc, samples32f, table, 0, 1099, 50.0, -5.0, 400, 200, 0, 0) == 0, "DrawGraph32f returns 0");
    check(DrawGraph32fPeaks(dc, samples32f, table, 0, 1099, 50.0, -5.0, 400, 200, 0, 1) == 0,
          "DrawGraph32fPeaks returns 0");
    check(DrawGraph64f(dc, samples64f, table, 0, 1099, 50.0, -5.0, 400, 200, 0, 0) == 0, "DrawGraph64f returns 0");
    check(DrawGraph64fPeaks(dc, samples64f, table, 0, 1099, 50.0, -5.0, 400, 200, 0, 1) == 0,
          "DrawGraph64fPeaks returns 0");
    summary32f = DrawSummary32fCreate(samples32f, 1000);
    summary64f = DrawSummary64fCreate(samples64f, 1000);
    check(summary32f != NULL && summary64f != NULL, "DrawSummary32fCreate and DrawSummary64fCreate give summaries");
    check(DrawGraph32fSummary(dc, samples32f, table, 0, 1099, 50.0, -5.0, 400, 200, 0, 1, summary32f) == 0,
          "DrawGraph32fSummary returns 0");
    check(DrawGraph64fSummary(dc, samples64f, table, 0, 1099, 50.0, -5.0, 400, 200, 0, 1, summary64f) == 0,
          "DrawGraph64fSummary returns 0");
    /* extremes holds nothing until the call succeeds, so && lets count be read only after a return
       of 1. Column -1 asks for the whole view. */
    check(DrawViewExtremes(GRAFOLIN_DOUBLE, samples64f, table, 0, 1099, 400, 0, 1, summary64f, -1, &extremes) == 1 &&
              extremes.count > 0,
          "DrawViewExtremes answers for the view");
    check(DrawSummaryFree(summary32f) == 1 && DrawSummaryFree(summary64f) == 1, "DrawSummaryFree frees them");
    metafile = CloseEnhMetaFile(dc);

    check(CreateAPMFile(metafile, "kit_host.apm", 0, 0, 400, 200) == 1, "CreateAPMFile saves the file");
    /* With no buffer this call returns the size of the metafile's data, and 0 for a handle that is
       no longer valid. */
    check(GetEnhMetaFileBits(metafile, 0, NULL) > 0, "the metafile stays the caller's");
    check(CreateAPMFileW(metafile, L"kit_host_\u00e9\u03b4\u56fe.apm", 0, 0, 400, 200) == 1 &&
              GetFileAttributesW(L"kit_host_\u00e9\u03b4\u56fe.apm") != INVALID_FILE_ATTRIBUTES,
          "CreateAPMFileW saves the file under its UTF-16 name");
    DeleteEnhMetaFile(metafile);
    free(table);

    /* Binary mode keeps the bytes read and the size from ftell as they are on disk. */
    file = fopen("kit_host.apm", "rb");
    check(file != NULL, "the file exists");
    if (file != NULL) {
        check(fread(header, 1, 22, file) == 22, "the file holds a header");
        fseek(file, 0, SEEK_END);
        size = ftell(file);
        fclose(file);
        check(memcmp(header, "\xd7\xcd\xc6\x9a", 4) == 0, "the header starts with the placeable key");
        /* The placeable header takes 22 bytes and the standard metafile header 18, so a file of
           more than 40 bytes holds something after both. */
        check(size > 22 + 18, "a metafile follows the header");
    }
    printf("%s\n", failures == 0 ? "kit host: all checks passed" : "kit host: checks failed");
    return failures == 0 ? 0 : 1;
}
