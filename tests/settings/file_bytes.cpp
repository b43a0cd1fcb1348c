/*
 * Builds settings files byte by byte in the archive layout and checks loaded records field by
 * field. FileBytes appends little-endian integers, doubles and length-prefixed strings.
 * IndSettingsFile and DevProfileFile call it in load order, and IndLayout or ProfileLayout sets
 * the schema number, which gated fields are written and the count stored before each list.
 * DistinctSettings and MakeDistinct fill records whose values differ from the defaults, and the
 * Expect helpers compare them after a load.
 */
#include "file_bytes.h"

#include <algorithm>

namespace tarvex::test {

namespace {
// A list whose count is absurd gets this many entries written, so the file stays
// short and a reader that trusts the count runs into the file's end.
int Written(int count) {
  // Negative counts pass through unchanged, so the callers' loops write no entries. A count of
  // 0x7FFFFFFF gives 40 entries after a count that claims far more.
  return std::min(count, 40);
}
}  // namespace

// Writes the shortest length prefix. Below 0xFF it is one byte, e.g. 17 is 0x11. Otherwise it is a
// 0xFF escape and a 16-bit length, e.g. 300 is FF 2C 01. From 0xFFFE on it adds a 0xFFFF escape
// and a 32-bit length, e.g. 70000 is FF FF FF 70 11 01 00. This keeps a 16-bit length from ever
// equalling the 0xFFFF escape or the 0xFFFE wide marker that Str writes.
FileBytes& FileBytes::Length(std::uint32_t n) {
  if (n < 0xFF) return Byte(static_cast<unsigned char>(n));
  Byte(0xFF);
  if (n < 0xFFFE) return U16(static_cast<std::uint16_t>(n));
  U16(0xFFFF);
  return U32(n);
}

FileBytes& FileBytes::Str(const std::string& s) {
  if (wide_strings) {
    // A wide string starts with FF FE FF, then the length in characters, then each byte
    // zero-extended to 16 bits. For example, "F9" becomes FF FE FF 02 46 00 39 00.
    Byte(0xFF).U16(0xFFFE);
    Length(static_cast<std::uint32_t>(s.size()));
    for (unsigned char c : s) U16(c);
    return *this;
  }
  // The 8-bit form is the length prefix followed by the raw bytes, with no terminator. An empty
  // string is the single byte 0x00.
  Length(static_cast<std::uint32_t>(s.size()));
  bytes.insert(bytes.end(), s.begin(), s.end());
  return *this;
}

// Writes the capture block as IndSettingsFile embeds it, between the timed interval and the
// client-line fields. The stored counts are written as given, even where Written writes fewer
// entries.
void AppendCapture(FileBytes& out, const CCaptureSettings& c, const IndLayout& layout) {
  out.Int(layout.capture_schema);
  out.Int(c.StableStartRow).Str(c.StableWeightColumn.str()).Str(c.StableDateTimeColumn.str());
  out.Int(c.TimedStartRow).Str(c.TimedWeightColumn.str()).Str(c.TimedDateTimeColumn.str());
  out.Int(c.PrintStartRow).Str(c.PrintDateTimeColumn.str());
  out.Int(layout.item_column_count);
  // Past the record's 20 columns come fillers, so a count of 23 ends with extra20, extra21 and
  // extra22.
  for (int i = 0; i < Written(layout.item_column_count); ++i)
    out.Str(i < 20 ? c.ItemColumns[i].str() : "extra" + std::to_string(i));
  // Capture schema 0 or 1 ends the block here, with no platform-pair count.
  if (layout.capture_schema <= 1) return;
  out.Int(layout.platform_pair_count);
  for (int p = 0; p < Written(layout.platform_pair_count); ++p) {
    if (p < 3)
      out.Str(c.StablePlatformColumns[p].str()).Str(c.TimedPlatformColumns[p].str());
    else
      out.Str("extra stable").Str("extra timed");
  }
}

// Uses the record's values except where layout overrides them: the schema number, the plug-in
// number for old schemas, each list count, and the gates that decide whether later fields exist.
// With `wide` set, every string takes the 16-bit form.
Bytes IndSettingsFile(const CIndSettings& s, const IndLayout& layout, bool wide) {
  FileBytes out;
  out.wide_strings = wide;
  out.Int(layout.schema);
  out.Str(s.Name.str()).Str(s.Port.str()).Str(s.IPAddress.str());
  out.Int(s.TCPPort).Int(s.PingInterval).Int(s.Baud);
  // These three are stored as 4-byte words, which NarrowFieldsKeepTheirLowBits overwrites with
  // larger values.
  out.U32(s.Parity).U32(s.DataBits).U32(s.StopBits);
  out.Str(s.WatchFile.str()).Str(s.ProfileName.str());
  out.WtVal(s.OnThreshold).WtVal(s.OffThreshold);
  out.Int(s.Sample).Str(s.DDETopic.str()).U32(s.OutputFlags);
  // Schemas below 2 store a plug-in number in place of the name. The number comes from
  // layout.old_plug_in, not from the record.
  if (layout.schema < 2)
    out.Int(layout.old_plug_in);
  else
    out.Str(s.PlugInName.str());
  out.Str(s.OutputTarget.str()).Int(s.Reserved).Int(s.CountingOn);
  out.WtVal(s.PieceWeight).Int(s.SampleSize);
  out.Int(layout.shift_count);
  // The shift count is followed by Written(count) times; entries past the record's three are 2359.
  for (int i = 0; i < Written(layout.shift_count); ++i) out.Int(i < 3 ? s.ShiftTimes[i] : 2359);
  // A constant 1 precedes the voice fields, and another constant 1 precedes each trigger below.
  out.Int(1).U32(s.Sound.Voice).U32(s.Sound.VoiceStyle).Int(s.Sound.SoundEffectsOn);
  out.Int(layout.trigger_count);
  for (int i = 0; i < Written(layout.trigger_count); ++i) {
    CSoundTrigger extra;
    extra.TriggerWeight = CWtVal(99.0, 4);
    extra.Mode = 2;
    extra.WavFile = "extra.wav";
    // Triggers past the record's ten use a filler with weight 99.0 in unit 4, mode 2 and
    // extra.wav.
    const CSoundTrigger& t = i < 10 ? s.Sound.Triggers[i] : extra;
    out.Int(1).WtVal(t.TriggerWeight).U32(t.Mode).Str(t.WavFile.str());
  }
  out.Dbl(s.Tolerance).Dbl(s.Target).Int(s.TimedCount);
  // Below schema 3, the timed count is followed directly by the capture block.
  if (layout.schema >= 3) out.Int(s.TimedUnit);
  AppendCapture(out, s.Capture, layout);
  out.Int(s.ClientLineOn).Str(s.ClientLineTemplate.str()).Str(s.ClientWindowText.str());
  out.Str(s.MaterialText.str()).Str(s.PartNumberText.str());
  // Schema 4 adds printing, 5 the line printer, 6 the hot-key group and 7 the plug-in options, so
  // schema 5 ends after LinePrinter. A schema above 7 is written the same as 7.
  if (layout.schema >= 4) out.Int(s.PrintOn).Int(s.ColumnNames).Str(s.Printer.str());
  if (layout.schema >= 5) out.Int(s.LinePrinter);
  if (layout.schema >= 6) {
    out.Int(s.HotKeyOn).Int(s.HotKeyShift).Int(s.HotKeyCtrl).Int(s.HotKeyAlt);
    out.Str(s.HotKey.str()).Int(s.Reserved2).Str(s.WedgeTemplate.str());
  }
  if (layout.schema >= 7) out.Int(s.PlugInOptions);
  return out.bytes;
}

// Strings here are always 8-bit. The status, unit and mode pairs have fixed counts of 4, 5 and 3
// with no stored count, while commands and items carry their counts.
Bytes DevProfileFile(const CDevProfile& p, const ProfileLayout& layout) {
  FileBytes out;
  out.Int(layout.schema).Int(p.OnDemand).Int(p.PollInterval);
  out.Str(p.Enquiry.str()).Str(p.StartChars.str()).Str(p.EndChars.str());
  out.Int(p.MinLen).Int(p.MaxLen).Int(p.WtStartPos).Int(p.WtEndPos).Int(p.DpOffset);
  for (int i = 0; i < 4; ++i) out.Int(p.StatusPos[i]).Str(p.StatusChar[i].str());
  for (int i = 0; i < 5; ++i) out.Int(p.UnitPos[i]).Str(p.UnitChar[i].str());
  for (int i = 0; i < 3; ++i) out.Int(p.ModePos[i]).Str(p.ModeChar[i].str());
  out.Int(layout.command_count);
  // Commands past the record's 15 are the filler %0Aextra%0D.
  for (int i = 0; i < Written(layout.command_count); ++i)
    out.Str(i < 15 ? p.Commands[i].str() : "%0Aextra%0D");
  out.Str(p.PrintStart.str()).Str(p.PrintEnd.str()).Int(p.PrintTimeout);
  out.Str(p.Delimiters.str()).Int(p.CountEmpty);
  out.Int(layout.item_count);
  for (int i = 0; i < Written(layout.item_count); ++i) {
    CDevProfileItem extra;
    extra.Tag = "XX";
    extra.Pos = 9;
    extra.Name = "EXTRA";
    // Items past the record's 20 use a filler tagged XX at position 9, and each item is preceded
    // by a constant 1.
    const CDevProfileItem& item = i < 20 ? p.Items[i] : extra;
    out.Int(1).Str(item.Tag.str()).Int(item.Pos).Int(item.Len).Int(item.Flag);
    out.Str(item.Name.str());
  }
  out.Str(p.Check.str()).Str(p.GoodResponse.str()).Str(p.BadResponse.str());
  // Schema 1 ends after the response strings. The unsigned platform count is capped at 40 inline,
  // and pairs past three are 777 and 778.
  if (layout.schema > 1) {
    out.U32(layout.platform_count);
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(layout.platform_count, 40); ++i)
      out.Int(i < 3 ? p.PlatformStart[i] : 777).Int(i < 3 ? p.PlatformEnd[i] : 778);
  }
  return out.bytes;
}

