/*
 * Plays the tune against the steady clock in place of a device. start() records the time and
 * launches a thread that renders and discards chunks until it is kAheadFrames past the due frame,
 * then sleeps briefly. heardFrame() answers from the same clock, bounded by what the thread has
 * published in rendered_.
 */
#include "platform/player/silent_sound.h"

#include <chrono>
#include <vector>

namespace {

// Rendered in chunks of 11.6 ms, up to 46 ms ahead of the clock: row starts
// are known before they are due, and a busy machine has room.
constexpr std::uint32_t kChunkFrames = 512;
constexpr std::uint64_t kAheadFrames = 2048;
constexpr std::chrono::milliseconds kWake{5};

}  // namespace

SilentSound::~SilentSound() {
    free();
}

BOOL SilentSound::init(int, DWORD, DWORD, HWND) {
    open_ = true;
    return TRUE;
}

BOOL SilentSound::start() {
    if (!open_) return FALSE;
    if (renderer_.joinable()) return TRUE;
    // Set before the thread exists, because dueFrame() reads 0 as a clock not yet started.
    startNs_.store(steadyNowNs(), std::memory_order_release);
    renderer_ = std::thread([this] { render(); });
    return TRUE;
}

std::uint64_t SilentSound::dueFrame() const {
    const std::int64_t start = startNs_.load(std::memory_order_acquire);
    if (start == 0) return 0;
    // 10 ms after the start this gives frame 441.
    return static_cast<std::uint64_t>((steadyNowNs() - start) * ModuleDecoder::kRate /
                                      1'000'000'000);
}

std::uint64_t SilentSound::heardFrame() {
    // Never a frame not yet rendered: its row start would not be known.
    const std::uint64_t rendered = rendered_.load(std::memory_order_acquire);
    const std::uint64_t due = dueFrame();
    return heardAtLeast(due < rendered ? due : rendered);
}

void SilentSound::render() {
    std::vector<float> buffer(kChunkFrames * 2);
    std::unique_lock<std::mutex> lock(wakeLock_);
    while (!stopping_) {
        lock.unlock();
        // With nothing due yet, four chunks fill the 2048 frames.
        while (rendered_.load(std::memory_order_relaxed) < dueFrame() + kAheadFrames) {
            {
                // Taken per chunk, so a main thread waiting to swap the decoder gets a chance
                // between chunks.
                std::lock_guard<std::mutex> audio(audio_);
                renderModule(buffer.data(), kChunkFrames);
                outputFrames_ += kChunkFrames;
            }
            // Published after renderModule() has logged the row starts; the acquire load in
            // heardFrame() relies on that order.
            rendered_.fetch_add(kChunkFrames, std::memory_order_release);
        }
        lock.lock();
        wake_.wait_for(lock, kWake, [this] { return stopping_; });
    }
}

BOOL SilentSound::free() {
    if (renderer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(wakeLock_);
            // Set under the lock so the change cannot slip between the thread's check and its
            // wait.
            stopping_ = true;
        }
        wake_.notify_all();
        renderer_.join();
    }
    // Only after the join, since this touches state the thread uses.
    forgetPlayback();
    stopping_ = open_ = false;
    startNs_.store(0);
    rendered_.store(0);
    return TRUE;
}
