// The Windows program's sound against its picture, from inside: runs the real
// show (WinMain with the WASAPI sound, or waveOut's with DEMO_SOUND_WAVEOUT=1,
// and, with DEMO_DISPLAY_GDI=1, the GDI window presenter) and writes down every read of the tune's
// position: when (QueryPerformanceCounter, in ns), the position the show got, the output frame the
// player took as heard, and the device's own count (the engine's position or waveOutGetPosition)
// behind it. A listener outside (measure_sync.sh) holds these against what the sound server played.
//
//   sync_probe --out FILE [--seconds N]   the show (ended by Escape N seconds
//                                         after the tune starts), its reads in FILE
//   sync_probe --clock                    for each line read from stdin, one line
//                                         "qpc NS" with the counter now, for a
//                                         round trip against another clock
//
// FILE holds lines of
//   row KIND INDEX ORDER ROW TUNEFRAME     each scene start and cue: the frame of
//                                          the tune at which its row starts
//   tunerow POSITION TUNEFRAME             every row of the tune: where it starts
//   leading FRAMES                         the tune's silent frames before its first sound
//   tune OUTPUTFRAME                       the output frame at which the tune began
//   played NS                              when the show asked for the tune to play
//   read NS POSITION HEARD DEVICE          each read of the position
//   exit CODE
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "app/program.h"
#include "app/timeline.h"
#include "platform/api/flip_pacer.h"
#include "platform/api/window_presenter.h"
#include "platform/player/module_decoder.h"
#include "platform/windows/ddraw_pacer.h"
#include "platform/windows/gdi_presenter.h"
#include "platform/windows/performance_counter.h"
#include "platform/windows/wasapi_sound.h"
#include "platform/windows/waveout_sound.h"
#include "tests/tune_map.h"

namespace {

std::int64_t counterNs() {
    return performanceCounterIn(1'000'000'000);
}

struct Read {
    std::int64_t atNs;
    DWORD position;
    std::uint64_t heard;
    std::uint64_t device;
};

// The program's own sound (WASAPI, or waveOut with DEMO_SOUND_WAVEOUT=1),
// watched at each read of the position.
template <class Player>
class ProbeSound : public Player {
  public:
    std::vector<Read> reads;
    std::int64_t playedNs = 0;
    std::int64_t tuneOutputFrame = -1;
    double seconds = 0;
    bool escaped = false;

    BOOL init(int device, DWORD frequency, DWORD flags, HWND window) override {
        const BOOL opened = Player::init(device, frequency, flags, window);
        std::string line = "Sound: waveOut (DEMO_SOUND_WAVEOUT is set)";
        if constexpr (std::is_same_v<Player, WasapiSound>)
            line = "Sound: " + (opened ? this->description() : "WASAPI failed: " + this->failure());
        OutputDebugStringA(line.c_str());
        return opened;
    }

    BOOL musicPlay(HMUSIC music) override {
        playedNs = counterNs();
        return Player::musicPlay(music);
    }

    DWORD channelGetPosition(DWORD handle) override {
        reading_ = true;
        const DWORD position = Player::channelGetPosition(handle);
        reading_ = false;
        reads.push_back({readNs_, position, heard_, this->deviceFrame()});
        if (tuneOutputFrame < 0 && position == 0) tuneOutputFrame = firstLoggedRowFrame(heard_);
        if (!escaped && seconds > 0 && playedNs != 0 &&
            counterNs() - playedNs >= static_cast<std::int64_t>(seconds * 1e9)) {
            PostMessageA(mainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
            escaped = true;
        }
        return position;
    }

    std::uint64_t heardFrame() override {
        const std::uint64_t heard = Player::heardFrame();
        if (reading_) {
            readNs_ = counterNs();
            heard_ = heard;
        }
        return heard;
    }

  private:
    // The output frame of the first row the player logged (the tune's first
    // while fewer rows than the log holds have gone out): the smallest frame
    // up to `heard` that the log knows a row for.
    std::int64_t firstLoggedRowFrame(std::uint64_t heard) const {
        constexpr DWORD kNone = 0xFFFFFFFF;
        if (this->rows_.positionAt(heard, kNone) == kNone) return -1;
        std::uint64_t low = 0, high = heard;  // the first known frame lies in (low, high]
        if (this->rows_.positionAt(0, kNone) != kNone) return 0;
        while (high - low > 1) {
            const std::uint64_t middle = low + (high - low) / 2;
            (this->rows_.positionAt(middle, kNone) == kNone ? low : high) = middle;
        }
        return static_cast<std::int64_t>(high);
    }

    bool reading_ = false;
    std::int64_t readNs_ = 0;
    std::uint64_t heard_ = 0;
};

int answerClock() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    char byte = 0;
    DWORD got = 0;
    while (ReadFile(in, &byte, 1, &got, nullptr) && got == 1) {
        if (byte != '\n') continue;
        char line[64];
        const int length =
            std::snprintf(line, sizeof(line), "qpc %lld\n", static_cast<long long>(counterNs()));
        DWORD written = 0;
        WriteFile(out, line, static_cast<DWORD>(length), &written, nullptr);
    }
    return 0;
}

bool soundForcedToWaveOut() {
    const char* value = std::getenv("DEMO_SOUND_WAVEOUT");
    return value && *value && std::strcmp(value, "0") != 0;
}

bool gdiAskedFor() {
    const char* value = std::getenv("DEMO_DISPLAY_GDI");
    return value && *value && std::strcmp(value, "0") != 0;
}

}  // namespace

// The show on `Player`, its reads written to `outPath` as above.
template <class Player>
int runShow(const char* outPath, double seconds, const TuneMap& tune) {
    static ProbeSound<Player> sound;
    static GdiPresenter presenter(GdiPresenter::Frame::borderlessFullScreen);
    static DirectDrawPacer pacer;
    installFlipPacer(&pacer);
    sound.seconds = seconds;
    installSoundSystem(&sound);
    if (gdiAskedFor())
        installWindowPresenter(&presenter, WindowPresenterUse::first, "DEMO_DISPLAY_GDI is set");
    else
        installWindowPresenter(&presenter, WindowPresenterUse::fallback);

    char noArguments[] = "";
    const int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, noArguments, SW_SHOWNORMAL);

