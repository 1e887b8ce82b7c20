// The real program's sound against the sound server's clock: runs the show
// with the Linux backends (the sound server's stream, or SDL's audio when
// DEMO_SOUND_SDL=1), notes every refresh wake-up and every position the show
// reads, and takes the server's own timing after every write of the stream,
// whichever path writes it. Prints
// - the sound path and the latency the server reports;
// - for every scene start and cue, how many refreshes after its row became
//   audible (by the server's clock) the show first read it;
// - the heard position's error against the server's audible position at each
//   read: median, p5 and p95;
// - where the server went away and came back, a new stream: when its sound
//   was first audible, and the scene starts and cues after that as above;
// - underflows; the time from start, and from the black pause's end, to the
//   tune's first audible frame; the longest wait between two refreshes after
//   the pause.
//
//   live-sound-probe [--seconds N] [--check] [--goals]
// ends the show with Escape N seconds after the tune starts (else it plays to
// its end). --check exits 1 unless the error's median is within 2 ms, its p5
// and p95 within 4 ms, the second scene was read, the tune was audible within
// 150 ms of the black pause's end and the show ended with code 0. --goals
// says which of the goals for a quiet machine were met.
//
// The server's timing is taken by defining pa_stream_write and friends here,
// in front of libpulse (the executable exports them), so the same probe sees
// the program's own stream and the one SDL's audio opens.
#include <SDL.h>
#include <dlfcn.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/timeline.h"
#include "platform/linux/linux_sound.h"
#include "platform/linux/sdl_display.h"
#include "platform/linux/sdl_window_system.h"
#include "platform/player/module_decoder.h"
#include "tests/live/probe_support.h"
#include "tests/tune_map.h"

namespace {

constexpr double kRate = ModuleDecoder::kRate;
// Replies come after every write; none for this long means the server is gone.
constexpr std::int64_t kStaleNs = 200'000'000;
// How much of the tune a stream that took over may be placed in.
constexpr std::uint64_t kPlacedFrames = 40 * ModuleDecoder::kRate;
constexpr std::size_t kFrameBytes = 2 * sizeof(float);

std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t realtimeNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// --- The server's side, from libpulse's threads -----------------------------

// One timing reply: the frame audible at `atNs` (steady clock) and whether it moved.
struct Reply {
    std::int64_t atNs;
    double audibleFrame;
    bool playing;
    std::int64_t sinkUs;
    std::int64_t bufferUs;  // written and not yet read
    double writtenFrame;    // the end of what was written
    // As libpulse gave it, for recording: wall clock of the reply and of its arrival.
    std::int64_t wallUs, wallNowNs, steadyNowNs, readIndex;
    std::size_t stream;  // which of the program's streams
};

// The frames the new stream's first sound is placed in the tune by.
constexpr std::size_t kMatchFrames = 256;
// Each playback stream the program opened, in order: a new one each time the
// server came back.
struct WrittenStream {
    pa_stream* handle = nullptr;
    std::uint64_t frames = 0;        // frames written to it
    std::int64_t firstSound = -1;    // its frame of the first non-zero sample written
    std::vector<float> firstSounds;  // kMatchFrames frames from there
};

std::mutex serverLock;
std::vector<WrittenStream> streams;
std::vector<Reply> replies;
std::uint64_t framesBeforeProgram = 0;   // SDL's path: frames written before its first callback
std::atomic<bool> sdlCalledBack{false};  // SDL's path: the program rendered once
bool sdlOffsetKnown = false;
std::atomic<std::uint32_t> underflows{0};
pa_stream_notify_cb_t programUnderflow = nullptr;
void* programUnderflowData = nullptr;

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void timingReplied(pa_stream* stream, int success, void* index) {
    if (!success) return;
    const pa_timing_info* t = pa_stream_get_timing_info(stream);
    if (!t || t->read_index_corrupt) return;
    const std::int64_t wallNs = std::int64_t{t->timestamp.tv_sec} * 1'000'000'000 +
                                std::int64_t{t->timestamp.tv_usec} * 1'000;
    Reply reply;
    reply.steadyNowNs = steadyNs();
    reply.wallNowNs = realtimeNs();
    reply.wallUs = wallNs / 1000;
    reply.readIndex = t->read_index;
    reply.atNs = reply.steadyNowNs - (reply.wallNowNs - wallNs);
    reply.audibleFrame = double(t->read_index) / kFrameBytes - double(t->sink_usec) * kRate / 1e6;
    reply.playing = t->playing != 0;
    reply.writtenFrame = double(t->write_index) / kFrameBytes;
    reply.sinkUs = static_cast<std::int64_t>(t->sink_usec);
    reply.bufferUs = static_cast<std::int64_t>(double(t->write_index - t->read_index) /
                                               kFrameBytes * 1e6 / kRate);
    reply.stream = reinterpret_cast<std::uintptr_t>(index);
    std::lock_guard<std::mutex> lock(serverLock);
    replies.push_back(reply);
}

std::vector<std::int64_t> underflowTimes;
void underflowed(pa_stream* stream, void*) {
    underflows.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(serverLock);
        underflowTimes.push_back(steadyNs());
    }
    if (programUnderflow) programUnderflow(stream, programUnderflowData);
}

}  // namespace

