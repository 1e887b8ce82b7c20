/*
 * Plays the module decoder's output through a PulseAudio stream, rendering in libpulse's write
 * callback and feeding the server's timing replies to the clock that tells the heard frame.
 * Opening builds mainloop, context and stream in that order, then starts a keeper thread that
 * sleeps until the server is lost. From then on the keeper renders the tune unheard and retries
 * the connection, until the write callback finds a new stream being read and takes the rendering
 * back. The mainloop's lock guards context and stream, audio_ the decoder and the choice of who
 * renders, keeperLock_ the keeper's wake flags. The mainloop's lock is taken before either of the
 * others.
 */
#include "platform/pulse/pulse_sound.h"

#include <pulse/pulseaudio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/api/win32_api.h"
#include "platform/player/module_decoder.h"

namespace {

// Two 4-byte floats make a stereo frame of 8 bytes, so a request for 4096 bytes is 512 frames.
constexpr std::size_t kFrameBytes = 2 * sizeof(float);
constexpr pa_usec_t kAnswerTimeoutUs = 3 * PA_USEC_PER_SEC;
// How long start() waits at most for the server to take the stream, and how
// often it asks meanwhile.
constexpr pa_usec_t kStartWaitUs = 2 * PA_USEC_PER_SEC;
constexpr pa_usec_t kStartPollUs = 5 * PA_USEC_PER_MSEC;
// After the server is gone: how far ahead of the heard frame the tune is rendered.
constexpr std::uint32_t kUnheardChunk = 512;
// About 46 ms at 44100 Hz. The clock never passes the frames handed over, so this lead has to
// outlast the keeper's 5 ms sleeps or the heard position would stick.
constexpr std::uint64_t kUnheardAhead = 2048;
// After the server is gone: the first look for it again, and the longest
// wait between looks.
constexpr std::chrono::milliseconds kFirstRetry{500};
constexpr std::chrono::milliseconds kLastRetry{1000};
constexpr const char* kClientName = "SPIRALUX";
// The audio thread's niceness, where the system allows it.
constexpr int kAudioNice = -10;

// libpulse takes PULSE_LATENCY_MSEC over what the program asks: one below the
// floor is raised to it before any stream is made.
void raiseLatencyRequest() {
    const char* asked = std::getenv("PULSE_LATENCY_MSEC");
    if (!asked || !*asked) return;
    char* end = nullptr;
    const long ms = std::strtol(asked, &end, 10);
    // Text that is not wholly a number, zero and negative values are left as they are; so is a
    // value already at the floor or above.
    if (*end != '\0' || ms <= 0 || ms >= long{PulseSound::kLatencyFloorMs}) return;
    const std::string floor = std::to_string(PulseSound::kLatencyFloorMs);
    OutputDebugStringA(("Sound: PULSE_LATENCY_MSEC=" + std::string(asked) +
                        " is less than this program can be fed at without breaking up; " + floor +
                        " ms asked for instead")
                           .c_str());
    setenv("PULSE_LATENCY_MSEC", floor.c_str(), 1);
}

// Wall time, needed because libpulse stamps its timing replies with it; the rest of the timing
// here runs on the steady clock.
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

// The mainloop's wait lets go of the lock while it sleeps, which is what allows callbacks to run
// and change the state tested here. A callback that changes such a state must signal the mainloop,
// or the change goes unnoticed until the timer fires. Not for use on libpulse's own thread, which
// would then wait for itself.
template <class Ready, class Failed>
bool PulseSound::waitFor(Ready ready, Failed failed, std::uint64_t timeoutUs) {
    bool timedOut = false;
    struct Timeout {
        pa_threaded_mainloop* mainloop;
        bool* timedOut;
    } timeout{mainloop_, &timedOut};
    pa_time_event* timer = pa_context_rttime_new(
        context_, pa_rtclock_now() + timeoutUs,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
            auto* t = static_cast<Timeout*>(data);
            *t->timedOut = true;
            pa_threaded_mainloop_signal(t->mainloop, 0);
        },
        &timeout);
    while (!ready() && !failed() && !timedOut) pa_threaded_mainloop_wait(mainloop_);
    // The timer points at locals of this call, so it has to go before the return; the lock held
    // here keeps it from firing meanwhile.
    pa_threaded_mainloop_get_api(mainloop_)->time_free(timer);
    // Asked afresh, so a state that became ready just as the time ran out still counts as success.
    return ready();
}

