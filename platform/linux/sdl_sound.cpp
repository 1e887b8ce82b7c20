#include "platform/linux/sdl_sound.h"

#include <SDL.h>

SdlSound::~SdlSound() {
    free();
}

BOOL SdlSound::init(int, DWORD, DWORD, HWND) {
    if (device_) return TRUE;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return FALSE;
    SDL_AudioSpec wanted{};
    wanted.freq = ModuleDecoder::kRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = kBufferFrames;
    wanted.callback = audioCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (!device_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return FALSE;
    }
    // Handed and not yet heard when the device asks for more: the buffer it is
    // playing and the one SDL keeps ready.
    clock_ = std::make_unique<PlaybackClock>(ModuleDecoder::kRate, 2u * obtained.samples);
    return TRUE;
}

BOOL SdlSound::start() {
    if (!device_) return FALSE;
    SDL_PauseAudioDevice(device_, 0);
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
