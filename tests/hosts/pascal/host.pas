(* A Free Pascal host of Grafolin.dll. Its declarations are the package's
  unit Grafolin, which the build makes from the README's Delphi / Free
  Pascal block; it is compiled in Delphi mode and in Free Pascal's default mode, with
  range and overflow checks on.

  It draws every case of the hosts' table (tests/hosts/cases.txt) into a
  white DIB section through the exports and checks the expected pixels,
  checks that the stack pointer is where it was across each call, saves a
  placeable metafile file and checks its header, and exits with 0 when every
  check passed.
    usage: host CASES_FILE OUTPUT_FOLDER *)
program host;

{$apptype console}
{$R+}{$Q+}
{$asmmode intel}

uses Windows, Math, Grafolin;

var
  Failures: LongInt;

procedure Check(Ok: Boolean; const What: string);
begin
  if not Ok then
  begin
    WriteLn('FAILED: ', What);
    Inc(Failures);
  end;
end;

{ The caller's stack pointer: a stdcall callee must remove exactly its own
  arguments, and a mismatched declaration would leave it moved. }
function StackPointer: PtrUInt; assembler; nostackframe;
asm
{$ifdef CPU386}
  lea eax, [esp + 4]
{$else}
  lea rax, [rsp + 8]
{$endif}
end;

type
  TCanvas = record
    DC: HDC;
    Bitmap: HBITMAP;
    Old: HGDIOBJ;
    Bits: PByte;
    Stride: LongInt;
  end;

procedure OpenCanvas(var C: TCanvas; Width, Height: LongInt);
var
  Info: BITMAPINFO;
  Bits: Pointer;
begin
  FillChar(Info, SizeOf(Info), 0);
  Info.bmiHeader.biSize := SizeOf(Info.bmiHeader);
  Info.bmiHeader.biWidth := Width;
  Info.bmiHeader.biHeight := -Height;
  Info.bmiHeader.biPlanes := 1;
  Info.bmiHeader.biBitCount := 24;
  Info.bmiHeader.biCompression := BI_RGB;
  C.DC := CreateCompatibleDC(0);
  Bits := nil;
  C.Bitmap := CreateDIBSection(C.DC, Info, DIB_RGB_COLORS, Bits, 0, 0);
  C.Bits := PByte(Bits);
  C.Old := SelectObject(C.DC, C.Bitmap);
  C.Stride := (Width * 3 + 3) and not 3;
  FillChar(C.Bits^, C.Stride * Height, $FF);
end;

procedure CloseCanvas(var C: TCanvas);
begin
  SelectObject(C.DC, C.Old);
  DeleteObject(C.Bitmap);
  DeleteDC(C.DC);
end;

function IsBlack(const C: TCanvas; X, Y: LongInt): Boolean;
var
  P: PByte;
begin
  GdiFlush;
  P := C.Bits;
  Inc(P, Y * C.Stride + X * 3);
  IsBlack := (P[0] = 0) and (P[1] = 0) and (P[2] = 0);
end;

procedure DrawCase(var F: Text);
var
  Name: string;
  Entry, CanvasWidth, CanvasHeight, ResoX, ResoY, OffsetX, OffsetY: LongInt;
  ViewStart, ViewEnd, ValueTop, ValueBottom, Width, Height, Mirror, ScaleMode: LongInt;
  Count, Base, Spikes, At, Value, SegmentCount, K, Num, Den, Probes, X, Y, Black: LongInt;
  Samples: array of LongInt;
  Samples16: array of Word;
  Samples16s: array of SmallInt;
  Doubles: array of Double;
  Singles: array of Single;
  Table: PSegmentTable;
  Canvas: TCanvas;
  Result16: SmallInt;
  Summary: PGrafolinSummary;
  Extremes: TGrafolinExtremes;
  Before, After: PtrUInt;