BOOL PulseSound::init(int, DWORD, DWORD, HWND) {
    if (open_) return TRUE;
    failure_.clear();
    raiseLatencyRequest();
    mainloop_ = pa_threaded_mainloop_new();
    if (!mainloop_) {
        failure_ = "libpulse could not make its thread";
        return FALSE;
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), kClientName);
    // Set before connecting, so that no change of state goes by without a signal.
    pa_context_set_state_callback(context_, contextState, this);
    // Only a server that already runs: none is started for us.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(mainloop_) < 0) {
        // The error text must be fetched before free() lets go of the context it is read from.
        failure_ = pa_strerror(pa_context_errno(context_));
        free();
        return FALSE;
    }
    // libpulse's thread runs from here on, so context and stream are touched under its lock.
    pa_threaded_mainloop_lock(mainloop_);
    const bool connected =
        waitFor([&] { return pa_context_get_state(context_) == PA_CONTEXT_READY; },
                [&] { return contextFailed(pa_context_get_state(context_)); }, kAnswerTimeoutUs);
    const char* const noAnswer = "the sound server did not answer within 3 s";
    // After a timeout libpulse has no error to quote, so the text is set here. After a real
    // failure failure_ stays empty and is filled from the context's error below.
    if (!connected && !contextFailed(pa_context_get_state(context_))) failure_ = noAnswer;
    // Made before the stream, whose callbacks use the clock as soon as the server asks for data.
    clock_ = std::make_unique<ServerClock>(ModuleDecoder::kRate);
    if (connected) stream_ = openStream();
    if (stream_ &&
        !waitFor([&] { return pa_stream_get_state(stream_) == PA_STREAM_READY; },
                 [&] { return streamFailed(pa_stream_get_state(stream_)); }, kAnswerTimeoutUs)) {
        if (!streamFailed(pa_stream_get_state(stream_))) failure_ = noAnswer;
        dropStream();
    }
    if (!stream_ && failure_.empty()) failure_ = pa_strerror(pa_context_errno(context_));
    if (stream_) keepAboveFloor();
    if (stream_) {
        serverName_ = pa_context_get_server(context_) ? pa_context_get_server(context_) : "";
        // Until this is set, the state callbacks do not report a failure as a lost server; a
        // failure during init is left to the waits above.
        started_ = true;
    }
    pa_threaded_mainloop_unlock(mainloop_);
    if (!stream_) {
        // Called after the unlock, since free() takes the lock itself and then stops the mainloop,
        // which must not be done with the lock held.
        free();
        return FALSE;
    }
    open_ = true;
    // Started last, so a failed init has no thread to join. A loss between the unlock and this
    // line is not missed: serverGone_ stays set and the keeper tests it before it sleeps.
    keeper_ = std::thread([this] { keepTime(); });
    return TRUE;
}

// Needs the mainloop's lock: init holds it, and contextState has it by running as a callback. The
// stream returned is still connecting; null means it could not be made or asked for.
pa_stream* PulseSound::openStream() {
    const pa_sample_spec format = {PA_SAMPLE_FLOAT32NE, ModuleDecoder::kRate, 2};
    pa_stream* stream = pa_stream_new(context_, "tune", &format, nullptr);
    if (!stream) return nullptr;
    // Counts from the new stream's own frame 0, which write() needs to place that stream within
    // the whole output.
    streamFrames_ = 0;
    pa_stream_set_state_callback(stream, streamState, this);
    pa_stream_set_write_callback(stream, streamWrite, this);
    pa_stream_set_latency_update_callback(stream, streamLatency, this);
    pa_stream_set_underflow_callback(stream, streamUnderflow, this);
    pa_buffer_attr wanted;
    // The value -1 leaves a field to the server. Only tlength is asked for: 60 ms at 44100 Hz is
    // 2646 frames, or 21168 bytes.
    wanted.maxlength = static_cast<std::uint32_t>(-1);
    wanted.tlength =
        static_cast<std::uint32_t>(pa_usec_to_bytes(kTargetLatencyMs * PA_USEC_PER_MSEC, &format));
    wanted.prebuf = static_cast<std::uint32_t>(-1);
    wanted.minreq = static_cast<std::uint32_t>(-1);
    wanted.fragsize = static_cast<std::uint32_t>(-1);
    // ADJUST_LATENCY makes tlength stand for the whole latency, the sink's share included.
    // AUTO_TIMING_UPDATE has libpulse ask for timing regularly, which keeps streamLatency()
    // supplied with replies.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream, nullptr, &wanted, flags, nullptr, nullptr) < 0) {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        return nullptr;
    }
    return stream;
}

