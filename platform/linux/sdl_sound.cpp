#include "platform/linux/sdl_sound.h"

#include <SDL.h>

#include <algorithm>

#include "platform/api/win32_api.h"

namespace {

// After the device is gone: the first try for a new one, and the longest wait between tries.
constexpr std::int64_t kFirstTryNs = 500'000'000;
constexpr std::int64_t kLastTryNs = 1'000'000'000;

}  // namespace

SdlSound::~SdlSound() {
    free();
}

BOOL SdlSound::init(int, DWORD, DWORD, HWND) {
    if (device_) return TRUE;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return FALSE;
    device_ = openDevice();
    if (!device_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return FALSE;
    }
    return TRUE;
}

std::uint32_t SdlSound::openDevice() {
    SDL_AudioSpec wanted{};
    wanted.freq = ModuleDecoder::kRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = kBufferFrames;
    wanted.callback = audioCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    // Handed and not yet heard when the device asks for more: the buffer it is
    // playing and the one SDL keeps ready. A device opened again keeps the
    // clock, which takes its first late request as a restart.
    if (device && !clock_)
        clock_ = std::make_unique<PlaybackClock>(ModuleDecoder::kRate, 2u * obtained.samples);
    return device;
}

void SdlSound::watchDevice() {
    if (!device_) return;
    const std::int64_t now = steadyNowNs();
    if (!lost_) {
        if (SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED) return;
        lost_ = true;
        tryStepNs_ = kFirstTryNs;
        nextTryNs_ = now + tryStepNs_;
        OutputDebugStringA(
            "Sound: SDL's audio device went away; the tune goes on unheard while a device is "
            "looked for again");
        return;
    }
    if (now < nextTryNs_) return;
    tryStepNs_ = std::min(tryStepNs_ * 3 / 2, kLastTryNs);
    nextTryNs_ = now + tryStepNs_;
    const std::uint32_t fresh = openDevice();  // opened paused
    if (!fresh) return;
    // The old device's thread stops before the new one's starts: one renders at a time.
    SDL_CloseAudioDevice(device_);
    device_ = fresh;
    lost_ = false;
    if (started_) SDL_PauseAudioDevice(device_, 0);
    OutputDebugStringA(
        ("Sound: SDL's audio device is back, through " +
         std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "(none)"))
            .c_str());
}

BOOL SdlSound::start() {
    if (!device_) return FALSE;
    SDL_PauseAudioDevice(device_, 0);
    started_ = true;
    return TRUE;
}

void SdlSound::lockAudio() {
    SDL_LockAudioDevice(device_);
}

void SdlSound::unlockAudio() {
    SDL_UnlockAudioDevice(device_);
}

std::uint64_t SdlSound::heardFrame() {
    if (!clock_) return lastHeard_;
    watchDevice();
    return heardAtLeast(clock_->heardFrame(steadyNowNs()));
}

BOOL SdlSound::free() {
    if (device_) {
        SDL_CloseAudioDevice(device_);  // returns once the audio thread has stopped
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device_ = 0;
    }
    forgetPlayback();
    clock_.reset();
    started_ = lost_ = false;
    return TRUE;
}

void SdlSound::audioCallback(void* self, std::uint8_t* stream, int bytes) {
    static_cast<SdlSound*>(self)->fill(reinterpret_cast<float*>(stream),
                                       static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
}

void SdlSound::fill(float* out, std::size_t frames) {
    const std::int64_t requestNs = steadyNowNs();
    renderModule(out, frames);
    outputFrames_ += frames;
    clock_->handed(requestNs, static_cast<std::uint32_t>(frames));
}
