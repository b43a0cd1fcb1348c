// One indicator's settings record and its file "IND<n>.DDE_Ind" in the data folder.
#pragma once

#include "capturesettings.h"
#include "platform/core/archive.h"
#include "platform/core/cstring.h"
#include "platform/core/wintypes.h"
#include "wtval.h"

// One entry of the sound options: a weight, when it fires and what it plays.
class CSoundTrigger {
 public:
  void Serialize(CArchive& ar);

  CWtVal TriggerWeight;
  BYTE Mode = 0;  // 0 stable weight above trigger, 1 weighing up, 2 weighing down
  CString WavFile;
};

class CSoundSettings {
 public:
  static constexpr int kTriggerCount = 10;

  void Serialize(CArchive& ar);

  BYTE Voice = 0;       // 0 no voice, 2 piece count spoken, any other value weight spoken
  BYTE VoiceStyle = 0;  // 1 male voice, any other value female voice
  int SoundEffectsOn = 0;
  CSoundTrigger Triggers[kTriggerCount];
};

class CIndSettings {
 public:
  static constexpr int kShiftTimeCount = 3;
  static constexpr int kSchema = 7;

  CIndSettings();
  ~CIndSettings() = default;

  // Reads the file of indicator `index` (0..19). A file that does not open leaves the
  // record as it is, silently; a damaged one raises CArchiveException to the caller,
  // with the fields read before the damage already changed and every field the file
  // did not supply whole (a weight's value without its unit, the timed count
  // without its unit) as it was.
  void Load(int index);
  // Writes the file of indicator `index`. When it cannot be created, a message box
  // names the file and the system's reason; returns FALSE when nothing was written.
  BOOL Save(int index);
  void Serialize(CArchive& ar);

  // The full path of indicator `index`'s file: DataFolder + "IND<index + 1>.DDE_Ind".
  static CString FileName(int index);

  CString Name;
  CString Port;  // "COM1" ..., "TCP/IP" or "File"
  CString IPAddress;
  int TCPPort = 0;
  int PingInterval = 0;  // seconds between ping rounds; 0: no pings
  int Baud = 9600;
  BYTE Parity = 0;  // 0 none, 1 odd, 2 even
  BYTE DataBits = 8;
  BYTE StopBits = 10;  // stop bits times ten
  CString WatchFile;
  CString ProfileName;
  CString ClientLineTemplate;
  CString ClientWindowText;
  CString MaterialText;
  CString PartNumberText;
  CWtVal OnThreshold;
  CWtVal OffThreshold;
  int Sample = 0;
  CString DDETopic;
  // The bits of OutputFlags, as stored.
  enum OutputFlag : DWORD {
    OutputPrinter = 1,  // "Printer Output": captured print tickets
    OutputStable = 2,   // "Stable Weights": a stable weight above the "On:" threshold
    OutputTimed = 4,    // "Timed Capture": the weight at every interval
  };
  DWORD OutputFlags = 0;
  int ClientLineOn = 0;
  CString PlugInName;
  CString OutputTarget;  // file name or connect string; "*n" shares indicator n's plug-in
  int Reserved = 0;
  int CountingOn = 0;
  CWtVal PieceWeight;
  int SampleSize = 100;
  SHORT ShiftTimes[kShiftTimeCount] = {0, 0, 0};  // hours * 100 + minutes
  CSoundSettings Sound;
  double Tolerance = 0.0;
  double Target = 0.0;
  int TimedCount = 0;
  int TimedUnit = 0;  // 0 ms, 1 s, 2 min, 3 h
  CCaptureSettings Capture;
  int PrintOn = 0;
  int ColumnNames = 0;
  CString Printer;  // "[Default Printer]" stands for the system's default printer
  int LinePrinter = 0;
  int HotKeyOn = 0;
  int HotKeyShift = 0;
  int HotKeyCtrl = 1;
  int HotKeyAlt = 1;
  CString HotKey;
  int Reserved2 = 0;
  CString WedgeTemplate;
  int PlugInOptions = 0;  // bit 0: start the plug-in's application hidden
};