extern "C" {

// The program's stream installs its own; the probe counts and passes it on.
void pa_stream_set_underflow_callback(pa_stream* s, pa_stream_notify_cb_t cb, void* userdata) {
    static auto next = real<void (*)(pa_stream*, pa_stream_notify_cb_t, void*)>(
        "pa_stream_set_underflow_callback");
    programUnderflow = cb;
    programUnderflowData = userdata;
    next(s, cb ? underflowed : nullptr, userdata);
}

int pa_stream_connect_playback(pa_stream* s, const char* dev, const pa_buffer_attr* attr,
                               pa_stream_flags_t flags, const pa_cvolume* volume, pa_stream* sync) {
    static auto next =
        real<int (*)(pa_stream*, const char*, const pa_buffer_attr*, pa_stream_flags_t,
                     const pa_cvolume*, pa_stream*)>("pa_stream_connect_playback");
    {
        std::lock_guard<std::mutex> lock(serverLock);
        streams.push_back({});
        streams.back().handle = s;
    }
    static auto setUnderflow = real<void (*)(pa_stream*, pa_stream_notify_cb_t, void*)>(
        "pa_stream_set_underflow_callback");
    if (!programUnderflow) setUnderflow(s, underflowed, nullptr);
    return next(s, dev, attr, flags, volume, sync);
}

int pa_stream_write(pa_stream* s, const void* data, size_t bytes, pa_free_cb_t freeCb,
                    int64_t offset, pa_seek_mode_t seek) {
    static auto next =
        real<int (*)(pa_stream*, const void*, size_t, pa_free_cb_t, int64_t, pa_seek_mode_t)>(
            "pa_stream_write");
    std::size_t index = 0;
    bool watched = false;
    {
        std::lock_guard<std::mutex> lock(serverLock);
        watched = !streams.empty() && streams.back().handle == s;
        index = streams.size() - 1;
    }
    if (watched) {
        std::lock_guard<std::mutex> lock(serverLock);
        WrittenStream& stream = streams.back();
        if (index == 0 && !sdlOffsetKnown && sdlCalledBack.load()) {
            framesBeforeProgram = stream.frames;
            sdlOffsetKnown = true;
        }
        const auto* samples = static_cast<const float*>(data);
        const std::size_t count = bytes / sizeof(float);
        std::size_t from = count;
        if (stream.firstSound < 0) {
            for (std::size_t i = 0; i < count; ++i)
                if (samples[i] != 0.0f) {
                    stream.firstSound = static_cast<std::int64_t>(stream.frames + i / 2);
                    from = i - i % 2;
                    break;
                }
        } else {
            from = 0;
        }
        for (std::size_t i = from; i < count && stream.firstSounds.size() < 2 * kMatchFrames; ++i)
            stream.firstSounds.push_back(samples[i]);
        stream.frames += bytes / kFrameBytes;
    }
    const int result = next(s, data, bytes, freeCb, offset, seek);
    if (watched) {
        if (pa_operation* o = pa_stream_update_timing_info(
                s, timingReplied, reinterpret_cast<void*>(static_cast<std::uintptr_t>(index))))
            pa_operation_unref(o);
    }
    return result;
}
}