// Streams the member's spelled name after the comparison, so a failure names the field and any
// index the caller appends.
#define EXPECT_FIELD(f) EXPECT_EQ(want.f, got.f) << #f

// The counts stored in the file are not record fields and are not compared.
void ExpectSameCapture(const CCaptureSettings& want, const CCaptureSettings& got) {
  EXPECT_FIELD(StableStartRow);
  EXPECT_FIELD(StableWeightColumn);
  EXPECT_FIELD(StableDateTimeColumn);
  EXPECT_FIELD(TimedStartRow);
  EXPECT_FIELD(TimedWeightColumn);
  EXPECT_FIELD(TimedDateTimeColumn);
  EXPECT_FIELD(PrintStartRow);
  EXPECT_FIELD(PrintDateTimeColumn);
  for (int i = 0; i < 20; ++i) EXPECT_FIELD(ItemColumns[i]) << " " << i;
  for (int p = 0; p < 3; ++p) {
    EXPECT_FIELD(StablePlatformColumns[p]) << " " << p;
    EXPECT_FIELD(TimedPlatformColumns[p]) << " " << p;
  }
}

// Fields are grouped by topic rather than in file order, so the first failure shown need not be
// the first field misread.
void ExpectSameSettings(const CIndSettings& want, const CIndSettings& got) {
  EXPECT_FIELD(Name);
  EXPECT_FIELD(Port);
  EXPECT_FIELD(IPAddress);
  EXPECT_FIELD(TCPPort);
  EXPECT_FIELD(PingInterval);
  EXPECT_FIELD(Baud);
  EXPECT_FIELD(Parity);
  EXPECT_FIELD(DataBits);
  EXPECT_FIELD(StopBits);
  EXPECT_FIELD(WatchFile);
  EXPECT_FIELD(ProfileName);
  EXPECT_FIELD(ClientLineTemplate);
  EXPECT_FIELD(ClientWindowText);
  EXPECT_FIELD(MaterialText);
  EXPECT_FIELD(PartNumberText);
  EXPECT_FIELD(OnThreshold.Value);
  EXPECT_FIELD(OnThreshold.Unit);
  EXPECT_FIELD(OffThreshold.Value);
  EXPECT_FIELD(OffThreshold.Unit);
  EXPECT_FIELD(Sample);
  EXPECT_FIELD(DDETopic);
  EXPECT_FIELD(OutputFlags);
  EXPECT_FIELD(ClientLineOn);
  EXPECT_FIELD(PlugInName);
  EXPECT_FIELD(OutputTarget);
  EXPECT_FIELD(Reserved);
  EXPECT_FIELD(CountingOn);
  EXPECT_FIELD(PieceWeight.Value);
  EXPECT_FIELD(PieceWeight.Unit);
  EXPECT_FIELD(SampleSize);
  for (int i = 0; i < 3; ++i) EXPECT_FIELD(ShiftTimes[i]) << " " << i;
  EXPECT_FIELD(Sound.Voice);
  EXPECT_FIELD(Sound.VoiceStyle);
  EXPECT_FIELD(Sound.SoundEffectsOn);
  for (int i = 0; i < 10; ++i) {
    EXPECT_FIELD(Sound.Triggers[i].TriggerWeight.Value) << " " << i;
    EXPECT_FIELD(Sound.Triggers[i].TriggerWeight.Unit) << " " << i;
    EXPECT_FIELD(Sound.Triggers[i].Mode) << " " << i;
    EXPECT_FIELD(Sound.Triggers[i].WavFile) << " " << i;
  }
  EXPECT_FIELD(Tolerance);
  EXPECT_FIELD(Target);
  EXPECT_FIELD(TimedCount);
  EXPECT_FIELD(TimedUnit);
  ExpectSameCapture(want.Capture, got.Capture);
  EXPECT_FIELD(PrintOn);
  EXPECT_FIELD(ColumnNames);
  EXPECT_FIELD(Printer);
  EXPECT_FIELD(LinePrinter);
  EXPECT_FIELD(HotKeyOn);
  EXPECT_FIELD(HotKeyShift);
  EXPECT_FIELD(HotKeyCtrl);
  EXPECT_FIELD(HotKeyAlt);
  EXPECT_FIELD(HotKey);
  EXPECT_FIELD(Reserved2);
  EXPECT_FIELD(WedgeTemplate);
  EXPECT_FIELD(PlugInOptions);
}

