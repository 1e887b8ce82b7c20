#include "tools/capture/show_capture.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "app/program.h"
#include "app/scene_contract.h"
#include "app/timeline.h"
#include "platform/offline/offline_display.h"
#include "platform/offline/offline_sound.h"
#include "platform/offline/offline_window_system.h"

static_assert(OfflineDisplay::kSamplesPerRefresh == kCaptureSamplesPerFrame);
static_assert(OfflineDisplay::kSampleRate == kCaptureSampleRate);

std::uint64_t hash64(const std::uint8_t* bytes, std::size_t size) {
    // Four lanes side by side keep four multiplies in flight; the rotation
    // carries the high bits a multiply makes back down into the low ones.
    constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;  // odd, bits well spread
    const auto step = [](std::uint64_t lane, std::uint64_t word) {
        return std::rotl((lane ^ word) * kMultiplier, 31);
    };
    const auto word = [&](std::size_t at) {
        std::uint64_t value;
        std::memcpy(&value, bytes + at, 8);
        return value;
    };
    // The last words, zero-filled; the size below tells the fill from zero bytes.
    const auto lastWord = [&](std::size_t at) {
        std::uint64_t value = 0;
        std::memcpy(&value, bytes + at, std::min<std::size_t>(8, size - at));
        return value;
    };
    std::uint64_t a = kMultiplier, b = 2 * kMultiplier, c = 3 * kMultiplier, d = 4 * kMultiplier;
    std::size_t at = 0;
    for (; at + 32 <= size; at += 32) {
        a = step(a, word(at));
        b = step(b, word(at + 8));
        c = step(c, word(at + 16));
        d = step(d, word(at + 24));
    }
    if (at < size) a = step(a, lastWord(at));
    if (at + 8 < size) b = step(b, lastWord(at + 8));
    if (at + 16 < size) c = step(c, lastWord(at + 16));
    if (at + 24 < size) d = step(d, lastWord(at + 24));
    std::uint64_t hash = step(step(step(step(step(kMultiplier, size), a), b), c), d);
    // A last mix so that every input bit reaches every output bit.
    hash ^= hash >> 33;
    hash *= kMultiplier;
    hash ^= hash >> 29;
    return hash;
}

namespace {

// hash64 of a palette's bytes, kept while the next frame repeats them:
// comparing bytes costs a fraction of hashing them.
class RepeatedHash {
  public:
    std::uint64_t of(const std::uint8_t* bytes, std::size_t size) {
        if (known_ && size == last_.size() && std::memcmp(bytes, last_.data(), size) == 0)
            return hash_;
        last_.assign(bytes, bytes + size);
        hash_ = hash64(bytes, size);
        known_ = true;
        return hash_;
    }

  private:
    std::vector<std::uint8_t> last_;
    std::uint64_t hash_ = 0;
    bool known_ = false;
};

}  // namespace

ShowOutcome captureShow(const CaptureHooks& hooks) {
    static bool ran = false;
    if (ran) throw std::logic_error("the show runs once per process");
    ran = true;
    // Static: the display device keeps pointers into them until the process ends.
    static OfflineWindowSystem windows;
    static OfflineDisplay display;
    static OfflineSound sound;
    installBackends(windows, display, sound);

    // The record of the frame being flipped is taken at its refresh, before the
    // show moves on; its picture arrives at the scan-out that follows. The
    // refresh then hands out its own sound, so the pass after it reads the row
    // heard at this refresh.
    FrameRecord pending;
    RepeatedHash paletteHash;
    std::uint64_t lastPictureHash = 0;
    std::vector<float> samples;
    samples.reserve(2 * kCaptureSamplesPerFrame);

    display.onRefresh = [&](std::uint64_t refresh) {
        pending = FrameRecord{};
        pending.frame = refresh;
        pending.sample = sound.framesRendered();
        const DWORD position = musicHandle ? sound.channelGetPosition(musicHandle) : 0;
        pending.order = position & 0xFFFF;
        pending.row = position >> 16;
        pending.sceneIndex = sceneIndex;
        pending.cueIndex = cueIndex;
        pending.beatFlag = beatFlag;
        samples.clear();
        sound.render(kCaptureSamplesPerFrame, hooks.sound ? &samples : nullptr);
        if (hooks.sound) hooks.sound(samples.data(), kCaptureSamplesPerFrame, pending.sample);
    };
    // Without a look at the frames the display only counts them.
    if (hooks.frame || hooks.hashes)
        display.onFrame = [&](std::uint64_t frame, const SoftwareDisplay::Picture& picture) {
            if (frame != pending.frame || picture.pixels.size() != kFrameBufferSize)
                throw std::logic_error("a scan-out without its flip");
            std::uint8_t palette[kPaletteSize];
            for (std::size_t i = 0; i < kPaletteEntries; ++i) {
                palette[3 * i] = picture.palette[i].peRed;
                palette[3 * i + 1] = picture.palette[i].peGreen;
                palette[3 * i + 2] = picture.palette[i].peBlue;
            }
            if (hooks.hashes) {
                // More than half of the show's pictures repeat the one before.
                if (!display.repeatsLastFrame())
                    lastPictureHash = hash64(picture.pixels.data(), kFrameBufferSize);
                pending.pictureHash = lastPictureHash;
                pending.paletteHash = paletteHash.of(palette, kPaletteSize);
            }
            if (hooks.frame) hooks.frame({pending, picture.pixels.data(), palette});
        };

    ShowOutcome outcome;
    outcome.exitCode = WinMain(programInstance(), nullptr, nullptr, SW_SHOWDEFAULT);
    // The last flip is seen once the display is left alone.
    display.flushScanOut();
    outcome.reachedEnd = quitRequested && !windows.waitedForInput();
    outcome.frames = display.framesShown();
    outcome.samples = sound.framesRendered();
    outcome.debugOutput = windows.debugOutput();
    display.onRefresh = nullptr;
    display.onFrame = nullptr;
    return outcome;
}

std::string logHeader() {
    return "frame\tsample\torder\trow\tsceneIndex\tcueIndex\tbeatFlag\tpictureHash\tpaletteHash";
}

std::string logLine(const FrameRecord& r) {
    char line[160];
    std::snprintf(line, sizeof(line),
                  "%" PRIu64 "\t%" PRIu64 "\t%u\t%u\t%u\t%u\t%u\t%016" PRIx64 "\t%016" PRIx64,
                  r.frame, r.sample, r.order, r.row, r.sceneIndex, r.cueIndex, r.beatFlag,
                  r.pictureHash, r.paletteHash);
    return line;
}

std::vector<FrameRecord> parseLog(std::string_view text) {
    std::vector<FrameRecord> records;
    std::size_t start = 0;
    bool header = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string line(text.substr(start, end - start));
        start = end + 1;
        if (header) {
            if (line != logHeader()) throw std::runtime_error("log: unexpected header: " + line);
            header = false;
            continue;
        }
        FrameRecord r;
        int used = 0;
        if (std::sscanf(line.c_str(),
                        "%" SCNu64 "\t%" SCNu64 "\t%u\t%u\t%u\t%u\t%u\t%16" SCNx64 "\t%16" SCNx64
                        "%n",
                        &r.frame, &r.sample, &r.order, &r.row, &r.sceneIndex, &r.cueIndex,
                        &r.beatFlag, &r.pictureHash, &r.paletteHash, &used) != 9 ||
            used != static_cast<int>(line.size()))
            throw std::runtime_error("log: malformed line: " + line);
        records.push_back(r);
    }
    if (header) throw std::runtime_error("log: empty");
    return records;
}
