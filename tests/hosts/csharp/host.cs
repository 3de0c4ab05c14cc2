// The C# host of Grafolin.dll, through the NuGet package: it is compiled
// against the package's Grafolin.Interop.dll (namespace Grafolin, class
// Native) into one AnyCPU assembly, which the 32-bit .NET runtime runs
// against the x86 module and the 64-bit one against the x64 module, each
// loaded from the package's runtimes/ folder.
// It draws every case of the hosts' table (tests/hosts/cases.txt) into a
// white DIB section made through GDI, checks the expected pixels and the
// return values, saves a placeable metafile file and checks its header, and
// exits with 0 when every check passed. (A stack the callee leaves moved
// cannot be seen from C#: .NET's call stub restores its caller's frame. A
// declaration that passes the wrong arguments shows in the pixels.)
//   usage: dotnet host.dll CASES_FILE OUTPUT_FOLDER HEADER_VERSION
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using Grafolin;

static class Gdi
{
    [StructLayout(LayoutKind.Sequential)]
    public struct BitmapInfoHeader
    {
        public int Size, Width, Height;
        public short Planes, BitCount;
        public int Compression, SizeImage, XPelsPerMeter, YPelsPerMeter, ClrUsed, ClrImportant;
    }

    [DllImport("gdi32.dll")] public static extern IntPtr CreateCompatibleDC(IntPtr dc);
    [DllImport("gdi32.dll")]
    public static extern IntPtr CreateDIBSection(IntPtr dc, ref BitmapInfoHeader info, uint usage, out IntPtr bits,
        IntPtr section, uint offset);
    [DllImport("gdi32.dll")] public static extern IntPtr SelectObject(IntPtr dc, IntPtr obj);
    [DllImport("gdi32.dll")] public static extern bool DeleteObject(IntPtr obj);
    [DllImport("gdi32.dll")] public static extern bool DeleteDC(IntPtr dc);
    [DllImport("gdi32.dll")] public static extern bool GdiFlush();
    [DllImport("gdi32.dll")] public static extern bool MoveToEx(IntPtr dc, int x, int y, IntPtr previous);
    [DllImport("gdi32.dll")] public static extern bool LineTo(IntPtr dc, int x, int y);
    [DllImport("gdi32.dll")]
    public static extern IntPtr CreateEnhMetaFileA(IntPtr reference, IntPtr file, IntPtr bounds, IntPtr description);
    [DllImport("gdi32.dll")] public static extern IntPtr CloseEnhMetaFile(IntPtr dc);
    [DllImport("gdi32.dll")] public static extern bool DeleteEnhMetaFile(IntPtr metafile);
}

// A white, top-down, 24-bit DIB section with the default one-pixel pen.
sealed class Canvas : IDisposable
{
    public readonly IntPtr Dc;
    readonly IntPtr bitmap, old, bits;
    readonly int stride;

    public Canvas(int width, int height)
    {
        Dc = Gdi.CreateCompatibleDC(IntPtr.Zero);
        var info = new Gdi.BitmapInfoHeader
        {
            Size = Marshal.SizeOf(typeof(Gdi.BitmapInfoHeader)), Width = width, Height = -height, Planes = 1,
            BitCount = 24,
        };
        bitmap = Gdi.CreateDIBSection(Dc, ref info, 0, out bits, IntPtr.Zero, 0);
        old = Gdi.SelectObject(Dc, bitmap);
        stride = (width * 3 + 3) & ~3;
        var white = new byte[stride * height];
        for (int k = 0; k < white.Length; k++) white[k] = 0xFF;
        Marshal.Copy(white, 0, bits, white.Length);
    }

    public bool Black(int x, int y)
    {
        Gdi.GdiFlush();
        int at = y * stride + x * 3;
        return Marshal.ReadByte(bits, at) == 0 && Marshal.ReadByte(bits, at + 1) == 0 && Marshal.ReadByte(bits, at + 2) == 0;
    }

    public void Dispose()
    {
        Gdi.SelectObject(Dc, old);
        Gdi.DeleteObject(bitmap);
        Gdi.DeleteDC(Dc);
    }
}

sealed class Probe
{
    public int X, Y;
    public bool Black;
}

// One case of the table: a name line, then whitespace-separated integers
// (see tests/hosts/README.md).
sealed class HostCase
{
    public string Name;
    public int Entry, CanvasWidth, CanvasHeight;
    public int[] Settings, Request;
    public int[] Samples;
    public TraceSegment[] Segments;
    public Probe[] Probes;

