/*
 * Plays the module through one PulseAudio stream. libpulse's thread asks for bytes, write()
 * renders them and hands them over, and timing replies and underflows steer clock_, which gives
 * the heard frame. If the server fails, serverLost() sets the clock running freely and wakes the
 * unheard_ thread, which renders on at that clock's pace. audio_ keeps loading and the two
 * rendering threads apart, unheardLock_ covers the flags the unheard_ thread waits on, and the
 * mainloop's lock covers the libpulse objects.
 */
#include "platform/pulse/pulse_sound.h"

#include <pulse/pulseaudio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "platform/player/module_decoder.h"

namespace {

// Two float channels make 8 bytes, so a request for 3840 bytes is 480 frames.
constexpr std::size_t kFrameBytes = 2 * sizeof(float);
constexpr pa_usec_t kAnswerTimeoutUs = 3 * PA_USEC_PER_SEC;
// How long start() waits at most for the server to take the stream, and how
// often it asks meanwhile.
constexpr pa_usec_t kStartWaitUs = 2 * PA_USEC_PER_SEC;
constexpr pa_usec_t kStartPollUs = 5 * PA_USEC_PER_MSEC;
// After the server is gone: how far ahead of the heard frame the tune is rendered.
constexpr std::uint32_t kUnheardChunk = 512;
// About 46 ms at 44100 Hz, several times the 5 ms pause between two rounds of renderUnheard().
constexpr std::uint64_t kUnheardAhead = 2048;
// The audio thread's niceness, where the system allows it.
constexpr int kAudioNice = -10;

std::int64_t realtimeNowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

bool contextFailed(pa_context_state_t state) {
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

bool streamFailed(pa_stream_state_t state) {
    return state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
}

}  // namespace

PulseSound::~PulseSound() {
    free();
}

// The mainloop's wait gives up the lock while it sleeps, so callbacks can run and change what the
// conditions look at; they are tested again with the lock held after each signal, whatever it was
// for.
template <class Ready, class Failed>
bool PulseSound::waitFor(Ready ready, Failed failed, std::uint64_t timeoutUs) {
    bool timedOut = false;
    struct Timeout {
        pa_threaded_mainloop* mainloop;
        bool* timedOut;
    } timeout{mainloop_, &timedOut};
    // The mainloop's wait has no time limit of its own, so a timer sets the flag and signals.
    pa_time_event* timer = pa_context_rttime_new(
        context_, pa_rtclock_now() + timeoutUs,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
            auto* t = static_cast<Timeout*>(data);
            *t->timedOut = true;
            pa_threaded_mainloop_signal(t->mainloop, 0);
        },
        &timeout);
    while (!ready() && !failed() && !timedOut) pa_threaded_mainloop_wait(mainloop_);
    // The timer points into this stack frame, so it is freed before the function returns and while
    // the lock still keeps its callback out.
    pa_threaded_mainloop_get_api(mainloop_)->time_free(timer);
    // Asked once more, because the awaited state may have come together with the time-out.
    return ready();
}

BOOL PulseSound::init(int, DWORD, DWORD, HWND) {
    if (stream_) return TRUE;
    failure_.clear();
    mainloop_ = pa_threaded_mainloop_new();
    if (!mainloop_) {
        failure_ = "libpulse could not make its thread";
        return FALSE;
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), "SPIRALUX");
    pa_context_set_state_callback(context_, contextState, this);
    // Only a server that already runs: none is started for us.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(mainloop_) < 0) {
        failure_ = pa_strerror(pa_context_errno(context_));
        free();
        return FALSE;
    }
    pa_threaded_mainloop_lock(mainloop_);
    const bool connected =
        waitFor([&] { return pa_context_get_state(context_) == PA_CONTEXT_READY; },
                [&] { return contextFailed(pa_context_get_state(context_)); }, kAnswerTimeoutUs);
    const char* const noAnswer = "the sound server did not answer within 3 s";
    // A time-out leaves no libpulse error to report, so it gets its own text. A context that
    // failed leaves failure_ empty here and is described by libpulse's error below.
    if (!connected && !contextFailed(pa_context_get_state(context_))) failure_ = noAnswer;
    pa_stream* stream = nullptr;
    const pa_sample_spec format = {PA_SAMPLE_FLOAT32NE, ModuleDecoder::kRate, 2};
    if (connected) {
        stream = pa_stream_new(context_, "tune", &format, nullptr);
    }
    if (stream) {
        pa_stream_set_state_callback(stream, streamState, this);
        pa_stream_set_write_callback(stream, streamWrite, this);
        pa_stream_set_latency_update_callback(stream, streamLatency, this);
        pa_stream_set_underflow_callback(stream, streamUnderflow, this);
        // Only the target length is chosen, the rest is left to the server: 60 ms at 44100 Hz is
        // 2646 frames, or 21168 bytes.
        pa_buffer_attr wanted;
        wanted.maxlength = static_cast<std::uint32_t>(-1);
        wanted.tlength = static_cast<std::uint32_t>(
            pa_usec_to_bytes(kTargetLatencyMs * PA_USEC_PER_MSEC, &format));
        wanted.prebuf = static_cast<std::uint32_t>(-1);
        wanted.minreq = static_cast<std::uint32_t>(-1);
        wanted.fragsize = static_cast<std::uint32_t>(-1);
        // The automatic updates bring streamLatency() its regular replies. With adjusted latency
        // the target covers the sink's buffer too, not the stream's alone.
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        // Made before the stream connects: the server may ask for data while waitFor() sleeps, and
        // write() uses the clock at once.
        clock_ = std::make_unique<ServerClock>(ModuleDecoder::kRate);
        if (pa_stream_connect_playback(stream, nullptr, &wanted, flags, nullptr, nullptr) < 0 ||
            !waitFor([&] { return pa_stream_get_state(stream) == PA_STREAM_READY; },
                     [&] { return streamFailed(pa_stream_get_state(stream)); },
                     kAnswerTimeoutUs)) {
            if (!streamFailed(pa_stream_get_state(stream))) failure_ = noAnswer;
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
    }
    if (!stream && failure_.empty()) failure_ = pa_strerror(pa_context_errno(context_));
    // Set only when the stream is ready. Until then the state callbacks merely signal, and a
    // failure is handled by the waits above instead of being taken for a lost server.
    stream_ = stream;
    if (stream_)
        serverName_ = pa_context_get_server(context_) ? pa_context_get_server(context_) : "";
    pa_threaded_mainloop_unlock(mainloop_);
    if (!stream_) {
        // Called after unlocking, since free() stops libpulse's thread and that must not be done
        // with the lock held.
        free();
        return FALSE;
    }
    // Started last, when the clock it reads exists. It sleeps until the server is lost or free()
    // ends it.
    unheard_ = std::thread([this] { renderUnheard(); });
    return TRUE;
}