begin
  ReadLn(F, Name);
  if Name = '' then Exit;
  Read(F, Entry, CanvasWidth, CanvasHeight, ResoX, ResoY, OffsetX, OffsetY);
  Read(F, ViewStart, ViewEnd, ValueTop, ValueBottom, Width, Height, Mirror, ScaleMode);
  Read(F, Count, Base, Spikes);
  SetLength(Samples, Count);
  SetLength(Samples16, Count);
  for K := 0 to Count - 1 do Samples[K] := Base;
  for K := 1 to Spikes do
  begin
    Read(F, At, Value);
    Samples[At] := Value;
  end;
  for K := 0 to Count - 1 do Samples16[K] := Word(Samples[K]);
  SetLength(Samples16s, Count);
  SetLength(Doubles, Count);
  SetLength(Singles, Count);
  { -2147483648 stands for a gap in floating-point samples. }
  for K := 0 to Count - 1 do
  begin
    Samples16s[K] := SmallInt(Samples[K]);
    if Samples[K] = Low(LongInt) then Doubles[K] := NaN else Doubles[K] := Samples[K];
    Singles[K] := Doubles[K];
  end;
  Read(F, SegmentCount);
  GetMem(Table, 8 + 24 * SegmentCount);
  Table^.Count := SegmentCount;
  Table^.Reserved := 0;
  for K := 0 to SegmentCount - 1 do
  begin
    Read(F, Num, Den);
    Table^.Segments[K].Step := Num / Den;
    Read(F, Table^.Segments[K].FirstIndex, Table^.Segments[K].LastIndex, Table^.Segments[K].StartPos,
      Table^.Segments[K].EndPos);
  end;

  OpenCanvas(Canvas, CanvasWidth, CanvasHeight);
  Before := StackPointer;
  Check(DrawSetReso(ResoX, ResoY) = ResoX, Name + ': DrawSetReso returns its first argument');
  Check(DrawSetOffset(OffsetX, OffsetY) = OffsetX, Name + ': DrawSetOffset returns its first argument');
  case Entry of
    1: Result16 := DrawGraph(Canvas.DC, @Samples[0], Table, ViewStart, ViewEnd, ValueTop, ValueBottom,
         Width, Height, Mirror, ScaleMode);
    2: Result16 := DrawGraph2(Canvas.DC, @Samples16[0], Table, ViewStart, ViewEnd, ValueTop, ValueBottom,
         Width, Height, Mirror, ScaleMode);
    3: Result16 := DrawGraphPeaks(Canvas.DC, @Samples[0], Table, ViewStart, ViewEnd, ValueTop, ValueBottom,
         Width, Height, Mirror, ScaleMode);
    5:
      begin
        Summary := DrawSummaryCreate(@Samples[0], Count);
        Check(Summary <> nil, Name + ': DrawSummaryCreate gives a summary');
        Check(DrawSummaryUpdate(Summary, @Samples[0], 0, Count) = 1, Name + ': DrawSummaryUpdate takes in a range');
        Check(DrawSummaryUpdate(Summary, @Samples[0], 1, Count) = 0, Name + ': DrawSummaryUpdate refuses one past the count');
        Result16 := DrawGraphSummary(Canvas.DC, @Samples[0], Table, ViewStart, ViewEnd, ValueTop, ValueBottom,
          Width, Height, Mirror, ScaleMode, Summary);
        Check(DrawSummaryFree(Summary) = 1, Name + ': DrawSummaryFree frees it');
      end;
    6: Result16 := DrawGraph64fPeaks(Canvas.DC, @Doubles[0], Table, ViewStart, ViewEnd, ValueTop, ValueBottom,
         Width, Height, Mirror, ScaleMode);
    7:
      begin
        Summary := DrawSummary32fCreate(@Singles[0], Count);
        Check(Summary <> nil, Name + ': DrawSummary32fCreate gives a summary');
        Result16 := DrawGraph32fSummary(Canvas.DC, @Singles[0], Table, ViewStart, ViewEnd, ValueTop, ValueBottom,
          Width, Height, Mirror, ScaleMode, Summary);
        Check(DrawSummaryFree(Summary) = 1, Name + ': DrawSummaryFree frees it');
      end;
    8: Result16 := DrawGraph16s(Canvas.DC, @Samples16s[0], Table, ViewStart, ViewEnd, ValueTop, ValueBottom,
         Width, Height, Mirror, ScaleMode);
    9:
      begin
        { The band asked of the view, then the drawing in it. }
        Summary := DrawSummary64fCreate(@Doubles[0], Count);
        Check(Summary <> nil, Name + ': DrawSummary64fCreate gives a summary');
        Check(DrawViewExtremes(GrafolinDouble, @Doubles[0], Table, ViewStart, ViewEnd, Width, Mirror, ScaleMode,
          Summary, -1, Extremes) = 1, Name + ': DrawViewExtremes answers');
        Check((Extremes.Gaps = 1) and (Extremes.Count = Count - 1), Name + ': the numbers and the gap counted');
        Result16 := DrawGraph64fSummary(Canvas.DC, @Doubles[0], Table, ViewStart, ViewEnd, Extremes.Greatest,
          Extremes.Least, Width, Height, Mirror, ScaleMode, Summary);
        Check(DrawSummaryFree(Summary) = 1, Name + ': DrawSummaryFree frees it');
      end;
  else
    Result16 := DrawGraph2Peaks(Canvas.DC, @Samples16[0], Table, ViewStart, ViewEnd, ValueTop, ValueBottom,
      Width, Height, Mirror, ScaleMode);
  end;
  After := StackPointer;
  Check(Before = After, Name + ': the stack pointer is where it was');
  Check(Result16 = 0, Name + ': the drawing call returns 0');

  Read(F, Probes);
  for K := 1 to Probes do
  begin
    Read(F, X, Y, Black);
    Check(IsBlack(Canvas, X, Y) = (Black <> 0), Name + ': a pixel as expected');
  end;
  ReadLn(F);
  CloseCanvas(Canvas);
  FreeMem(Table);
  DrawSetReso(501, 201);
  DrawSetOffset(0, 0);