    FILE* out = std::fopen(outPath, "w");
    if (!out) return 1;
    const auto rowOf = [&](const char* kind, std::uint32_t index, std::uint32_t order,
                           std::uint32_t row) {
        auto found = tune.rowFrame.find(order | (row << 16));
        if (found != tune.rowFrame.end())
            std::fprintf(out, "row %s %u %u %u %llu\n", kind, index, order, row,
                         static_cast<unsigned long long>(found->second));
    };
    for (std::uint32_t i = 1; i < kSceneCount; ++i)
        rowOf("scene", i, SceneTable[i].order, SceneTable[i].row);
    for (std::uint32_t i = 1; i + 1 < kCueCount; ++i)
        rowOf("cue", i, CueTable[i].order, CueTable[i].row);
    for (const auto& [position, frame] : tune.rowFrame)
        std::fprintf(out, "tunerow %lu %llu\n", static_cast<unsigned long>(position),
                     static_cast<unsigned long long>(frame));
    std::fprintf(out, "leading %lld\n", static_cast<long long>(tune.leadingSilence));
    // The output frame of the tune's frame 0, from where its first row went out.
    const std::int64_t firstRow = static_cast<std::int64_t>(tune.rowFrame.begin()->second);
    std::fprintf(
        out, "tune %lld\n",
        static_cast<long long>(sound.tuneOutputFrame < 0 ? -1 : sound.tuneOutputFrame - firstRow));
    std::fprintf(out, "played %lld\n", static_cast<long long>(sound.playedNs));
    for (const Read& r : sound.reads)
        std::fprintf(out, "read %lld %lu %llu %llu\n", static_cast<long long>(r.atNs),
                     static_cast<unsigned long>(r.position),
                     static_cast<unsigned long long>(r.heard),
                     static_cast<unsigned long long>(r.device));
    std::fprintf(out, "exit %d\n", exitCode);
    std::fclose(out);
    return exitCode;
}

int main(int argc, char** argv) {
    const char* outPath = nullptr;
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--clock") == 0) return answerClock();
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) outPath = argv[++i];
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
    }
    if (!outPath) {
        std::fprintf(stderr, "usage: sync_probe --out FILE [--seconds N] | --clock\n");
        return 2;
    }
    const TuneMap tune = mapTune(1.0f / 32767);
    if (tune.rowFrame.empty() || tune.leadingSilence < 0) {
        std::fprintf(stderr, "the tune could not be rendered\n");
        return 1;
    }

    if (soundForcedToWaveOut()) return runShow<WaveOutSound>(outPath, seconds, tune);
    return runShow<WasapiSound>(outPath, seconds, tune);
}
