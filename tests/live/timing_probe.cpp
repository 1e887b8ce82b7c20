// The real SDL backends under a live clock, measured: runs the show with its
// SDL window, display and sound for ten seconds after the tune starts, then
// presses Escape, and prints
// - whether the program was activated (WM_ACTIVATEAPP 1) and frames ran;
// - the interval between flips: median and worst, against 1/60 s;
// - how far the sound handed to the device is ahead of the row the program is
//   told it hears, at each row change: in output time, and in wall-clock time
//   from hand-out to report.
// Exit status 1 when no frame ran or a reported row had not been handed out.
//
// The audio callback is observed by wrapping SDL_OpenAudioDevice at link time.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/program.h"
#include "platform/player/module_decoder.h"
#include "platform/linux/sdl_display.h"
#include "platform/linux/sdl_sound.h"
#include "platform/linux/sdl_window_system.h"
#include "tests/live/probe_support.h"
#include "tests/tune_timing.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto kMeasured = std::chrono::seconds(10);

double ms(SteadyClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// What the audio thread handed out: one record per callback, written before
// the count that publishes it.
struct Handout {
    SteadyClock::time_point at;
    std::uint64_t framesBefore;
    std::uint64_t frames;
};
std::array<Handout, 1 << 16> handouts;
std::atomic<std::size_t> handoutCount{0};
std::uint64_t handedFrames = 0;  // audio thread only

}  // namespace

void observedCallback(void* userdata, Uint8* stream, int bytes) {
    const SteadyClock::time_point at = SteadyClock::now();
    programCallback(userdata, stream, bytes);
    const std::uint64_t frames = static_cast<std::uint64_t>(bytes) / (2 * sizeof(float));
    const std::size_t n = handoutCount.load(std::memory_order_relaxed);
    if (n < handouts.size()) {
        handouts[n] = {at, handedFrames, frames};
        handoutCount.store(n + 1, std::memory_order_release);
    }
    handedFrames += frames;
}

namespace {

class ProbeWindows : public SdlWindowSystem {
  public:
    LRESULT DispatchMessageA(const MSG* msg) override {
        if (msg && msg->message == WM_ACTIVATEAPP) activations.push_back(msg->wParam);
        return SdlWindowSystem::DispatchMessageA(msg);
    }
    std::vector<WPARAM> activations;
};

class ProbeDisplay : public SdlDisplay {
  public:
    using SdlDisplay::SdlDisplay;
    std::vector<SteadyClock::time_point> flips;
    std::function<void()> afterRefresh;

  protected:
    // The wake-up at each refresh, however the display paces.
    void refreshed() override {
        flips.push_back(SteadyClock::now());
        if (afterRefresh) afterRefresh();
    }
};

// Forwards to the real sound and notes when the tune was started and what
// position was reported when.
class ProbeSound : public SoundSystem {
  public:
    BOOL init(int d, DWORD f, DWORD fl, HWND w) override { return sound.init(d, f, fl, w); }
    HMUSIC musicLoad(BOOL m, const void* file, DWORD o, DWORD l, DWORD f) override {
        return sound.musicLoad(m, file, o, l, f);
    }
    BOOL start() override { return sound.start(); }
    BOOL musicPlay(HMUSIC music) override {
        playedAt = SteadyClock::now();
        return sound.musicPlay(music);
    }
    DWORD channelGetPosition(DWORD handle) override {
        // As the program's backends do: the picture flipped last is on screen
        // before the frame reads the position.
        if (beforeRead) beforeRead();
        const DWORD position = sound.channelGetPosition(handle);
        reports.push_back({SteadyClock::now(), position});
        return position;
    }
    BOOL slideVolume(int v, int l, int c) override { return sound.slideVolume(v, l, c); }
    DWORD isSliding() override { return sound.isSliding(); }
    BOOL free() override { return sound.free(); }

    struct Report {
        SteadyClock::time_point at;
        DWORD position;
    };
    SdlSound sound;
    std::function<void()> beforeRead;
    std::vector<Report> reports;
    SteadyClock::time_point playedAt{};
};

struct Spread {
    double median = 0, worst = 0, least = 0;
};
Spread spreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back(), values.front()};
}

}  // namespace

