// Loads the Grafolin.dll of the process's architecture before the first
// call binds one, from wherever a package puts it: runtimes/win-x86/native
// or runtimes/win-x64/native below the application (a .NET Core or .NET 5+
// application's output), or x86/ or x64/ below it (what build/Grafolin.targets
// copies for a .NET Framework project). A DLL found nowhere there is left
// to the platform's own search, beside the application first.
using System;
using System.IO;
using System.Runtime.InteropServices;

namespace Grafolin
{
    public static partial class Native
    {
        [DllImport("kernel32.dll", CharSet = CharSet.Unicode, SetLastError = true)]
        static extern IntPtr LoadLibraryW(string fileName);

        static Native()
        {
            string architecture = IntPtr.Size == 8 ? "x64" : "x86";
            string application = AppDomain.CurrentDomain.BaseDirectory;
            string[] places = {
                Path.Combine(application, "runtimes", "win-" + architecture, "native", "Grafolin.dll"),
                Path.Combine(application, architecture, "Grafolin.dll"),
            };
            foreach (string place in places)
            {
                if (File.Exists(place) && LoadLibraryW(place) != IntPtr.Zero) return;
            }
        }
    }
}