void ExpectSameProfile(const CDevProfile& want, const CDevProfile& got) {
  EXPECT_FIELD(OnDemand);
  EXPECT_FIELD(PollInterval);
  EXPECT_FIELD(Enquiry);
  EXPECT_FIELD(StartChars);
  EXPECT_FIELD(EndChars);
  EXPECT_FIELD(MinLen);
  EXPECT_FIELD(MaxLen);
  EXPECT_FIELD(WtStartPos);
  EXPECT_FIELD(WtEndPos);
  EXPECT_FIELD(DpOffset);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FIELD(StatusPos[i]) << " " << i;
    EXPECT_FIELD(StatusChar[i]) << " " << i;
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_FIELD(UnitPos[i]) << " " << i;
    EXPECT_FIELD(UnitChar[i]) << " " << i;
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_FIELD(ModePos[i]) << " " << i;
    EXPECT_FIELD(ModeChar[i]) << " " << i;
  }
  for (int i = 0; i < 15; ++i) EXPECT_FIELD(Commands[i]) << " " << i;
  EXPECT_FIELD(PrintStart);
  EXPECT_FIELD(PrintEnd);
  EXPECT_FIELD(PrintTimeout);
  EXPECT_FIELD(Delimiters);
  EXPECT_FIELD(CountEmpty);
  for (int i = 0; i < 20; ++i) {
    EXPECT_FIELD(Items[i].Tag) << " " << i;
    EXPECT_FIELD(Items[i].Pos) << " " << i;
    EXPECT_FIELD(Items[i].Len) << " " << i;
    EXPECT_FIELD(Items[i].Flag) << " " << i;
    EXPECT_FIELD(Items[i].Name) << " " << i;
  }
  EXPECT_FIELD(Check);
  EXPECT_FIELD(GoodResponse);
  EXPECT_FIELD(BadResponse);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FIELD(PlatformStart[i]) << " " << i;
    EXPECT_FIELD(PlatformEnd[i]) << " " << i;
  }
}

