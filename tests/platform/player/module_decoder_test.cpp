/*
 * Tests the decoder that turns a tracker module into stereo float samples, without any sound
 * system around it. A decoder is loaded, told to play and then rendered in chunks, and its
 * position always speaks of the next frame to be rendered. Since row lengths are whole numbers of
 * frames, the tests work out the expected row from the frame count alone and compare it exactly.
 * Other tests run two decoders side by side on one module, so that any difference comes from chunk
 * size or a volume slide. Damaged input, the end of the tune and the slide arithmetic are covered
 * as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/player/module_decoder.h"
#include "tests/sound_fixture.h"
#include "tests/tune_timing.h"

namespace {

// The loop flag decides what happens at the end of the tune; the test of the end leaves it out to
// get a tune that stops.
constexpr DWORD kShowFlags = BASS_MUSIC_RAMP | BASS_MUSIC_LOOP;

DWORD position(DWORD order, DWORD row) {
    return order | (row << 16);
}

// Counts in frames of two floats, hence the doubled offsets. The last chunk is cut to fit: 2000
// frames in chunks of 735 are rendered as 735, 735 and 530.
std::vector<float> renderFrames(ModuleDecoder& decoder, std::size_t frames,
                                std::size_t chunk = 735) {
    std::vector<float> out(frames * 2);
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(chunk, frames - done);
        decoder.render(out.data() + 2 * done, n);
        done += n;
    }
    return out;
}

// Takes a count of floats, not frames, and compares exactly, so even a faint remainder of a fade
// fails.
bool allSilent(const float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (samples[i] != 0.0f) return false;
    return true;
}

TEST(ModuleDecoder, RejectsBytesThatAreNotAModule) {
    std::vector<std::uint8_t> noise(4096);
    std::mt19937 random(7);
    for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
    const std::string text = "Can't play the file. This is plain text, not a tracker module.";
    const std::vector<std::uint8_t> zeros(30000, 0);
    const std::vector<std::uint8_t> module = makeTestModule();
    const struct {
        const char* what;
        const void* data;
        std::size_t size;
    } cases[] = {
        {"nothing", nullptr, 0},
        {"empty", module.data(), 0},
        {"noise", noise.data(), noise.size()},
        {"text", text.data(), text.size()},
        {"zeros", zeros.data(), zeros.size()},
        {"the header alone", module.data(), 0x30},
    };
    for (const auto& c : cases) {
        // A fresh decoder for each case, so loaded() can't be left over from an earlier one.
        ModuleDecoder decoder;
        EXPECT_FALSE(decoder.load(c.data, c.size, kShowFlags)) << c.what;
        EXPECT_FALSE(decoder.loaded()) << c.what;
    }
    // The control: the same module in full does load, so the cases above fail because of their
    // data or size.
    ModuleDecoder decoder;
    EXPECT_TRUE(decoder.load(module.data(), module.size(), kShowFlags));
}

// Whatever a damaged copy of a module holds, loading and playing it must not crash.
TEST(ModuleDecoder, SurvivesTruncatedAndCorruptedModules) {
    const std::vector<std::uint8_t> module = makeTestModule();
    std::vector<std::vector<std::uint8_t>> copies;
    // Cuts the module at every 13th length, beginning with no bytes at all.
    for (std::size_t length = 0; length < module.size(); length += 13)
        copies.emplace_back(module.begin(), module.begin() + length);
    std::mt19937 random(1999);
    for (int copy = 0; copy < 200; ++copy) {
        std::vector<std::uint8_t> corrupted = module;
        // Between 1 and 16 bytes are overwritten: copy 0 gets 1, copy 15 gets 16 and copy 16
        // starts again at 1. The fixed seed makes the same copies on each run.
        const int flips = 1 + copy % 16;
        for (int i = 0; i < flips; ++i)
            corrupted[random() % corrupted.size()] = static_cast<std::uint8_t>(random());
        copies.push_back(std::move(corrupted));
    }
    int loaded = 0;
    for (const auto& copy : copies) {
        ModuleDecoder decoder;
        // Refusing a damaged copy is a valid outcome; only those accepted go on to be played for a
        // tenth of a second.
        if (!decoder.load(copy.data(), copy.size(), kShowFlags)) continue;
        ++loaded;
        decoder.play();
        renderFrames(decoder, 4410);
        decoder.position();
    }
    EXPECT_GT(loaded, 0);  // the corrupted copies did reach the player
}

// At 44100 Hz two and a half seconds are 110250 frames. Tempos 125 and 150 divide that evenly,
// into 882 and 735, while 133 shows that the fraction is dropped and not rounded.
TEST(ModuleDecoder, TickIsTwoAndAHalfSecondsOverTempoCutToWholeFrames) {
    EXPECT_EQ(tickFrames(133), 828u);  // 110250 / 133 = 828.9
    EXPECT_EQ(tickFrames(125), 882u);
    EXPECT_EQ(tickFrames(150), 735u);
}

// The row of the next frame is exact after any number of frames, whatever the
// chunks the frames are asked for in.
TEST(ModuleDecoder, ReportsTheExactRowOfTheNextFrame) {
    // A row lasts speed times one tick. Tempo 255 gives 110250 / 255 = 432.4, cut to 432, so at
    // speed 3 a row is 1296 frames; tempo 33 gives 3340 a tick and 13360 a row.
    const struct {
        std::uint8_t speed, tempo;
        std::uint64_t rowFrames;
    } cases[] = {
        {kTuneSpeed, kTuneTempo, kTuneRowFrames},  // the show's tune
        {6, 125, 6 * 882},
        {3, 255, 3 * 432},
        {4, 33, 4 * 3340},  // the slowest tempo: a tick longer than one decoded piece
    };
    // Sizes from a single frame up to several ticks. There are eight, and every third call is
    // shortened below, so over 24 calls each size is used both whole and shortened.
    const std::size_t chunks[] = {1, 735, 2, 4967, 512, 827, 3, 5000};
    for (const auto& c : cases) {
        ModuleDecoder decoder;
        const auto module = makeTestModule({c.speed, c.tempo, 2});
        ASSERT_TRUE(decoder.load(module.data(), module.size(), kShowFlags));
        decoder.play();
        // Room for the largest chunk, 5000 frames of two floats.
        std::vector<float> out(5000 * 2);
        std::uint64_t starts = 0;
        // Runs two rows past the 128 of the tune, so the jump back to the first order is checked
        // too.
        for (int call = 0; decoder.framesRendered() < 130 * c.rowFrames; ++call) {
            const std::uint64_t row = decoder.framesRendered() / c.rowFrames % 128;
            ASSERT_EQ(decoder.position(), position(row / 64, row % 64))
                << "tempo " << int(c.tempo) << " frame " << decoder.framesRendered();
            // Step onto the frames around each row start as well as through rows.
            std::uint64_t n = chunks[call % std::size(chunks)];
            // At a row start this is a whole row, never 0, so a shortened call still makes
            // progress. With rows of 1296 frames, frame 1000 is 296 short of the next row, and
            // rendering just those must move the position on.
            const std::uint64_t toRow = c.rowFrames - decoder.framesRendered() % c.rowFrames;
            if (call % 3 == 0) n = std::min(n, toRow);
            decoder.render(out.data(), n);
            // The list covers only the latest render, so it is read after each call. Start number
            // n must lie at n whole rows, and the numbering runs on through the loop.
            for (const RowStart& start : decoder.rowStartsOfLastRender()) {
                EXPECT_EQ(start.frame, starts * c.rowFrames) << "tempo " << int(c.tempo);
                ++starts;
            }
        }
        // Every row that started within the frames rendered was reported once.
        EXPECT_EQ(starts, (decoder.framesRendered() + c.rowFrames - 1) / c.rowFrames);
    }
}

TEST(ModuleDecoder, LoopingModuleStartsAgainAtItsEnd) {
    const auto module = makeTestModule();  // two orders of 64 rows
    const std::uint64_t end = 128 * kTuneRowFrames;
    ModuleDecoder looping;
    ASSERT_TRUE(looping.load(module.data(), module.size(), kShowFlags));
    looping.play();
    // Stops one frame short, so the last frame of the last row is still to come; the single frame
    // after it must bring the position back to the start.
    renderFrames(looping, end - 1);
    EXPECT_EQ(looping.position(), position(1, 63));
    renderFrames(looping, 1);
    EXPECT_EQ(looping.position(), position(0, 0));
    const auto again = renderFrames(looping, kTuneRowFrames);
    EXPECT_FALSE(allSilent(again.data(), again.size()));
    EXPECT_FALSE(looping.ended());

    ModuleDecoder once;
    ASSERT_TRUE(once.load(module.data(), module.size(), BASS_MUSIC_RAMP));
    once.play();
    renderFrames(once, end);
    // Rendering beyond the end of a tune that doesn't loop gives silence, and the position stays
    // on the last row instead of wrapping.
    const auto after = renderFrames(once, kTuneRowFrames);
    EXPECT_TRUE(once.ended());
    EXPECT_TRUE(allSilent(after.data(), after.size()));
    EXPECT_EQ(once.position(), position(1, 63));
}

TEST(ModuleDecoder, IsSilentBeforePlay) {
    const auto module = makeTestModule();
    ModuleDecoder decoder;
    ASSERT_TRUE(decoder.load(module.data(), module.size(), kShowFlags));
    // Loading doesn't start the tune: frames can be rendered before play, but they are silent.
    const auto before = renderFrames(decoder, 2000);
    EXPECT_TRUE(allSilent(before.data(), before.size()));
    EXPECT_EQ(decoder.position(), position(0, 0));
    decoder.play();
    const auto playing = renderFrames(decoder, 2000);
    EXPECT_FALSE(allSilent(playing.data(), playing.size()));
}

TEST(ModuleDecoder, RendersAreBitIdenticalWhateverTheChunks) {
    const auto module = makeTestModule();
    ModuleDecoder a, b;
    ASSERT_TRUE(a.load(module.data(), module.size(), kShowFlags));
    ASSERT_TRUE(b.load(module.data(), module.size(), kShowFlags));
    a.play();
    b.play();
    const std::size_t frames = 10 * ModuleDecoder::kRate;
    const auto first = renderFrames(a, frames, 735);
    // Chunks of 331 and 735 end on the same frame only every 331 * 735 = 243285 frames, so state
    // carried badly from one call to the next would show.
    const auto second = renderFrames(b, frames, 331);
    // Must be fatal, because memcmp reads the first length from both buffers. Comparing bytes
    // allows no rounding difference at all.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST(ModuleDecoder, SlideFadesToSilenceWhilePlaybackGoesOn) {
    const auto module = makeTestModule();
    ModuleDecoder plain, faded;
    ASSERT_TRUE(plain.load(module.data(), module.size(), kShowFlags));
    ASSERT_TRUE(faded.load(module.data(), module.size(), kShowFlags));
    plain.play();
    faded.play();
    // Both decoders move on by 1000 frames, so the slide starts away from frame 0 and its end is
    // seen to be an absolute frame: 1000 + 352800 = 353800.
    renderFrames(plain, 1000);
    renderFrames(faded, 1000);

    const VolumeSlide slide = volumeSlideOf(0, 40, 1);  // what the show asks for
    faded.slideVolume(slide.target, slide.frames, slide.curve);
    EXPECT_EQ(faded.slideEndFrame(), 1000u + 8 * 44100);
    const std::size_t frames = 8 * 44100;
    const auto reference = renderFrames(plain, frames + kTuneRowFrames);
    std::vector<float> out(2);
    std::vector<float> fading;
    // One frame at a time, so the slide is seen to be active before each of its frames and over
    // right after the last.
    for (std::size_t i = 0; i < frames; ++i) {
        ASSERT_TRUE(faded.sliding()) << i;
        faded.render(out.data(), 1);
        fading.insert(fading.end(), out.begin(), out.end());
    }
    EXPECT_FALSE(faded.sliding());
    // The gain follows the square of the time left: a quarter halfway.
    for (std::size_t i : {std::size_t{0}, frames / 2, frames - 1}) {
        // The first frame of the slide still has full gain, since nothing of it has passed yet; at
        // the middle 0.5 is left and the gain is 0.25. Only the left sample of each frame is
        // compared.
        const double left = double(frames - i) / frames;
        EXPECT_NEAR(fading[2 * i], reference[2 * i] * left * left, 1e-6) << i;
    }
    const auto after = renderFrames(faded, kTuneRowFrames);
    EXPECT_TRUE(allSilent(after.data(), after.size()));
    // The unfaded tune does sound during this row, so the silence above comes from the slide and
    // not from a pause in the music.
    EXPECT_FALSE(allSilent(reference.data() + 2 * frames, 2 * kTuneRowFrames));
    // Both have rendered the same number of frames by now, so a slide that held up the tune would
    // show here.
    EXPECT_EQ(faded.position(), plain.position());
}

TEST(ModuleDecoder, SlideValuesMeanPercentFifthsOfASecondAndCurve) {
    // A fifth of a second is 8820 frames, so 40 give 352800 and 5 give 44100. The last case is out
    // of range: volume 150 is held to 1.0, a negative length becomes 0 frames, and curve 7 is
    // taken as linear.
    const struct {
        int volume, length, curve;
        float target;
        std::uint64_t frames;
        SlideCurve shape;
    } cases[] = {
        {0, 40, 1, 0.0f, 352800, SlideCurve::Square},  // the show's fade: 8 s
        {50, 5, 0, 0.5f, 44100, SlideCurve::Linear},
        {150, -3, 7, 1.0f, 0, SlideCurve::Linear},
    };
    for (const auto& c : cases) {
        const VolumeSlide slide = volumeSlideOf(c.volume, c.length, c.curve);
        // Exact comparison works because 0, 0.5 and 1 have exact float values.
        EXPECT_EQ(slide.target, c.target);
        EXPECT_EQ(slide.frames, c.frames);
        EXPECT_EQ(slide.curve, c.shape);
    }
}

}  // namespace
