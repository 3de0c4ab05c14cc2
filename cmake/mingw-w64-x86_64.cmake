# Cross toolchain for the x64 Windows build with MinGW-w64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(GRAFOLIN_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