#undef EXPECT_FIELD

// Several values are negative, so sign handling shows. The damaged-file tests search the built
// file for the bytes of some values, such as 120.5 and the wedge template, so changing one can
// move a cut point.
CIndSettings DistinctSettings() {
  CIndSettings s;
  s.Name = "Weighbridge north";
  s.Port = "TCP/IP";
  s.IPAddress = "127.0.0.9";
  s.TCPPort = 10001;
  s.PingInterval = 30;
  s.Baud = 19200;
  s.Parity = 2;
  s.DataBits = 7;
  s.StopBits = 20;
  s.WatchFile = "/srv/drop/*.DAT";
  s.ProfileName = "Model 7";
  s.ClientLineTemplate = "%i %m %p";
  s.ClientWindowText = "4";
  s.MaterialText = "Gravel";
  s.PartNumberText = "P-17";
  s.OnThreshold = CWtVal(120.5, 2);
  s.OffThreshold = CWtVal(-3.25, 1);
  s.Sample = 6;
  s.DDETopic = "SCALE2";
  s.OutputFlags = 7;
  s.ClientLineOn = 1;
  s.PlugInName = "Text";
  s.OutputTarget = "*3";
  s.Reserved = -77;
  s.CountingOn = 1;
  s.PieceWeight = CWtVal(0.125, 3);
  s.SampleSize = 250;
  s.ShiftTimes[0] = 600;
  s.ShiftTimes[1] = 1430;
  s.ShiftTimes[2] = -1;
  s.Sound.Voice = 2;
  s.Sound.VoiceStyle = 1;
  s.Sound.SoundEffectsOn = 1;
  for (int i = 0; i < 10; ++i) {
    // Trigger 3, for example, gets 400.0 in unit 3 and mode 0.
    s.Sound.Triggers[i].TriggerWeight = CWtVal(100.0 * (i + 1), static_cast<BYTE>(i % 5));
    s.Sound.Triggers[i].Mode = static_cast<BYTE>(i % 3);
    s.Sound.Triggers[i].WavFile = ("/snd/t" + std::to_string(i) + ".wav").c_str();
  }
  s.Tolerance = 0.75;
  s.Target = 1250.0;
  s.TimedCount = 15;
  s.TimedUnit = 2;
  s.Capture.StableStartRow = 9;
  s.Capture.StableWeightColumn = "Weight";
  s.Capture.StableDateTimeColumn = "When";
  s.Capture.TimedStartRow = -4;
  s.Capture.TimedWeightColumn = "TW";
  s.Capture.TimedDateTimeColumn = "TD";
  s.Capture.PrintStartRow = 0;
  s.Capture.PrintDateTimeColumn = "PD";
  for (int i = 0; i < 20; ++i) s.Capture.ItemColumns[i] = ("I" + std::to_string(i)).c_str();
  for (int p = 0; p < 3; ++p) {
    s.Capture.StablePlatformColumns[p] = ("S" + std::to_string(p)).c_str();
    s.Capture.TimedPlatformColumns[p] = ("T" + std::to_string(p)).c_str();
  }
  s.PrintOn = 1;
  s.ColumnNames = 1;
  s.Printer = "Office laser";
  s.LinePrinter = 1;
  s.HotKeyOn = 1;
  s.HotKeyShift = 1;
  s.HotKeyCtrl = 0;
  s.HotKeyAlt = 0;
  s.HotKey = "F9";
  s.Reserved2 = 42;
  s.WedgeTemplate = "%W%0D%0A";
  s.PlugInOptions = 1;
  return s;
}

