// The show on Windows: WinMain (app/main_loop.cpp) is the entry point and talks
// to the real Win32 and DirectDraw 7; only the sound library is ours, installed
// here by a static object that is constructed before WinMain runs, like the
// DisplayDevice.
#include "platform/bass_api.h"

namespace {

// Stands in for the module player until its waveOut output is wired in.
class SilentSound : public SoundSystem {
public:
    BOOL init(int, DWORD, DWORD, HWND) override { return TRUE; }
    HMUSIC musicLoad(BOOL, const void* file, DWORD, DWORD, DWORD) override { return file ? 1 : 0; }
    BOOL start() override { return TRUE; }
    BOOL musicPlay(HMUSIC) override { return TRUE; }
    DWORD channelGetPosition(DWORD) override { return 0; }
    BOOL slideVolume(int, int, int) override { return TRUE; }
    DWORD isSliding() override { return 0; }
    BOOL free() override { return TRUE; }
};

struct SoundInstaller {
    SilentSound sound;
    SoundInstaller() { installSoundSystem(&sound); }
} soundInstaller;

}  // namespace
