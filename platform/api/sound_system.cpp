// The sound library's calls, each forwarded to the installed SoundSystem.
#include "platform/api/sound_system.h"

namespace {
// Constant-initialised, so an install made during another file's dynamic initialisation is kept. A
// system has to be installed before the first BASS_ call, since the forwards below go straight
// through this pointer.
SoundSystem* current = nullptr;
}

// Keeps the pointer only: the caller still owns the system, which has to outlive the last BASS_
// call.
void installSoundSystem(SoundSystem* system) {
    current = system;
}

BOOL BASS_Init(int device, DWORD frequency, DWORD flags, HWND window) {
    return current->init(device, frequency, flags, window);
}
HMUSIC BASS_MusicLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length, DWORD flags) {
    return current->musicLoad(fromMemory, file, offset, length, flags);
}
BOOL BASS_Start() {
    return current->start();
}
BOOL BASS_MusicPlay(HMUSIC music) {
    return current->musicPlay(music);
}
DWORD BASS_ChannelGetPosition(DWORD handle) {
    return current->channelGetPosition(handle);
}
BOOL BASS_SlideVolume(int volume, int length, int curve) {
    return current->slideVolume(volume, length, curve);
}
DWORD BASS_IsSliding() {
    return current->isSliding();
}
BOOL BASS_Free() {
    return current->free();
}
