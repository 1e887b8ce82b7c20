#include "platform/windows/wasapi_sound.h"

#include <avrt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::int16_t toSample(float value) {
    const float scaled = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
    return static_cast<std::int16_t>(std::lrint(scaled));
}

// The performance counter in the engine's 100 ns units, the base of its stamps.
std::int64_t counterTicks() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<std::int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart / frequency * 10'000'000 +
           now.QuadPart % frequency * 10'000'000 / frequency;
}

std::string failed(const char* what, HRESULT result) {
    char text[96];
    std::snprintf(text, sizeof(text), "%s failed (0x%08lx)", what,
                  static_cast<unsigned long>(result));
    return text;
}

template <class T>
void releaseInto(T*& pointer) {
    if (pointer) pointer->Release();
    pointer = nullptr;
}

}  // namespace

WasapiSound::~WasapiSound() {
    free();
}

BOOL WasapiSound::init(int, DWORD, DWORD, HWND) {
    if (client_) return TRUE;
    failure_.clear();
    // Another part of the program may have chosen the apartment: COM works in either.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    comStarted_ = SUCCEEDED(com);
    if (!open()) {
        release();
        return FALSE;
    }
    clock_ = AudioEngineClock(ModuleDecoder::kRate, period_);
    clock_.restarted(0, frequency_);
    // Silence (nothing is loaded yet) fills the buffer while the stream waits for start.
    scratch_.resize(bufferFrames_ * 2);
    if (!fill()) {
        failure_ = "the first buffer could not be written";
        release();
        return FALSE;
    }
    stopping_ = false;
    thread_ = std::thread(&WasapiSound::audioThread, this);
    return TRUE;
}

bool WasapiSound::open() {
    IMMDeviceEnumerator* devices = nullptr;
    HRESULT result =
        CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                         __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&devices));
    if (FAILED(result)) {
        failure_ = failed("creating the device enumerator", result);
        return false;
    }
    result = devices->GetDefaultAudioEndpoint(eRender, eConsole, &device_);
    devices->Release();
    if (FAILED(result)) {
        failure_ = failed("finding the default render endpoint", result);
        return false;
    }
    result = device_->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                               reinterpret_cast<void**>(&client_));
    if (FAILED(result)) {
        failure_ = failed("activating the audio client", result);
        return false;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = ModuleDecoder::kRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = ModuleDecoder::kRate * 4;
    const DWORD eventDriven = AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_NOPERSIST;
    // The engine converts to its own mix format where that differs (since Windows 7 SP1);
    // without the flag the tune's format must be the mix format itself.
    result = client_->Initialize(
        AUDCLNT_SHAREMODE_SHARED,
        eventDriven | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY,
        kBufferTicks, 0, &format, nullptr);
    converted_ = SUCCEEDED(result);
    if (FAILED(result))
        result = client_->Initialize(AUDCLNT_SHAREMODE_SHARED, eventDriven, kBufferTicks, 0,
                                     &format, nullptr);
    if (FAILED(result)) {
        failure_ = failed("shared mode at 44100 Hz 16-bit stereo", result);
        return false;
    }
    bufferWanted_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!bufferWanted_) {
        failure_ = "no event for the buffer";
        return false;
    }
    REFERENCE_TIME minimum = 0;
    if (FAILED(result = client_->SetEventHandle(bufferWanted_)) ||
        FAILED(result = client_->GetBufferSize(&bufferFrames_)) ||
        FAILED(result = client_->GetDevicePeriod(&period_, &minimum)) ||
        FAILED(result = client_->GetService(__uuidof(IAudioRenderClient),
                                            reinterpret_cast<void**>(&render_))) ||
        FAILED(result = client_->GetService(__uuidof(IAudioClock),
                                            reinterpret_cast<void**>(&engineClock_)))) {
        failure_ = failed("setting up the stream", result);
        return false;
    }
    UINT64 frequency = 0;
    if (FAILED(result = engineClock_->GetFrequency(&frequency)) || frequency == 0) {
        failure_ = failed("asking the clock's frequency", result);
        return false;
    }
    frequency_ = frequency;
    return true;
}

void WasapiSound::release() {
    releaseInto(engineClock_);
    releaseInto(render_);
    releaseInto(client_);
    releaseInto(device_);
    if (bufferWanted_) CloseHandle(bufferWanted_);
    bufferWanted_ = nullptr;
    if (comStarted_) CoUninitialize();
    comStarted_ = false;
}

BOOL WasapiSound::start() {
    if (!client_) return FALSE;
    return SUCCEEDED(client_->Start());
}

std::string WasapiSound::description() const {
    char text[200];
    std::snprintf(text, sizeof(text),
                  "WASAPI shared mode on the default output device, 44100 Hz 16-bit stereo%s, "
                  "buffer %.1f ms, period %.1f ms, timed by the engine's clock",
                  converted_ ? " converted by the engine" : "",
                  bufferFrames_ * 1000.0 / ModuleDecoder::kRate, period_ / 10'000.0);
    return text;
}

std::uint64_t WasapiSound::heardFrame() {
    if (!client_) return lastHeard_;
    const std::uint64_t written = framesWritten_.load(std::memory_order_acquire);
    UINT64 position = 0, stamp = 0;
    const HRESULT result = engineClock_->GetPosition(&position, &stamp);
    const std::int64_t now = counterTicks();
    const std::uint64_t heard = SUCCEEDED(result) ? clock_.replied({position, stamp, now}, written)
                                                  : clock_.carried(now, written);
    return heardAtLeast(heard);
}

BOOL WasapiSound::free() {
    if (client_) {
        stopping_ = true;
        SetEvent(bufferWanted_);
        if (thread_.joinable()) thread_.join();
        client_->Stop();
    }
    release();
    forgetPlayback();
    framesWritten_.store(0);
    clock_ = AudioEngineClock(ModuleDecoder::kRate, 0);
    return TRUE;
}

void WasapiSound::audioThread() {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // The show's frames must not starve the engine of its next period.
    DWORD task = 0;
    HANDLE characteristics = AvSetMmThreadCharacteristicsA("Pro Audio", &task);
    if (!characteristics) SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    while (!stopping_) {
        WaitForSingleObject(bufferWanted_, 200);
        if (stopping_ || !fill()) break;
    }
    if (characteristics) AvRevertMmThreadCharacteristics(characteristics);
    if (SUCCEEDED(com)) CoUninitialize();
}

bool WasapiSound::fill() {
    UINT32 padding = 0;
    if (FAILED(client_->GetCurrentPadding(&padding))) return false;
    const UINT32 frames = bufferFrames_ - std::min(padding, bufferFrames_);
    if (frames == 0) return true;
    BYTE* data = nullptr;
    if (FAILED(render_->GetBuffer(frames, &data))) return false;
    std::uint64_t written = 0;
    {
        // The count of frames out moves with the render it counts, so a module
        // swapped in by musicLoad starts its rows at the right frame.
        std::lock_guard<std::mutex> lock(decoderLock_);
        renderModule(scratch_.data(), frames);
        outputFrames_ += frames;
        written = outputFrames_;
    }
    auto* samples = reinterpret_cast<std::int16_t*>(data);
    for (std::size_t i = 0; i < std::size_t{frames} * 2; ++i) samples[i] = toSample(scratch_[i]);
    if (FAILED(render_->ReleaseBuffer(frames, 0))) return false;
    framesWritten_.store(written, std::memory_order_release);
    return true;
}