std::string PulseSound::description() const {
    if (!stream_) return "no stream";
    pa_threaded_mainloop_lock(mainloop_);
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_);
    const pa_sample_spec* format = pa_stream_get_sample_spec(stream_);
    const auto ms = [&](std::uint32_t bytes) {
        return std::to_string(pa_bytes_to_usec(bytes, format) / PA_USEC_PER_MSEC);
    };
    std::string text = "playing through the sound server " +
                       (serverName_.empty() ? std::string("(default)") : serverName_) +
                       ", timed by its clock (stream buffer " +
                       (granted ? ms(granted->tlength) + " ms, refilled by " + ms(granted->minreq)
                                : std::string("?")) +
                       " ms)";
    pa_threaded_mainloop_unlock(mainloop_);
    return text;
}

BOOL PulseSound::start() {
    if (!stream_) return FALSE;
    // A sink that ran idle may have rendered far ahead (a fresh null sink: up
    // to 2 s) and takes nothing from a new stream until that has played out.
    // The tune waits for it, so the first row is not queued behind silence.
    pa_threaded_mainloop_lock(mainloop_);
    const pa_usec_t deadline = pa_rtclock_now() + kStartWaitUs;
    // Each round asks for new timing, then waits about 5 ms for streamLatency() to set
    // serverReads_. Running out of time is no failure: the tune then starts anyway.
    while (!serverReads_ && !clock_->isLost() && pa_rtclock_now() < deadline) {
        // Only our reference is dropped; the request goes on, and its reply arrives through the
        // latency callback.
        if (pa_operation* asked = pa_stream_update_timing_info(stream_, nullptr, nullptr))
            pa_operation_unref(asked);
        waitFor([&] { return serverReads_; }, [&] { return clock_->isLost(); }, kStartPollUs);
    }
    pa_threaded_mainloop_unlock(mainloop_);
    return TRUE;
}

std::uint64_t PulseSound::heardFrame() {
    // There is no clock before init or after free(), so the last known frame stands.
    if (!clock_) return lastHeard_;
    return heardAtLeast(clock_->heardFrame(steadyNowNs()));
}

