// The module's entry routine. The MinGW start-up code around it sets the
// runtime up on process attach and tears it down on detach; the library's
// settings are initialised data, and what it works out at load is in
// module_setup.cpp.
#include <windows.h>

#include "module_setup.h"

// On detach, a null reserved argument means FreeLibrary (the process goes
// on and gets back what the module holds); otherwise the process is ending.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) grafolin::setUpModule();
    if (reason == DLL_PROCESS_DETACH) grafolin::tearDownModule(reserved == nullptr);
    return TRUE;
}
