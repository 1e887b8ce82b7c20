/*
 * Turns a tracker module into stereo float through libopenmpt, one tick at a time, so that each
 * row start falls on the first frame of a decoded piece. render() drains the current piece through
 * serve(), which applies the gain, and calls decodeNextPiece() whenever the piece is used up.
 * framesRendered_ is the shared time base: row starts and slide ends are both expressed in it, and
 * it advances during silence too. A module has to be loaded before play() has any effect.
 */
#include "platform/player/module_decoder.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstring>

#include "platform/api/resources.h"

namespace {

// The longest tick the piece buffer holds at once (tempo 32); slower ticks are
// decoded in several pieces.
constexpr std::size_t kPieceCapacity = 4096;

// Order 3, row 16 packs to 0x00100003.
DWORD packPosition(std::int32_t order, std::int32_t row) {
    return (static_cast<DWORD>(order) & 0xFFFF) | ((static_cast<DWORD>(row) & 0xFFFF) << 16);
}

}  // namespace

// Tempo 125 gives 220500 / 250 = 882 frames. The result for a tempo of zero or below is 1 and not
// 0, because decodeNextPiece() subtracts the frame it has already decoded from this unsigned
// count.
std::uint32_t tickFrames(std::int32_t tempo) {
    if (tempo <= 0) return 1;
    return static_cast<std::uint32_t>(ModuleDecoder::kRate * 5 / (2 * tempo));
}

// An offset at or past the resource's end yields 0 instead of wrapping round, and load() then
// refuses the module.
std::size_t moduleSizeOf(const void* file, DWORD offset, DWORD length) {
    if (length != 0) return length;
    const std::uint32_t resourceSize = builtInResourceSize(file);
    return resourceSize > offset ? resourceSize - offset : 0;
}

std::unique_ptr<ModuleDecoder> loadModule(BOOL fromMemory, const void* file, DWORD offset,
                                          DWORD length, DWORD flags) {
    if (!fromMemory || !file) return nullptr;
    const auto* data = static_cast<const unsigned char*>(file) + offset;
    auto decoder = std::make_unique<ModuleDecoder>();
    if (!decoder->load(data, moduleSizeOf(file, offset, length), flags)) return nullptr;
    return decoder;
}

VolumeSlide volumeSlideOf(int volume, int length, int curve) {
    constexpr std::uint64_t kFramesPerFifth = ModuleDecoder::kRate / 5;
    return {static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f,
            static_cast<std::uint64_t>(std::max(length, 0)) * kFramesPerFifth,
            curve == 1 ? SlideCurve::Square : SlideCurve::Linear};
}

ModuleDecoder::ModuleDecoder() : piece_(kPieceCapacity * 2) {
    served_.reserve(64);
}

ModuleDecoder::~ModuleDecoder() {
    if (module_) openmpt_module_destroy(module_);
}

bool ModuleDecoder::load(const void* data, std::size_t size, DWORD flags) {
    if (!data || size == 0) return false;
    int error = 0;
    openmpt_module* module = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent,
                                                                nullptr, openmpt_error_func_ignore,
                                                                nullptr, &error, nullptr, nullptr);
    if (!module) return false;
    // The previous module is released only once the new one has parsed, so a failed load leaves it
    // in place and playing.
    if (module_) openmpt_module_destroy(module_);
    module_ = module;
    openmpt_module_set_repeat_count(module_, (flags & BASS_MUSIC_LOOP) ? -1 : 0);
    // A module that does not loop ends with its last row, without a fade-out tail.
    openmpt_module_ctl_set_text(module_, "play.at_end", "stop");
    // Ramping is libopenmpt's default strength; without the flag notes start and stop hard.
    openmpt_module_set_render_param(module_, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                    (flags & BASS_MUSIC_RAMP) ? -1 : 0);
    playing_ = false;
    ended_ = false;
    return true;
}

void ModuleDecoder::play() {
    if (!module_) return;
    openmpt_module_set_position_order_row(module_, 0, 0);
    playing_ = true;
    ended_ = false;
    pieceFrames_ = pieceRead_ = 0;
    // pieceFrames_ was just zeroed, so decodeNextPiece() adds nothing to this and the first row
    // starts exactly at the next output frame.
    pieceStart_ = framesRendered_;
    tickFramesLeft_ = 0;
    // Forces the first row to be reported even when its position equals the one left in upcoming_
    // by an earlier play.
    rowKnown_ = false;
    hasUpcoming_ = false;
    // Decoding at once lets position() answer with the first row before anything is rendered.
    decodeNextPiece();
}

