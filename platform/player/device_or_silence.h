// A sound system whose device 0 is no device, as the sound library's is: the
// show asks for it when no real device opens and the viewer chose to watch
// without sound. Every other device is the driver's.
#pragma once

#include "platform/api/sound_system.h"
#include "platform/player/silent_sound.h"

class DeviceOrSilence : public SoundSystem {
  public:
    explicit DeviceOrSilence(SoundSystem& device) : device_(device) {}

    BOOL init(int device, DWORD frequency, DWORD flags, HWND window) override {
        active_ = device == 0 ? static_cast<SoundSystem*>(&silent_) : &device_;
        return active_->init(device, frequency, flags, window);
    }
    HMUSIC musicLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                     DWORD flags) override {
        return active_->musicLoad(fromMemory, file, offset, length, flags);
    }
    BOOL start() override { return active_->start(); }
    BOOL musicPlay(HMUSIC music) override { return active_->musicPlay(music); }
    DWORD channelGetPosition(DWORD handle) override { return active_->channelGetPosition(handle); }
    BOOL slideVolume(int volume, int length, int curve) override {
        return active_->slideVolume(volume, length, curve);
    }
    DWORD isSliding() override { return active_->isSliding(); }
    BOOL free() override {
        silent_.free();
        return device_.free();
    }

  private:
    SoundSystem& device_;
    SilentSound silent_;
    SoundSystem* active_ = &device_;
};