    public static List<HostCase> Read(string file)
    {
        var lines = new List<string>();
        foreach (string line in File.ReadAllLines(file))
            if (line.Trim().Length > 0) lines.Add(line);
        var cases = new List<HostCase>();
        for (int i = 0; i + 4 < lines.Count; i += 5)
        {
            var numbers = new List<int>();
            for (int k = 1; k <= 4; k++)
                foreach (string word in lines[i + k].Split((char[])null, StringSplitOptions.RemoveEmptyEntries))
                    numbers.Add(int.Parse(word));
            int at = 0;
            Func<int> take = () => numbers[at++];
            var c = new HostCase { Name = lines[i], Entry = take(), CanvasWidth = take(), CanvasHeight = take() };
            c.Settings = new[] { take(), take(), take(), take() };
            c.Request = new int[8];
            for (int k = 0; k < 8; k++) c.Request[k] = take();
            int count = take(), value = take(), spikes = take();
            c.Samples = new int[count];
            for (int k = 0; k < count; k++) c.Samples[k] = value;
            for (int k = 0; k < spikes; k++)
            {
                int index = take();
                c.Samples[index] = take();
            }
            c.Segments = new TraceSegment[take()];
            for (int k = 0; k < c.Segments.Length; k++)
            {
                double numerator = take(), denominator = take();
                c.Segments[k] = new TraceSegment
                {
                    Step = numerator / denominator, FirstIndex = take(), LastIndex = take(), StartPos = take(),
                    EndPos = take(),
                };
            }
            c.Probes = new Probe[take()];
            for (int k = 0; k < c.Probes.Length; k++) c.Probes[k] = new Probe { X = take(), Y = take(), Black = take() != 0 };
            cases.Add(c);
        }
        return cases;
    }
}

static class Host
{
    static int failures;

    static void Check(bool ok, string what)
    {
        if (ok) return;
        failures++;
        Console.WriteLine("FAILED: " + what);
    }

    static short Draw(HostCase c, Canvas canvas)
    {
        byte[] table = SegmentTable.Build(c.Segments);
        int[] r = c.Request;
        short width = (short)r[4], height = (short)r[5], mirror = (short)r[6], scaleMode = (short)r[7];
        var narrow = new ushort[c.Samples.Length];
        for (int k = 0; k < narrow.Length; k++) narrow[k] = (ushort)c.Samples[k];
        var signed16 = new short[c.Samples.Length];
        for (int k = 0; k < signed16.Length; k++) signed16[k] = (short)c.Samples[k];
        // Doubles and floats, int.MinValue standing for a gap.
        var doubles = new double[c.Samples.Length];
        var floats = new float[c.Samples.Length];
        for (int k = 0; k < doubles.Length; k++)
        {
            doubles[k] = c.Samples[k] == int.MinValue ? double.NaN : c.Samples[k];
            floats[k] = (float)doubles[k];
        }
        switch (c.Entry)
        {
            case 6: return Native.DrawGraph64fPeaks(canvas.Dc, doubles, table, r[0], r[1], r[2], r[3], width, height, mirror, scaleMode);
            case 7:
            {
                IntPtr summary = Native.DrawSummary32fCreate(floats, floats.Length);
                Check(summary != IntPtr.Zero, c.Name + ": DrawSummary32fCreate gives a summary");
                short result = Native.DrawGraph32fSummary(canvas.Dc, floats, table, r[0], r[1], r[2], r[3], width,
                                                            height, mirror, scaleMode, summary);
                Check(Native.DrawSummaryFree(summary) == 1, c.Name + ": DrawSummaryFree frees it");
                return result;
            }
            case 8: return Native.DrawGraph16s(canvas.Dc, signed16, table, r[0], r[1], r[2], r[3], width, height, mirror, scaleMode);
            case 9:
            {
                // The band asked of the view, then the drawing in it.
                IntPtr summary = Native.DrawSummary64fCreate(doubles, doubles.Length);
                Check(summary != IntPtr.Zero, c.Name + ": DrawSummary64fCreate gives a summary");
                var e = new GrafolinExtremes();
                Check(Native.DrawViewExtremes(GrafolinKind.Double, doubles, table, r[0], r[1], width, mirror, scaleMode,
                                                summary, -1, ref e) == 1, c.Name + ": DrawViewExtremes answers");
                Check(e.Gaps == 1 && e.Count == doubles.Length - 1, c.Name + ": the numbers and the gap counted");
                short result = Native.DrawGraph64fSummary(canvas.Dc, doubles, table, r[0], r[1], e.Greatest, e.Least,
                                                            width, height, mirror, scaleMode, summary);
                Check(Native.DrawSummaryFree(summary) == 1, c.Name + ": DrawSummaryFree frees it");
                return result;
            }
            case 1: return Native.DrawGraph(canvas.Dc, c.Samples, table, r[0], r[1], r[2], r[3], width, height, mirror, scaleMode);
            case 2: return Native.DrawGraph2(canvas.Dc, narrow, table, r[0], r[1], r[2], r[3], width, height, mirror, scaleMode);
            case 3: return Native.DrawGraphPeaks(canvas.Dc, c.Samples, table, r[0], r[1], r[2], r[3], width, height, mirror, scaleMode);
            case 4: return Native.DrawGraph2Peaks(canvas.Dc, narrow, table, r[0], r[1], r[2], r[3], width, height, mirror, scaleMode);
            case 5:
            {
                IntPtr summary = Native.DrawSummaryCreate(c.Samples, c.Samples.Length);
                Check(summary != IntPtr.Zero, c.Name + ": DrawSummaryCreate gives a summary");
                GCHandle pinned = GCHandle.Alloc(c.Samples, GCHandleType.Pinned);
                Check(Native.DrawSummaryUpdate(summary, pinned.AddrOfPinnedObject(), 0, c.Samples.Length) == 1,
                      c.Name + ": DrawSummaryUpdate takes in a range");
                Check(Native.DrawSummaryUpdate(summary, pinned.AddrOfPinnedObject(), 1, c.Samples.Length) == 0,
                      c.Name + ": DrawSummaryUpdate refuses one past the count");
                pinned.Free();
                short result = Native.DrawGraphSummary(canvas.Dc, c.Samples, table, r[0], r[1], r[2], r[3], width,
                                                         height, mirror, scaleMode, summary);
                Check(Native.DrawSummaryFree(summary) == 1, c.Name + ": DrawSummaryFree frees it");
                return result;
            }
        }
        throw new InvalidDataException("no entry point " + c.Entry);
    }

