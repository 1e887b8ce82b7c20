/*
 * Renders the module into a WASAPI stream and tells which output frame is being heard. init opens
 * the stream, fills it and starts the audio thread, which from then on is the one to refill, drop
 * and replace stream_. It swaps the stream under streamLock_, so that start, heardFrame and the
 * descriptions can read it from elsewhere; rendering and its frame count go under decoderLock_.
 * Losses and reopenings are counted, and heardFrame passes them on to clock_ when it next looks.
 * Without a device the thread goes on rendering at the tune's pace.
 */
#include "platform/windows/wasapi_sound.h"

#include <avrt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

#include "platform/windows/performance_counter.h"

namespace {

// The performance counter in the engine's 100 ns units, the base of its stamps.
std::int64_t counterTicks() {
    return performanceCounterIn(10'000'000);
}

// Values beyond full scale are clamped first, as they would wrap round in 16 bits: 1.5 gives
// 32767, -1 gives -32767, 0.5 gives 16384.
std::int16_t toSample(float value) {
    const float scaled = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
    return static_cast<std::int16_t>(std::lrint(scaled));
}

std::string failed(const char* what, HRESULT result) {
    char text[96];
    std::snprintf(text, sizeof(text), "%s failed (0x%08lx)", what,
                  static_cast<unsigned long>(result));
    return text;
}

template <class T>
void releaseInto(T*& pointer) {
    // The pointer is nulled as well, so a second release does nothing and a null pointer can stand
    // for no device.
    if (pointer) pointer->Release();
    pointer = nullptr;
}

// After the device is gone: how far ahead of the tune's pace it is rendered
// unheard (the next stream starts there), the first look for a device again,
// and the longest wait between looks, in the counter's 100 ns units.
constexpr std::uint64_t kUnheardAhead = 2048;
// About 11.6 ms of sound at 44100 Hz, rendered in one hold of decoderLock_.
constexpr UINT32 kUnheardChunk = 512;
constexpr std::int64_t kFirstRetry = 5'000'000;
constexpr std::int64_t kLastRetry = 10'000'000;

// Names the two errors to be expected when a device or the service goes; any other is given by its
// code.
std::string lossReason(HRESULT result) {
    if (result == AUDCLNT_E_DEVICE_INVALIDATED) return "the output device went away";
    if (result == AUDCLNT_E_SERVICE_NOT_RUNNING) return "the audio service stopped";
    return failed("the stream", result);
}

}  // namespace

// Told by the device enumerator, on a thread of its own, when the default
// endpoint changes: the audio thread moves the stream to the new one.
class WasapiSound::DefaultDeviceWatch : public IMMNotificationClient {
  public:
    // Both the flag and the event belong to WasapiSound, so the watch must be unregistered before
    // the event is closed.
    DefaultDeviceWatch(std::atomic<bool>& changed, HANDLE wake) : changed_(changed), wake_(wake) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (id == __uuidof(IUnknown) || id == __uuidof(IMMNotificationClient)) {
            *out = static_cast<IMMNotificationClient*>(this);
            // A pointer handed out by QueryInterface carries a reference of its own, which the
            // caller releases.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local, as the object may be gone by the time it is returned.
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override {
        // Only the endpoint that open() asks for matters. The flag is set before the event, so the
        // thread finds it when it wakes.
        if (flow == eRender && role == eConsole) {
            changed_ = true;
            SetEvent(wake_);
        }
        return S_OK;
    }
    // Devices coming, going or changing are not acted on here: a lost stream shows itself by the
    // errors of fill.
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override {
        return S_OK;
    }

  private:
    // Private, so that only Release can end the object.
    virtual ~DefaultDeviceWatch() = default;
    // Starts at 1 for the reference init holds, which free gives back.
    std::atomic<ULONG> references_{1};
    std::atomic<bool>& changed_;
    HANDLE wake_;
};

WasapiSound::~WasapiSound() {
    free();
}

// The arguments are not used: the format is fixed and the device is the default one. A second call
// while open changes nothing; a failed one leaves its reason in failure_ and clears up through
// free.
BOOL WasapiSound::init(int, DWORD, DWORD, HWND) {
    if (opened_) return TRUE;
    failure_.clear();
    // Another part of the program may have chosen the apartment: COM works in either.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Each successful CoInitializeEx, S_FALSE included, needs its CoUninitialize. A refusal
    // because the thread already has another apartment must not be matched by one.
    comStarted_ = SUCCEEDED(com);
    wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!wake_ || !open(stream_, failure_)) {
        if (!wake_) failure_ = "no event for the audio thread";
        free();
        return FALSE;
    }
    // The engine's period is how long a position is carried on without a newer one.
    clock_ = AudioEngineClock(ModuleDecoder::kRate, stream_.period);
    clock_.restarted(0, stream_.frequency);
    // Silence (nothing is loaded yet) fills the buffer while the stream waits for start.
    scratch_.resize(stream_.bufferFrames * 2);
    // Called here before the audio thread exists, so nothing else is using the stream or scratch_.
    if (FAILED(fill())) {
        failure_ = "the first buffer could not be written";
        free();
        return FALSE;
    }
    // Without notifications (older Wine) a changed default is still found by its errors.
    if (SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                   __uuidof(IMMDeviceEnumerator),
                                   reinterpret_cast<void**>(&devices_)))) {
        watch_ = new DefaultDeviceWatch(defaultChanged_, wake_);
        // Doing without the watch is no failure: the pointer is nulled so that free does not
        // unregister it.
        if (FAILED(devices_->RegisterEndpointNotificationCallback(watch_))) {
            watch_->Release();
            watch_ = nullptr;
        }
    }
    opened_ = true;
    stopping_ = false;
    thread_ = std::thread(&WasapiSound::audioThread, this);
    return TRUE;
}