namespace {

// --- The program's side ------------------------------------------------------

class ProbeDisplay : public SdlDisplay {
  public:
    using SdlDisplay::SdlDisplay;
    std::vector<std::int64_t> wakeUps;
    std::function<void()> afterRefresh;

  protected:
    // The wake-up at each refresh, however the display paces.
    void refreshed() override {
        wakeUps.push_back(steadyNs());
        if (afterRefresh) afterRefresh();
    }
};

struct Read {
    std::int64_t atNs;
    DWORD position;
    std::uint64_t heardFrame;  // the program's output frame
    std::size_t wakeUp;        // index of the refresh wake-up it followed
};

class ProbeSound : public SoundSystem {
  public:
    explicit ProbeSound(ProbeDisplay& display) : display_(display) {}
    BOOL init(int d, DWORD f, DWORD fl, HWND w) override { return sound.init(d, f, fl, w); }
    HMUSIC musicLoad(BOOL m, const void* file, DWORD o, DWORD l, DWORD f) override {
        return sound.musicLoad(m, file, o, l, f);
    }
    BOOL start() override { return sound.start(); }
    BOOL musicPlay(HMUSIC music) override {
        playedAtNs = steadyNs();
        return sound.musicPlay(music);
    }
    DWORD channelGetPosition(DWORD handle) override {
        // As the program's backends do: the picture flipped last is on screen
        // before the frame reads the position.
        display_.flushScanOut();
        const std::int64_t at = steadyNs();
        const DWORD position = sound.channelGetPosition(handle);
        const std::uint64_t heard = sound.player() ? sound.player()->heardNow() : 0;
        reads.push_back(
            {at, position, heard, display_.wakeUps.empty() ? 0 : display_.wakeUps.size() - 1});
        return position;
    }
    BOOL slideVolume(int v, int l, int c) override { return sound.slideVolume(v, l, c); }
    DWORD isSliding() override { return sound.isSliding(); }
    BOOL free() override { return sound.free(); }

    LinuxSound sound;
    std::vector<Read> reads;
    std::int64_t playedAtNs = 0;

  private:
    ProbeDisplay& display_;
};

DWORD positionOf(std::uint32_t order, std::uint32_t row) {
    return order | (row << 16);
}

// The server's audible frame at `atNs`, from the latest reply at or before it.
bool audibleAt(const std::vector<Reply>& all, std::int64_t atNs, double* frame) {
    auto it = std::upper_bound(all.begin(), all.end(), atNs,
                               [](std::int64_t t, const Reply& r) { return t < r.atNs; });
    if (it == all.begin()) return false;
    const Reply& r = *(it - 1);
    // A stream that has stopped answering (its server gone) tells nothing.
    if (atNs - r.atNs > kStaleNs) return false;
    // It plays on at the sample rate, but never past what it has been given.
    *frame = std::min(r.audibleFrame + (r.playing ? double(atNs - r.atNs) * kRate / 1e9 : 0.0),
                      std::max(r.audibleFrame, r.writtenFrame));
    return true;
}

// Where the `match` frames first occur in `tune`, to the frame; -1 if nowhere.
std::int64_t placeInTune(const std::vector<float>& tune, const std::vector<float>& match) {
    if (match.size() < 2 * kMatchFrames) return -1;
    for (std::size_t at = 0; at + match.size() <= tune.size(); at += 2)
        if (std::equal(match.begin(), match.end(), tune.begin() + static_cast<long>(at)))
            return static_cast<std::int64_t>(at / 2);
    return -1;
}

// When the server's audible frame first reached `frame`.
bool audibleWhen(const std::vector<Reply>& all, double frame, std::int64_t* atNs) {
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Reply& r = all[i];
        if (r.audibleFrame >= frame) {
            *atNs = r.atNs;
            if (i > 0 && all[i - 1].playing && all[i - 1].stream == r.stream) {
                const Reply& p = all[i - 1];
                *atNs = std::min(r.atNs, p.atNs + static_cast<std::int64_t>(
                                                      (frame - p.audibleFrame) * 1e9 / kRate));
            }
            return true;
        }
    }
    return false;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t i = static_cast<std::size_t>(std::lround(p * double(values.size() - 1)));
    return values[i];
}

