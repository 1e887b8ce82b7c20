/*
 * Drives one module decoder on the caller's thread. init must come before musicLoad, whose handle
 * musicPlay and channelGetPosition then check, and render pulls the frames. The position given out
 * is a snapshot, which lags the decoder's own by the block just rendered.
 */
#include "platform/offline/offline_sound.h"

#include <algorithm>

namespace {

constexpr std::size_t kScratchFrames = 4096;

}  // namespace

OfflineSound::OfflineSound() : scratch_(kScratchFrames * 2) {}

OfflineSound::~OfflineSound() = default;

BOOL OfflineSound::init(int, DWORD, DWORD, HWND) {
    initialised_ = true;
    return TRUE;
}

HMUSIC OfflineSound::musicLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                               DWORD flags) {
    if (!initialised_) return 0;
    std::unique_ptr<ModuleDecoder> decoder = loadModule(fromMemory, file, offset, length, flags);
    // A failed load leaves the decoder and handle of the one before in place.
    if (!decoder) return 0;
    decoder_ = std::move(decoder);
    heardPosition_ = decoder_->position();
    // The count outlives free, so a handle from an earlier load no longer matches.
    handle_ = ++loads_;
    return handle_;
}

BOOL OfflineSound::start() {
    return initialised_ ? TRUE : FALSE;
}

BOOL OfflineSound::musicPlay(HMUSIC music) {
    if (!decoder_ || music == 0 || music != handle_) return FALSE;
    decoder_->play();
    heardPosition_ = decoder_->position();
    return TRUE;
}

DWORD OfflineSound::channelGetPosition(DWORD handle) {
    if (!decoder_ || handle == 0 || handle != handle_) return kBadPosition;
    return heardPosition_;
}

BOOL OfflineSound::slideVolume(int volume, int length, int curve) {
    if (!decoder_) return FALSE;
    const VolumeSlide slide = volumeSlideOf(volume, length, curve);
    decoder_->slideVolume(slide.target, slide.frames, slide.curve);
    return TRUE;
}

DWORD OfflineSound::isSliding() {
    return decoder_ && decoder_->sliding() ? 1 : 0;
}

BOOL OfflineSound::free() {
    decoder_.reset();
    initialised_ = false;
    handle_ = 0;
    return TRUE;
}

void OfflineSound::render(std::size_t frames, std::vector<float>* out) {
    // Read before the loop, as decoding moves the position on; a call for no frames keeps the last
    // answer.
    if (decoder_ && frames > 0) heardPosition_ = decoder_->position();
    while (frames > 0) {
        // 10000 frames go in blocks of 4096, 4096 and 1808.
        const std::size_t n = std::min(frames, kScratchFrames);
        if (decoder_) {
            decoder_->render(scratch_.data(), n);
        } else {
            std::fill_n(scratch_.begin(), 2 * n, 0.0f);
        }
        if (out) out->insert(out->end(), scratch_.begin(), scratch_.begin() + 2 * n);
        framesRendered_ += n;
        frames -= n;
    }
}