// Builds the stream step by step in the caller's struct. After a failure, whatever was obtained so
// far is still in it, and the caller must release it. COM has to be running on the calling thread.
bool WasapiSound::open(Stream& stream, std::string& failure) {
    IMMDeviceEnumerator* devices = nullptr;
    HRESULT result =
        CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                         __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&devices));
    if (FAILED(result)) {
        failure = failed("creating the device enumerator", result);
        return false;
    }
    result = devices->GetDefaultAudioEndpoint(eRender, eConsole, &stream.device);
    devices->Release();
    if (FAILED(result)) {
        failure = failed("finding the default render endpoint", result);
        return false;
    }
    result = stream.device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                     reinterpret_cast<void**>(&stream.client));
    if (FAILED(result)) {
        failure = failed("activating the audio client", result);
        return false;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = ModuleDecoder::kRate;
    format.wBitsPerSample = 16;
    // Two channels of 16 bits make 4 bytes a frame, so 176,400 bytes a second.
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = ModuleDecoder::kRate * 4;
    const DWORD eventDriven = AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_NOPERSIST;
    // The engine converts to its own mix format where that differs (since Windows 7 SP1);
    // without the flag the tune's format must be the mix format itself.
    result = stream.client->Initialize(
        AUDCLNT_SHAREMODE_SHARED,
        eventDriven | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY,
        kBufferTicks, 0, &format, nullptr);
    stream.converted = SUCCEEDED(result);
    if (FAILED(result))
        result = stream.client->Initialize(AUDCLNT_SHAREMODE_SHARED, eventDriven, kBufferTicks, 0,
                                           &format, nullptr);
    if (FAILED(result)) {
        failure = failed("shared mode at 44100 Hz 16-bit stereo", result);
        return false;
    }
    stream.bufferWanted = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!stream.bufferWanted) {
        failure = "no event for the buffer";
        return false;
    }
    REFERENCE_TIME minimum = 0;
    // In event-driven mode the event must be set after Initialize and before Start, or Start
    // fails.
    if (FAILED(result = stream.client->SetEventHandle(stream.bufferWanted)) ||
        FAILED(result = stream.client->GetBufferSize(&stream.bufferFrames)) ||
        FAILED(result = stream.client->GetDevicePeriod(&stream.period, &minimum)) ||
        FAILED(result = stream.client->GetService(__uuidof(IAudioRenderClient),
                                                  reinterpret_cast<void**>(&stream.render))) ||
        FAILED(result = stream.client->GetService(__uuidof(IAudioClock),
                                                  reinterpret_cast<void**>(&stream.clock)))) {
        failure = failed("setting up the stream", result);
        return false;
    }
    UINT64 frequency = 0;
    // A frequency of 0 is refused, since positions are divided by it to give frames.
    if (FAILED(result = stream.clock->GetFrequency(&frequency)) || frequency == 0) {
        failure = failed("asking the clock's frequency", result);
        return false;
    }
    stream.frequency = frequency;
    return true;
}

