// _CreateAPMFile@24 and _CreateAPMFileW@24 with real files: the header, the
// body against the host's own conversion, replacing an existing file, names
// beyond the ANSI code page, and the ways a save fails.
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "check.h"
#include "emf_records.h"
#include "grafolin_dll.h"
#include "saved_files.h"
#include "abi_probe.h"
#include "trace_cases.h"

namespace {

using hosted::dll;

// A metafile holding a clipped trace drawn by the DLL itself.
HENHMETAFILE traceMetafile() {
    // With no file name the metafile is kept in memory, and with no reference device it takes the
    // screen's measures.
    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    // The drawing below covers the values 0 to 100, so the samples 150 and -20 lie outside it and
    // force the clipping.
    const auto c = grafolin::test::bandCase("saved", {10, 60, 150, 40, -20, 90, 95, 30});
    const auto table = grafolin::test::segmentTableBytes(c.segments, c.count);
    dll().DrawGraph(dc, c.samples.data(), reinterpret_cast<const SegmentTable*>(table.data()), 0, 700, 100, 0,
                         701, 101, 0, 1);
    // Closing ends the device context and hands back a metafile that the caller has to delete.
    return CloseEnhMetaFile(dc);
}

// A file that cannot be opened reads as empty, which checkSavedBytes then reports as a wrong size.
// Binary mode keeps line-end bytes from being translated.
std::vector<unsigned char> readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True for a folder as well as a file, which the tests of missing folders rely on.
bool exists(const std::string& name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

// What the file's body must be: the host's own conversion of the metafile.
std::vector<unsigned char> hostConversion(HENHMETAFILE metafile) {
    HDC screen = GetDC(nullptr);
    // Asked with no buffer, the call returns just the size needed; the second call fills a buffer
    // of that size. A failed conversion gives 0 and so an empty body, which checkSavedBytes
    // rejects.
    const UINT size = GetWinMetaFileBits(metafile, 0, nullptr, MM_TEXT, screen);
    std::vector<unsigned char> bits(size);
    GetWinMetaFileBits(metafile, size, bits.data(), MM_TEXT, screen);
    ReleaseDC(nullptr, screen);
    return bits;
}

// Measures how many device units the screen has to an inch by letting the host convert a known
// length, which is the value expected in the header.
std::uint16_t screenUnitsPerInch() {
    HDC screen = GetDC(nullptr);
    POINT p{1000, 1000};
    // In this mode a logical unit is 0.01 inch, so x = 1000 is 10 inches. On a screen of 96 units
    // to the inch it converts to 960, and (960 + 5) / 10 gives 96; the 5 rounds to the nearest.
    const int old = SetMapMode(screen, MM_LOENGLISH);
    LPtoDP(screen, &p, 1);
    // The mapping mode is put back before the context is released, so that nothing else using the
    // screen's context meets it changed.
    SetMapMode(screen, old);
    ReleaseDC(nullptr, screen);
    return static_cast<std::uint16_t>((p.x + 5) / 10);
}

// Reads two bytes, low one first, without a bounds check: at + 1 must lie inside the vector, so
// callers compare the size beforehand.
std::uint16_t word(const std::vector<unsigned char>& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Checks a saved file's bytes: header fields, checksum and body.
void checkSavedBytes(const std::vector<unsigned char>& file, const std::string& name, HENHMETAFILE metafile,
                     const std::int16_t box[4]) {
    const auto body = hostConversion(metafile);
    CHECK(!body.empty());
    // The header takes 22 bytes and the body follows it directly. An exact size also catches a
    // leftover tail of an older, longer file.
    CHECK_EQ_WHY(file.size(), 22 + body.size(), name);
    // Everything below indexes up to byte 21 and then runs through the whole body, so a file of
    // another size must not get that far.
    if (file.size() != 22 + body.size()) return;
    // This is the key of a placeable metafile, stored low word first: 0xCDD7 at byte 0 and 0x9AC6
    // at byte 2.
    CHECK_EQ(word(file, 0) | static_cast<std::uint32_t>(word(file, 2)) << 16, 0x9AC6CDD7u);
    CHECK_EQ(word(file, 4), 0);
    // The four box numbers sit at bytes 6, 8, 10 and 12 and are read as signed, so that 0xFFFB
    // compares equal to -5.
    for (int k = 0; k < 4; ++k) CHECK_EQ(static_cast<std::int16_t>(word(file, 6 + 2 * k)), box[k]);
    CHECK_EQ(word(file, 14), screenUnitsPerInch());
    CHECK_EQ(word(file, 16) | word(file, 18), 0);
    std::uint16_t checksum = 0;
    // The checksum is the exclusive or of the ten words at bytes 0 to 18; the loop stops before
    // its own place at byte 20.
    for (std::size_t at = 0; at < 20; at += 2) checksum ^= word(file, at);
    CHECK_EQ(word(file, 20), checksum);
    CHECK(std::equal(body.begin(), body.end(), file.begin() + 22));
}

void checkSavedFile(const std::string& name, HENHMETAFILE metafile, const std::int16_t box[4]) {
    checkSavedBytes(readFile(name), name, metafile, box);
}

HOSTED_TEST(apm, SavesTheHeaderAndTheHostsOwnConversion) {
    HENHMETAFILE metafile = traceMetafile();
    // The box arrives in 16-bit slots: 70000 is stored as its low half, and
    // whatever lies above -5's low half is ignored.
    const std::string name = "trace.apm";
    const hosted::Slot slots[] = {hosted::pointerSlot(metafile), hosted::pointerSlot(name.c_str()),
                                  hosted::slot32(70000, 0x12345678), hosted::slot32(0xABCD0000u | 0xFFFBu, 0xFFFFFFFF),
                                  hosted::slot32(701, 0), hosted::slot32(101, 0xDEADBEEF)};
    // Called through raw slots so that the bits above each 16-bit box number can be chosen, which
    // a typed call would not allow.
    const auto result = hosted::callWithSlots(reinterpret_cast<const void*>(dll().CreateAPMFile), slots, 6);
    CHECK_EQ(result.eax, 1u);
    CHECK_EQ(result.stackDrift, 0);
    // 70000 is 0x11170, whose low half 0x1170 is 4464; the low half of 0xABCDFFFB is 0xFFFB, which
    // is -5 as a signed number.
    const std::int16_t box[4] = {4464, -5, 701, 101};
    checkSavedFile(name, metafile, box);
    // Saving must leave the handle to the caller, who goes on to play and delete it.
    CHECK_EQ_WHY(GetEnhMetaFileBits(metafile, 0, nullptr) > 0, true, "the caller's metafile is still valid");

    // For the independent reader's check: how many lines the file holds.
    int lines = 0;
    for (const auto& call : hosted::callsInMetafile(metafile)) lines += call.op == hosted::Op::LineTo;
    // The stream is a temporary, so the count is written and the file closed by the end of this
    // statement.
    std::ofstream("trace.lines") << lines;
    DeleteEnhMetaFile(metafile);
}

HOSTED_TEST(apm, ReplacesALongerExistingFile) {
    const std::string name = "replaced.apm";
    // The filler is meant to be far longer than the drawing, so a save that overwrote the start
    // without shortening the file would fail the size check. The temporary stream closes the file
    // before the save begins.
    std::ofstream(name, std::ios::binary) << std::string(100000, 'x');
    HENHMETAFILE metafile = traceMetafile();
    CHECK_EQ(dll().CreateAPMFile(metafile, name.c_str(), 0, 0, 1000, 500), 1);
    const std::int16_t box[4] = {0, 0, 1000, 500};
    checkSavedFile(name, metafile, box);
    DeleteEnhMetaFile(metafile);
}

HOSTED_TEST(apm, SavesUnderANameLongerThan128Characters) {
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    // A call creates one level at a time, so the outer folder has to be made before the inner one.
    std::string dir = std::string(cwd) + "\\a_folder_with_a_rather_long_name_for_a_deep_project_tree";
    CreateDirectoryA(dir.c_str(), nullptr);
    dir += "\\and_another_level_below_it_so_that_the_whole_path_is_long";
    CreateDirectoryA(dir.c_str(), nullptr);
    const std::string name = dir + "\\trace_saved_with_a_long_name.apm";
    // The length depends on the folder the tests run in; this confirms that the name really is
    // beyond 128 characters and still fits in MAX_PATH with its ending zero.
    CHECK_EQ_WHY(name.size() > 128 && name.size() < MAX_PATH, true, name);
    HENHMETAFILE metafile = traceMetafile();
    CHECK_EQ(dll().CreateAPMFile(metafile, name.c_str(), 0, 0, 100, 100), 1);
    const std::int16_t box[4] = {0, 0, 100, 100};
    checkSavedFile(name, metafile, box);
    DeleteEnhMetaFile(metafile);
}

HOSTED_TEST(apm, FailuresReturn0AndCreateNothing) {
    HENHMETAFILE metafile = traceMetafile();
    CHECK_EQ(dll().CreateAPMFile(metafile, "no_such_folder\\x.apm", 0, 0, 10, 10), 0);
    // The save must not create the missing folder to make the name work.
    CHECK(!exists("no_such_folder"));
    CHECK_EQ(dll().CreateAPMFile(metafile, nullptr, 0, 0, 10, 10), 0);
    CHECK_EQ(dll().CreateAPMFile(nullptr, "null_metafile.apm", 0, 0, 10, 10), 0);
    CHECK(!exists("null_metafile.apm"));
    // A device that takes no data: written directly, the writes fail, and no
    // temporary file appears beside it.
    const int devBefore = hosted::temporariesIn("Z:\\dev");
    CHECK_EQ(dll().CreateAPMFile(metafile, "Z:\\dev\\full", 0, 0, 10, 10), 0);
    CHECK_EQ_WHY(hosted::temporariesIn("Z:\\dev"), devBefore, "no file left in /dev");
    CHECK_EQ_WHY(GetEnhMetaFileBits(metafile, 0, nullptr) > 0, true, "the caller's metafile is still valid");
    // Looks in the current folder too, where the null-metafile save was aimed.
    CHECK_EQ(hosted::temporariesIn("."), 0);
    DeleteEnhMetaFile(metafile);
}

HOSTED_TEST(apm, ATargetHeldOpenWithoutDeleteSharingStaysAsItWas) {
    CreateDirectoryA("held", nullptr);
    // Clears what an earlier run may have left, since the test later counts every entry in the
    // folder.
    hosted::emptyFolder("held");
    const std::string name = "held\\held_open.apm";
    std::ofstream(name, std::ios::binary) << "the old drawing";
    // Another handle holds it, sharing reading and writing but not deletion,
    // as an editor that has the file open may.
    HANDLE holder = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(holder != INVALID_HANDLE_VALUE);
    HENHMETAFILE metafile = traceMetafile();
    // While a handle is open without delete sharing, the system lets nobody delete the file or
    // rename another over it, so the save has to report failure.
    CHECK_EQ(dll().CreateAPMFile(metafile, name.c_str(), 0, 0, 10, 10), 0);
    CloseHandle(holder);
    const std::vector<unsigned char> content = readFile(name);
    CHECK_EQ(std::string(content.begin(), content.end()), std::string("the old drawing"));
    CHECK_EQ_WHY(hosted::entriesIn("held"), 1, "the old file and nothing else, the platform's own files included");
    // Once it is let go, the save replaces it.
    CHECK_EQ(dll().CreateAPMFile(metafile, name.c_str(), 0, 0, 10, 10), 1);
    // A successful second save shows that the refusal came from the open handle and that the
    // failed attempt left nothing in the way.
    const std::int16_t box[4] = {0, 0, 10, 10};
    checkSavedFile(name, metafile, box);
    DeleteEnhMetaFile(metafile);
}

// A file named in UTF-16, read whole; empty when it cannot be opened.
std::vector<unsigned char> readWideFile(const std::wstring& name) {
    // Writing is not shared, so a handle still open for writing on the saved file makes this fail
    // and the result come back empty.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::vector<unsigned char> bytes(GetFileSize(file, nullptr));
    DWORD read = 0;
    // A failed or short read clears the buffer, so part of a file is never taken for the whole.
    if (!bytes.empty() && (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size())) {
        bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

// The entries of a folder named in UTF-16, apart from . and ..; with
// clear, its files are removed first.
int wideEntriesIn(const std::wstring& folder, bool clear = false) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    // A folder that cannot be searched counts as 0, the same as an empty one.
    if (search == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        const std::wstring entry = found.cFileName;
        // In a do-while loop, continue jumps to the condition, so the search still moves on to the
        // next entry.
        if (entry == L"." || entry == L"..") continue;
        // A file that was removed is not counted. A subfolder, or a file that cannot be deleted,
        // still is, so the result after clearing is what remained.
        if (clear && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            DeleteFileW((folder + L"\\" + entry).c_str())) {
            continue;
        }
        ++count;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return count;
}

// Takes each name through three states of its target: a longer foreign file, the file the save
// itself made, and no file at all. After each one the folder must hold a single entry.
HOSTED_TEST(apm, NamesInGreekChineseAndWithAccentsAreSavedWholeByTheWideEntry) {
    HENHMETAFILE metafile = traceMetafile();
    const std::int16_t box[4] = {0, 0, 100, 100};
    struct Case {
        const char* why;
        const wchar_t* folder;
        const wchar_t* file;
    };
    // The names are spelled as escapes, so they do not depend on the encoding the source is read
    // in.
    const Case cases[] = {
        {"Greek", L"\u0394\u03b5\u03b4\u03bf\u03bc\u03ad\u03bd\u03b1",
         L"\u03b4\u03b9\u03ac\u03b3\u03c1\u03b1\u03bc\u03bc\u03b1.apm"},
        {"Chinese", L"\u56fe\u8868", L"\u6570\u636e.apm"},
        {"accents", L"caf\u00e9", L"cr\u00e8me br\u00fbl\u00e9e.apm"},
    };
    for (const Case& c : cases) {
        CreateDirectoryW(c.folder, nullptr);
        wideEntriesIn(c.folder, true);
        const std::wstring name = std::wstring(c.folder) + L"\\" + c.file;
        HANDLE old = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CHECK_EQ_WHY(old != INVALID_HANDLE_VALUE, true, c.why);
        DWORD written = 0;
        WriteFile(old, std::string(50000, 'o').data(), 50000, &written, nullptr);
        // This handle shares nothing, so the file could not be replaced while it stayed open.
        CloseHandle(old);
        for (const char* how : {"replacing a longer file", "replacing its own"}) {
            const std::string why = std::string(c.why) + ", " + how;
            CHECK_EQ_WHY(dll().CreateAPMFileW(metafile, name.c_str(), 0, 0, 100, 100), 1, why);
            checkSavedBytes(readWideFile(name), why, metafile, box);
            CHECK_EQ_WHY(wideEntriesIn(c.folder), 1, why + ": the file and nothing else");
        }
        // Emptying the folder makes the next save create the name instead of replacing it.
        wideEntriesIn(c.folder, true);
        CHECK_EQ_WHY(dll().CreateAPMFileW(metafile, name.c_str(), 0, 0, 100, 100), 1, std::string(c.why) + ", new");
        checkSavedBytes(readWideFile(name), c.why, metafile, box);
        CHECK_EQ_WHY(wideEntriesIn(c.folder), 1, std::string(c.why) + ", new: the file and nothing else");
    }
    CHECK_EQ(dll().CreateAPMFileW(metafile, nullptr, 0, 0, 10, 10), 0);
    CHECK_EQ(dll().CreateAPMFileW(nullptr, L"null_metafile_w.apm", 0, 0, 10, 10), 0);
    // A plain ANSI check is enough here, as this name has only ASCII characters.
    CHECK(!exists("null_metafile_w.apm"));
    CHECK_EQ(dll().CreateAPMFileW(metafile, L"no_such_folder_w\\x.apm", 0, 0, 10, 10), 0);
    CHECK(!exists("no_such_folder_w"));
    DeleteEnhMetaFile(metafile);
}

HOSTED_TEST(apm, ANameTheAnsiCodePageCannotHoldIsSavedWideAndRefusedCleanlyAnsi) {
    HENHMETAFILE metafile = traceMetafile();
    const std::int16_t box[4] = {0, 0, 10, 10};
    const std::wstring folder = L"ansi_or_not";
    CreateDirectoryW(folder.c_str(), nullptr);
    wideEntriesIn(folder, true);
    const std::wstring name = folder + L"\\\u6570\u636e_\u03b4.apm";
    char ansi[MAX_PATH];
    BOOL lossy = FALSE;
    // The length of -1 converts the ending zero as well, so the buffer can be passed on as a C
    // string. The flag tells whether a character had to be replaced by the default one.
    CHECK(WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, ansi, MAX_PATH, nullptr, &lossy) > 0);
    std::printf("  ANSI code page %u: the name %s\n", GetACP(), lossy ? "does not fit it" : "fits it");
    // The outcome depends on the machine's code page, so the test follows whichever branch applies
    // and the line printed above tells which.
    if (lossy) {
        // The code page's best fit names another file, and one no file
        // system takes ("?"): refused, with nothing made.
        CHECK_EQ(dll().CreateAPMFile(metafile, ansi, 0, 0, 10, 10), 0);
        CHECK_EQ_WHY(wideEntriesIn(folder), 0, "nothing made, no temporary file");
    } else {
        // A code page that holds it (UTF-8): the ANSI entry saves the same file.
        CHECK_EQ(dll().CreateAPMFile(metafile, ansi, 0, 0, 10, 10), 1);
        checkSavedBytes(readWideFile(name), "through the ANSI entry", metafile, box);
        // Leaves the folder empty, as it is after the refusal, so the wide save below makes a new
        // file in both branches.
        wideEntriesIn(folder, true);
    }
    CHECK_EQ(dll().CreateAPMFileW(metafile, name.c_str(), 0, 0, 10, 10), 1);
    checkSavedBytes(readWideFile(name), "through the wide entry", metafile, box);
    CHECK_EQ_WHY(wideEntriesIn(folder), 1, "the file and nothing else");
    DeleteEnhMetaFile(metafile);
}

// A new folder below the current one whose full path is exactly `length`
// characters, in components of at most 150; empty when it cannot be made.
std::string folderOfLength(const std::string& tag, std::size_t length) {
    // The path starts from the current folder. If that and the tag already reach the length,
    // nothing is added and the result may be longer than asked, so a caller that needs the exact
    // length has to compare it.
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    std::string path = std::string(cwd) + "\\" + tag;
    // An existing folder is accepted, so that a second run can use what the first one made.
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
    std::size_t component = tag.size();
    while (path.size() < length) {
        // A separator is added only with at least two characters still to go, so the path cannot
        // end in one. With a single character left, a 'd' goes onto the current component instead.
        if (component >= 150 && length - path.size() > 1) {
            // The parent must exist before a deeper component can be made, so each level is
            // created as soon as it is complete.
            if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
            path += '\\';
            component = 0;
        } else {
            path += 'd';
            ++component;
        }
    }
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return {};
    return path;
}

HOSTED_TEST(apm, NamesOfEveryAllowedLengthAreSaved) {
    HENHMETAFILE metafile = traceMetafile();
    const std::int16_t box[4] = {0, 0, 100, 100};
    // 259 is MAX_PATH - 1, the longest name that leaves room for the ending zero.
    for (const std::size_t length : {200u, 258u, 259u}) {
        const std::string folder = folderOfLength("whole_" + std::to_string(length), 150);
        CHECK(!folder.empty());
        // The 5 stands for the separator and ".apm". With a folder of 150 characters and a length
        // of 259, 104 letters fill the rest.
        std::string name = folder + "\\" + std::string(length - folder.size() - 5, 'n') + ".apm";
        CHECK_EQ(name.size(), length);
        hosted::emptyFolder(folder);
        // Saved as a new file, then over the file it made.
        for (const char* how : {"new", "replacing"}) {
            const std::string why = std::to_string(length) + " characters, " + how;
            CHECK_EQ_WHY(dll().CreateAPMFile(metafile, name.c_str(), 0, 0, 100, 100), 1, why);
            checkSavedFile(name, metafile, box);
            CHECK_EQ_WHY(hosted::entriesIn(folder), 1, why);
        }
    }
    DeleteEnhMetaFile(metafile);
}

HOSTED_TEST(apm, LongFoldersSaveOrRefuseAndLeaveNothingBehind) {
    // Around the longest folder a temporary name can be made in (MAX_PATH -
    // 14 characters with its separator): either saved, or refused with the
    // name as it was; never a stray file.
    HENHMETAFILE metafile = traceMetafile();
    const std::int16_t box[4] = {0, 0, 10, 10};
    int saved = 0, refused = 0;
    // The range runs from well below the limit to the longest folder that still leaves room for a
    // separator and a one-letter name.
    for (std::size_t length = 236; length <= 257; ++length) {
        const std::string folder = folderOfLength("long_" + std::to_string(length), length);
        const std::string why = "a folder of " + std::to_string(length) + " characters";
        CHECK_EQ_WHY(folder.size(), length, why);
        // A folder of another length would make the room computed below wrong, so the length is
        // skipped once the failure is recorded.
        if (folder.size() != length) continue;
        hosted::emptyFolder(folder);
        // What remains of MAX_PATH after the ending zero, the folder and its separator: 22
        // characters for a folder of 236, and 1 for one of 257. From 254 on, "a.apm" no longer
        // fits and the name is just letters.
        const std::size_t room = MAX_PATH - 1 - length - 1;
        const std::string name = folder + "\\" + (room >= 5 ? std::string("a.apm") : std::string(room, 'a'));
        // A new name: saved whole, or nothing there.
        const int32_t first = dll().CreateAPMFile(metafile, name.c_str(), 0, 0, 10, 10);
        CHECK_EQ_WHY(first == 0 || first == 1, true, why);
        if (first == 1) checkSavedFile(name, metafile, box);
        // The result doubles as the expected count: 1 file after a save, none after a refusal.
        CHECK_EQ_WHY(hosted::entriesIn(folder), first, why + ", a new name");
        // An old file: replaced whole, or kept byte for byte.
        std::ofstream(name, std::ios::binary) << "the old drawing";
        const int32_t second = dll().CreateAPMFile(metafile, name.c_str(), 0, 0, 10, 10);
        // Whether a name can be saved must depend on its length and not on whether a file is
        // already there.
        CHECK_EQ_WHY(second, first, why);
        if (second == 1) {
            checkSavedFile(name, metafile, box);
        } else {
            const auto content = readFile(name);
            CHECK_EQ_WHY(std::string(content.begin(), content.end()), std::string("the old drawing"), why);
        }
        // Saved or refused, exactly one file has to be there: the new drawing or the old one.
        CHECK_EQ_WHY(hosted::entriesIn(folder), 1, why + ", replacing");
        (first == 1 ? saved : refused) += 1;
    }
    std::printf("  %d folder lengths saved, %d refused\n", saved, refused);
    DeleteEnhMetaFile(metafile);
}

// One thread's work and its results. Each thread has a task of its own, so the counters need no
// lock, but they may be read only after the thread has ended.
struct RacingSaves {
    HENHMETAFILE metafile;
    const char* name;
    int saves;
    int succeeded = 0;
    int otherResults = 0;
};

// Runs on its own thread and reports through the task instead of its return value. The task must
// therefore outlive the thread.
DWORD WINAPI saveRepeatedly(LPVOID argument) {
    auto* task = static_cast<RacingSaves*>(argument);
    for (int k = 0; k < task->saves; ++k) {
        const int32_t result = dll().CreateAPMFile(task->metafile, task->name, 0, 0, 10, 10);
        // The comparison adds 1 or 0. A result of 0 is counted in neither field, since losing a
        // race is allowed.
        task->succeeded += result == 1;
        task->otherResults += result != 0 && result != 1;
    }
    return 0;
}

// Two threads save different drawings under one name at the same time. The file left at the end is
// compared with copies saved without any competition, so a mixture of the two or a cut-off file is
// caught.
HOSTED_TEST(apm, ConcurrentSavesToOneNameLeaveOneWholeDrawingAndNothingElse) {
    HENHMETAFILE drawings[2] = {traceMetafile(), nullptr};
    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    Rectangle(dc, 5, 5, 60, 40);
    drawings[1] = CloseEnhMetaFile(dc);
    // Each drawing's file, saved alone.
    std::vector<unsigned char> whole[2];
    CreateDirectoryA("race_alone", nullptr);
    for (int k = 0; k < 2; ++k) {
        const std::string alone = "race_alone\\" + std::to_string(k) + ".apm";
        CHECK_EQ(dll().CreateAPMFile(drawings[k], alone.c_str(), 0, 0, 10, 10), 1);
        whole[k] = readFile(alone);
    }
    // If the two files were alike, the last comparison could not tell a mixed file from a whole
    // one.
    CHECK(whole[0] != whole[1]);

    CreateDirectoryA("race", nullptr);
    hosted::emptyFolder("race");
    RacingSaves tasks[2] = {{drawings[0], "race\\raced.apm", 200}, {drawings[1], "race\\raced.apm", 200}};
    HANDLE threads[2];
    for (int k = 0; k < 2; ++k) threads[k] = CreateThread(nullptr, 0, saveRepeatedly, &tasks[k], 0, nullptr);
    // Waits for both threads without a time limit, because they write into tasks on this
    // function's stack and the counters are read next.
    WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    for (HANDLE thread : threads) CloseHandle(thread);

    // How many saves win depends on timing, so the counts are only printed; what is required is
    // that every call returned 0 or 1.
    CHECK_EQ(tasks[0].otherResults + tasks[1].otherResults, 0);
    CHECK_EQ_WHY(hosted::entriesIn("race"), 1, "the one name and nothing else");
    const auto final = readFile("race\\raced.apm");
    CHECK_EQ_WHY(final == whole[0] || final == whole[1], true, "one of the two whole drawings");
    std::printf("  %d and %d of 200 saves each returned 1\n", tasks[0].succeeded, tasks[1].succeeded);
    for (HENHMETAFILE m : drawings) DeleteEnhMetaFile(m);
}

}  // namespace
