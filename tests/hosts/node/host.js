'use strict';
// The Node.js host of Grafolin.dll, through the npm package: installed from
// its tarball into a clean folder, it uses only require('grafolin') (and
// koffi, the package's own, for GDI). It draws every case of the hosts'
// table (tests/hosts/cases.txt) into a white DIB section made through
// koffi-bound GDI, checks the expected pixels, saves placeable metafile
// files and checks their headers, and exits with 0 when every check passed.
//   usage: node host.js CASES_FILE OUTPUT_FOLDER HEADER_VERSION
const fs = require('fs');
const path = require('path');
const koffi = require('koffi');
const grafolin = require('grafolin');
const { segmentTable, extremesOf } = grafolin;

const [casesPath, outFolder, headerVersion] = process.argv.slice(2);
let failures = 0;
function check(ok, what) {
  if (!ok) {
    failures++;
    fs.writeSync(1, `FAILED: ${what}\n`);
  }
}

const gdi32 = koffi.load('gdi32.dll');
const BITMAPINFOHEADER = koffi.struct('BITMAPINFOHEADER', {
  biSize: 'uint32_t', biWidth: 'int32_t', biHeight: 'int32_t', biPlanes: 'uint16_t', biBitCount: 'uint16_t',
  biCompression: 'uint32_t', biSizeImage: 'uint32_t', biXPelsPerMeter: 'int32_t', biYPelsPerMeter: 'int32_t',
  biClrUsed: 'uint32_t', biClrImportant: 'uint32_t',
});
const BITMAPINFO = koffi.struct('BITMAPINFO', { bmiHeader: BITMAPINFOHEADER, bmiColors: koffi.array('uint32_t', 1) });
const HANDLE = koffi.pointer('HANDLE', koffi.opaque());
const CreateCompatibleDC = gdi32.func('HANDLE __stdcall CreateCompatibleDC(HANDLE dc)');
const CreateDIBSection = gdi32.func(
  'HANDLE __stdcall CreateDIBSection(HANDLE dc, const BITMAPINFO *info, uint32_t usage, _Out_ void **bits, HANDLE section, uint32_t offset)');
const SelectObject = gdi32.func('HANDLE __stdcall SelectObject(HANDLE dc, HANDLE object)');
const DeleteObject = gdi32.func('int __stdcall DeleteObject(HANDLE object)');
const DeleteDC = gdi32.func('int __stdcall DeleteDC(HANDLE dc)');
const GdiFlush = gdi32.func('int __stdcall GdiFlush()');
const MoveToEx = gdi32.func('int __stdcall MoveToEx(HANDLE dc, int x, int y, void *previous)');
const LineTo = gdi32.func('int __stdcall LineTo(HANDLE dc, int x, int y)');
const CreateEnhMetaFileA = gdi32.func(
  'HANDLE __stdcall CreateEnhMetaFileA(HANDLE reference, const char *file, void *bounds, const char *description)');
const CloseEnhMetaFile = gdi32.func('HANDLE __stdcall CloseEnhMetaFile(HANDLE dc)');
const DeleteEnhMetaFile = gdi32.func('int __stdcall DeleteEnhMetaFile(HANDLE metafile)');

// A white, top-down, 24-bit DIB section with the default one-pixel pen.
function canvas(width, height) {
  const dc = CreateCompatibleDC(null);
  const bits = [null];
  const info = {
    bmiHeader: { biSize: 40, biWidth: width, biHeight: -height, biPlanes: 1, biBitCount: 24, biCompression: 0,
                 biSizeImage: 0, biXPelsPerMeter: 0, biYPelsPerMeter: 0, biClrUsed: 0, biClrImportant: 0 },
    bmiColors: [0],
  };
  const bitmap = CreateDIBSection(dc, info, 0, bits, null, 0);
  const old = SelectObject(dc, bitmap);
  const stride = (width * 3 + 3) & ~3;
  const pixels = koffi.view(bits[0], stride * height);
  new Uint8Array(pixels).fill(0xff);
  return {
    dc,
    black(x, y) {
      GdiFlush();
      const p = new Uint8Array(pixels, y * stride + x * 3, 3);
      return p[0] === 0 && p[1] === 0 && p[2] === 0;
    },
    close() {
      SelectObject(dc, old);
      DeleteObject(bitmap);
      DeleteDC(dc);
    },
  };
}

