#include "speech.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/sound/sound.h"
#include "platform/window/wnd.h"

char SpeechPath[SPEECH_PATH_SIZE];
int SpeechTokenPos = 0;
WORD SpeechQueue[SPEECH_QUEUE_SIZE];
int SpeechQueueLen = 0;
int SpeechQueuePos = 0;
BOOL SpeakingNumber = 0;
UINT_PTR SpeechTimer = 0;

namespace {

constexpr char kSpeechFile[] = "Sounds/SPEAKF__.WAV";

// The window that carries the speech timer: the main frame, from its creation
// to its destruction.
CWnd* SpeechWindow = nullptr;

// Blanks, "0" and the minus sign all count as "nothing to say" in a group.
bool Says(char c) {
  return static_cast<unsigned char>(c) >= '1';
}

void Append(WORD token) {
  // The longest 32-bit value needs 16 tokens and the end marker; the guard
  // keeps any other path from writing past the queue.
  if (SpeechQueueLen < SPEECH_QUEUE_SIZE - 1) SpeechQueue[SpeechQueueLen++] = token;
  SpeechQueue[SpeechQueueLen] = 0;
}

void StartSpeechTimer() {
  if (SpeechTimer == 0 && SpeechWindow)
    SpeechTimer = SpeechWindow->SetTimer(SPEECH_TIMER_ID, SPEECH_TIMER_PERIOD);
}

}  // namespace

void ResetSpeechState() {
  std::memset(SpeechPath, 0, sizeof SpeechPath);
  SpeechTokenPos = 0;
  std::memset(SpeechQueue, 0, sizeof SpeechQueue);
  SpeechQueueLen = 0;
  SpeechQueuePos = 0;
  SpeakingNumber = 0;
  SpeechTimer = 0;
}

BOOL BuildSpeechPath(const char* program_folder) {
  const std::size_t folder_len = std::strlen(program_folder);
  if (folder_len + sizeof kSpeechFile > sizeof SpeechPath) {
    SpeechPath[0] = '\0';
    SpeechTokenPos = 0;
    return FALSE;
  }
  std::memcpy(SpeechPath, program_folder, folder_len);
  std::memcpy(SpeechPath + folder_len, kSpeechFile, sizeof kSpeechFile);
  SpeechTokenPos = static_cast<int>(folder_len + std::strlen("Sounds/SPEAKF"));
  return TRUE;
}

void SetSpeechWindow(CWnd* main_window) {
  SpeechWindow = main_window;
}

void StopSpeechTimer() {
  if (SpeechTimer != 0) {
    if (SpeechWindow) SpeechWindow->KillTimer(SpeechTimer);
    SpeechTimer = 0;
  }
}

void SpeakGroup(char h, char t, char u) {
  if (Says(h)) {
    Append(static_cast<BYTE>(h));
    Append('s');
  }
  if (!Says(t) && !Says(u)) return;
  if (t == '1') {
    Append(Says(u) ? static_cast<BYTE>(u + 0x30) : 'j');
  } else if (Says(t)) {
    Append(static_cast<BYTE>(t + 0x39));
    if (Says(u)) Append(static_cast<BYTE>(u));
  } else {
    Append(static_cast<BYTE>(u));
  }
}

void SpeakNumber(char voice, double value) {
  StartSpeechTimer();
  if (SpeechTokenPos >= 1) SpeechPath[SpeechTokenPos - 1] = voice;

  // Outside the 32-bit range (and NaN) there is no number to convert; nothing
  // is queued, as for a value whose integer part is 0.
  const double whole = std::trunc(value);
  const bool in_range = whole >= -2147483648.0 && whole <= 2147483647.0;
  char text[16];
  std::snprintf(text, sizeof text, "%12d", in_range ? static_cast<int>(whole) : 0);

  SpeakingNumber = 1;
  SpeechQueueLen = 0;
  SpeechQueuePos = 0;
  SpeechQueue[0] = 0;
  static constexpr char kScale[4] = {'v', 'u', 't', 0};
  for (int group = 0; group < 4; ++group) {
    const char* g = text + 3 * group;
    if (!Says(g[0]) && !Says(g[1]) && !Says(g[2])) continue;
    SpeakGroup(g[0], g[1], g[2]);
    if (kScale[group]) Append(static_cast<BYTE>(kScale[group]));
  }
  SpeechQueue[SpeechQueueLen] = 0;
}

void SpeakAlert() {
  SpeechQueuePos = 0;
  SpeechQueue[0] = ALERT_TOKEN;
  SpeechQueue[1] = 0;
  SpeechQueueLen = 1;
}

void StartSpeaking() {
  StartSpeechTimer();
  SpeakAlert();
}

void PlayNextSpeechToken() {
  const WORD token = SpeechQueue[SpeechQueuePos];
  if (token == 0) return;
  // Without a speech path (a program folder too long for it) the queue runs
  // its course in silence.
  if (SpeechTokenPos >= 1) {
    SpeechPath[SpeechTokenPos] = (token & SPEECH_ALERT_BIT) ? 'A' : '_';
    SpeechPath[SpeechTokenPos + 1] = static_cast<char>(token & 0xFF);
    // A busy device refuses; the same token is tried at the next tick so words
    // never cut each other off.
    if (!sndPlaySound(SpeechPath, SND_ASYNC | SND_NOSTOP)) return;
  }
  ++SpeechQueuePos;
  if (SpeechQueuePos >= SPEECH_QUEUE_SIZE || SpeechQueue[SpeechQueuePos] == 0) {
    SpeechQueuePos = 0;
    SpeechQueue[0] = 0;
    SpeakingNumber = 0;
    StopSpeechTimer();
  }
}
