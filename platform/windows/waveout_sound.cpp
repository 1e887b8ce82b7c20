#include "platform/windows/waveout_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

std::int16_t toSample(float value) {
    const float scaled = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
    return static_cast<std::int16_t>(std::lrint(scaled));
}

}  // namespace

WaveOutSound::~WaveOutSound() {
    free();
}

BOOL WaveOutSound::init(int, DWORD, DWORD, HWND) {
    if (device_) return TRUE;
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = ModuleDecoder::kRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = ModuleDecoder::kRate * 4;
    bufferDone_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!bufferDone_) return FALSE;
    if (waveOutOpen(&device_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(bufferDone_), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
        device_ = nullptr;
        CloseHandle(bufferDone_);
        bufferDone_ = nullptr;
        return FALSE;
    }
    // Paused until start; the queue is filled (with silence, nothing is loaded) meanwhile.
    waveOutPause(device_);
    scratch_.resize(kBufferFrames * 2);
    for (std::size_t i = 0; i < kBufferCount; ++i) {
        buffers_[i].assign(kBufferFrames * 2, 0);
        WAVEHDR& header = headers_[i];
        std::memset(&header, 0, sizeof(header));
        header.lpData = reinterpret_cast<LPSTR>(buffers_[i].data());
        header.dwBufferLength = kBufferFrames * 4;
        waveOutPrepareHeader(device_, &header, sizeof(header));
        fill(header);
    }
    stopping_ = false;
    thread_ = std::thread(&WaveOutSound::audioThread, this);
    return TRUE;
}

BOOL WaveOutSound::start() {
    if (!device_) return FALSE;
    return waveOutRestart(device_) == MMSYSERR_NOERROR;
}

std::uint64_t WaveOutSound::heardFrame() {
    if (!device_) return lastHeard_;
    MMTIME time = {};
    time.wType = TIME_SAMPLES;
    if (waveOutGetPosition(device_, &time, sizeof(time)) != MMSYSERR_NOERROR) return lastHeard_;
    DWORD played = 0;
    if (time.wType == TIME_SAMPLES) {
        played = time.u.sample;
    } else if (time.wType == TIME_BYTES) {
        played = time.u.cb / 4;
    } else {
        return lastHeard_;
    }
    // The device counts in 32 bits: about 27 hours at 44100 Hz before it wraps.
    const std::uint64_t previous = deviceFrame();
    if (played < lastDevicePosition_) ++positionWraps_;
    lastDevicePosition_ = played;
    const std::uint64_t counted = (positionWraps_ << 32) | played;
    if (counted > previous && (countStep_ == 0 || counted - previous < countStep_))
        countStep_ = counted - previous;
    const std::int64_t now = steadyNowNs();
    std::uint64_t heard = counted;
    // Until the device has played anything its count tells nothing about its timing.
    if (counted > 0) {
        const std::int64_t reading =
            now - static_cast<std::int64_t>(counted * 1'000'000'000 / ModuleDecoder::kRate);
        if (originNs_ == kUnknownOrigin || reading > originNs_ + kRestartNs) {
            originNs_ = reading;
        } else {
            originNs_ = std::min(originNs_ + (now - lastReadingNs_) / kCreepDivisor, reading);
        }
        lastReadingNs_ = now;
        heard = static_cast<std::uint64_t>(now - originNs_) * ModuleDecoder::kRate / 1'000'000'000;
        // Never a frame the count rules out: the sound being played now lies
        // between the count and the count plus one step.
        heard = std::clamp(heard, counted, counted + countStep_);
    }
    return heardAtLeast(std::min(heard, framesHanded_.load(std::memory_order_acquire)));
}

BOOL WaveOutSound::free() {
    if (device_) {
        stopping_ = true;
        SetEvent(bufferDone_);
        if (thread_.joinable()) thread_.join();
        waveOutReset(device_);
        for (WAVEHDR& header : headers_) waveOutUnprepareHeader(device_, &header, sizeof(header));
        waveOutClose(device_);
        CloseHandle(bufferDone_);
        device_ = nullptr;
        bufferDone_ = nullptr;
    }
    forgetPlayback();
    framesHanded_.store(0);
    positionWraps_ = 0;
    lastDevicePosition_ = 0;
    originNs_ = kUnknownOrigin;
    lastReadingNs_ = 0;
    countStep_ = 0;
    return TRUE;
}

void WaveOutSound::audioThread() {
    // The show's frames must not starve the device of its next buffer.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    while (!stopping_) {
        WaitForSingleObject(bufferDone_, 100);
        for (WAVEHDR& header : headers_) {
            if (stopping_) break;
            if (header.dwFlags & WHDR_DONE) fill(header);
        }
    }
}

void WaveOutSound::fill(WAVEHDR& header) {
    std::uint64_t handed = 0;
    {
        // The count of frames out moves with the render it counts, so a module
        // swapped in by musicLoad starts its rows at the right frame.
        std::lock_guard<std::mutex> lock(decoderLock_);
        renderModule(scratch_.data(), kBufferFrames);
        outputFrames_ += kBufferFrames;
        handed = outputFrames_;
    }
    auto* samples = reinterpret_cast<std::int16_t*>(header.lpData);
    for (std::size_t i = 0; i < kBufferFrames * 2; ++i) samples[i] = toSample(scratch_[i]);
    framesHanded_.store(handed, std::memory_order_release);
    waveOutWrite(device_, &header, sizeof(header));
}
