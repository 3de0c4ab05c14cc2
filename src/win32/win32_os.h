// The metafile writer's OS interface bound to the real user, GDI and kernel
// calls. Handles cross the seam as void*.
#pragma once

#include <windows.h>

#include <cwchar>

#include "metafile/apm_writer.h"
#include "module_setup.h"

namespace grafolin {

static_assert(kMapModeText == MM_TEXT && kMapModeLoEnglish == MM_LOENGLISH, "the writer's mapping modes must be GDI's");
static_assert(kNoFile == INVALID_FILE_ATTRIBUTES && kDirectoryAttribute == FILE_ATTRIBUTE_DIRECTORY &&
                  kCharacterFileType == FILE_TYPE_CHAR && kPipeFileType == FILE_TYPE_PIPE && kMaxPath == MAX_PATH,
              "the writer's file constants must be the platform's");

// Every name the writer hands over is UTF-16, and only the wide calls see
// it: a name outside the ANSI code page reaches the file system whole.
class Win32Os {
public:
    using NameChar = wchar_t;

    OsHandle getScreenDC() { return GetDC(nullptr); }
    void releaseScreenDC(OsHandle screen) { ReleaseDC(nullptr, dc(screen)); }
    int setMapMode(OsHandle screen, int mode) { return SetMapMode(dc(screen), mode); }
    void logicalToDevice(OsHandle screen, DevicePoint& point) {
        POINT p{point.x, point.y};
        LPtoDP(dc(screen), &p, 1);
        point = {p.x, p.y};
    }
    std::uint32_t metafileBits(OsHandle metafile, std::uint32_t size, unsigned char* buffer, int mapMode,
                               OsHandle reference) {
        return GetWinMetaFileBits(static_cast<HENHMETAFILE>(metafile), size, buffer, mapMode, dc(reference));
    }

    OsHandle globalAlloc(std::uint32_t size) { return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size); }
    void* globalLock(OsHandle block) { return GlobalLock(block); }
    OsHandle globalHandle(const void* pointer) { return GlobalHandle(pointer); }
    void globalUnlock(OsHandle block) { GlobalUnlock(block); }
    void globalFree(OsHandle block) { GlobalFree(block); }

    // kNoFile only when nothing has the name; a name whose attributes cannot
    // be read (access denied, say) counts as a file that is there.
    std::uint32_t fileAttributes(const wchar_t* name) {
        const DWORD attributes = GetFileAttributesW(name);
        if (attributes != INVALID_FILE_ATTRIBUTES) return attributes;
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kNoFile : FILE_ATTRIBUTE_NORMAL;
    }
    // For writing without truncating, sharing everything, so that a device
    // or a pipe can be told from a disk file before anything is written.
    OsHandle openExisting(const wchar_t* name) {
        return handleOrNull(CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    int fileType(OsHandle file) { return static_cast<int>(GetFileType(file)); }
    // The folder is at most MAX_PATH - 14 characters (the writer checks),
    // so the name made fits; a result without its terminating NUL is
    // refused all the same rather than used as a string.
    bool tempFileIn(const wchar_t* folder, wchar_t* name) {
        name[MAX_PATH - 1] = '\0';
        if (GetTempFileNameW(folder, L"gfl", 0, name) == 0) return false;
        return std::wmemchr(name, L'\0', MAX_PATH) != nullptr;
    }

    // Create or truncate for writing. CreateFileW takes any name up to
    // MAX_PATH - 1 characters, where OpenFile stops at 127.
    OsHandle createFile(const wchar_t* name) {
        return handleOrNull(CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    bool writeFile(OsHandle file, const void* data, std::uint32_t size, std::uint32_t& written) {
        DWORD done = 0;
        const BOOL ok = WriteFile(file, data, size, &done, nullptr);
        written = done;
        return ok != FALSE;
    }
    bool flushFile(OsHandle file) { return FlushFileBuffers(file) != FALSE; }
    void closeHandle(OsHandle handle) { CloseHandle(handle); }
    // The module's lock over the commits of its saves.
    void lockCommits() { fileCommitLock().lock(); }
    void unlockCommits() { fileCommitLock().unlock(); }
    // Opened for deletion with every kind of sharing, and closed at once:
    // only a handle that does not share deletion makes that fail with a
    // sharing violation.
    bool heldWithoutDeleteSharing(const wchar_t* name) {
        HANDLE probe = CreateFileW(name, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe != INVALID_HANDLE_VALUE) {
            CloseHandle(probe);
            return false;
        }
        return GetLastError() == ERROR_SHARING_VIOLATION;
    }
    // ReplaceFileW keeps the replaced file's attributes and security. It is
    // given full paths: some implementations (this Wine's) refuse relative
    // ones as an invalid folder.
    bool replaceFile(const wchar_t* target, const wchar_t* replacement) {
        wchar_t fullTarget[MAX_PATH], fullReplacement[MAX_PATH];
        const DWORD t = GetFullPathNameW(target, MAX_PATH, fullTarget, nullptr);
        const DWORD r = GetFullPathNameW(replacement, MAX_PATH, fullReplacement, nullptr);
        const bool full = t > 0 && t < MAX_PATH && r > 0 && r < MAX_PATH;
        return ReplaceFileW(full ? fullTarget : target, full ? fullReplacement : replacement, nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != FALSE;
    }
    bool moveFile(const wchar_t* from, const wchar_t* to) {
        return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    }
    bool deleteFile(const wchar_t* name) { return DeleteFileW(name) != FALSE; }
    OsHandle openToDelete(const wchar_t* name) {
        return handleOrNull(CreateFileW(name, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    }

private:
    static HDC dc(OsHandle handle) { return static_cast<HDC>(handle); }
    static OsHandle handleOrNull(HANDLE file) { return file == INVALID_HANDLE_VALUE ? nullptr : file; }
};

static_assert(WriterOs<Win32Os>);

}  // namespace grafolin
