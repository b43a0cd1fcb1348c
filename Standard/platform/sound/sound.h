// The system's simple sound call and the warning beep, played through ALSA.
// One sound plays at a time for the whole program: a new sound stops the one
// playing, unless the caller asks not to stop it (SND_NOSTOP), in which case the
// call is refused while the device is busy.
#pragma once

#include "../core/wintypes.h"

constexpr UINT SND_SYNC = 0x0000;       // return when the sound has been played
constexpr UINT SND_ASYNC = 0x0001;      // start the sound and return at once
constexpr UINT SND_NODEFAULT = 0x0002;  // a missing or unplayable file plays nothing
constexpr UINT SND_NOSTOP = 0x0010;     // refuse (FALSE) while another sound plays
// The sound is a file name; always so for this call, accepted for callers that say it.
constexpr UINT SND_FILENAME = 0x00020000;

// Plays the WAV file `sound`. A file that cannot be played is replaced by the
// default sound unless SND_NODEFAULT is given. A null `sound` stops the sound
// that plays. TRUE when the sound was started (SND_ASYNC) or played (SND_SYNC).
BOOL sndPlaySound(const char* sound, UINT flags);
inline BOOL sndPlaySoundA(const char* sound, UINT flags) {
  return sndPlaySound(sound, flags);
}

// The warning beeps; every type (-1 for the simple beep, MB_ICON*) plays the
// default sound, asynchronously, stopping whatever plays.
BOOL MessageBeep(UINT type);

// The ALSA device that plays sounds, "default" unless set (for example
// "file:FILE=/tmp/out.raw,FORMAT=raw" to capture the samples). Takes effect
// from the next sound on.
void SetSoundDevice(const char* alsa_device);

// True from the moment a sound is started until its last sample has been
// handed to the device and the device closed.
bool SoundIsPlaying();