    static void SaveAndCheck(string folder)
    {
        IntPtr recorder = Gdi.CreateEnhMetaFileA(IntPtr.Zero, IntPtr.Zero, IntPtr.Zero, IntPtr.Zero);
        Gdi.MoveToEx(recorder, 0, 0, IntPtr.Zero);
        Gdi.LineTo(recorder, 300, 200);
        IntPtr metafile = Gdi.CloseEnhMetaFile(recorder);
        string name = Path.Combine(folder, "csharp-host.apm");
        Check(Native.CreateAPMFile(metafile, name, 0, 0, 300, 200) == 1, "CreateAPMFile saves the file");
        Gdi.DeleteEnhMetaFile(metafile);
        byte[] bytes = File.ReadAllBytes(name);
        Check(bytes.Length > 22 + 18, "a metafile follows the header");
        Check(BitConverter.ToUInt32(bytes, 0) == 0x9AC6CDD7u, "the header starts with the placeable key");
        ushort sum = 0;
        for (int k = 0; k < 10; k++) sum ^= BitConverter.ToUInt16(bytes, 2 * k);
        Check(sum == BitConverter.ToUInt16(bytes, 20), "the header's checksum holds");

        // A name outside any ANSI code page, through the wide entry.
        recorder = Gdi.CreateEnhMetaFileA(IntPtr.Zero, IntPtr.Zero, IntPtr.Zero, IntPtr.Zero);
        Gdi.LineTo(recorder, 30, 20);
        metafile = Gdi.CloseEnhMetaFile(recorder);
        string wide = Path.Combine(folder, "\u56fe\u8868-\u03b4-caf\u00e9.apm");
        Check(Native.CreateAPMFileW(metafile, wide, 0, 0, 30, 20) == 1, "CreateAPMFileW saves the file");
        Gdi.DeleteEnhMetaFile(metafile);
        Check(File.Exists(wide) && BitConverter.ToUInt32(File.ReadAllBytes(wide), 0) == 0x9AC6CDD7u,
              "the file has its UTF-16 name and the placeable key");
    }

    static int Main(string[] args)
    {
        Check(Marshal.SizeOf(typeof(TraceSegment)) == 24, "a segment record is 24 bytes");
        Check(SegmentTable.Build(new TraceSegment()).Length == 32, "a table of one record is 32 bytes");
        List<HostCase> cases = HostCase.Read(args[0]);
        Check(cases.Count == 11, "eleven cases in the table, read " + cases.Count);
        foreach (HostCase c in cases)
        {
            using (var canvas = new Canvas(c.CanvasWidth, c.CanvasHeight))
            {
                Check(Native.DrawSetReso(c.Settings[0], c.Settings[1]) == c.Settings[0], c.Name + ": DrawSetReso");
                Check(Native.DrawSetOffset(c.Settings[2], c.Settings[3]) == c.Settings[2], c.Name + ": DrawSetOffset");
                Check(Draw(c, canvas) == 0, c.Name + ": the drawing call returns 0");
                foreach (Probe p in c.Probes)
                    Check(canvas.Black(p.X, p.Y) == p.Black,
                          c.Name + ": pixel " + p.X + "," + p.Y + (p.Black ? " black" : " white"));
            }
        }
        Native.DrawSetReso(501, 201);
        Native.DrawSetOffset(0, 0);
        SaveAndCheck(args[1]);
        Check(Native.GrafolinVersion().ToString() == args[2], "GrafolinVersion is the header's " + args[2]);
        string architecture = IntPtr.Size == 8 ? "x64" : "x86";
        Console.WriteLine(failures == 0 ? "csharp host (" + architecture + "): all checks passed"
                                        : "csharp host (" + architecture + "): " + failures + " checks failed");
        return failures == 0 ? 0 : 1;
    }
}
