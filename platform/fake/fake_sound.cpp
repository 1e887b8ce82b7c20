/*
 * Answers the sound calls with values set by the test and logs them by library name in call order,
 * except position reads and slide polls, which leave no entry.
 */
#include "platform/fake/fake_sound.h"

BOOL FakeSound::init(int device, DWORD, DWORD, HWND) {
    calls.push_back("BASS_Init");
    initDevices.push_back(device);
    // Any device but 0 gets initResult, not just -1.
    return device == 0 ? noDeviceResult : initResult;
}

HMUSIC FakeSound::musicLoad(BOOL, const void* file, DWORD, DWORD, DWORD flags) {
    calls.push_back("BASS_MusicLoad");
    loadedFile = file;
    loadFlags = flags;
    return loadResult;
}

BOOL FakeSound::start() {
    calls.push_back("BASS_Start");
    return TRUE;
}

BOOL FakeSound::musicPlay(HMUSIC) {
    calls.push_back("BASS_MusicPlay");
    return TRUE;
}

DWORD FakeSound::channelGetPosition(DWORD) {
    if (!positions.empty()) {
        lastPosition_ = positions.front();
        positions.pop_front();
    }
    return lastPosition_;
}

BOOL FakeSound::slideVolume(int volume, int length, int curve) {
    calls.push_back("BASS_SlideVolume");
    slideArguments[0] = volume;
    slideArguments[1] = length;
    slideArguments[2] = curve;
    // Each slide reloads the countdown: with slidingFrames at 2, isSliding answers 1, 1, then 0.
    slideLeft_ = slidingFrames;
    return TRUE;
}

DWORD FakeSound::isSliding() {
    if (slideLeft_ > 0) {
        --slideLeft_;
        return 1;
    }
    return 0;
}

BOOL FakeSound::free() {
    calls.push_back("BASS_Free");
    return TRUE;
}
