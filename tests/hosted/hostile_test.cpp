// Hostile arguments through the real DLL: every divisor the caller is asked
// to keep nonzero at 0, inverted bands, hostile counts, sizes, steps,
// positions, values and pointers. Each call must come back with 0 within a
// generous bound (it runs on a worker thread, so a hang shows as a failure
// instead of stopping the test), leave the caller's context as it was, and
// leave the process able to carry on. Then the writer with hostile names.
#include <windows.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "check.h"
#include "dc_state.h"
#include "case_call.h"
#include "grafolin_dll.h"
#include "index_end_cases.h"
#include "trace_cases.h"

namespace {

using hosted::dll;
using grafolin::SegmentRecord;

// Thread entry for returnsInTime. The argument is a heap-allocated std::function, which this
// routine calls but does not delete; the waiting side decides that.
DWORD WINAPI runTask(LPVOID task) {
    (*static_cast<std::function<void()>*>(task))();
    return 0;
}

// Runs call on a worker thread; false when it has not returned in time.
bool returnsInTime(const std::function<void()>& call, DWORD milliseconds) {
    // The worker gets its own heap copy, because a call that outlasts the wait still needs the
    // function object after this function has returned.
    auto* task = new std::function<void()>(call);
    HANDLE thread = CreateThread(nullptr, 0, runTask, task, 0, nullptr);
    // Anything but a finished thread counts as not returned: a timeout, and also a failed
    // CreateThread, whose null handle makes the wait fail.
    const bool done = WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
    // Closing the handle does not stop the thread; a hung worker runs on.
    CloseHandle(thread);
    if (done) delete task;  // a hung worker keeps its task
    return done;
}

// One set of arguments, with the reason shown when a check fails. count is kept apart from
// segments so that the table can claim a number of records other than the one it holds. The null
// flags take effect at the call, where they replace the pointer. The cases fill the members by
// position, so their order matters.
struct Hostile {
    std::string why;
    grafolin::PlotSettings settings;
    grafolin::TraceRequest request;
    std::vector<SegmentRecord> segments;
    std::int32_t count;
    bool nullTable = false;
    bool nullSamples = false;
    bool nullDc = false;
};

// The records below use indices 0 to 999, which is exactly this many samples; changing one means
// changing the other.
constexpr std::int32_t kSamples = 1000;

std::vector<Hostile> hostileCases() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const grafolin::PlotSettings defaults = grafolin::kInitialPlotSettings;
    // The fields are viewStart, viewEnd, valueTop, valueBottom, width, height, mirror and
    // scaleMode. direct and layout differ only in the last, 1 against 0.
    const grafolin::TraceRequest direct{0, 999, 100, 0, 400, 200, 0, 1};
    const grafolin::TraceRequest layout{0, 999, 100, 0, 400, 200, 0, 0};
    // One sample per position: step 1.0, indices 0 to 999 at positions 0 to 999, so the record
    // covers the whole view.
    const std::vector<SegmentRecord> one = {{1.0, 0, 999, 0, 999}};
    // Each helper starts from ordinary arguments and changes only what it is given, so a failure
    // points at that argument. This one varies the request, sized the dimensions and mode, and
    // stepped the record's step.
    auto with = [&](std::string why, grafolin::TraceRequest r) { return Hostile{std::move(why), defaults, r, one, 1}; };
    auto sized = [&](std::string why, std::int16_t w, std::int16_t h, std::int16_t mode) {
        grafolin::TraceRequest r = direct;
        r.width = w;
        r.height = h;
        r.scaleMode = mode;
        return with(std::move(why), r);
    };
    auto stepped = [&](std::string why, double step) {
        return Hostile{std::move(why), defaults, direct, {{step, 0, 999, 0, 999}}, 1};
    };
    // Equal ends make a difference of 0, such as 500 - 500 for the view. Other rows aim at int32
    // overflow: the record from -2000000000 to 1900000000 spans 3900000000 positions, which is 13
    // steps of 3e8 and more than the 2147483647 an int32 can hold.
    std::vector<Hostile> cases = {
        sized("gridWidth 1 in direct mode", 1, 200, 1),
        with("valueTop equal to valueBottom", {0, 999, 50, 50, 400, 200, 0, 1}),
        with("viewEnd equal to viewStart", {500, 500, 100, 0, 400, 200, 0, 1}),
        {"resoX 0 in layout mode", {0, 201, 0, 0}, layout, one, 1},
        {"resoY 0 in layout mode", {501, 0, 0, 0}, layout, one, 1},
        {"resoX and resoY 0 in layout mode", {0, 0, 0, 0}, layout, one, 1},
        {"resoX 1 in layout mode", {1, 1, 0, 0}, layout, one, 1},
        {"extreme resolutions and offsets", {INT_MIN, INT_MAX, INT_MAX, INT_MIN}, layout, one, 1},
        with("inverted band", {0, 999, 0, 100, 400, 200, 0, 1}),
        with("inverted view", {999, 0, 100, 0, 400, 200, 1, 1}),
        {"negative count with a null table", defaults, direct, one, INT_MIN, true},
        {"huge count with a null table", defaults, direct, one, INT_MAX, true},
        {"null samples", defaults, direct, one, 1, false, true},
        {"null table and samples", defaults, direct, one, 1, true, true},
        {"null device context", defaults, direct, one, 1, false, false, true},
        stepped("step 0", 0.0),
        stepped("step -1", -1.0),
        stepped("step NaN", nan),
        stepped("step infinity", inf),
        stepped("step minus infinity", -inf),
        stepped("tiniest step", std::numeric_limits<double>::denorm_min()),
        {"positions at INT_MAX, view over all of int32", defaults, {INT_MIN, INT_MAX, 100, 0, 400, 200, 0, 1},
         {{1.0, 0, 999, INT_MAX - 999, INT_MAX}}, 1},
        {"positions at INT_MIN, a narrow view", defaults, {INT_MIN, INT_MIN + 10, 100, 0, 400, 200, 0, 1},
         {{1.0, 0, 999, INT_MIN, INT_MIN + 999}}, 1},
        {"a record spanning more than 2^31 positions", defaults, {1500000000, 1600000000, 100, 0, 400, 200, 0, 1},
         {{3e8, 0, 13, -2000000000, 1900000000}}, 1},
        {"values over all of int32", defaults, {0, 999, INT_MAX, INT_MIN, 400, 200, 0, 1}, one, 1},
        {"a band from INT_MAX down to INT_MIN", defaults, {0, 999, INT_MIN, INT_MAX, 400, 200, 0, 1}, one, 1},
    };
    // Zero, negative and largest short sizes in each pairing and both modes: 3 x 3 x 2 = 18 more
    // cases.
    for (std::int16_t w : {0, -1, 32767}) {
        for (std::int16_t h : {0, -1, 32767}) {
            for (std::int16_t mode : {0, 1}) {
                cases.push_back(sized("width " + std::to_string(w) + ", height " + std::to_string(h) +
                                          (mode == 1 ? ", direct" : ", layout"),
                                      w, h, mode));
            }
        }
    }
    return cases;
}