// Asks once for a larger buffer when the grant is too small, and waits for the answer. Success is
// not checked: the stream goes on with whatever buffer it then has.
void PulseSound::keepAboveFloor() {
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_);
    const pa_sample_spec* format = pa_stream_get_sample_spec(stream_);
    // A grant at the floor's request keeps about two thirds of it in the
    // stream's buffer, the rest in the sink's.
    const pa_usec_t least = kLatencyFloorMs * PA_USEC_PER_MSEC * 2 / 3;
    if (!granted || !format || pa_bytes_to_usec(granted->tlength, format) >= least) return;
    OutputDebugStringA(
        ("Sound: the sound server granted a " +
         std::to_string(pa_bytes_to_usec(granted->tlength, format) / PA_USEC_PER_MSEC) +
         " ms buffer, less than this program can be fed at without breaking up; " +
         std::to_string(kLatencyFloorMs) + " ms asked for instead")
            .c_str());
    pa_buffer_attr wanted = *granted;
    wanted.tlength =
        static_cast<std::uint32_t>(pa_usec_to_bytes(kLatencyFloorMs * PA_USEC_PER_MSEC, format));
    // Left to the server again, so that it derives both from the new tlength instead of keeping
    // those that went with the smaller buffer.
    wanted.minreq = static_cast<std::uint32_t>(-1);
    wanted.prebuf = static_cast<std::uint32_t>(-1);
    // Just wakes the wait below, which looks at the operation's state and not at the result passed
    // here.
    const auto done = [](pa_stream*, int, void* self) {
        pa_threaded_mainloop_signal(static_cast<PulseSound*>(self)->mainloop_, 0);
    };
    if (pa_operation* asked = pa_stream_set_buffer_attr(stream_, &wanted, done, this)) {
        waitFor([&] { return pa_operation_get_state(asked) != PA_OPERATION_RUNNING; },
                [] { return false; }, kAnswerTimeoutUs);
        pa_operation_unref(asked);
    }
}

// Needs the mainloop's lock. The callbacks are cleared first, so the state change caused by our
// own disconnect is not taken for a lost server.
void PulseSound::dropStream() {
    if (!stream_) return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
}

// Follows dropStream(), since a stream lives on its context. The callback is cleared before the
// disconnect for the same reason as there.
void PulseSound::dropContext() {
    if (!context_) return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

// Begins one try and returns without waiting; the keeper calls it with the mainloop's lock held.
// contextState() opens the stream once the context is ready, and write() ends the try when the
// server reads from it. While reconnecting_ is set, failures go to tryFailed_ instead of
// serverLost().
void PulseSound::reconnect() {
    dropStream();
    dropContext();
    reconnecting_ = true;
    // serverReads_ still speaks of the old stream; left set, it would move the tune into the new
    // one before the server had taken anything from it.
    tryFailed_ = serverReads_ = false;
    tryStartedUs_ = pa_rtclock_now();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), kClientName);
    if (!context_) {
        tryFailed_ = true;
        return;
    }
    pa_context_set_state_callback(context_, contextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        tryFailed_ = true;
}

std::string PulseSound::description() const {
    if (!stream_) return "no stream";
    pa_threaded_mainloop_lock(mainloop_);
    std::string text = describeLocked();
    pa_threaded_mainloop_unlock(mainloop_);
    return text;
}

// Needs a stream and the mainloop's lock. It is separate from description() because write() calls
// it from a callback, where the lock is already held and must not be taken again.
std::string PulseSound::describeLocked() const {
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_);
    const pa_sample_spec* format = pa_stream_get_sample_spec(stream_);
    // Whole milliseconds, rounded down: 21168 bytes give 60.
    const auto ms = [&](std::uint32_t bytes) {
        return std::to_string(pa_bytes_to_usec(bytes, format) / PA_USEC_PER_MSEC);
    };
    return "playing through the sound server " +
           (serverName_.empty() ? std::string("(default)") : serverName_) +
           ", timed by its clock (stream buffer " +
           (granted ? ms(granted->tlength) + " ms, refilled by " + ms(granted->minreq)
                    : std::string("?")) +
           " ms)";
}