// The table: a name line, then four lines of integers (see tests/hosts/README.md).
function readCases(file) {
  const lines = fs.readFileSync(file, 'latin1').split(/\r?\n/).filter((l) => l.trim() !== '');
  const cases = [];
  for (let i = 0; i + 4 < lines.length; i += 5) {
    const n = lines.slice(i + 1, i + 5).join(' ').trim().split(/\s+/).map(Number);
    let at = 0;
    const take = () => n[at++];
    const c = { name: lines[i], entry: take(), canvas: [take(), take()], settings: [take(), take(), take(), take()],
                request: Array.from({ length: 8 }, take) };
    const count = take(), base = take(), spikes = take();
    c.samples = new Array(count).fill(base);
    for (let k = 0; k < spikes; k++) c.samples[take()] = take();
    const segments = take();
    c.segments = Array.from({ length: segments }, () => ({
      step: take() / take(), firstIndex: take(), lastIndex: take(), startPos: take(), endPos: take(),
    }));
    const probes = take();
    c.probes = Array.from({ length: probes }, () => ({ x: take(), y: take(), black: take() !== 0 }));
    cases.push(c);
  }
  return cases;
}

check(path.basename(path.dirname(grafolin.dllPath)) === (process.arch === 'x64' ? 'win32-x64' : 'win32-ia32'),
      `the package loads the module of ${process.arch}`);
// Entry 5 draws through a summary created over the case's samples.
const throughSummary = (dc, samples, table, ...request) => {
  const summary = grafolin.DrawSummaryCreate(samples, samples.length);
  check(summary !== null, 'DrawSummaryCreate gives a summary');
  check(grafolin.DrawSummaryUpdate(summary, samples, 0, samples.length) === 1, 'DrawSummaryUpdate takes in a range');
  check(grafolin.DrawSummaryUpdate(summary, samples, 1, samples.length) === 0,
    'DrawSummaryUpdate refuses one past the count');
  const result = grafolin.DrawGraphSummary(dc, samples, table, ...request, summary);
  check(grafolin.DrawSummaryFree(summary) === 1, 'DrawSummaryFree frees it');
  return result;
};
// Entry 7 draws floats through a summary created over them.
const floatsThroughSummary = (dc, samples, table, ...request) => {
  const summary = grafolin.DrawSummary32fCreate(samples, samples.length);
  check(summary !== null, 'DrawSummary32fCreate gives a summary');
  const result = grafolin.DrawGraph32fSummary(dc, samples, table, ...request, summary);
  check(grafolin.DrawSummaryFree(summary) === 1, 'DrawSummaryFree frees it');
  return result;
};
// Entry 9 draws doubles in the band DrawViewExtremes gives for the view.
const autoscaled = (dc, samples, table, viewStart, viewEnd, top, bottom, width, height, mirror, scaleMode) => {
  const summary = grafolin.DrawSummary64fCreate(samples, samples.length);
  check(summary !== null, 'DrawSummary64fCreate gives a summary');
  const answer = Buffer.alloc(48);
  check(grafolin.DrawViewExtremes(5, samples, table, viewStart, viewEnd, width, mirror, scaleMode, summary, -1,
    answer) === 1, 'DrawViewExtremes answers');
  const e = extremesOf(answer);
  check(e.gaps === 1 && e.count === samples.length - 1, 'DrawViewExtremes counts the numbers and the gap');
  const result = grafolin.DrawGraph64fSummary(dc, samples, table, viewStart, viewEnd, e.greatest, e.least, width, height,
    mirror, scaleMode, summary);
  check(grafolin.DrawSummaryFree(summary) === 1, 'DrawSummaryFree frees it');
  return result;
};
const entries = [null, grafolin.DrawGraph, grafolin.DrawGraph2, grafolin.DrawGraphPeaks, grafolin.DrawGraph2Peaks,
                 throughSummary, grafolin.DrawGraph64fPeaks, floatsThroughSummary, grafolin.DrawGraph16s, autoscaled];
