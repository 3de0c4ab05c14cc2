// The placeable metafile writer against a fake OS: what a save writes, and
// sweeps that fail each fallible platform call in turn and check that the
// result is 0, the requested name is exactly as it was, no temporary file is
// left and every resource was released exactly once.
#include "metafile/apm_writer.h"

#include <gtest/gtest.h>

#include <set>

#include "fake_os.h"

namespace grafolin {
namespace {

using test::FakeOs;
using test::FaultPoint;
using test::WideFakeOs;

// A handle that only has to be non-null and stable. It is the address of a function-local static,
// so every call gives the same value, and no test reads through it.
OsHandle metafile() {
    static int someMetafile;
    return &someMetafile;
}

const PlaceableBox kBox{0, 0, 1000, 500};
const char* const kName = "out.apm";
// One repeated byte, longer than a save's output, so a save that only overwrote the front of the
// old file would leave a tail of 'o' and fail the whole-vector compare.
const std::vector<unsigned char> kOldContent(300, 'o');  // longer than the new file

// Builds the file a good save must leave: the header, then metafileSize bytes of the fake's
// pattern. The header comes from placeableHeader itself, so these tests check what is written and
// in what order, not the header's own fields. The default inch of 96 suits tests that leave
// tenInchesX alone.
std::vector<unsigned char> expectedFile(const FakeOs& os, std::uint16_t inch = 96) {
    const auto header = placeableHeader(kBox, inch);
    std::vector<unsigned char> bytes(header.begin(), header.end());
    for (std::uint32_t i = 0; i < os.metafileSize; ++i) bytes.push_back(FakeOs::patternByte(i));
    return bytes;
}

// A fake holding the old file, or none.
FakeOs withTarget(bool exists) {
    FakeOs os;
    if (exists) os.files[kName] = kOldContent;
    return os;
}

// The name as it was before the save: the old file, or nothing.
void expectUntouched(FakeOs& os, bool existed, const std::string& why) {
    // The two cases look the file up differently on purpose. Indexing adds an empty entry for a
    // missing name, which here shows as a content mismatch, while the other branch must use count
    // so that the check does not create the very file it denies.
    if (existed) {
        EXPECT_EQ(os.files[kName], kOldContent) << why << ": the old file byte for byte";
    } else {
        EXPECT_EQ(os.files.count(kName), 0u) << why << ": still no file";
    }
    EXPECT_EQ(os.temporaries(), 0) << why << ": no temporary file left";
    EXPECT_TRUE(os.releasedAll()) << why;
}

TEST(ApmWriter, SavesTheHeaderThenTheWholeMetafileUnderTheName) {
    struct Case {
        const char* why;
        bool existed;
        std::int32_t tenInchesX;
        std::uint16_t inch;
    };
    // The fake reports the resolution as pixels in ten inches. 960 gives 96 exactly, and 1005 is
    // 100.5 per inch, which must go up to 101 rather than be cut to 100.
    const Case cases[] = {{"over a longer old file", true, 960, 96},
                          {"a new file", false, 960, 96},
                          {"the resolution rounded to the nearest inch", true, 1005, 101}};
    for (const Case& c : cases) {
        FakeOs os = withTarget(c.existed);
        os.tenInchesX = c.tenInchesX;
        EXPECT_EQ(writePlaceableMetafile(os, metafile(), kName, kBox), 1) << c.why;
        EXPECT_EQ(os.files[kName], expectedFile(os, c.inch)) << c.why;
        EXPECT_EQ(os.temporaries(), 0) << c.why;
        EXPECT_TRUE(os.releasedAll()) << c.why;
        EXPECT_EQ(os.screensHeld, 1) << c.why;
    }
}

TEST(ApmWriter, FailingAnyPlatformCallLeavesTheNameAsItWas) {
    for (bool existed : {true, false}) {
        std::set<FaultPoint> reached;
        // Each round uses a fresh fake and fails the n-th fallible call. The sweep needs no count
        // of the calls: once n passes the last one, no fault is injected, the save must succeed
        // and the loop ends.
        for (int n = 1;; ++n) {
            FakeOs os = withTarget(existed);
            os.failAt = n;
            const std::int32_t result = writePlaceableMetafile(os, metafile(), kName, kBox);
            const std::string why = std::string(existed ? "over a file" : "a new file") + ", failing call " +
                                    std::to_string(n);
            // Checked ahead of the branches below, so the lock rules hold for the clean run and
            // the failed probe as well as for the failed saves.
            EXPECT_EQ(os.commitsUnlocked, 0) << why << ": a commit without the lock";
            EXPECT_EQ(os.commitLocks, 0) << why << ": the lock left held";
            if (!os.faultInjected) {
                EXPECT_EQ(result, 1) << why << ": with no call failing, the save succeeds";
                EXPECT_EQ(os.files[kName], expectedFile(os)) << why;
                break;
            }
            // failedAt is read only past the check above, when a fault was in fact injected. The
            // set gathers the kinds of call that were failed, for the comparison after the sweep.
            reached.insert(*os.failedAt);
            if (*os.failedAt == FaultPoint::OpenExisting) {
                // Only a probe: a name that cannot be opened as it is goes
                // the way of a disk file, and the save still succeeds.
                EXPECT_EQ(result, 1) << why;
                EXPECT_EQ(os.files[kName], expectedFile(os)) << why;
                EXPECT_EQ(os.temporaries(), 0) << why;
                continue;
            }
            EXPECT_EQ(result, 0) << why;
            expectUntouched(os, existed, why);
            // The loop header sets no limit, so a save whose fallible calls never ran out would
            // keep the sweep going. The assert leaves the test at n = 100.
            ASSERT_LT(n, 100) << "the sweep must end";
        }
        std::set<FaultPoint> expected = {FaultPoint::SizeQuery, FaultPoint::Alloc,  FaultPoint::Lock,
                                         FaultPoint::Fill,      FaultPoint::TempName, FaultPoint::Create,
                                         FaultPoint::Write,     FaultPoint::Flush};
        // The committing call depends on the target: an old file is replaced, while a free name is
        // moved to. Each pass of the outer loop therefore expects just one of the two.
        expected.insert(existed ? FaultPoint::Replace : FaultPoint::Move);
        if (existed) expected.insert(FaultPoint::OpenExisting);
        // The check runs one way. Every expected point must have been failed at least once, but a
        // point reached outside the set does not fail the test.
        for (FaultPoint p : expected) EXPECT_EQ(reached.count(p), 1u) << "failure point " << static_cast<int>(p);
    }
}

TEST(ApmWriter, AFailedRemovalOfTheTemporaryFileFallsBackToDeleteOnClose) {
    // Each failure after the temporary file exists, with its removal failing too.
    for (int n = 1;; ++n) {
        FakeOs os = withTarget(true);
        os.failAt = n;
        // A schedule decides by kind of call: a value becomes that call's result, and nullopt
        // leaves the call to the fake's usual handling. Every Delete fails here while failAt picks
        // the other failure, so the two combine in one run.
        os.schedule = [](FaultPoint point, std::uint32_t) -> std::optional<std::uint32_t> {
            if (point == FaultPoint::Delete) return 0;
            return std::nullopt;
        };
        const std::int32_t result = writePlaceableMetafile(os, metafile(), kName, kBox);
        if (result == 1) break;
        // This still demands that no temporary file is left, although Delete cannot succeed here,
        // so a file already created has to go away by another route.
        expectUntouched(os, true, "failing call " + std::to_string(n) + " and the removal");
        ASSERT_LT(n, 100);
    }
}

TEST(ApmWriter, ShortResultsAreFailuresToo) {
    struct Case {
        const char* why;
        FaultPoint point;
        int occurrence;  // which call of that kind
        std::uint32_t result;
    };
    // Write happens twice in a save, the header first and the body second, so the occurrence tells
    // the two short writes apart. 21 is one byte less than the 22 of a placeable header.
    const Case cases[] = {
        {"the metafile converts to nothing", FaultPoint::SizeQuery, 1, 0},
        {"the conversion fills less than promised", FaultPoint::Fill, 1, 39},
        {"a short header write", FaultPoint::Write, 1, 21},
        {"a short body write", FaultPoint::Write, 2, 39},
    };
    for (const Case& c : cases) {
        FakeOs os = withTarget(true);
        // Declared inside the loop so that each case counts from 0. The lambda holds it by
        // reference and must not outlive the round.
        int seen = 0;
        os.schedule = [&](FaultPoint point, std::uint32_t) -> std::optional<std::uint32_t> {
            // The order of the operands matters: seen grows only for calls of the chosen kind. For
            // the short body write, the first Write makes it 1 and goes through, and the second
            // makes it 2 and returns 39.
            if (point == c.point && ++seen == c.occurrence) return c.result;
            return std::nullopt;
        };
        EXPECT_EQ(writePlaceableMetafile(os, metafile(), kName, kBox), 0) << c.why;
        expectUntouched(os, true, c.why);
    }
}

TEST(ApmWriter, TargetsThePlatformWillNotReplaceStayAsTheyWere) {
    struct Case {
        const char* why;
        // A plain function pointer is enough because the lambdas below capture nothing; kName is a
        // namespace-scope constant.
        void (*prepare)(FakeOs&);
    };
    const Case cases[] = {
        {"a read-only file", [](FakeOs& os) { os.readOnly.insert(kName); }},
        {"a file held open without delete sharing", [](FakeOs& os) { os.heldOpen.insert(kName); }},
    };
    for (const Case& c : cases) {
        FakeOs os = withTarget(true);
        c.prepare(os);
        EXPECT_EQ(writePlaceableMetafile(os, metafile(), kName, kBox), 0) << c.why;
        expectUntouched(os, true, c.why);
    }
    // The folder case stands apart because expectUntouched looks for a file's bytes, and here the
    // name must remain a folder.
    FakeOs os;
    os.folders.insert(kName);
    EXPECT_EQ(writePlaceableMetafile(os, metafile(), kName, kBox), 0) << "a folder";
    EXPECT_EQ(os.temporaries(), 0);
    EXPECT_EQ(os.folders.count(kName), 1u) << "still a folder";
}

TEST(ApmWriter, ADeviceIsWrittenDirectlyAndNeverReplaced) {
    FakeOs os;
    os.devices.insert("NUL");
    EXPECT_EQ(writePlaceableMetafile(os, metafile(), "NUL", kBox), 1);
    // The device receives the same bytes, header first, that a disk file would hold.
    EXPECT_EQ(os.deviceOutput, expectedFile(os));
    EXPECT_TRUE(os.files.empty()) << "no temporary file, and no regular file in the device's place";
    EXPECT_TRUE(os.releasedAll());

    FakeOs failing;
    failing.devices.insert("NUL");
    failing.schedule = [](FaultPoint point, std::uint32_t) -> std::optional<std::uint32_t> {
        if (point == FaultPoint::Write) return test::kFailedWrite;
        return std::nullopt;
    };
    // Output already sent to a device cannot be taken back, so only the result and the absence of
    // any file are checked, not what the device received.
    EXPECT_EQ(writePlaceableMetafile(failing, metafile(), "NUL", kBox), 0) << "a full device";
    EXPECT_TRUE(failing.files.empty());
}

TEST(ApmWriter, AReplaceThatTookTheOldFileAwayIsFinishedOrKeepsTheNewFile) {
    struct Case {
        const char* why;
        bool moveFails;
        bool anotherSaveArrives;  // another save's whole drawing lands at the name as the move fails
        std::int32_t result;
    };
    const std::vector<unsigned char> another(50, 'a');
    const Case cases[] = {{"the move finishes it", false, false, 1},
                          {"the move fails too", true, false, 0},
                          {"another save's drawing is at the name", true, true, 0}};
    for (const Case& c : cases) {
        FakeOs os = withTarget(true);
        // Together with the failing Replace below, this models a call that reports failure after
        // the old file is already gone, so the usual promise of an untouched name cannot be kept.
        os.replaceLosesTarget = true;
        os.schedule = [&](FaultPoint point, std::uint32_t) -> std::optional<std::uint32_t> {
            if (point == FaultPoint::Replace) return 0;
            if (c.moveFails && point == FaultPoint::Move) {
                // The other drawing is put in place during the failing Move, not before the save,
                // so the writer meets an occupied name only after its own move has failed.
                if (c.anotherSaveArrives) os.files[kName] = another;
                return 0;
            }
            return std::nullopt;
        };
        EXPECT_EQ(writePlaceableMetafile(os, metafile(), kName, kBox), c.result) << c.why;
        EXPECT_TRUE(os.releasedAll()) << c.why;
        EXPECT_EQ(os.commitsUnlocked, 0) << c.why << ": the finishing move without the commit lock";
        EXPECT_EQ(os.commitLocks, 0) << c.why;
        // The result alone does not separate the cases, since both failing moves give 0. What
        // differs is whether the name holds a complete drawing afterwards, and that decides the
        // fate of the temporary file.
        if (c.result == 1) {
            EXPECT_EQ(os.files[kName], expectedFile(os)) << c.why;
            EXPECT_EQ(os.temporaries(), 0) << c.why;
        } else if (c.anotherSaveArrives) {
            // Nothing was at risk: ours goes.
            EXPECT_EQ(os.files[kName], another) << c.why;
            EXPECT_EQ(os.temporaries(), 0) << c.why;
        } else {
            // The new drawing is kept under its temporary name: nothing is lost.
            ASSERT_EQ(os.temporaries(), 1) << c.why;
            // The test does not know the temporary name, so it searches for it. The assert above
            // ensures there is one to find; otherwise this loop could pass without comparing
            // anything.
            for (const auto& [name, content] : os.files) {
                if (FakeOs::isTemporary(name)) {
                    EXPECT_EQ(content, expectedFile(os)) << c.why;
                }
            }
        }
    }
}

TEST(ApmWriter, TheTemporaryFileGoesIntoTheTargetsOwnFolder) {
    struct Case {
        const char* name;
        const char* folder;
    };
    // The folder keeps its trailing separator, and forward slashes come back as backslashes. A
    // bare name gives a dot, and "C:x.apm" gives "C:.", the current folder of that drive, which is
    // not its root "C:\".
    const Case cases[] = {
        {"x.apm", "."},
        {"dir\\x.apm", "dir\\"},
        {"dir/x.apm", "dir\\"},
        {"C:x.apm", "C:."},
        {"C:\\x.apm", "C:\\"},
        {"/x.apm", "\\"},
        {"\\\\server\\share\\x.apm", "\\\\server\\share\\"},
    };
    for (const Case& c : cases) {
        char folder[kMaxPath];
        ASSERT_TRUE(detail::folderOf(c.name, folder)) << c.name;
        EXPECT_STREQ(folder, c.folder) << c.name;
        FakeOs os;
        EXPECT_EQ(writePlaceableMetafile(os, metafile(), c.name, kBox), 1) << c.name;
        // The folder is checked twice: above as folderOf returns it, and here as the save passes
        // it on when asking for a temporary name.
        EXPECT_EQ(os.folderAsked, c.folder) << c.name;
    }
    // Names up to MAX_PATH - 1 characters, in folders up to the longest the
    // temporary-name call takes (MAX_PATH - 14 with the separator).
    struct Length {
        std::size_t folder;  // separator included
        std::size_t name;    // the whole path
        bool fits;
    };
    // Each limit is tested from both sides. With a folder of 10, only the whole length changes;
    // with the whole path at kMaxPath - 1, a folder of kMaxPath - 14 fits and one character more
    // does not. The last row leaves a file name of one character.
    const Length lengths[] = {
        {10, kMaxPath - 1, true},   {10, kMaxPath, false},     {kMaxPath - 14, kMaxPath - 1, true},
        {kMaxPath - 13, kMaxPath - 1, false}, {kMaxPath - 20, kMaxPath - 19, true},
    };
    for (const Length& l : lengths) {
        // A folder of 10 becomes nine 'd's and the backslash, and the 'n's fill the rest up to the
        // whole length. The name must be longer than the folder, because the unsigned subtraction
        // would wrap; the smallest gap in the table is 1.
        const std::string path = std::string(l.folder - 1, 'd') + "\\" + std::string(l.name - l.folder, 'n');
        char folder[kMaxPath];
        EXPECT_EQ(detail::folderOf(path.c_str(), folder), l.fits) << l.folder << " " << l.name;
        if (l.fits) {
            EXPECT_EQ(std::string(folder).size(), l.folder);
        }
    }
}

// UTF-16 names reach every platform call whole: Greek, Chinese and accented
// names, new and replacing, every failure point with the name as it was,
// and a unit whose low byte is a backslash's (U+015C) that is no separator.
TEST(ApmWriter, WideNamesGoWholeToEveryCallOfASave) {
    struct Case {
        const char* why;
        std::u16string name;
        std::u16string folder;
    };
    // The first two names have a folder, one with each separator, and the slash comes back as a
    // backslash. The last two have none, so their folder is a dot.
    const Case cases[] = {
        {"Greek", u"\u0394\u03b9\u03b1\u03b3\u03c1\u03ac\u03bc\u03bc\u03b1\\\u03bf\u03c0\u03c4\u03b9\u03ba\u03cc.apm",
         u"\u0394\u03b9\u03b1\u03b3\u03c1\u03ac\u03bc\u03bc\u03b1\\"},
        {"Chinese", u"\u56fe\u8868/\u6570\u636e.apm", u"\u56fe\u8868\\"},
        {"accents", u"caf\u00e9 cr\u00e8me.apm", u"."},
        {"a unit ending in 0x5C", u"\u015Cdir\u015C.apm", u"."},
    };
    const auto header = placeableHeader(kBox, 96);
    for (const Case& c : cases) {
        for (bool existed : {true, false}) {
            const std::string why = std::string(c.why) + (existed ? ", replacing" : ", new");
            WideFakeOs os;
            if (existed) os.files[c.name] = kOldContent;
            ASSERT_EQ(writePlaceableMetafile(os, metafile(), c.name.c_str(), kBox), 1) << why;
            // Built in place because expectedFile takes the narrow fake.
            std::vector<unsigned char> expected(header.begin(), header.end());
            for (std::uint32_t i = 0; i < os.metafileSize; ++i) expected.push_back(WideFakeOs::patternByte(i));
            EXPECT_EQ(os.files[c.name], expected) << why;
            EXPECT_EQ(os.folderAsked, c.folder) << why;
            // A save that cut or converted the name somewhere would leave its file under another
            // key, which shows here as a second entry.
            EXPECT_EQ(os.files.size(), 1u) << why << ": nothing but the file";
            EXPECT_TRUE(os.releasedAll()) << why;
            for (int n = 1; n < 100; ++n) {
                WideFakeOs failing;
                if (existed) failing.files[c.name] = kOldContent;
                failing.failAt = n;
                const std::int32_t result = writePlaceableMetafile(failing, metafile(), c.name.c_str(), kBox);
                if (!failing.faultInjected) break;
                if (*failing.failedAt == FaultPoint::OpenExisting) continue;  // only a probe
                EXPECT_EQ(result, 0) << why << ", failing call " << n;
                // The count has to come before the content check, since indexing would add a
                // missing name and hide its loss.
                EXPECT_EQ(failing.files.count(c.name), existed ? 1u : 0u) << why << ", failing call " << n;
                if (existed) {
                    EXPECT_EQ(failing.files[c.name], kOldContent) << why << ", failing call " << n;
                }
                EXPECT_EQ(failing.temporaries(), 0) << why << ", failing call " << n;
                EXPECT_TRUE(failing.releasedAll()) << why << ", failing call " << n;
            }
        }
    }
}

TEST(ApmWriter, NullArgumentsTouchNothing) {
    struct Case {
        const char* why;
        OsHandle metafile;
        const char* name;
    };
    // Each case nulls one argument and keeps the other usable, so the refusal can only come from
    // the null one.
    const Case cases[] = {{"null metafile", nullptr, kName}, {"null name", metafile(), nullptr}};
    for (const Case& c : cases) {
        FakeOs os;
        EXPECT_EQ(writePlaceableMetafile(os, c.metafile, c.name, kBox), 0) << c.why;
        // A result of 0 could also come from a save that started and then failed, so the test also
        // asks that the platform was never called.
        EXPECT_FALSE(os.anyCall) << c.why;
        EXPECT_EQ(os.fallibleCalls, 0) << c.why;
    }
}

}  // namespace
}  // namespace grafolin
