// Spoken numbers: a number is cut into words, the words are queued as tokens and
// the main frame's 100 ms speech timer plays them one by one through the
// asynchronous sound call, never cutting a word off. One queue for the whole
// program, touched only on the user-interface thread.
#pragma once

#include "platform/core/wintypes.h"

class CWnd;

constexpr UINT_PTR SPEECH_TIMER_ID = 4300;
constexpr UINT SPEECH_TIMER_PERIOD = 100;  // ms
constexpr WORD ALERT_TOKEN = 0x104D;       // bit 0x1000 marks an alert; plays "AM"
constexpr WORD SPEECH_ALERT_BIT = 0x1000;
constexpr int SPEECH_QUEUE_SIZE = 21;  // entries, the end marker included
// Room for any path the system accepts; a longer program folder leaves speech silent.
constexpr int SPEECH_PATH_SIZE = 4096;

// "<program folder>Sounds/SPEAKF__.WAV": the voice letter stands before the two
// token characters. Empty until BuildSpeechPath; nothing is played while empty.
extern char SpeechPath[SPEECH_PATH_SIZE];
extern int SpeechTokenPos;  // index of the first of the two token characters
extern WORD SpeechQueue[SPEECH_QUEUE_SIZE];
extern int SpeechQueueLen;    // write index
extern int SpeechQueuePos;    // read index: the token to play next
extern BOOL SpeakingNumber;   // 1 from SpeakNumber until its queue has been played out
extern UINT_PTR SpeechTimer;  // id of the running speech timer, 0 when none

// The main frame's share of the speech state:
// - its constructor calls ResetSpeechState (path, queue, indices, flag, timer cleared);
// - its OnCreate calls BuildSpeechPath with the program folder and SetSpeechWindow(this);
// - its OnTimer calls PlayNextSpeechToken for SPEECH_TIMER_ID while
//   SpeechQueue[SpeechQueuePos] is not 0;
// - its OnDestroy calls StopSpeechTimer, then SetSpeechWindow(nullptr).
void ResetSpeechState();
// `program_folder` ends with "/". FALSE (and speech stays silent) when the path
// would not fit SpeechPath.
BOOL BuildSpeechPath(const char* program_folder);
void SetSpeechWindow(CWnd* main_window);
void StopSpeechTimer();

// Speaks the integer part of `value` in `voice` ('M' or 'F').
void SpeakNumber(char voice, double value);
// Replaces the queue by the single alert token; does not start the timer.
void SpeakAlert();
// Starts the speech timer when it is not running, then SpeakAlert.
void StartSpeaking();
// Queues the tokens of one three-character group "htu" at SpeechQueueLen.
void SpeakGroup(char h, char t, char u);
// One step of playback: plays the current token unless the device is busy.
void PlayNextSpeechToken();