void ModuleDecoder::slideVolume(float target, std::uint64_t frames, SlideCurve curve) {
    // Read before the fields below change, since gainAt() computes from them; a slide begun during
    // another continues from the gain reached so far.
    const float now = static_cast<float>(gainAt(framesRendered_));
    slideFrom_ = now;
    gain_ = target;
    slideStart_ = framesRendered_;
    slideEnd_ = framesRendered_ + frames;
    slideCurve_ = curve;
}

double ModuleDecoder::gainAt(std::uint64_t frame) const {
    // Also keeps a slide of zero frames from dividing by zero below. Halfway through a slide from
    // 1 to 0, left is 0.5, so Linear gives 0.5 and Square 0.25.
    if (frame >= slideEnd_) return gain_;
    const double left = double(slideEnd_ - frame) / double(slideEnd_ - slideStart_);
    const double shape = slideCurve_ == SlideCurve::Square ? left * left : left;
    return gain_ + (slideFrom_ - gain_) * shape;
}

DWORD ModuleDecoder::position() const {
    if (hasUpcoming_ && upcoming_.frame == framesRendered_) return upcoming_.position;
    return current_.position;
}

void ModuleDecoder::decodeNextPiece() {
    // Must come before the reset, which discards the length of the piece just finished.
    pieceStart_ += pieceFrames_;
    pieceFrames_ = pieceRead_ = 0;
    if (tickFramesLeft_ == 0) {
        // libopenmpt reports the row of the last frame it rendered, so a tick's
        // first frame is decoded alone to learn the row and tempo it starts.
        if (openmpt_module_read_interleaved_float_stereo(module_, kRate, 1, piece_.data()) == 0) {
            ended_ = true;
            return;
        }
        pieceFrames_ = 1;
        const DWORD position = packPosition(openmpt_module_get_current_order(module_),
                                            openmpt_module_get_current_row(module_));
        // upcoming_ keeps its value after being served, so the later ticks of the same row compare
        // equal and a row is reported once, at its first tick.
        if (!rowKnown_ || position != upcoming_.position) {
            upcoming_ = {pieceStart_, position};
            hasUpcoming_ = true;
            rowKnown_ = true;
        }
        // At tempo 20 a tick has 5512 frames: 1 is decoded here, then 4096, then 1415.
        tickFramesLeft_ = tickFrames(openmpt_module_get_current_tempo(module_)) - 1;
        return;
    }
    const std::size_t wanted = std::min<std::uint64_t>(tickFramesLeft_, kPieceCapacity);
    pieceFrames_ =
        openmpt_module_read_interleaved_float_stereo(module_, kRate, wanted, piece_.data());
    tickFramesLeft_ -= wanted;
    if (pieceFrames_ == 0) ended_ = true;
}

void ModuleDecoder::serve(float* out, std::size_t frames) {
    const float* from = piece_.data() + 2 * pieceRead_;
    if (framesRendered_ >= slideEnd_ && gain_ == 1.0f) {
        std::memcpy(out, from, frames * 2 * sizeof(float));
    } else {
        for (std::size_t i = 0; i < frames; ++i) {
            const float gain = static_cast<float>(gainAt(framesRendered_ + i));
            out[2 * i] = from[2 * i] * gain;
            out[2 * i + 1] = from[2 * i + 1] * gain;
        }
    }
    pieceRead_ += frames;
    framesRendered_ += frames;
}

void ModuleDecoder::render(float* out, std::size_t frames) {
    served_.clear();
    while (frames > 0) {
        if (!playing_ || ended_) {
            std::memset(out, 0, frames * 2 * sizeof(float));
            framesRendered_ += frames;
            return;
        }
        if (pieceRead_ == pieceFrames_) {
            decodeNextPiece();
            continue;
        }
        // Checked before serving, so the row is logged with the exact frame about to be written.
        if (hasUpcoming_ && upcoming_.frame == framesRendered_) {
            current_ = upcoming_;
            hasUpcoming_ = false;
            served_.push_back(current_);
        }
        // Never crosses a piece boundary, where the next row may start.
        const std::size_t n = std::min(frames, pieceFrames_ - pieceRead_);
        serve(out, n);
        out += 2 * n;
        frames -= n;
    }
    // When the request ends exactly on a piece boundary, the next piece is decoded now, so that
    // position() already names the row of the following frame and ended() turns true without
    // another render.
    if (playing_ && !ended_ && pieceRead_ == pieceFrames_) decodeNextPiece();
}
