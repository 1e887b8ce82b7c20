// What stands behind the sound library calls: one SoundSystem is installed,
// and every BASS_ call is forwarded to it.
#pragma once

#include "platform/api/bass_api.h"

class SoundSystem {
  public:
    virtual ~SoundSystem() = default;
    virtual BOOL init(int device, DWORD frequency, DWORD flags, HWND window) = 0;
    virtual HMUSIC musicLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                             DWORD flags) = 0;
    virtual BOOL start() = 0;
    virtual BOOL musicPlay(HMUSIC music) = 0;
    virtual DWORD channelGetPosition(DWORD handle) = 0;
    virtual BOOL slideVolume(int volume, int length, int curve) = 0;
    virtual DWORD isSliding() = 0;
    virtual BOOL free() = 0;
};

// Every BASS_ call goes to this system from now on.
void installSoundSystem(SoundSystem* system);
