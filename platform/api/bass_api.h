// The sound library calls the show makes: one device, one tracker module
// played from memory, its position, and a volume slide.
//
// The library is ours on every host: each call is forwarded to the installed
// SoundSystem (the real-time player, the offline renderer or a test fake);
// sound_system.cpp defines them so.
#pragma once

#include "platform/api/win32_api.h"

using HMUSIC = DWORD;

// BASS_MusicLoad flags: 1 ramps the volume of every note start and stop
// (no clicks), 4 loops the module at its end. The show passes 5.
constexpr DWORD BASS_MUSIC_RAMP = 1;
constexpr DWORD BASS_MUSIC_LOOP = 4;

// Opens the default output device, 44100 Hz stereo; 0 when none can be opened.
BOOL BASS_Init(int device, DWORD frequency, DWORD flags, HWND window);
// A module in memory; a `length` of 0 takes the size of the built-in resource
// that starts at `file`. 0 when the bytes are not a module.
HMUSIC BASS_MusicLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length, DWORD flags);
BOOL BASS_Start();
BOOL BASS_MusicPlay(HMUSIC music);
// Order in the low 16 bits, row in the high 16 bits, of the sound being heard now.
DWORD BASS_ChannelGetPosition(DWORD handle);
// Slides the output volume to `volume` percent (0 is silence) over `length`
// fifths of a second while playback goes on; `curve` 1 makes the gain follow
// the square of the time left (an even fade to the ear), any other value a
// straight line. The show's (0, 40, 1) fades out over 8 s: its last scene, 63
// rows (7.1 s) after the fade starts, ends the program while the tune is still
// faintly heard (-38 dB), before the slide ends.
BOOL BASS_SlideVolume(int volume, int length, int curve);
// Nonzero until the slide's last frame has been heard.
DWORD BASS_IsSliding();
BOOL BASS_Free();