BOOL PulseSound::start() {
    if (!open_) return FALSE;
    // A sink that ran idle may have rendered far ahead (a fresh null sink: up
    // to 2 s) and takes nothing from a new stream until that has played out.
    // The tune waits for it, so the first row is not queued behind silence.
    pa_threaded_mainloop_lock(mainloop_);
    const pa_usec_t deadline = pa_rtclock_now() + kStartWaitUs;
    while (stream_ && !serverReads_ && !clock_->isLost() && pa_rtclock_now() < deadline) {
        // The answer arrives through streamLatency(), which sets serverReads_ and signals.
        // Dropping the reference at once does not cancel the request.
        if (pa_operation* asked = pa_stream_update_timing_info(stream_, nullptr, nullptr))
            pa_operation_unref(asked);
        waitFor([&] { return serverReads_; }, [&] { return clock_->isLost(); }, kStartPollUs);
    }
    // Reached as well when the wait ran out or the server was lost; start() succeeds all the same
    // and the tune goes on.
    pa_threaded_mainloop_unlock(mainloop_);
    return TRUE;
}

std::uint64_t PulseSound::heardFrame() {
    // There is no clock before init or after free().
    if (!clock_) return lastHeard_;
    return heardAtLeast(clock_->heardFrame(steadyNowNs()));
}

// Also clears up after a failed init, and may be called when nothing is open. The keeper is joined
// first because it uses the mainloop and the clock, and without the mainloop's lock held, because
// the keeper may need that lock to finish its round.
BOOL PulseSound::free() {
    if (keeper_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(keeperLock_);
            // Set under the lock, so the keeper cannot test it, miss the change and then sleep
            // through the wake.
            stopping_ = true;
        }
        keeperWake_.notify_all();
        keeper_.join();
    }
    if (mainloop_) {
        pa_threaded_mainloop_lock(mainloop_);
        dropStream();
        dropContext();
        pa_threaded_mainloop_unlock(mainloop_);
        // Stopping waits for libpulse's thread to end, and that thread may need the lock, hence
        // the unlock before it.
        pa_threaded_mainloop_stop(mainloop_);
        pa_threaded_mainloop_free(mainloop_);
        mainloop_ = nullptr;
    }
    forgetPlayback();
    // Safe to drop only now that neither the keeper nor a callback is left to use it.
    clock_.reset();
    // Back to the state of a new object, so init can be called again.
    serverGone_ = stopping_ = priorityAsked_ = serverReads_ = false;
    reconnecting_ = tryFailed_ = open_ = started_ = false;
    streamPlaysTune_ = true;
    streamFrames_ = 0;
    return TRUE;
}

// Runs on libpulse's thread with the mainloop's lock held. What a failure means depends on the
// phase: during a reconnect it ends that try, after init it is a loss, and during init only the
// signal at the end matters, as it wakes waitFor().
void PulseSound::contextState(pa_context* context, void* self) {
    auto* sound = static_cast<PulseSound*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (context == sound->context_) {
        if (sound->reconnecting_) {
            // A server answers again: the new stream is asked for at once.
            if (state == PA_CONTEXT_READY && !sound->stream_) {
                sound->stream_ = sound->openStream();
                if (!sound->stream_) sound->tryFailed_ = true;
            } else if (contextFailed(state)) {
                sound->tryFailed_ = true;
            }
        } else if (sound->started_ && contextFailed(state)) {
            sound->serverLost();
        }
    }
    pa_threaded_mainloop_signal(sound->mainloop_, 0);
}

// Sorts failures by phase as contextState() does. A dying server may fail both stream and context;
// serverLost() acts on the first report.
void PulseSound::streamState(pa_stream* stream, void* self) {
    auto* sound = static_cast<PulseSound*>(self);
    if (stream == sound->stream_ && streamFailed(pa_stream_get_state(stream))) {
        if (sound->reconnecting_)
            sound->tryFailed_ = true;
        else if (sound->started_)
            sound->serverLost();
    }
    pa_threaded_mainloop_signal(sound->mainloop_, 0);
}

