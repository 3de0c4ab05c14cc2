// Saves a drawing with _CreateAPMFile@24 under the name given and prints
// the result: the Windows half of the full-disk test (full_disk.sh).
#include <windows.h>

#include <cstdio>
#include <vector>

#include "case_call.h"
#include "grafolin_dll.h"
#include "trace_cases.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: save_apm NAME\n");
        return 2;
    }
    std::vector<std::int32_t> ramp(20000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int32_t>((i * 37) % 1200) - 100;
    grafolin::test::TraceCase c = grafolin::test::bandCase("saved", ramp);
    c.request.viewEnd = 19999;
    c.request.valueTop = 1000;
    HDC recorder = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    hosted::drawCaseWide(recorder, c);
    HENHMETAFILE metafile = CloseEnhMetaFile(recorder);
    const int result = hosted::dll().CreateAPMFile(metafile, argv[1], 0, 0, 100, 100);
    DeleteEnhMetaFile(metafile);
    std::printf("%d\n", result);
    return 0;
}
