// What a save may leave in a folder: the writer's temporary files are named
// gfl*.tmp, and none may outlive a call.
#pragma once

#include <windows.h>

#include <string>

namespace hosted {

// The files in a folder matching pattern (folders, . and .. included).
inline int filesIn(const std::string& folder, const char* pattern = "*") {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        ++count;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

inline int temporariesIn(const std::string& folder) { return filesIn(folder, "gfl*.tmp"); }

// Every file in a folder apart from . and .., whatever its name.
inline int entriesIn(const std::string& folder) { return filesIn(folder) - 2; }

// Removes the files a folder holds (not its subfolders), so that a test
// starts from an empty folder however an earlier run ended.
inline void emptyFolder(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        const std::string name = folder + "\\" + found.cFileName;
        SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(name.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace hosted