HOSTED_TEST(hostile, DrawingCallsReturnAndLeaveTheContextAlone) {
    std::vector<std::int32_t> samples(kSamples);
    // Two of every three samples are the ends of int32, so neighbours differ by up to 2^32 - 1,
    // which no int32 difference can hold. The third stays small: index 2 gives 2 and index 152
    // gives 2 again.
    for (std::int32_t i = 0; i < kSamples; ++i) samples[i] = (i % 3 == 0) ? INT_MIN : (i % 3 == 1) ? INT_MAX : i % 150;
    // Only the low 16 bits survive: INT_MIN becomes 0 and INT_MAX becomes 65535, so these samples
    // also swing across their whole range.
    const std::vector<std::uint16_t> samples16 = {samples.begin(), samples.end()};
    hosted::CallerContext caller;
    // Taken once, before the first case, so a change that any call leaves behind differs from it
    // in the check after that case.
    const hosted::DcState before = hosted::stateOf(caller.dc());
    int calls = 0;
    for (const Hostile& h : hostileCases()) {
        const auto table = grafolin::test::segmentTableBytes(h.segments, h.count);
        const auto* segments = h.nullTable ? nullptr : reinterpret_cast<const SegmentTable*>(table.data());
        HDC dc = h.nullDc ? nullptr : caller.dc();
        // A named object lives to the end of the loop body and so covers all four calls; an
        // unnamed temporary would be gone after this statement.
        const hosted::SettingsGuard settings(h.settings);
        const auto& r = h.request;
        // The calls have to return 0, so -1 marks a result that was not written.
        short result32 = -1, result16 = -1, peaks32 = -1, peaks16 = -1;
        // The four calls run one after another on a single worker and share the 30 seconds. They
        // write the results through references, so these are read only once the worker is known to
        // have finished.
        const bool returned = returnsInTime(
            [&] {
                result32 = dll().DrawGraph(dc, h.nullSamples ? nullptr : samples.data(), segments, r.viewStart,
                                           r.viewEnd, r.valueTop, r.valueBottom, r.width, r.height, r.mirror,
                                           r.scaleMode);
                result16 = dll().DrawGraph2(dc, h.nullSamples ? nullptr : samples16.data(), segments, r.viewStart,
                                            r.viewEnd, r.valueTop, r.valueBottom, r.width, r.height, r.mirror,
                                            r.scaleMode);
                peaks32 = dll().DrawGraphPeaks(dc, h.nullSamples ? nullptr : samples.data(), segments, r.viewStart,
                                               r.viewEnd, r.valueTop, r.valueBottom, r.width, r.height, r.mirror,
                                               r.scaleMode);
                peaks16 = dll().DrawGraph2Peaks(dc, h.nullSamples ? nullptr : samples16.data(), segments,
                                                r.viewStart, r.viewEnd, r.valueTop, r.valueBottom, r.width, r.height,
                                                r.mirror, r.scaleMode);
            },
            30000);
        CHECK_EQ_WHY(returned, true, h.why);
        if (!returned) return;  // the worker may still be drawing on the context
        calls += 4;
        CHECK_EQ_WHY(result32, 0, h.why);
        CHECK_EQ_WHY(result16, 0, h.why);
        CHECK_EQ_WHY(peaks32, 0, h.why);
        CHECK_EQ_WHY(peaks16, 0, h.why);
        CHECK_EQ_WHY(hosted::stateOf(caller.dc()), before, h.why);
    }
    std::printf("  %d hostile drawing calls returned\n", calls);

    // The process carries on: a plain drawing still lands as it should.
    CHECK_EQ(hosted::drawCaseWide(caller.dc(), grafolin::test::bandCase("after", {10, 20, 30})), 0);
}

