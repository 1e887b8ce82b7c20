/*
 * Chooses between two sound back ends at init and keeps the choice in path_, from which player()
 * picks the object to hand out and which free() resets. WASAPI goes first; waveOut takes over when
 * it fails or when the environment asks for it, and the reason ends up in the debugger line.
 */
#include "platform/windows/windows_sound.h"

#include <cstdlib>
#include <cstring>

namespace {

// True when the environment asks for waveOut rather than WASAPI.
bool soundForcedToWaveOut() {
    const char* value = std::getenv("DEMO_SOUND_WAVEOUT");
    // Unset, empty and exactly "0" leave WASAPI in the running; any other text, even "no", forces
    // waveOut.
    return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace

BOOL WindowsSound::init(int device, DWORD frequency, DWORD flags, HWND window) {
    // A second init keeps the running back end and ignores the new arguments until free() clears
    // path_.
    if (path_ != Path::none) return TRUE;
    std::string tried;
    if (soundForcedToWaveOut()) {
        tried = "DEMO_SOUND_WAVEOUT is set";
    } else if (wasapi_.init(device, frequency, flags, window)) {
        path_ = Path::wasapi;
        line_ = "Sound: " + wasapi_.description();
        OutputDebugStringA(line_.c_str());
        return TRUE;
    } else {
        tried = "WASAPI did not start: " + wasapi_.failure();
    }
    if (waveOut_.init(device, frequency, flags, window)) {
        path_ = Path::waveOut;
        line_ =
            "Sound: waveOut on the default output device, 44100 Hz 16-bit stereo, timed by "
            "its count of played samples (" +
            tried + ")";
    } else {
        line_ = "Sound: no sound device (" + tried + "; waveOut opened no device)";
    }
    OutputDebugStringA(line_.c_str());
    return path_ != Path::none;
}

SoundPlayer* WindowsSound::player() {
    if (path_ == Path::wasapi) return &wasapi_;
    if (path_ == Path::waveOut) return &waveOut_;
    return nullptr;
}

BOOL WindowsSound::free() {
    wasapi_.free();
    waveOut_.free();
    path_ = Path::none;
    return TRUE;
}