void WasapiSound::release(Stream& stream) {
    releaseInto(stream.clock);
    releaseInto(stream.render);
    releaseInto(stream.client);
    releaseInto(stream.device);
    if (stream.bufferWanted) CloseHandle(stream.bufferWanted);
    // Everything goes back to its defaults; a null client is what start and the audio thread take
    // to mean that there is no device.
    stream = Stream{};
}

BOOL WasapiSound::start() {
    if (!opened_) return FALSE;
    std::lock_guard<std::mutex> lock(streamLock_);
    // Noted under the lock before the stream is looked at. Either reopen sees it after putting its
    // stream in place, or this call finds that stream and starts it, so a start is not missed
    // between the two.
    started_ = true;
    // Without a device the tune starts unheard; the stream found later is started by its thread.
    if (!stream_.client) return TRUE;
    const HRESULT result = stream_.client->Start();
    // AUDCLNT_E_NOT_STOPPED only says that the stream is already running. Any other error is left
    // to the audio thread, which drops the stream and looks for another; the caller still gets
    // TRUE, as the tune goes on unheard.
    if (FAILED(result) && result != AUDCLNT_E_NOT_STOPPED) {
        startFailed_ = result;
        SetEvent(wake_);
    }
    return TRUE;
}

std::uint64_t WasapiSound::periodFrames() const {
    std::lock_guard<std::mutex> lock(streamLock_);
    // The period is in 100 ns units: 100,000 of them, or 10 ms, make 441 frames.
    return static_cast<std::uint64_t>(stream_.period) * ModuleDecoder::kRate / 10'000'000;
}

