// A sound system for tests: plays nothing, records the calls and reports the
// positions a test scripts.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/api/sound_system.h"

class FakeSound : public SoundSystem {
  public:
    BOOL init(int device, DWORD frequency, DWORD flags, HWND window) override;
    HMUSIC musicLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                     DWORD flags) override;
    BOOL start() override;
    BOOL musicPlay(HMUSIC music) override;
    // The next scripted position; the last one repeats once the script is used up.
    DWORD channelGetPosition(DWORD handle) override;
    BOOL slideVolume(int volume, int length, int curve) override;
    DWORD isSliding() override;
    BOOL free() override;

    static DWORD position(DWORD order, DWORD row) { return order | (row << 16); }

    // What the test wants the library to answer.
    BOOL initResult = TRUE;      // for the default device (-1)
    BOOL noDeviceResult = TRUE;  // for device 0, no sound
    HMUSIC loadResult = 1;
    std::deque<DWORD> positions;
    int slidingFrames = 0;  // isSliding answers nonzero this many times after a slide starts

    // What the program did.
    std::vector<std::string> calls;
    std::vector<int> initDevices;
    const void* loadedFile = nullptr;
    DWORD loadFlags = 0;
    int slideArguments[3] = {};

  private:
    DWORD lastPosition_ = 0;
    int slideLeft_ = 0;
};
