// The placeable metafile writer against a fake OS: what a save writes, and a
// sweep that fails each fallible platform call in turn and checks the
// result, the file and that every resource was released exactly once.
#include "metafile/apm_writer.h"

#include <gtest/gtest.h>

#include <set>

#include "fake_os.h"

namespace grafolin {
namespace {

using test::FakeOs;
using test::FaultPoint;

OsHandle metafile() {
    static int someMetafile;
    return &someMetafile;
}

const PlaceableBox kBox{0, 0, 1000, 500};
const std::vector<unsigned char> kOldContent = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e', ' ', 'l', 'o', 'n', 'g',
                                                'e', 'r', ' ', 't', 'h', 'a', 'n', ' ', 't', 'h', 'e', ' ', 'n',
                                                'e', 'w', ' ', 'o', 'n', 'e', ' ', 'i', 's', ' ', 'b', 'y', ' ',
                                                'f', 'a', 'r', ',', ' ', 's', 'o', ' ', 'a', ' ', 'b', 'i', 't',
                                                ' ', 'm', 'o', 'r', 'e', ' ', 'h', 'e', 'r', 'e', '.', '.', '.'};

std::vector<unsigned char> expectedFile(const FakeOs& os, std::uint16_t inch) {
    const auto header = placeableHeader(kBox, inch);
    std::vector<unsigned char> bytes(header.begin(), header.end());
    for (std::uint32_t i = 0; i < os.metafileSize; ++i) bytes.push_back(FakeOs::patternByte(i));
    return bytes;
}

TEST(ApmWriter, SavesTheHeaderThenTheWholeMetafileInPlaceOfTheOldFile) {
    struct Case {
        const char* why;
        std::int32_t tenInchesX;
        std::uint16_t inch;
    };
    const Case cases[] = {{"a 96 dpi screen", 960, 96}, {"rounded to the nearest inch", 1005, 101}};
    for (const Case& c : cases) {
        FakeOs os;
        os.tenInchesX = c.tenInchesX;
        os.files["out.apm"] = kOldContent;
        EXPECT_EQ(writePlaceableMetafile(os, metafile(), "out.apm", kBox), 1) << c.why;
        EXPECT_EQ(os.files["out.apm"], expectedFile(os, c.inch)) << c.why;
        EXPECT_TRUE(os.releasedAll()) << c.why;
        EXPECT_EQ(os.screensHeld, 1) << c.why;
    }
}

TEST(ApmWriter, FailingAnyPlatformCallReturns0AndReleasesEverything) {
    std::set<FaultPoint> reached;
    for (int n = 1;; ++n) {
        FakeOs os;
        os.failAt = n;
        os.files["out.apm"] = kOldContent;
        const std::int32_t result = writePlaceableMetafile(os, metafile(), "out.apm", kBox);
        EXPECT_TRUE(os.releasedAll()) << "failing call " << n;
        if (!os.faultInjected) {
            EXPECT_EQ(result, 1) << "with no call failing, the save succeeds";
            break;
        }
        reached.insert(*os.failedAt);
        EXPECT_EQ(result, 0) << "failing call " << n;
        if (os.filesOpened == 0) {
            EXPECT_EQ(os.files["out.apm"], kOldContent) << "failing call " << n;
        }
        ASSERT_LT(n, 100) << "the sweep must end";
    }
    EXPECT_EQ(reached, (std::set<FaultPoint>{FaultPoint::SizeQuery, FaultPoint::Alloc, FaultPoint::Lock,
                                             FaultPoint::Fill, FaultPoint::Create, FaultPoint::Write}));
}

TEST(ApmWriter, ShortResultsAreFailuresToo) {
    struct Case {
        const char* why;
        FaultPoint point;
        int occurrence;  // which call of that kind
        std::uint32_t result;
        bool opensFile;
    };
    const Case cases[] = {
        {"the metafile converts to nothing", FaultPoint::SizeQuery, 1, 0, false},
        {"the conversion fills less than promised", FaultPoint::Fill, 1, 39, false},
        {"a short header write", FaultPoint::Write, 1, 21, true},
        {"a short body write", FaultPoint::Write, 2, 39, true},
    };
    for (const Case& c : cases) {
        FakeOs os;
        int seen = 0;
        os.schedule = [&](FaultPoint point, std::uint32_t) -> std::optional<std::uint32_t> {
            if (point == c.point && ++seen == c.occurrence) return c.result;
            return std::nullopt;
        };
        os.files["out.apm"] = kOldContent;
        EXPECT_EQ(writePlaceableMetafile(os, metafile(), "out.apm", kBox), 0) << c.why;
        EXPECT_TRUE(os.releasedAll()) << c.why;
        EXPECT_EQ(os.filesOpened > 0, c.opensFile) << c.why;
        if (!c.opensFile) {
            EXPECT_EQ(os.files["out.apm"], kOldContent) << c.why;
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
        EXPECT_FALSE(os.anyCall) << c.why;
        EXPECT_EQ(os.fallibleCalls, 0) << c.why;
    }
}

}  // namespace
}  // namespace grafolin
