// The module's entry routine. The MinGW start-up code around it sets the
// runtime up on process attach and tears it down on detach; the library has
// nothing of its own to do, its settings being initialised data.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