BOOL PulseSound::free() {
    // The unheard_ thread ends first, because it uses clock_ and the decoder, which are both
    // released below.
    if (unheard_.joinable()) {
        {
            // Setting the flag under the lock keeps it from falling between the thread's test and
            // its sleep, where the wake-up would be missed.
            std::lock_guard<std::mutex> lock(unheardLock_);
            stopping_ = true;
        }
        unheardWake_.notify_all();
        unheard_.join();
    }
    if (mainloop_) {
        pa_threaded_mainloop_lock(mainloop_);
        if (stream_) {
            // The callbacks come off before disconnecting; otherwise the terminated state would
            // reach streamState() with stream_ still set and count as a lost server.
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
            pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        pa_threaded_mainloop_unlock(mainloop_);
        // Stopping waits for libpulse's thread to end, so no callback runs after this and the
        // playback state and clock can be dropped without locks.
        pa_threaded_mainloop_stop(mainloop_);
        pa_threaded_mainloop_free(mainloop_);
        mainloop_ = nullptr;
    }
    forgetPlayback();
    clock_.reset();
    serverGone_ = stopping_ = priorityAsked_ = serverReads_ = false;
    return TRUE;
}

void PulseSound::contextState(pa_context* context, void* self) {
    auto* sound = static_cast<PulseSound*>(self);
    if (sound->stream_ && contextFailed(pa_context_get_state(context))) sound->serverLost();
    pa_threaded_mainloop_signal(sound->mainloop_, 0);
}

void PulseSound::streamState(pa_stream* stream, void* self) {
    auto* sound = static_cast<PulseSound*>(self);
    if (sound->stream_ && streamFailed(pa_stream_get_state(stream))) sound->serverLost();
    pa_threaded_mainloop_signal(sound->mainloop_, 0);
}

void PulseSound::streamWrite(pa_stream* stream, std::size_t bytes, void* self) {
    static_cast<PulseSound*>(self)->write(stream, bytes);
}

void PulseSound::write(pa_stream* stream, std::size_t bytes) {
    // Once the server is lost, renderUnheard() alone carries the tune on; rendering here as well
    // would advance it twice.
    if (clock_->isLost()) return;
    if (!priorityAsked_) {
        // libpulse's thread renders the tune: ask that a busy machine let it
        // run first (allowed where the user may raise priority; else it stays).
        priorityAsked_ = true;
        // Linux keeps niceness per thread, so the thread's own id raises this thread and not the
        // whole program. That is why it is asked from inside the callback.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kAudioNice);
    }
    const std::size_t frames = bytes / kFrameBytes;
    if (frames == 0) return;
    scratch_.resize(frames * 2);
    {
        // Rendering and the frame count change under one lock, so musicLoad() takes a base that
        // matches what was rendered. The write stays outside, so a load waits for the render only.
        std::lock_guard<std::mutex> lock(audio_);
        renderModule(scratch_.data(), frames);
        outputFrames_ += frames;
    }
    // Without a free callback libpulse copies the data, so scratch_ can be used again for the next
    // request.
    pa_stream_write(stream, scratch_.data(), frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
    clock_->handed(static_cast<std::uint32_t>(frames));
}

void PulseSound::streamLatency(pa_stream* stream, void* self) {
    auto* sound = static_cast<PulseSound*>(self);
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    // With a corrupt read index the position is unknown, so the clock keeps its present anchor.
    if (!timing || timing->read_index_corrupt) return;
    ServerTiming server;
    server.wallUs = std::int64_t{timing->timestamp.tv_sec} * 1'000'000 + timing->timestamp.tv_usec;
    server.readIndexBytes = timing->read_index;
    server.sinkUs = timing->sink_usec;
    server.playing = timing->playing != 0;
    // The reply's moment is on the system's wall clock; the player runs on the steady one.
    const TimingReply reply =
        timingReplyOf(server, realtimeNowNs(), steadyNowNs(), kFrameBytes, ModuleDecoder::kRate);
    sound->clock_->replied(reply);
    // A read index above zero shows that the server has begun to take the stream. The first such
    // reply wakes start().
    if (timing->read_index > 0 && !sound->serverReads_) {
        sound->serverReads_ = true;
        pa_threaded_mainloop_signal(sound->mainloop_, 0);
    }
}

void PulseSound::streamUnderflow(pa_stream*, void* self) {
    static_cast<PulseSound*>(self)->clock_->stalled(steadyNowNs());
}

void PulseSound::serverLost() {
    // The clock goes first, so that when the unheard_ thread wakes it already finds a free-running
    // clock and not one held at an old anchor.
    clock_->lost(steadyNowNs());
    {
        std::lock_guard<std::mutex> lock(unheardLock_);
        serverGone_ = true;
    }
    unheardWake_.notify_all();
}

void PulseSound::renderUnheard() {
    std::vector<float> buffer(kUnheardChunk * 2);
    std::unique_lock<std::mutex> lock(unheardLock_);
    unheardWake_.wait(lock, [this] { return serverGone_ || stopping_; });
    while (!stopping_) {
        // Rendering happens without this lock, so serverLost() and free() need not wait for it.
        lock.unlock();
        // With frame 10000 heard and 10500 handed over, 12048 is wanted: four chunks bring the
        // count to 12548.
        const std::uint64_t wanted = clock_->heardFrame(steadyNowNs()) + kUnheardAhead;
        while (clock_->framesHanded() < wanted) {
            {
                std::lock_guard<std::mutex> audio(audio_);
                renderModule(buffer.data(), kUnheardChunk);
                outputFrames_ += kUnheardChunk;
            }
            // The count also lets the clock move on, since it never reports a frame beyond those
            // handed over.
            clock_->handed(kUnheardChunk);
        }
        lock.lock();
        // free() cuts this pause short through stopping_.
        unheardWake_.wait_for(lock, std::chrono::milliseconds(5), [this] { return stopping_; });
    }
}
