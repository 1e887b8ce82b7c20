// The Windows program's sync under Wine, measured from inside: runs the show
// with waveOut and DirectDraw (or GDI with DEMO_DISPLAY_GDI=1, as the program
// does) and writes a log that tests/windows/measure_sync.py joins with the
// sound server's own record of when the tune became audible:
//   qpc FREQUENCY START          the performance counter's rate and its value at start
//   row POSITION FRAME           every row of the tune and its first frame (decoded here)
//   first-sound FRAME            the tune's first frame that is not silence
//   event POSITION               every scene start and cue of the timeline
//   decoder-base FRAME           the output frame at which the tune's frame 0 went out
//   read QPC POSITION HEARD DEVICE
//                                each position the show read, when, the output frame
//                                the player took as heard, and waveOut's own count
//   sync_probe [SECONDS] LOG     ends the show with Escape SECONDS after it starts
#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "app/program.h"
#include "app/timeline.h"
#include "display/window_presenter.h"
#include "platform/player/module_decoder.h"
#include "platform/windows/gdi_presenter.h"
#include "platform/windows/waveout_sound.h"

namespace {

LONGLONG qpcNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

struct Read {
    LONGLONG qpc;
    DWORD position;
    std::uint64_t heard;
    std::uint64_t device;
};

class ProbedSound : public WaveOutSound {
  public:
    DWORD channelGetPosition(DWORD handle) override {
        const DWORD position = WaveOutSound::channelGetPosition(handle);
        reads.push_back({qpcNow(), position, lastHeard_, deviceFrame()});
        started = true;
        return position;
    }
    std::uint64_t decoderBase() const { return decoderBase_; }
    std::vector<Read> reads;  // the main thread's
    std::atomic<bool> started{false};
};

ProbedSound sound;
GdiPresenter presenter(GdiPresenter::Frame::borderlessFullScreen);

// The smallest sample the sound server's 16-bit record shows as sound.
constexpr float kAudible = 4.0f / 32768;

void writeTune(std::FILE* log) {
    HRSRC resource = FindResourceA(nullptr, "tune.s3m", "file");
    const void* data = LockResource(LoadResource(nullptr, resource));
    ModuleDecoder decoder;
    if (!resource || !decoder.load(data, SizeofResource(nullptr, resource), BASS_MUSIC_RAMP)) {
        std::fprintf(log, "# no tune\n");
        return;
    }
    decoder.play();
    std::vector<float> out(2 * 1024);
    bool sounded = false;
    while (!decoder.ended() && decoder.framesRendered() < std::uint64_t(200) * ModuleDecoder::kRate) {
        const std::uint64_t first = decoder.framesRendered();
        decoder.render(out.data(), 1024);
        for (const RowStart& row : decoder.rowStartsOfLastRender())
            std::fprintf(log, "row %lu %llu\n", static_cast<unsigned long>(row.position),
                         static_cast<unsigned long long>(row.frame));
        for (std::size_t i = 0; !sounded && i < out.size(); ++i)
            if (std::fabs(out[i]) >= kAudible) {
                sounded = true;
                std::fprintf(log, "first-sound %llu\n",
                             static_cast<unsigned long long>(first + i / 2));
            }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sync_probe [SECONDS] LOG\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[1]) : 0;
    std::FILE* log = std::fopen(argv[argc - 1], "w");
    if (!log) return 1;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::fprintf(log, "qpc %lld %lld\n", static_cast<long long>(frequency.QuadPart),
                 static_cast<long long>(qpcNow()));
    writeTune(log);
    for (const SceneEntry& scene : SceneTable)
        std::fprintf(log, "event %lu\n", static_cast<unsigned long>(scene.order | scene.row << 16));
    for (const CueEntry& cue : CueTable)
        std::fprintf(log, "event %lu\n", static_cast<unsigned long>(cue.order | cue.row << 16));
    std::fflush(log);

    installSoundSystem(&sound);
    const char* gdi = std::getenv("DEMO_DISPLAY_GDI");
    if (gdi && *gdi && std::strcmp(gdi, "0") != 0)
        installWindowPresenter(&presenter, WindowPresenterUse::first, "DEMO_DISPLAY_GDI is set");
    else
        installWindowPresenter(&presenter, WindowPresenterUse::fallback);
    std::atomic<bool> ended{false};
    std::thread escape;
    if (seconds > 0)
        escape = std::thread([&] {
            // From the tune's start, which the first read marks.
            while (!ended && !sound.started) Sleep(10);
            for (int i = 0; !ended && i < seconds * 100; ++i) Sleep(10);
            if (!ended) PostMessageA(mainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
        });
    const int code = WinMain(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOWNORMAL);
    ended = true;
    if (escape.joinable()) escape.join();
    std::fprintf(log, "decoder-base %llu\n", static_cast<unsigned long long>(sound.decoderBase()));
    for (const Read& read : sound.reads)
        std::fprintf(log, "read %lld %lu %llu %llu\n", static_cast<long long>(read.qpc),
                     static_cast<unsigned long>(read.position),
                     static_cast<unsigned long long>(read.heard),
                     static_cast<unsigned long long>(read.device));
    std::fclose(log);
    return code;
}