// A record's samples against a no-access page: ending right before one, or
// starting right after one. The samples pointer handed over is the address
// of sample 0, so that samples[firstIndex] is the first of them, formed as
// the host's integer arithmetic forms it (on x86 an index of INT32_MIN adds
// nothing).
template <typename Sample>
class GuardedSamples {
public:
    // Lays out one no-access page, enough whole pages for the samples, and another no-access page.
    // The record must have lastIndex at or above firstIndex.
    GuardedSamples(const SegmentRecord& r, bool guardAfter, Sample value) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const std::size_t page = info.dwPageSize;
        // The subtraction is done in 64 bits and the 1 added afterwards, as lastIndex + 1 would
        // overflow at INT32_MAX. Indices 2147483640 to 2147483647 give 7 + 1 = 8 samples, or 32
        // bytes of int32.
        const std::size_t bytes = (static_cast<std::size_t>(static_cast<std::int64_t>(r.lastIndex) - r.firstIndex) + 1) *
                                  sizeof(Sample);
        // Rounds up to whole pages: with 4096-byte pages, 32 bytes take one page and 4100 bytes
        // take two.
        const std::size_t pages = (bytes + page - 1) / page;
        base_ = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, (pages + 2) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        VirtualProtect(base_, page, PAGE_NOACCESS, &old);
        VirtualProtect(base_ + (pages + 1) * page, page, PAGE_NOACCESS, &old);
        // Only one side can touch its guard page unless the samples fill their pages exactly. With
        // 4096-byte pages, 32 bytes guarded after start at offset 8160 and end at 8192, where the
        // guard begins; guarded before, they start at 4096. The test therefore runs each record
        // both ways.
        unsigned char* first = guardAfter ? base_ + (pages + 1) * page - bytes : base_ + page;
        auto* values = reinterpret_cast<Sample*>(first);
        // Values repeat from value to value + 6; the test's 40 gives 40 to 46, inside its band of
        // 0 to 100.
        for (std::size_t i = 0; i < bytes / sizeof(Sample); ++i) values[i] = static_cast<Sample>(value + i % 7);
        // Worked in unsigned integers, which wrap, because the address of sample 0 may lie far
        // outside the allocation. The index is sign-extended first: firstIndex -5 with int32
        // samples gives an address 20 bytes above the first sample.
        pointer_ = reinterpret_cast<const Sample*>(reinterpret_cast<std::uintptr_t>(first) -
                                                   static_cast<std::uintptr_t>(static_cast<std::intptr_t>(r.firstIndex)) *
                                                       sizeof(Sample));
    }
    // MEM_RELEASE requires a size of 0 and gives back the whole reservation, guard pages included.
    ~GuardedSamples() { VirtualFree(base_, 0, MEM_RELEASE); }
    // A copy would release the same pages a second time.
    GuardedSamples(const GuardedSamples&) = delete;
    GuardedSamples& operator=(const GuardedSamples&) = delete;

    // Valid while this object lives, and only for indices from firstIndex to lastIndex; sample 0
    // itself may not exist.
    const Sample* pointer() const { return pointer_; }

