// The show on Windows: WinMain (app/main_loop.cpp) is the entry point and talks
// to the real Win32 and DirectDraw 7; only the sound library is ours, installed
// here by a static object that is constructed before WinMain runs, like the
// DisplayDevice.
#include "platform/windows/waveout_sound.h"

namespace {

struct SoundInstaller {
    WaveOutSound sound;
    SoundInstaller() { installSoundSystem(&sound); }
} soundInstaller;

}  // namespace