// Prints the longest wait between two refreshes from `fromNs` (the black
// pause's end: start() may hold the last black picture until the server takes
// the stream), and what the server played over it, between the timing replies
// on either side of the wait.
void reportLongestRefreshWait(const std::vector<std::int64_t>& wakeUps, std::int64_t fromNs,
                              const std::vector<Reply>& all) {
    std::int64_t gapFromNs = 0, gapToNs = 0;
    for (std::size_t i = 1; i < wakeUps.size(); ++i)
        if (wakeUps[i - 1] >= fromNs && wakeUps[i] - wakeUps[i - 1] > gapToNs - gapFromNs) {
            gapFromNs = wakeUps[i - 1];
            gapToNs = wakeUps[i];
        }
    std::printf("longest wait between refreshes: %.1f ms\n", double(gapToNs - gapFromNs) / 1e6);
    if (gapToNs == gapFromNs) return;

    const Reply* before = nullptr;
    const Reply* after = nullptr;
    std::size_t within = 0;
    for (const Reply& r : all) {
        if (r.atNs <= gapFromNs) before = &r;
        if (r.atNs > gapFromNs && r.atNs < gapToNs) ++within;
        if (r.atNs >= gapToNs && !after) after = &r;
    }
    std::size_t brokenUp = 0;
    {
        std::lock_guard<std::mutex> lock(serverLock);
        for (std::int64_t at : underflowTimes) brokenUp += at > gapFromNs && at < gapToNs;
    }
    if (before && after)
        std::printf(
            "over it the server played %.1f ms of sound in %.1f ms (%zu timing replies "
            "and %zu underflows within it)\n",
            (after->audibleFrame - before->audibleFrame) * 1000 / kRate,
            double(after->atNs - before->atNs) / 1e6, within, brokenUp);
}

}  // namespace

void observedCallback(void* userdata, Uint8* stream, int bytes) {
    sdlCalledBack.store(true);
    programCallback(userdata, stream, bytes);
}