private:
    unsigned char* base_ = nullptr;
    const Sample* pointer_ = nullptr;
};

// A read beyond the record on its guarded side hits a no-access page and faults, so a stray read
// cannot pass unnoticed as a slightly wrong drawing.
HOSTED_TEST(hostile, RecordsAtTheEndsOfTheIndexRangeReadOnlyTheirOwnSamples) {
    hosted::CallerContext caller;
    const hosted::DcState before = hosted::stateOf(caller.dc());
    int calls = 0;
    for (const grafolin::test::IndexEndCase& c : grafolin::test::indexEndCases()) {
        for (const bool guardAfter : {true, false}) {
            const std::string why = std::string(c.why) + (guardAfter ? ", guard after" : ", guard before");
            // Each sample type needs its own block: the same record takes half the bytes as
            // uint16, so its end falls at a different address.
            const GuardedSamples<std::int32_t> wide(c.record, guardAfter, 40);
            const GuardedSamples<std::uint16_t> narrow(c.record, guardAfter, 40);
            const auto table = grafolin::test::segmentTableBytes({c.record}, 1);
            const auto* segments = reinterpret_cast<const SegmentTable*>(table.data());
            HDC dc = caller.dc();
            short results[4] = {-1, -1, -1, -1};
            const bool returned = returnsInTime(
                [&] {
                    results[0] = dll().DrawGraph(dc, wide.pointer(), segments, c.viewStart, c.viewEnd, 100, 0, 300,
                                                 200, 0, 1);
                    results[1] = dll().DrawGraph2(dc, narrow.pointer(), segments, c.viewStart, c.viewEnd, 100, 0, 300,
                                                  200, 0, 1);
                    results[2] = dll().DrawGraphPeaks(dc, wide.pointer(), segments, c.viewStart, c.viewEnd, 100, 0,
                                                      300, 200, 0, 1);
                    results[3] = dll().DrawGraph2Peaks(dc, narrow.pointer(), segments, c.viewStart, c.viewEnd, 100, 0,
                                                       300, 200, 0, 1);
                },
                30000);
            CHECK_EQ_WHY(returned, true, why);
            if (!returned) return;
            for (short result : results) CHECK_EQ_WHY(result, 0, why);
            CHECK_EQ_WHY(hosted::stateOf(caller.dc()), before, why);
            calls += 4;
        }
    }
    std::printf("  %d drawing calls beside no-access pages returned\n", calls);
}

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string.
std::string contentOf(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each refused name must give 0 and leave what it names as it was; a good name at the end must
// still give 1.
HOSTED_TEST(hostile, WriterRefusesHostileNamesCleanly) {
    // With no file name the metafile is recorded in memory. CloseEnhMetaFile ends the recording
    // context and hands back the metafile, which this test deletes at its end.
    HDC recorder = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    MoveToEx(recorder, 0, 0, nullptr);
    LineTo(recorder, 100, 50);
    HENHMETAFILE metafile = CloseEnhMetaFile(recorder);

    // A read-only file keeps its content.
    const std::string readOnly = "read_only.apm";
    // A file left read-only by an interrupted run could not be rewritten by the next line.
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // file becomes read-only.
    std::ofstream(readOnly, std::ios::binary) << "keep me";
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    CreateDirectoryA("a_folder", nullptr);
    const std::string tooLong(MAX_PATH + 50, 'x');

    // Where the platform lets this process write to read-only files anyway
    // (Wine run as root), the writer cannot be expected to refuse one.
    HANDLE probe = CreateFileA(readOnly.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool readOnlyHolds = probe == INVALID_HANDLE_VALUE;
    if (!readOnlyHolds) {
        // The probe was opened without sharing, so while it stayed open other attempts to open the
        // file would fail for that reason alone.
        CloseHandle(probe);
        std::printf("  read-only files are writable for this process: that case is left out\n");
    }

    struct Case {
        const char* why;
        const char* name;
    };
    // When the read-only case is left out, its row repeats the null name, for which 0 is expected
    // as well. The names are borrowed from readOnly and tooLong, which have to outlive the loop.
    const Case cases[] = {
        {"null name", nullptr},
        {"empty name", ""},
        {"read-only file", readOnlyHolds ? readOnly.c_str() : nullptr},
        {"a folder given as the name", "a_folder"},
        {"the current folder", "."},
        {"a full device", "Z:\\dev\\full"},
        {"a name longer than MAX_PATH", tooLong.c_str()},
        {"a missing folder", "no_such_folder\\x.apm"},
    };
    for (const Case& c : cases) {
        int32_t result = -1;
        const bool returned =
            returnsInTime([&] { result = dll().CreateAPMFile(metafile, c.name, 0, 0, 100, 50); }, 30000);
        CHECK_EQ_WHY(returned, true, c.why);
        CHECK_EQ_WHY(result, 0, c.why);
    }
    // A result of 0 alone would not show that the file was left untouched, for it could have been
    // emptied before the refusal.
    if (readOnlyHolds) CHECK_EQ(contentOf(readOnly), std::string("keep me"));
    CHECK_EQ_WHY(GetFileAttributesA("a_folder") & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY),
                 "the folder is still a folder");
    // Uses the same metafile as the refused calls, so it also shows that none of them used it up.
    CHECK_EQ_WHY(dll().CreateAPMFile(metafile, "after.apm", 0, 0, 100, 50), 1, "the writer still works");
    // Clears the attribute so that the file can be deleted or rewritten later.
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteEnhMetaFile(metafile);
}

}  // namespace