std::string WasapiSound::description() const {
    std::lock_guard<std::mutex> lock(streamLock_);
    char text[200];
    std::snprintf(text, sizeof(text),
                  "WASAPI shared mode on the default output device, 44100 Hz 16-bit stereo%s, "
                  "buffer %.1f ms, period %.1f ms, timed by the engine's clock",
                  stream_.converted ? " converted by the engine" : "",
                  stream_.bufferFrames * 1000.0 / ModuleDecoder::kRate, stream_.period / 10'000.0);
    return text;
}

// Brings clock_ up to date with what the audio thread has done to the stream, then asks the engine
// for its position. The lock keeps the thread from releasing the stream during the question.
std::uint64_t WasapiSound::heardFrame() {
    if (!opened_) return lastHeard_;
    std::lock_guard<std::mutex> lock(streamLock_);
    // Pairs with the release stores in fill and renderUnheard. The clock does not go past this
    // count.
    const std::uint64_t written = framesWritten_.load(std::memory_order_acquire);
    const std::int64_t now = counterTicks();
    // Losses are passed on before reopenings, so that a stream lost and replaced between two looks
    // first freezes the old position and then starts the new count. Several losses in between are
    // told as one.
    if (lossesSeen_ != losses_) {
        lossesSeen_ = losses_;
        clock_.lost(now, written);
    }
    // A stream opened and lost again before this look leaves the clock lost.
    if (reopenedSeen_ != reopened_ && stream_.clock) {
        reopenedSeen_ = reopened_;
        clock_.restarted(streamBase_, stream_.frequency);
    }
    // With no stream, the clock runs on by the counter alone.
    if (!stream_.clock) return heardAtLeast(clock_.carried(now, written));
    UINT64 position = 0, stamp = 0;
    const HRESULT result = stream_.clock->GetPosition(&position, &stamp);
    // The counter is read again after the call, which may have taken a while, so that the reply is
    // set against the moment it came back. While reopen is still filling a new stream, clock_
    // counts as lost and passes over the position.
    const std::int64_t replied = counterTicks();
    const std::uint64_t heard = SUCCEEDED(result)
                                    ? clock_.replied({position, stamp, replied}, written)
                                    : clock_.carried(replied, written);
    return heardAtLeast(heard);
}

// Also clears up after an init that failed halfway, so each part is released only if it is there.
// The thread is joined first, because it uses the stream without the lock.
BOOL WasapiSound::free() {
    if (thread_.joinable()) {
        stopping_ = true;
        SetEvent(wake_);
        thread_.join();
    }
    if (stream_.client) stream_.client->Stop();
    // Unregistering comes before wake_ is closed, as a notification would otherwise signal a
    // closed handle.
    if (devices_ && watch_) devices_->UnregisterEndpointNotificationCallback(watch_);
    if (watch_) watch_->Release();
    watch_ = nullptr;
    releaseInto(devices_);
    release(stream_);
    if (wake_) CloseHandle(wake_);
    wake_ = nullptr;
    // The COM interfaces above have to be released before COM is shut down.
    if (comStarted_) CoUninitialize();
    comStarted_ = opened_ = started_ = false;
    defaultChanged_ = false;
    startFailed_ = S_OK;
    // The counts start level again, so the next init does not take an old loss for a new one.
    losses_ = reopened_ = lossesSeen_ = reopenedSeen_ = 0;
    streamBase_ = 0;
    forgetPlayback();
    framesWritten_.store(0);
    clock_ = AudioEngineClock(ModuleDecoder::kRate, 0);
    return TRUE;
}

// Goes between two states: with a stream it refills the buffer whenever the engine asks, without
// one it renders unheard and looks for a device. It reads stream_ without the lock, since no other
// thread replaces it while this one runs.
void WasapiSound::audioThread() {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // The show's frames must not starve the engine of its next period.
    DWORD task = 0;
    HANDLE characteristics = AvSetMmThreadCharacteristicsA("Pro Audio", &task);
    if (!characteristics) SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    std::int64_t retry = kFirstRetry, nextTry = 0;
    while (!stopping_) {
        if (stream_.client) {
            const HANDLE events[] = {stream_.bufferWanted, wake_};
            // The timeout covers a stream whose events stop coming: fill is then tried after 200
            // ms all the same, and its error tells of the loss.
            WaitForMultipleObjects(2, events, FALSE, 200);
            if (stopping_) break;
            // Both notes are taken and cleared before either is acted on, so one left over is not
            // held against the next stream. fill runs only if neither was set.
            const HRESULT startResult = startFailed_.exchange(S_OK);
            HRESULT result = S_OK;
            const bool moved = defaultChanged_.exchange(false);
            if (moved)
                lose("the default output device changed");
            else if (FAILED(startResult))
                lose(lossReason(startResult));
            else if (FAILED(result = fill()))
                lose(lossReason(result));
            if (!stream_.client) {
                // A new default is there at once; a lost device takes a moment to return.
                retry = kFirstRetry;
                nextTry = moved ? 0 : counterTicks() + retry;
            }
            continue;
        }
        renderUnheard();
        // A new default device cuts short the wait between looks.
        if (defaultChanged_.exchange(false)) nextTry = 0;
        if (counterTicks() >= nextTry) {
            if (reopen()) continue;
            // After a loss the looks come 0.5 s, then 0.75 s, then 1 s apart: the next step would
            // be 1.125 s, which the limit cuts.
            retry = std::min(retry * 3 / 2, kLastRetry);
            nextTry = counterTicks() + retry;
        }
        // Comes round every 5 ms, well within the 46 ms that 2048 frames rendered ahead last;
        // wake_ ends the wait early.
        WaitForSingleObject(wake_, 5);
    }
    if (characteristics) AvRevertMmThreadCharacteristics(characteristics);
    if (SUCCEEDED(com)) CoUninitialize();
}

// Needs a stream in place. Afterwards stream_.client is null, which sends the audio thread into
// its search.
void WasapiSound::lose(const std::string& why) {
    {
        std::lock_guard<std::mutex> lock(streamLock_);
        stream_.client->Stop();
        release(stream_);
        // Counted in the same hold of the lock as the release, so heardFrame cannot find the
        // stream gone without the loss.
        ++losses_;
    }
    lostAt_ = counterTicks();
    // renderUnheard measures the tune's pace from this frame and the moment above.
    writtenAtLoss_ = framesWritten_.load(std::memory_order_relaxed);
    OutputDebugStringA(("Sound: " + why +
                        "; the tune goes on unheard while the default output device is looked "
                        "for again")
                           .c_str());
}

// Keeps the module moving while nothing can play it: the samples are thrown away, but the frame
// counts advance as they would with a device.
void WasapiSound::renderUnheard() {
    const auto since =
        static_cast<std::uint64_t>(std::max<std::int64_t>(counterTicks() - lostAt_, 0));
    // One second after a loss at frame 100,000, this is 100,000 + 44,100 + 2048 = 146,148. Whole
    // chunks of 512 bring the count to 146,592.
    const std::uint64_t wanted = writtenAtLoss_ + since / 10'000'000 * ModuleDecoder::kRate +
                                 since % 10'000'000 * ModuleDecoder::kRate / 10'000'000 +
                                 kUnheardAhead;
    scratch_.resize(std::max<std::size_t>(scratch_.size(), kUnheardChunk * 2));
    std::uint64_t written = framesWritten_.load(std::memory_order_relaxed);
    while (written < wanted) {
        // Taken anew for each chunk, so that others who need the decoder can get in between.
        std::lock_guard<std::mutex> lock(decoderLock_);
        renderModule(scratch_.data(), kUnheardChunk);
        outputFrames_ += kUnheardChunk;
        written = outputFrames_;
        framesWritten_.store(written, std::memory_order_release);
    }
}

// Opens the new stream in a local first, without the lock, so that heardFrame is not held up while
// devices are being asked.
bool WasapiSound::reopen() {
    Stream stream;
    std::string failure;
    if (!open(stream, failure)) {
        release(stream);
        return false;
    }
    // The next frame rendered is the first of the new stream, so the engine's position 0 stands
    // for this one.
    const std::uint64_t base = framesWritten_.load(std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(streamLock_);
        // The interfaces pass to stream_ with the copy; the local must not be released after this.
        stream_ = stream;
    }
    scratch_.resize(std::max<std::size_t>(scratch_.size(), stream_.bufferFrames * 2));
    // The tune from where it stands fills the new buffer before the stream starts.
    HRESULT result = fill();
    if (SUCCEEDED(result) && started_) {
        result = stream_.client->Start();
        if (result == AUDCLNT_E_NOT_STOPPED) result = S_OK;  // start() came in between
    }
    {
        std::lock_guard<std::mutex> lock(streamLock_);
        if (FAILED(result)) {
            // Gone again before it played: the clock runs on unheard as before.
            release(stream_);
            return false;
        }
        // Only now is the clock told: until the stream plays, the tune's pace holds.
        streamBase_ = base;
        ++reopened_;
    }
    char text[160];
    std::snprintf(text, sizeof(text),
                  "Sound: an output device is back; the tune goes on in it after %.2f s of output "
                  "(WASAPI shared mode, buffer %.1f ms, period %.1f ms)",
                  static_cast<double>(base) / ModuleDecoder::kRate,
                  stream_.bufferFrames * 1000.0 / ModuleDecoder::kRate, stream_.period / 10'000.0);
    OutputDebugStringA(text);
    return true;
}

// Tops up the free part of the buffer. An error is returned to the caller, which gives up the
// stream for it.
HRESULT WasapiSound::fill() {
    UINT32 padding = 0;
    HRESULT result = stream_.client->GetCurrentPadding(&padding);
    if (FAILED(result)) return result;
    // Only what has been played since the last time is free: a buffer of 1764 frames with 1323
    // still queued takes 441. The min keeps the unsigned difference from wrapping.
    const UINT32 frames = stream_.bufferFrames - std::min(padding, stream_.bufferFrames);
    if (frames == 0) return S_OK;
    BYTE* data = nullptr;
    if (FAILED(result = stream_.render->GetBuffer(frames, &data))) return result;
    std::uint64_t written = 0;
    {
        // The count of frames out moves with the render it counts, so a module
        // swapped in by musicLoad starts its rows at the right frame.
        std::lock_guard<std::mutex> lock(decoderLock_);
        // scratch_ holds two values a frame for the whole buffer, as sized by init and reopen, so
        // the frames asked for fit.
        renderModule(scratch_.data(), frames);
        outputFrames_ += frames;
        written = outputFrames_;
    }
    auto* samples = reinterpret_cast<std::int16_t*>(data);
    // The conversion runs after decoderLock_ is let go, which keeps the hold on the decoder short.
    for (std::size_t i = 0; i < std::size_t{frames} * 2; ++i) samples[i] = toSample(scratch_[i]);
    if (FAILED(result = stream_.render->ReleaseBuffer(frames, 0))) return result;
    // Moved on only once the engine has the frames, so heardFrame's upper limit does not count any
    // it was not given.
    framesWritten_.store(written, std::memory_order_release);
    return S_OK;
}
