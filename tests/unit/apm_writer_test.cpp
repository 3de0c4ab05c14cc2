// The placeable metafile writer against a fake OS: the call sequence of a
// successful save, and one row per failure point asserting the result, what
// happened to the file and that every resource was released exactly once.
#include "metafile/apm_writer.h"

#include <gtest/gtest.h>

#include "fake_os.h"

namespace grafolin {
namespace {

using test::Fault;
using test::FakeOs;
using test::FaultPoint;

OsHandle metafile() {
    static int someMetafile;
    return &someMetafile;
}

const PlaceableBox kBox{0, 0, 1000, 500};
const std::vector<unsigned char> kOldContent = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};

std::vector<unsigned char> expectedFile(const FakeOs& os) {
    const auto header = placeableHeader(kBox, 96);
    std::vector<unsigned char> bytes(header.begin(), header.end());
    for (std::uint32_t i = 0; i < os.metafileSize; ++i) bytes.push_back(FakeOs::patternByte(i));
    return bytes;
}

void expectEverythingReleasedOnce(const FakeOs& os, const char* why) {
    EXPECT_EQ(os.screensReleased, os.screensHeld) << why;
    EXPECT_LE(os.screensHeld, 1) << why;
    EXPECT_EQ(os.blocksFreed, os.blocksAllocated) << why;
    EXPECT_EQ(os.unlocks, os.locks) << why;
    EXPECT_EQ(os.filesClosed, os.filesOpened) << why;
}

TEST(ApmWriter, SavesHeaderAndMetafileInTheGivenOrder) {
    FakeOs os;
    os.files["out.apm"] = kOldContent;
    EXPECT_EQ(writePlaceableMetafile(os, metafile(), "out.apm", kBox), 1);
    EXPECT_EQ(os.files["out.apm"], expectedFile(os)) << "replaced, not appended to";
    const std::vector<std::string> expected = {
        "GetDC",
        "SetMapMode 4",
        "LPtoDP 1000 1000 in mode 4",
        "SetMapMode 1",
        "GetWinMetaFileBits 0 null mode 1 screen",
        "GlobalAlloc 40",
        "GlobalLock",
        "GetWinMetaFileBits 40 buffer mode 1 screen",
        "ReleaseDC",
        "CreateFile out.apm",
        "Write 22",
        "Write 40",
        "Close",
        "GlobalHandle",
        "GlobalUnlock",
        "GlobalHandle",
        "GlobalFree",
    };
    EXPECT_EQ(os.log, expected);
    expectEverythingReleasedOnce(os, "success");
}

TEST(ApmWriter, EveryFailureReturns0AndReleasesEverything) {
    struct Case {
        const char* why;
        Fault fault;
        bool fileTouched;  // the old file was truncated or rewritten
        std::uint32_t bytesLeft;
    };
    const Case cases[] = {
        {"size query reports 0", {FaultPoint::SizeQuery, 0}, false, 0},
        {"allocation fails", {FaultPoint::Alloc}, false, 0},
        {"lock fails", {FaultPoint::Lock}, false, 0},
        {"filling conversion fails", {FaultPoint::Fill, 0}, false, 0},
        {"filling conversion fills less than promised", {FaultPoint::Fill, 39}, false, 0},
        {"the file cannot be created", {FaultPoint::Create}, false, 0},
        {"header write short", {FaultPoint::HeaderWrite, 21}, true, 21},
        {"header write error", {FaultPoint::HeaderWrite, kWriteError}, true, 0},
        {"body write short", {FaultPoint::BodyWrite, 39}, true, 22 + 39},
        {"body write error", {FaultPoint::BodyWrite, kWriteError}, true, 22},
    };
    for (const Case& c : cases) {
        FakeOs os;
        os.fault = c.fault;
        os.files["out.apm"] = kOldContent;
        EXPECT_EQ(writePlaceableMetafile(os, metafile(), "out.apm", kBox), 0) << c.why;
        expectEverythingReleasedOnce(os, c.why);
        if (c.fileTouched) {
            EXPECT_EQ(os.files["out.apm"].size(), c.bytesLeft) << c.why << ": the partial file stays";
        } else {
            EXPECT_EQ(os.files["out.apm"], kOldContent) << c.why << ": the old file is untouched";
            EXPECT_EQ(os.filesOpened, 0) << c.why;
        }
    }
}

TEST(ApmWriter, NullArgumentsTouchNothing) {
    struct Case {
        const char* why;
        OsHandle metafile;
        const char* name;
    };
    const Case cases[] = {{"null metafile", nullptr, "out.apm"}, {"null name", metafile(), nullptr}};
    for (const Case& c : cases) {
        FakeOs os;
        EXPECT_EQ(writePlaceableMetafile(os, c.metafile, c.name, kBox), 0) << c.why;
        EXPECT_TRUE(os.log.empty()) << c.why;
    }
}

TEST(ApmWriter, HeaderCarriesTheScreenResolution) {
    FakeOs os;
    os.tenInchesX = 1005;
    ASSERT_EQ(writePlaceableMetafile(os, metafile(), "out.apm", kBox), 1);
    EXPECT_EQ(os.files["out.apm"][14], 101);
    EXPECT_EQ(os.files["out.apm"][15], 0);
}

}  // namespace
}  // namespace grafolin
