// A sound system that is one of several players, chosen when its device opens
// (the sound server's stream or SDL's audio; WASAPI or waveOut): every call
// after init goes to the chosen one, and with none chosen each answers as the
// sound library does without a device.
#pragma once

#include "platform/api/sound_system.h"
#include "platform/player/sound_player.h"

class ChosenPlayer : public SoundSystem {
  public:
    // The player that runs, or null.
    virtual SoundPlayer* player() = 0;

    HMUSIC musicLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                     DWORD flags) override {
        SoundPlayer* p = player();
        return p ? p->musicLoad(fromMemory, file, offset, length, flags) : 0;
    }
    BOOL start() override {
        SoundPlayer* p = player();
        return p ? p->start() : FALSE;
    }
    BOOL musicPlay(HMUSIC music) override {
        SoundPlayer* p = player();
        return p ? p->musicPlay(music) : FALSE;
    }
    DWORD channelGetPosition(DWORD handle) override {
        SoundPlayer* p = player();
        return p ? p->channelGetPosition(handle) : kBadPosition;
    }
    BOOL slideVolume(int volume, int length, int curve) override {
        SoundPlayer* p = player();
        return p ? p->slideVolume(volume, length, curve) : FALSE;
    }
    DWORD isSliding() override {
        SoundPlayer* p = player();
        return p ? p->isSliding() : 0;
    }
};