int main(int argc, char** argv) {
    const std::int64_t startNs = steadyNs();
    double seconds = 0;
    bool check = false, goals = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
        if (std::strcmp(argv[i], "--check") == 0) check = true;
        if (std::strcmp(argv[i], "--goals") == 0) goals = true;
    }

    SdlWindowSystem windows;
    ProbeDisplay display(windows);
    ProbeSound sound(display);
    installWindowSystem(&windows);
    installDisplaySystem(&display);
    installSoundSystem(&sound);
    const TuneMap tune = mapTune(0.0f, kPlacedFrames);

    bool escaped = false;
    display.afterRefresh = [&] {
        if (!escaped && seconds > 0 && sound.playedAtNs != 0 &&
            steadyNs() - sound.playedAtNs >= static_cast<std::int64_t>(seconds * 1e9)) {
            windows.postMessage(mainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
            escaped = true;
        }
    };
    // A show that never starts its frames is ended rather than waited for.
    const int exitCode =
        runShowWithin(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>((seconds > 0 ? seconds : 140) + 20)));

    std::vector<Reply> all;
    std::vector<WrittenStream> written;
    std::int64_t firstSound = -1;
    std::uint64_t programOffset;
    {
        std::lock_guard<std::mutex> lock(serverLock);
        all = replies;
        written = streams;
        if (!written.empty()) firstSound = written[0].firstSound;
        programOffset = sdlOffsetKnown ? framesBeforeProgram : 0;
    }
    std::sort(all.begin(), all.end(),
              [](const Reply& a, const Reply& b) { return a.atNs < b.atNs; });
    std::printf("exit code %d; %zu refreshes, %zu reads, %zu timing replies\n", exitCode,
                display.wakeUps.size(), sound.reads.size(), all.size());
    if (all.empty() || firstSound < 0 || tune.leadingSilence < 0 || sound.playedAtNs == 0) {
        std::printf("FAIL: no sound reached a sound server (or the tune never started)\n");
        return 1;
    }
    std::vector<double> sinks, buffers;
    for (const Reply& r : all)
        if (r.playing) {
            sinks.push_back(double(r.sinkUs) / 1000);
            buffers.push_back(double(r.bufferUs) / 1000);
        }
    std::printf("server latency while playing: sink %.1f ms + stream buffer %.1f ms (medians)\n",
                percentile(sinks, 0.5), percentile(buffers, 0.5));

    if (std::getenv("SOUND_PROBE_VERBOSE"))
        for (const Reply& r : all)
            if (r.atNs > 0 && r.atNs < sound.playedAtNs + 1'000'000'000)
                std::printf(
                    "  reply at %+.1f ms: audible %.0f, playing %d, sink %lld us, buffer %lld us\n",
                    double(r.atNs - sound.playedAtNs) / 1e6, r.audibleFrame, r.playing,
                    static_cast<long long>(r.sinkUs), static_cast<long long>(r.bufferUs));
    if (const char* path = std::getenv("SOUND_PROBE_REPLIES"))
        if (FILE* file = std::fopen(path, "w")) {
            for (const Reply& r : all)
                std::fprintf(file, "%lld %lld %lld %lld %lld %d\n",
                             static_cast<long long>(r.wallUs), static_cast<long long>(r.wallNowNs),
                             static_cast<long long>(r.steadyNowNs),
                             static_cast<long long>(r.readIndex), static_cast<long long>(r.sinkUs),
                             r.playing ? 1 : 0);
            std::fclose(file);
        }
    // The tune's frame 0 in stream frames.
    const double tuneStart = double(firstSound - tune.leadingSilence);
    // A later stream's frames are counted as the first stream's would be,
    // were it still playing: its first sound found in the tune places it.
    std::vector<double> shift(written.size(), NAN);
    shift[0] = 0;
    for (std::size_t k = 1; k < written.size(); ++k) {
        const std::int64_t at = placeInTune(tune.samples, written[k].firstSounds);
        if (written[k].firstSound >= 0 && at >= 0)
            shift[k] = tuneStart + double(at) - double(written[k].firstSound);
    }
    std::vector<Reply> placed;
    for (Reply r : all)
        if (!std::isnan(shift[r.stream])) {
            r.audibleFrame += shift[r.stream];
            r.writtenFrame += shift[r.stream];
            placed.push_back(r);
        }
    all.swap(placed);
    std::int64_t audibleNs = 0;
    const bool heard = audibleWhen(all, double(firstSound), &audibleNs);
    if (heard)
        std::printf(
            "first audible frame: %.1f ms after start, %.1f ms after the black pause ended\n",
            double(audibleNs - startNs) / 1e6, double(audibleNs - sound.playedAtNs) / 1e6);

    // Heard-position error at every read while the server plays the tune.
    std::vector<double> errors;
    for (const Read& read : sound.reads) {
        double audible = 0;
        if (read.atNs < audibleNs || !audibleAt(all, read.atNs, &audible)) continue;
        errors.push_back((double(read.heardFrame + programOffset) - audible) * 1000 / kRate);
    }
    const double median = percentile(errors, 0.5);
    const double p95 = percentile(errors, 0.95), p5 = percentile(errors, 0.05);
    std::printf(
        "heard position minus the server's audible position over %zu reads: median %+.2f ms, "
        "p5 %+.2f ms, p95 %+.2f ms\n",
        errors.size(), median, p5, p95);

    // Scene starts and cues: refreshes from audible to first read.
    struct Entry {
        const char* kind;
        std::uint32_t index, order, row;
    };
    std::vector<Entry> entries;
    for (std::uint32_t i = 1; i < kSceneCount; ++i)
        entries.push_back({"scene", i, SceneTable[i].order, SceneTable[i].row});
    for (std::uint32_t i = 1; i + 1 < kCueCount; ++i)
        entries.push_back({"cue", i, CueTable[i].order, CueTable[i].row});
    // The frames each stream played (in the first stream's count): rows in
    // none of them went by unheard while the server was away.
    const auto streamOf = [&](double frame) -> long {
        for (std::size_t k = 0; k < written.size(); ++k) {
            if (std::isnan(shift[k])) continue;
            const double from = k == 0 ? 0 : shift[k] + double(written[k].firstSound);
            if (frame >= from && frame < shift[k] + double(written[k].frames))
                return static_cast<long>(k);
        }
        return -1;
    };
    const long lastStream = static_cast<long>(written.size()) - 1;
    std::map<int, int> lateness, latenessBack;
    int counted = 0, countedBack = 0, secondSceneRead = 0;
    for (const Entry& e : entries) {
        const DWORD position = positionOf(e.order, e.row);
        auto row = tune.rowFrame.find(position);
        if (row == tune.rowFrame.end()) continue;
        const long playedBy = streamOf(tuneStart + double(row->second));
        if (playedBy < 0) continue;
        const Read* first = nullptr;
        for (const Read& read : sound.reads)
            if (read.position == position) {
                first = &read;
                break;
            }
        std::int64_t audibleAtNs = 0;
        if (!first || !audibleWhen(all, tuneStart + double(row->second), &audibleAtNs)) continue;
        if (std::strcmp(e.kind, "scene") == 0 && e.index == 1) secondSceneRead = 1;
        // The show reads the position once a refresh, just after the refresh's
        // present; the row is in time if read by the first read after it
        // became audible, late by each refresh after that.
        const auto firstAfter =
            std::find_if(sound.reads.begin(), sound.reads.end(),
                         [&](const Read& read) { return read.atNs >= audibleAtNs; });
        if (firstAfter == sound.reads.end()) continue;
        const long firstWake = static_cast<long>(firstAfter->wakeUp);
        const int late = static_cast<int>(static_cast<long>(first->wakeUp) - firstWake);
        ++lateness[late];
        ++counted;
        if (lastStream > 0 && playedBy == lastStream) ++latenessBack[late], ++countedBack;
        if (std::getenv("SOUND_PROBE_VERBOSE")) {
            double audible = 0;
            audibleAt(all, first->atNs, &audible);
            const double rowFrame = tuneStart + double(row->second);
            std::printf(
                "  %s %u (order %u row %u): audible at %.1f ms, read %d refreshes late at "
                "%.1f ms; then the show heard %+.0f frames past the row, the server %+.0f\n",
                e.kind, e.index, e.order, e.row, double(audibleAtNs - sound.playedAtNs) / 1e6, late,
                double(first->atNs - sound.playedAtNs) / 1e6,
                double(first->heardFrame + programOffset) - rowFrame, audible - rowFrame);
        }
    }
    std::printf("scene starts and cues read, refreshes after their row became audible (%d):",
                counted);
    for (const auto& [late, n] : lateness) std::printf("  %+d: %d", late, n);
    std::printf("\n");
    if (lastStream > 0) {
        // The sound's return: when the new stream's first sound became audible.
        std::vector<Reply> own;
        for (const Reply& r : all)
            if (r.stream == static_cast<std::size_t>(lastStream)) own.push_back(r);
        std::int64_t backNs = 0;
        if (!std::isnan(shift[lastStream]) &&
            audibleWhen(own, shift[lastStream] + double(written[lastStream].firstSound), &backNs))
            std::printf(
                "sound back through stream %ld at %.3f s since the epoch, %.3f s into "
                "the tune\n",
                lastStream + 1, double(backNs + realtimeNs() - steadyNs()) / 1e9,
                (shift[lastStream] + double(written[lastStream].firstSound) - tuneStart) / kRate);
        else
            std::printf("FAIL: the stream opened after the server came back was never heard\n");
        std::printf(
            "after the sound came back, scene starts and cues read, refreshes after "
            "their row became audible (%d):",
            countedBack);
        for (const auto& [late, n] : latenessBack) std::printf("  %+d: %d", late, n);
        std::printf("\n");
    }
    // Scene starts by the tune's own pace from its first audible frame (for a
    // show whose server went away).
    std::int64_t tuneAudibleNs = 0;
    const bool tuneAudible = audibleWhen(all, tuneStart, &tuneAudibleNs);
    for (std::uint32_t i = 1; i < kSceneCount && tuneAudible; ++i) {
        const DWORD position = positionOf(SceneTable[i].order, SceneTable[i].row);
        auto row = tune.rowFrame.find(position);
        if (row == tune.rowFrame.end()) continue;
        for (const Read& read : sound.reads)
            if (read.position == position) {
                std::printf(
                    "scene %u read %.3f s after the tune became audible (its row starts "
                    "%.3f s into the tune)\n",
                    i, double(read.atNs - tuneAudibleNs) / 1e9, double(row->second) / kRate);
                break;
            }
    }
    std::printf("underflows: %u", underflows.load());
    {
        std::lock_guard<std::mutex> lock(serverLock);
        if (!underflowTimes.empty()) std::printf(" (s after the black pause:");
        for (std::int64_t at : underflowTimes)
            std::printf(" %.2f", double(at - sound.playedAtNs) / 1e9);
        if (!underflowTimes.empty()) std::printf(")");
    }
    std::printf("\n");
    reportLongestRefreshWait(display.wakeUps, sound.playedAtNs, all);

    if (goals) {
        const auto goal = [](bool met, const char* text) {
            std::printf("  %-4s %s\n", met ? "met" : "MISS", text);
        };
        goal(counted > 0 && lateness.size() == 1 && lateness.begin()->first == 0,
             "every scene start and cue read in the first refresh after its row became audible");
        goal(std::fabs(median) <= 1, "heard-position error: median within 1 ms");
        goal(std::fabs(p5) <= 2 && std::fabs(p95) <= 2,
             "heard-position error: p5 and p95 within 2 ms");
        goal(underflows.load() == 0, "no underflow");
        goal(heard && audibleNs - sound.playedAtNs <= 100'000'000,
             "the tune audible within 100 ms of the black pause's end");
    }
    if (!check) return exitCode == 0 ? 0 : 1;
    bool ok = true;
    if (exitCode != 0) ok = false, std::printf("FAIL: exit code %d\n", exitCode);
    if (!(std::fabs(median) <= 2 && std::fabs(p95) <= 4 && std::fabs(p5) <= 4))
        ok = false, std::printf("FAIL: the heard position strays from the server's\n");
    if (!secondSceneRead) ok = false, std::printf("FAIL: the second scene was never read\n");
    // A fresh null sink runs up to 2 s ahead on silence: the tune must not be queued behind it.
    if (!(heard && audibleNs - sound.playedAtNs <= 150'000'000))
        ok = false,
        std::printf("FAIL: the tune was not audible within 150 ms of the pause's end\n");
    return ok ? 0 : 1;
}