void PulseSound::streamWrite(pa_stream* stream, std::size_t bytes, void* self) {
    static_cast<PulseSound*>(self)->write(stream, bytes);
}

void PulseSound::write(pa_stream* stream, std::size_t bytes) {
    if (stream != stream_) return;
    if (!priorityAsked_) {
        // libpulse's thread renders the tune: ask that a busy machine let it
        // run first (allowed where the user may raise priority; else it stays).
        priorityAsked_ = true;
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kAudioNice);
    }
    // Rounded down to whole frames; a request smaller than one frame is ignored.
    const std::size_t frames = bytes / kFrameBytes;
    if (frames == 0) return;
    // Rendered straight into the block libpulse hands the server, so nothing
    // is copied on the way; into a buffer of our own when it offers less.
    float* out = nullptr;
    void* block = nullptr;
    std::size_t blockBytes = frames * kFrameBytes;
    // libpulse may lower blockBytes to what it can offer, so the size is checked again before the
    // block is used.
    if (pa_stream_begin_write(stream, &block, &blockBytes) == 0 && block &&
        blockBytes >= frames * kFrameBytes) {
        out = static_cast<float*>(block);
    } else {
        if (block) pa_stream_cancel_write(stream);
        // Can be reused at the next call, because pa_stream_write() copies the data when it is
        // given no free callback.
        scratch_.resize(frames * 2);
        out = scratch_.data();
    }
    bool tune = false, back = false;
    {
        // Held from the choice through the rendering, so this thread and the keeper cannot both
        // advance the decoder.
        std::lock_guard<std::mutex> lock(audio_);
        // The base passed on is the output frame that the stream's frame 0 would have been. With
        // 100000 frames handed and 4000 frames of silence written, it is 96000, so stream frame
        // 4000 is output frame 100000.
        if (!streamPlaysTune_ && reconnecting_ && serverReads_) {
            // The server takes the new stream: the tune goes on in it from
            // the next frame not yet rendered unheard.
            clock_->rejoin(steadyNowNs(),
                           static_cast<std::int64_t>(clock_->framesHanded() - streamFrames_));
            // The keeper reads this under audio_ and stops rendering once it is set.
            streamPlaysTune_ = true;
            reconnecting_ = false;
            back = true;
        }
        tune = streamPlaysTune_;
        if (tune) {
            renderModule(out, frames);
            outputFrames_ += frames;
        }
    }
    // Until the server takes a new stream it is fed silence, and asked
    // meanwhile whether it reads.
    if (!tune) std::fill(out, out + frames * 2, 0.0f);
    pa_stream_write(stream, out, frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
    // Silence counts too, since the server's read index covers everything written to the stream.
    streamFrames_ += frames;
    if (tune) {
        // Only the tune's frames count as handed, so silence never moves the position.
        clock_->handed(static_cast<std::uint32_t>(frames));
    } else if (pa_operation* asked = pa_stream_update_timing_info(stream, nullptr, nullptr)) {
        pa_operation_unref(asked);
    }
    if (back) OutputDebugStringA(("Sound: the sound server is back; " + describeLocked()).c_str());
}

// Called for each timing update, whether asked for here or sent by libpulse on its own.
void PulseSound::streamLatency(pa_stream* stream, void* self) {
    auto* sound = static_cast<PulseSound*>(self);
    if (stream != sound->stream_) return;
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    // When the read index cannot be relied on the reply is dropped, and the clock runs on from its
    // last anchor.
    if (!timing || timing->read_index_corrupt) return;
    // An index above zero shows that the server has begun to take data; start() waits for this,
    // and so does write() after a reconnect.
    if (timing->read_index > 0 && !sound->serverReads_) {
        sound->serverReads_ = true;
        pa_threaded_mainloop_signal(sound->mainloop_, 0);
    }
    // A new stream not yet carrying the tune tells nothing of what is heard.
    {
        std::lock_guard<std::mutex> lock(sound->audio_);
        if (!sound->streamPlaysTune_) return;
    }
    ServerTiming server;
    server.wallUs = std::int64_t{timing->timestamp.tv_sec} * 1'000'000 + timing->timestamp.tv_usec;
    server.readIndexBytes = timing->read_index;
    server.sinkUs = timing->sink_usec;
    server.playing = timing->playing != 0;
    // The reply's moment is on the system's wall clock; the player runs on the steady one.
    const TimingReply reply =
        timingReplyOf(server, realtimeNowNs(), steadyNowNs(), kFrameBytes, ModuleDecoder::kRate);
    sound->clock_->replied(reply);
}

