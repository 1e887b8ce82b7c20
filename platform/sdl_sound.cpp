/*
 * Feeds one module's sound to an SDL audio device and reports which row of it is being heard. The
 * device's callback pulls blocks of float stereo from the decoder, logs where rows start and tells
 * the clock what was handed over. The main thread turns the clock's heard frame into a position
 * through that log. Everything is counted in output frames since the device opened, so a module
 * loaded later is placed by its base frame. Nothing sounds until init, musicLoad, start and
 * musicPlay have all succeeded.
 */
#include "platform/sdl_sound.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr DWORD kBadPosition = 0xFFFFFFFF;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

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
    // The last 0 allows no change of format, so SDL converts if the hardware differs. The device
    // opens paused, so clock_ exists before the first callback needs it.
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

HMUSIC SdlSound::musicLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                           DWORD flags) {
    if (!device_ || !fromMemory || !file) return 0;
    const auto* data = static_cast<const unsigned char*>(file) + offset;
    const std::size_t size = moduleSizeOf(file, offset, length);
    auto decoder = std::make_unique<ModuleDecoder>();
    if (!decoder->load(data, size, flags)) return 0;
    // Parsing is finished by now, so the audio thread is held up only for the swap. The old
    // decoder is destroyed on return, after the unlock.
    SDL_LockAudioDevice(device_);
    decoder_.swap(decoder);
    // The new module's frame 0 is the next frame to go out: with 1024 frames already handed over,
    // its row at frame 100 is logged as 1124.
    decoderBase_ = outputFrames_;
    requests_.forgetPlays();
    rows_.clear();
    SDL_UnlockAudioDevice(device_);
    // loads_ survives free, so a handle from an earlier load is refused.
    handle_ = ++loads_;
    return handle_;
}

BOOL SdlSound::start() {
    if (!device_) return FALSE;
    SDL_PauseAudioDevice(device_, 0);
    return TRUE;
}

BOOL SdlSound::musicPlay(HMUSIC music) {
    if (!device_ || music == 0 || music != handle_) return FALSE;
    requests_.requestPlay();
    return TRUE;
}

std::uint64_t SdlSound::heardFrame() {
    if (!clock_) return lastHeard_;
    // The clock's answer is an estimate and may step back; the maximum keeps the position from
    // running backwards.
    lastHeard_ = std::max(lastHeard_, clock_->heardFrame(nowNs()));
    return lastHeard_;
}

DWORD SdlSound::channelGetPosition(DWORD handle) {
    if (!device_ || handle == 0 || handle != handle_) return kBadPosition;
    return rows_.positionAt(heardFrame(), 0);
}

BOOL SdlSound::slideVolume(int volume, int length, int curve) {
    if (!device_) return FALSE;
    requests_.requestSlide(volume, length, curve);
    return TRUE;
}

DWORD SdlSound::isSliding() {
    if (!device_) return 0;
    return requests_.isSliding([this] { return heardFrame(); });
}

BOOL SdlSound::free() {
    if (device_) {
        SDL_CloseAudioDevice(device_);  // returns once the audio thread has stopped
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device_ = 0;
    }
    // With the device closed no callback can run, so what it shared is dropped without a lock.
    decoder_.reset();
    clock_.reset();
    rows_.clear();
    handle_ = 0;
    outputFrames_ = decoderBase_ = 0;
    requests_.reset();
    lastHeard_ = 0;
    return TRUE;
}

void SdlSound::audioCallback(void* self, std::uint8_t* stream, int bytes) {
    static_cast<SdlSound*>(self)->fill(reinterpret_cast<float*>(stream),
                                       static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
}

void SdlSound::fill(float* out, std::size_t frames) {
    // Taken before rendering, so the time spent rendering does not shift the clock.
    const std::int64_t requestNs = nowNs();
    if (!decoder_) {
        std::memset(out, 0, frames * 2 * sizeof(float));
    } else {
        requests_.apply(*decoder_, decoderBase_);
        decoder_->render(out, frames);
        for (const RowStart& start : decoder_->rowStartsOfLastRender())
            rows_.append({decoderBase_ + start.frame, start.position});
    }
    // Silence counts too, which keeps this total in step with the device.
    outputFrames_ += frames;
    clock_->handed(requestNs, static_cast<std::uint32_t>(frames));
}
