// Fuzzes the placeable metafile writer against the fake OS with a random
// fault schedule: every call the fake can fail consults the next input byte.
// Checks: 1 only when the file holds exactly header and metafile; 0 leaves
// the old file byte for byte; no temporary file is left either way; every
// acquired resource released exactly once; no temporary name is asked for
// in a folder longer than the platform takes, whatever the name's length
// (names are drawn around MAX_PATH characters, folders around MAX_PATH - 14),
// in plain characters or in UTF-16 units beyond ASCII, one of them with a
// backslash's low byte (U+015C).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fake_os.h"
#include "fuzz_input.h"
#include "metafile/apm_writer.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

}  // namespace

template <typename Os>
void fuzzSave(grafolin::fuzz::FuzzInput& in, typename Os::NameChar folderUnit, typename Os::NameChar nameUnit) {
    using namespace grafolin;
    using String = typename Os::String;
    Os os;
    os.metafileSize = in.below(5000);
    os.tenInchesX = in.take<std::int32_t>();
    const PlaceableBox box{in.take<std::int16_t>(), in.take<std::int16_t>(), in.take<std::int16_t>(),
                           in.take<std::int16_t>()};
    bool removalFailed = false, fallbackFailed = false;
    os.schedule = [&](test::FaultPoint point, std::uint32_t expected) -> std::optional<std::uint32_t> {
        const std::uint8_t byte = in.take<std::uint8_t>();
        if ((byte & 3) != 0) return std::nullopt;  // most calls succeed
        removalFailed |= point == test::FaultPoint::Delete;
        fallbackFailed |= point == test::FaultPoint::OpenToDelete;
        // Failing: no result, 0, an error, or a short or long count.
        switch (byte >> 2 & 3) {
            case 0: return 0u;
            case 1: return test::kFailedWrite;
            case 2: return expected == 0 ? 0u : expected - 1 - in.below(expected);
            default: return expected + 1 + in.below(100);
        }
    };
    const std::vector<unsigned char> old = {'o', 'l', 'd'};
    String name = Os::widened("out.apm");
    if (in.below(2) == 0) {
        const std::size_t folder = kMaxTemporaryFolder - 8 + in.below(16);  // separator included
        const std::size_t length = folder + 1 + in.below(kMaxPath + 8 - folder);
        name = String(folder - 1, folderUnit) + Os::widened("\\") + String(length - folder, nameUnit);
    }
    os.files[name] = old;

    const std::int32_t result = writePlaceableMetafile(os, reinterpret_cast<OsHandle>(&os), name.c_str(), box);

    if (os.screensReleased != os.screensHeld || os.screensHeld != 1) fail("the screen context was not released once");
    if (!os.releasedAll()) fail("a resource was not released once");
    if (result != 0 && result != 1) fail("the result is neither 0 nor 1");
    if (os.overlongFolderAsked) fail("a temporary name was asked for in a folder too long for it");
    if (result == 1 && name.size() >= kMaxPath) fail("1 returned for a name of MAX_PATH characters or more");
    if (result == 1) {
        const auto header = placeableHeader(box, unitsPerInch(os.tenInchesX));
        std::vector<unsigned char> expected(header.begin(), header.end());
        // The metafile is as long as the size query said.
        for (std::uint32_t i = 0; i < os.sizeReported; ++i) expected.push_back(Os::patternByte(i));
        if (os.files[name] != expected) fail("1 returned but the file is not header and metafile in full");
        if (os.sizeReported == 0) fail("1 returned for an empty metafile");
    }
    if (result == 0 && os.files[name] != old) fail("a failed save changed the old file");
    // Only when both ways of removing it failed may the temporary file stay.
    if (os.temporaries() != 0 && !(removalFailed && fallbackFailed)) fail("a temporary file was left behind");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    grafolin::fuzz::FuzzInput in(data, size);
    if (in.below(2) == 0) {
        fuzzSave<grafolin::test::FakeOs>(in, 'd', 'n');
    } else {
        fuzzSave<grafolin::test::WideFakeOs>(in, u'\u03b4', u'\u015c');
    }
    return 0;
}
