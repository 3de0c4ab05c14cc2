// The types of require('grafolin'): Grafolin.dll's exports as the public
// header declares them. Handles (device contexts, metafiles, summaries) are
// koffi pointers, such as those koffi-bound GDI calls return, or their
// addresses as plain numbers or BigInts; null stands for a null handle.
export type Handle = unknown | number | bigint;
export type Samples32 = Int32Array;
export type Samples16 = Uint16Array;
export type Samples16s = Int16Array;
export type Samples32f = Float32Array;
export type Samples64f = Float64Array;
/** The header's segment table: a Buffer or Uint8Array made by segmentTable(). */
export type SegmentTableBytes = Buffer | Uint8Array;

export interface TraceSegment {
  step: number;
  firstIndex: number;
  lastIndex: number;
  startPos: number;
  endPos: number;
}

export interface Extremes {
  least: number;
  greatest: number;
  count: number;
  leastIndex: number;
  greatestIndex: number;
  firstIndex: number;
  lastIndex: number;
  gaps: number;
  infinite: number;
}

type Trace<S> = (dc: Handle, samples: S, segments: SegmentTableBytes, viewStart: number, viewEnd: number,
                 valueTop: number, valueBottom: number, width: number, height: number, mirror: number,
                 scaleMode: number) => number;
type TraceThrough<S> = (dc: Handle, samples: S, segments: SegmentTableBytes, viewStart: number, viewEnd: number,
                        valueTop: number, valueBottom: number, width: number, height: number, mirror: number,
                        scaleMode: number, summary: Handle) => number;
type Save<N> = (metafile: Handle, fileName: N, left: number, top: number, right: number, bottom: number) => number;

export const DrawGraph: Trace<Samples32>;
export const DrawGraph2: Trace<Samples16>;
export const DrawGraphPeaks: Trace<Samples32>;
export const DrawGraph2Peaks: Trace<Samples16>;
export const DrawGraph16s: Trace<Samples16s>;
export const DrawGraph16sPeaks: Trace<Samples16s>;
export const DrawGraph32f: Trace<Samples32f>;
export const DrawGraph32fPeaks: Trace<Samples32f>;
export const DrawGraph64f: Trace<Samples64f>;
export const DrawGraph64fPeaks: Trace<Samples64f>;
export const DrawSetReso: (resoX: number, resoY: number) => number;
export const DrawSetOffset: (offsetX: number, offsetY: number) => number;
/** The name in the ANSI code page. */
export const CreateAPMFile: Save<string>;
/** The name as UTF-16: any name, whatever the ANSI code page. */
export const CreateAPMFileW: Save<string>;
export const GrafolinVersion: () => number;
export const DrawSummaryCreate: (samples: Samples32, count: number) => Handle | null;
export const DrawSummary2Create: (samples: Samples16, count: number) => Handle | null;
export const DrawSummary16sCreate: (samples: Samples16s, count: number) => Handle | null;
export const DrawSummary32fCreate: (samples: Samples32f, count: number) => Handle | null;
export const DrawSummary64fCreate: (samples: Samples64f, count: number) => Handle | null;
export const DrawSummaryAppend: (summary: Handle, samples: ArrayBufferView, newCount: number) => number;
export const DrawSummaryUpdate: (summary: Handle, samples: ArrayBufferView, first: number, count: number) => number;
export const DrawSummaryFree: (summary: Handle) => number;
export const DrawGraphSummary: TraceThrough<Samples32>;
export const DrawGraph2Summary: TraceThrough<Samples16>;
export const DrawGraph16sSummary: TraceThrough<Samples16s>;
export const DrawGraph32fSummary: TraceThrough<Samples32f>;
export const DrawGraph64fSummary: TraceThrough<Samples64f>;
/** kind 1..5: Int32, Uint16, Int16, Float32, Float64 samples; column -1 for the whole view; the answer into a
 *  48-byte Buffer, read with extremesOf(). */
export const DrawViewExtremes: (kind: number, samples: ArrayBufferView, segments: SegmentTableBytes,
                                viewStart: number, viewEnd: number, width: number, mirror: number, scaleMode: number,
                                summary: Handle | null, column: number, result: Buffer) => number;

export function segmentTable(segments: TraceSegment[]): Buffer;
export function extremesOf(bytes: Buffer): Extremes;
/** The module this process loaded. */
export const dllPath: string;
