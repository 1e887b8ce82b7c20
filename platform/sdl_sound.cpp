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

// A slide request in one word, so the audio thread never sees half of one.
std::uint64_t packSlide(std::uint32_t sequence, int volume, int length, int curve) {
    return (std::uint64_t{sequence & 0xFFFF} << 48) | (std::uint64_t{curve == 1 ? 1u : 0u} << 40) |
           (std::uint64_t(std::clamp(volume, 0, 100)) << 32) | std::uint64_t(std::max(length, 0));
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
    SDL_LockAudioDevice(device_);
    decoder_.swap(decoder);
    decoderBase_ = outputFrames_;
    playsDone_ = playRequests_.load(std::memory_order_relaxed);
    rows_.clear();
    SDL_UnlockAudioDevice(device_);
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
    playRequests_.fetch_add(1, std::memory_order_release);
    return TRUE;
}

std::uint64_t SdlSound::heardFrame() {
    if (!clock_) return lastHeard_;
    lastHeard_ = std::max(lastHeard_, clock_->heardFrame(nowNs()));
    return lastHeard_;
}

DWORD SdlSound::channelGetPosition(DWORD handle) {
    if (!device_ || handle == 0 || handle != handle_) return kBadPosition;
    return rows_.positionAt(heardFrame(), 0);
}

BOOL SdlSound::slideVolume(int volume, int length, int curve) {
    if (!device_) return FALSE;
    slidesRequested_ = (slidesRequested_ + 1) & 0xFFFF;
    slideRequest_.store(packSlide(slidesRequested_, volume, length, curve),
                        std::memory_order_release);
    return TRUE;
}

DWORD SdlSound::isSliding() {
    if (!device_ || slidesRequested_ == 0) return 0;
    // Not yet taken up by the audio thread: the slide has not even begun.
    if (slidesStarted_.load(std::memory_order_acquire) != slidesRequested_) return 1;
    return heardFrame() < slideEndFrame_.load(std::memory_order_relaxed) ? 1 : 0;
}

BOOL SdlSound::free() {
    if (device_) {
        SDL_CloseAudioDevice(device_);  // returns once the audio thread has stopped
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device_ = 0;
    }
    decoder_.reset();
    clock_.reset();
    rows_.clear();
    handle_ = 0;
    outputFrames_ = decoderBase_ = 0;
    playsDone_ = slidesDone_ = slidesRequested_ = 0;
    playRequests_.store(0);
    slideRequest_.store(0);
    slidesStarted_.store(0);
    slideEndFrame_.store(0);
    lastHeard_ = 0;
    return TRUE;
}

void SdlSound::audioCallback(void* self, std::uint8_t* stream, int bytes) {
    static_cast<SdlSound*>(self)->fill(reinterpret_cast<float*>(stream),
                                       static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
}

void SdlSound::fill(float* out, std::size_t frames) {
    const std::int64_t requestNs = nowNs();
    if (!decoder_) {
        std::memset(out, 0, frames * 2 * sizeof(float));
    } else {
        const std::uint32_t plays = playRequests_.load(std::memory_order_acquire);
        if (plays != playsDone_) {
            playsDone_ = plays;
            decoder_->play();
        }
        const std::uint64_t slide = slideRequest_.load(std::memory_order_acquire);
        const auto slideSequence = static_cast<std::uint32_t>(slide >> 48);
        if (slideSequence != slidesDone_) {
            slidesDone_ = slideSequence;
            const VolumeSlide v = volumeSlideOf(static_cast<int>((slide >> 32) & 0xFF),
                                                static_cast<int>(slide & 0xFFFFFFFF),
                                                static_cast<int>((slide >> 40) & 0xFF));
            decoder_->slideVolume(v.target, v.frames, v.curve);
            slideEndFrame_.store(decoderBase_ + decoder_->slideEndFrame(),
                                 std::memory_order_relaxed);
            slidesStarted_.store(slideSequence, std::memory_order_release);
        }
        decoder_->render(out, frames);
        for (const RowStart& start : decoder_->rowStartsOfLastRender())
            rows_.append({decoderBase_ + start.frame, start.position});
    }
    outputFrames_ += frames;
    clock_->handed(requestNs, static_cast<std::uint32_t>(frames));
}
