/*
 * Main-thread calls check that the device is open, then leave a request or look up the row log;
 * renderModule() applies the requests, renders, and logs row starts as output frames. Loading
 * holds the audio thread off while the decoder, its base frame and the log change together.
 * Handles come from a load counter, so one from an earlier load no longer matches.
 */
#include "platform/player/sound_player.h"

#include <algorithm>
#include <chrono>
#include <cstring>

HMUSIC SoundPlayer::musicLoad(BOOL fromMemory, const void* file, DWORD offset, DWORD length,
                              DWORD flags) {
    if (!deviceOpen()) return 0;
    std::unique_ptr<ModuleDecoder> decoder = loadModule(fromMemory, file, offset, length, flags);
    if (!decoder) return 0;
    lockAudio();
    // The old decoder moves into the local pointer and is destroyed on return, after the audio
    // thread has been let go.
    decoder_.swap(decoder);
    // If 44100 frames have gone out, a row at the new decoder's frame 100 is logged at 44200.
    decoderBase_ = outputFrames_;
    requests_.forgetPlays();
    rows_.clear();
    unlockAudio();
    handle_ = ++loads_;
    return handle_;
}

BOOL SoundPlayer::musicPlay(HMUSIC music) {
    if (!deviceOpen() || music == 0 || music != handle_) return FALSE;
    requests_.requestPlay();
    return TRUE;
}

DWORD SoundPlayer::channelGetPosition(DWORD handle) {
    if (!deviceOpen() || handle == 0 || handle != handle_) return kBadPosition;
    return rows_.positionAt(heardFrame(), 0);
}

BOOL SoundPlayer::slideVolume(int volume, int length, int curve) {
    if (!deviceOpen()) return FALSE;
    requests_.requestSlide(volume, length, curve);
    return TRUE;
}

DWORD SoundPlayer::isSliding() {
    if (!deviceOpen()) return 0;
    return requests_.isSliding([this] { return heardFrame(); });
}

std::uint64_t SoundPlayer::heardAtLeast(std::uint64_t frame) {
    lastHeard_ = std::max(lastHeard_, frame);
    return lastHeard_;
}

void SoundPlayer::renderModule(float* out, std::size_t frames) {
    if (!decoder_) {
        std::memset(out, 0, frames * 2 * sizeof(float));
        return;
    }
    requests_.apply(*decoder_, decoderBase_);
    decoder_->render(out, frames);
    for (const RowStart& start : decoder_->rowStartsOfLastRender())
        rows_.append({decoderBase_ + start.frame, start.position});
}

void SoundPlayer::forgetPlayback() {
    decoder_.reset();
    rows_.clear();
    // loads_ keeps counting, so a handle from before cannot match a later module.
    handle_ = 0;
    outputFrames_ = decoderBase_ = 0;
    requests_.reset();
    lastHeard_ = 0;
}

std::int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
