// What a save may leave in a folder: the writer's temporary files are named
// gfl*.tmp, and none may outlive a call.
#pragma once

#include <windows.h>

#include <string>

namespace hosted {

inline int temporariesIn(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\gfl*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do {
        ++count;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

}  // namespace hosted