// Each entry's sample array; -2147483648 stands for a gap in floating-point samples.
const gapped = (values) => values.map((v) => (v === -2147483648 ? NaN : v));
const sampleArrays = [null, Int32Array, Uint16Array, Int32Array, Uint16Array, Int32Array,
                      (v) => Float64Array.from(gapped(v)), (v) => Float32Array.from(gapped(v)), Int16Array,
                      (v) => Float64Array.from(gapped(v))];
const cases = readCases(casesPath);
check(cases.length === 11, `eleven cases in the table, read ${cases.length}`);
for (const c of cases) {
  const surface = canvas(c.canvas[0], c.canvas[1]);
  check(grafolin.DrawSetReso(c.settings[0], c.settings[1]) === c.settings[0], `${c.name}: DrawSetReso`);
  check(grafolin.DrawSetOffset(c.settings[2], c.settings[3]) === c.settings[2], `${c.name}: DrawSetOffset`);
  const type = sampleArrays[c.entry];
  const samples = c.entry === 6 || c.entry === 7 || c.entry === 9 ? type(c.samples) : type.from(c.samples);
  const result = entries[c.entry](surface.dc, samples, segmentTable(c.segments), ...c.request);
  check(result === 0, `${c.name}: the drawing call returns 0`);
  for (const p of c.probes) {
    check(surface.black(p.x, p.y) === p.black, `${c.name}: pixel ${p.x},${p.y} ${p.black ? 'black' : 'white'}`);
  }
  surface.close();
}
grafolin.DrawSetReso(501, 201);
grafolin.DrawSetOffset(0, 0);

// A placeable metafile file: the key, and the checksum over the header's words.
const recorder = CreateEnhMetaFileA(null, null, null, null);
MoveToEx(recorder, 0, 0, null);
LineTo(recorder, 300, 200);
const metafile = CloseEnhMetaFile(recorder);
const saved = path.join(outFolder, 'node-host.apm');
check(grafolin.CreateAPMFile(metafile, saved, 0, 0, 300, 200) === 1, 'CreateAPMFile saves the file');
DeleteEnhMetaFile(metafile);
const bytes = fs.readFileSync(saved);
check(bytes.length > 22 + 18, 'a metafile follows the header');
check(bytes.readUInt32LE(0) === 0x9ac6cdd7, 'the header starts with the placeable key');
let sum = 0;
for (let k = 0; k < 10; k++) sum ^= bytes.readUInt16LE(2 * k);
check(sum === bytes.readUInt16LE(20), "the header's checksum holds");

// A name outside any ANSI code page, through the wide entry.
const wideRecorder = CreateEnhMetaFileA(null, null, null, null);
LineTo(wideRecorder, 30, 20);
const wideMetafile = CloseEnhMetaFile(wideRecorder);
const wideName = path.join(outFolder, '\u56fe\u8868-\u03b4-caf\u00e9.apm');
check(grafolin.CreateAPMFileW(wideMetafile, wideName, 0, 0, 30, 20) === 1, 'CreateAPMFileW saves the file');
DeleteEnhMetaFile(wideMetafile);
check(fs.existsSync(wideName) && fs.readFileSync(wideName).readUInt32LE(0) === 0x9ac6cdd7,
      'the file has its UTF-16 name and the placeable key');

// A handle as a plain number or a BigInt is taken as the pointer it names.
for (const asNumber of [(h) => Number(koffi.address(h)), (h) => koffi.address(h)]) {
  const summary = grafolin.DrawSummaryCreate(new Int32Array(1000), 1000);
  check(summary !== null && grafolin.DrawSummaryFree(asNumber(summary)) === 1,
        `a summary's handle as ${typeof asNumber(summary)} is freed by DrawSummaryFree`);
}

check(grafolin.GrafolinVersion() === Number(headerVersion), `GrafolinVersion is the header's ${headerVersion}`);

fs.writeSync(1, failures === 0 ? `node host (${process.arch}): all checks passed\n`
                               : `node host (${process.arch}): ${failures} checks failed\n`);
process.exitCode = failures === 0 ? 0 : 1;