// Holds the clock at the present frame. While the server is lost the clock ignores this, so an
// underflow in the silent new stream does no harm.
void PulseSound::streamUnderflow(pa_stream* stream, void* self) {
    auto* sound = static_cast<PulseSound*>(self);
    if (stream == sound->stream_) sound->clock_->stalled(steadyNowNs());
}

// Runs on libpulse's thread. streamPlaysTune_ doubles as the mark of a loss already handled, so a
// second report returns early.
void PulseSound::serverLost() {
    {
        std::lock_guard<std::mutex> lock(audio_);
        if (!streamPlaysTune_) return;
        streamPlaysTune_ = false;
    }
    // The clock must run free before the keeper wakes, since the keeper takes its pace from it.
    clock_->lost(steadyNowNs());
    OutputDebugStringA(
        "Sound: the sound server went away; the tune goes on unheard while a server is looked "
        "for again");
    {
        std::lock_guard<std::mutex> lock(keeperLock_);
        serverGone_ = true;
    }
    keeperWake_.notify_all();
}

// Sleeps until a loss, then loops about every 5 ms: render up to the lead, see whether write() has
// taken the tune back, and start a new try when one is due.
void PulseSound::keepTime() {
    std::vector<float> buffer(kUnheardChunk * 2);
    std::unique_lock<std::mutex> lock(keeperLock_);
    while (true) {
        keeperWake_.wait(lock, [this] { return serverGone_ || stopping_; });
        if (stopping_) return;
        // Cleared at once, so that a later loss counts as a new one and wakes the next wait.
        serverGone_ = false;
        // The first look a little after the loss (a restart takes a moment),
        // then less often, never less than once a second.
        auto retry = kFirstRetry;
        auto nextTry = std::chrono::steady_clock::now() + retry;
        bool back = false;
        while (!back) {
            // Not held while working: serverLost() takes this lock with the mainloop's lock
            // already held, so asking for the mainloop's lock below while keeping this one could
            // deadlock.
            lock.unlock();
            // With frame 10000 heard and 10100 handed, the goal is 12048 and four chunks are
            // rendered, up to 12148.
            const std::uint64_t wanted = clock_->heardFrame(steadyNowNs()) + kUnheardAhead;
            while (clock_->framesHanded() < wanted) {
                // Taken anew for each chunk, so write() can step in between two of them;
                // streamPlaysTune_ is therefore tested each time.
                std::lock_guard<std::mutex> audio(audio_);
                if (streamPlaysTune_) {
                    back = true;
                    break;
                }
                renderModule(buffer.data(), kUnheardChunk);
                outputFrames_ += kUnheardChunk;
                // Counted before audio_ is released, so write() sees these frames when it works
                // out where the new stream joins.
                clock_->handed(kUnheardChunk);
            }
            if (!back) {
                // The loop above does not look when no chunk was due, so the question is asked
                // here too.
                std::lock_guard<std::mutex> audio(audio_);
                back = streamPlaysTune_;
            }
            if (!back && std::chrono::steady_clock::now() >= nextTry) {
                pa_threaded_mainloop_lock(mainloop_);
                // A try the server never took within the answer's time is given up.
                if (!reconnecting_ || tryFailed_ ||
                    pa_rtclock_now() - tryStartedUs_ > kAnswerTimeoutUs)
                    reconnect();
                pa_threaded_mainloop_unlock(mainloop_);
                // The waits grow from 500 to 750 ms and then stay at 1000, as 1125 is cut to the
                // limit.
                retry = std::min(retry * 3 / 2, kLastRetry);
                nextTry = std::chrono::steady_clock::now() + retry;
            }
            lock.lock();
            if (stopping_) return;
            // In 5 ms about 220 frames are heard, well within the lead of 2048. A stop ends the
            // sleep early.
            if (!back)
                keeperWake_.wait_for(lock, std::chrono::milliseconds(5),
                                     [this] { return stopping_; });
            if (stopping_) return;
        }
    }
}