// Item tags alternate between empty and GR, so both kinds of string are checked.
void MakeDistinct(CDevProfile& p) {
  p.OnDemand = 1;
  p.PollInterval = 250;
  p.Enquiry = "^BP^C";
  p.StartChars = "^B";
  p.EndChars = "^C%0D";
  p.MinLen = 10;
  p.MaxLen = 40;
  p.WtStartPos = 2;
  p.WtEndPos = 9;
  p.DpOffset = 1;
  for (int i = 0; i < 4; ++i) {
    p.StatusPos[i] = static_cast<SHORT>(20 + i);
    p.StatusChar[i] = CString(static_cast<char>('a' + i));
  }
  for (int i = 0; i < 5; ++i) {
    p.UnitPos[i] = static_cast<SHORT>(30 + i);
    p.UnitChar[i] = CString(static_cast<char>('K' + i));
  }
  for (int i = 0; i < 3; ++i) {
    p.ModePos[i] = static_cast<SHORT>(-i);
    p.ModeChar[i] = CString(static_cast<char>('1' + i));
  }
  for (int i = 0; i < 15; ++i) p.Commands[i] = ("C" + std::to_string(i) + "%0D").c_str();
  p.PrintStart = "^B";
  p.PrintEnd = "^L";
  p.PrintTimeout = 1500;
  p.Delimiters = "%0D%0A";
  p.CountEmpty = 1;
  for (int i = 0; i < 20; ++i) {
    p.Items[i].Tag = i % 2 ? "GR" : "";
    p.Items[i].Pos = static_cast<SHORT>(i);
    p.Items[i].Len = static_cast<SHORT>(2 * i);
    p.Items[i].Flag = static_cast<SHORT>(101 + i);
    p.Items[i].Name = ("ITEM" + std::to_string(i)).c_str();
  }
  p.Check = "CHK";
  p.GoodResponse = "^F";
  p.BadResponse = "^U";
  for (int i = 0; i < 3; ++i) {
    p.PlatformStart[i] = 40 + i;
    p.PlatformEnd[i] = 45 + i;
  }
}

}  // namespace tarvex::test
