# Cross toolchain for the 32-bit x86 Windows build with MinGW-w64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(GRAFOLIN_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