int main() {
    ProbeWindows windows;
    ProbeDisplay display(windows);
    ProbeSound sound;
    sound.beforeRead = [&display] { display.flushScanOut(); };
    installWindowSystem(&windows);
    installDisplaySystem(&display);
    installSoundSystem(&sound);

    bool escaped = false;
    display.afterRefresh = [&] {
        if (!escaped && sound.playedAt != SteadyClock::time_point{} &&
            SteadyClock::now() - sound.playedAt >= kMeasured) {
            windows.postMessage(mainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
            escaped = true;
        }
    };
    // Without activation no frame runs and nothing would end the program.
    const int exitCode = runShowWithin(kMeasured + std::chrono::seconds(15));

    std::printf("exit code %d; WM_ACTIVATEAPP:", exitCode);
    for (WPARAM a : windows.activations) std::printf(" %lu", static_cast<unsigned long>(a));
    std::printf("%s\n", windows.activations.empty() ? " none" : "");

    // Flips after the tune started (the black pause runs before it).
    std::vector<double> intervals;
    for (std::size_t i = 1; i < display.flips.size(); ++i)
        if (display.flips[i - 1] >= sound.playedAt)
            intervals.push_back(ms(display.flips[i] - display.flips[i - 1]));
    const Spread flip = spreadOf(intervals);
    std::printf(
        "flips: %zu in all, %zu intervals after the tune started: median %.2f ms, worst %.2f ms, "
        "least %.2f ms (a refresh is %.2f ms)\n",
        display.flips.size(), intervals.size(), flip.median, flip.worst, flip.least,
        1000.0 / kShowRate);

    // The tune starts at the first buffer handed after BASS_MusicPlay; rows
    // follow every kTuneRowFrames frames.
    const std::size_t count = handoutCount.load(std::memory_order_acquire);
    const Handout* first = nullptr;
    for (std::size_t i = 0; i < count && !first; ++i)
        if (handouts[i].at >= sound.playedAt) first = &handouts[i];
    bool ahead = false;
    std::vector<double> leads, delays;
    if (first && sound.playedAt != SteadyClock::time_point{}) {
        const std::uint64_t tuneStart = first->framesBefore;
        const std::uint64_t rowFrames = kTuneRowFrames;
        // Order 0 row 0 is the position before any sound is out; count only the rows after it.
        long previousRow = 0;
        for (const ProbeSound::Report& report : sound.reports) {
            if (report.at < sound.playedAt || report.position == 0xFFFFFFFF) continue;
            const long row =
                static_cast<long>((report.position & 0xFFFF) * 64 + (report.position >> 16));
            if (row == previousRow) continue;
            previousRow = row;
            const std::uint64_t rowStart = tuneStart + static_cast<std::uint64_t>(row) * rowFrames;
            // The buffer that handed the row's first frame, and all handed by the report.
            const Handout* carrier = nullptr;
            std::uint64_t handedByReport = 0;
            for (std::size_t i = 0; i < count; ++i) {
                const Handout& h = handouts[i];
                if (!carrier && h.framesBefore + h.frames > rowStart) carrier = &h;
                if (h.at <= report.at) handedByReport = h.framesBefore + h.frames;
            }
            if (!carrier || carrier->at > report.at) {
                ahead = true;
                continue;
            }
            leads.push_back(1000.0 * double(handedByReport - rowStart) / ModuleDecoder::kRate);
            delays.push_back(ms(report.at - carrier->at));
        }
    }
    const Spread lead = spreadOf(leads), delay = spreadOf(delays);
    std::printf("sound: %zu buffers handed; %zu row changes reported\n", count, leads.size());
    std::printf(
        "  handed sound ahead of the reported row's start: median %.2f ms, worst %.2f ms, least "
        "%.2f ms\n",
        lead.median, lead.worst, lead.least);
    std::printf(
        "  hand-out of a row's first frame to its report: median %.2f ms, worst %.2f ms, least "
        "%.2f ms\n",
        delay.median, delay.worst, delay.least);
    if (ahead) std::printf("FAIL: a row was reported before its sound was handed out\n");
    if (intervals.empty()) std::printf("FAIL: no frame ran after the tune started\n");
    return ahead || intervals.empty() ? 1 : 0;
}