end;

procedure SaveAndCheck(const Folder: string);
var
  Recorder: HDC;
  Metafile: HENHMETAFILE;
  Name: string;
  F: file of Byte;
  Header: array[0..21] of Byte;
  K: LongInt;
  Sum: Word;
  Before, After: PtrUInt;
  WideName: WideString;
begin
  Recorder := CreateEnhMetaFileA(0, nil, nil, nil);
  MoveToEx(Recorder, 0, 0, nil);
  LineTo(Recorder, 300, 200);
  Metafile := CloseEnhMetaFile(Recorder);
  Name := Folder + '\pascal-host.apm' + #0;
  Before := StackPointer;
  Check(CreateAPMFile(Metafile, @Name[1], 0, 0, 300, 200) = 1, 'CreateAPMFile saves the file');
  After := StackPointer;
  Check(Before = After, 'CreateAPMFile: the stack pointer is where it was');
  DeleteEnhMetaFile(Metafile);
  Assign(F, Copy(Name, 1, Length(Name) - 1));
  Reset(F);
  for K := 0 to 21 do Read(F, Header[K]);
  Check(FileSize(F) > 22 + 18, 'a metafile follows the header');
  Close(F);
  Check((Header[0] = $D7) and (Header[1] = $CD) and (Header[2] = $C6) and (Header[3] = $9A),
    'the header starts with the placeable key');
  Sum := 0;
  for K := 0 to 9 do Sum := Sum xor Word(Header[2 * K] or (Header[2 * K + 1] shl 8));
  Check(Sum = Word(Header[20] or (Header[21] shl 8)), 'the header''s checksum holds');
  { A name outside any ANSI code page, through the wide entry. }
  Recorder := CreateEnhMetaFileA(0, nil, nil, nil);
  LineTo(Recorder, 30, 20);
  Metafile := CloseEnhMetaFile(Recorder);
  WideName := WideString(Copy(Folder, 1, Length(Folder))) + '\' + WideChar($56FE) + WideChar($8868) + '-' +
    WideChar($03B4) + '.apm';
  Check(CreateAPMFileW(Metafile, PWideChar(WideName), 0, 0, 30, 20) = 1, 'CreateAPMFileW saves the file');
  DeleteEnhMetaFile(Metafile);
  Check(GetFileAttributesW(PWideChar(WideName)) <> $FFFFFFFF, 'the file has its UTF-16 name');
end;

var
  Cases: Text;
  VersionText: string;
begin
  Failures := 0;
  Check(SizeOf(TTraceSegment) = 24, 'a segment record is 24 bytes');
  Assign(Cases, ParamStr(1));
  Reset(Cases);
  while not Eof(Cases) do DrawCase(Cases);
  Close(Cases);
  SaveAndCheck(ParamStr(2));
  Str(GrafolinVersion, VersionText);
  Check(VersionText = ParamStr(3), 'GrafolinVersion is the header''s ' + ParamStr(3));
  if Failures = 0 then
    WriteLn('pascal host: all checks passed')
  else
    WriteLn('pascal host: ', Failures, ' checks failed');
  Halt(Ord(Failures <> 0));
end.
