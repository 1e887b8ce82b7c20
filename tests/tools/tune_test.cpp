#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/timeline.h"
#include "tests/tune_timing.h"
#include "tools/assets/s3m_writer.h"
#include "tools/assets/tune_music.h"
#include "tools/assets/tune_samples.h"

namespace {

constexpr int kOrders = kTuneOrders;
constexpr int kRows = kTuneRows;
constexpr int kRate = 44100;

std::vector<std::uint8_t> committedTune() {
    std::ifstream in(DEMO_SOURCE_DIR "/data/tune.s3m", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class TuneFacts : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_GT(bytes.size(), 0x60u);
        module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        if (module) openmpt_module_destroy(module);
    }

    std::string effectLetter(int pattern, int row, int channel) const {
        const char* text = openmpt_module_format_pattern_row_channel_command(
            module, pattern, row, channel, OPENMPT_MODULE_COMMAND_EFFECT);
        std::string letter = text ? text : "";
        openmpt_free_string(text);
        return letter;
    }

    const std::vector<std::uint8_t> bytes = committedTune();
    openmpt_module* module = nullptr;
};

}  // namespace

TEST(TuneAsset, CommittedTuneIsWhatTheMakerWrites) {
    const std::vector<std::uint8_t> committed = committedTune();
    const std::vector<std::uint8_t> made = makeTune();
    ASSERT_EQ(committed.size(), made.size());
    EXPECT_TRUE(committed == made);
}

TEST_F(TuneFacts, HeaderHoldsSignatureSpeedTempoAndTwentyOrderSlots) {
    EXPECT_EQ(std::string(bytes.begin() + 0x2C, bytes.begin() + 0x30), "SCRM");
    EXPECT_EQ(bytes[0x20] | bytes[0x21] << 8, 20);  // order slots
    EXPECT_EQ(bytes[0x31], kTuneSpeed);             // initial speed
    EXPECT_EQ(bytes[0x32], kTuneTempo);             // initial tempo
    for (int slot = 0; slot < kOrders; ++slot)
        EXPECT_NE(bytes[0x60 + slot], 255) << "slot " << slot;
    EXPECT_EQ(bytes[0x60 + 18], 255);
    EXPECT_EQ(bytes[0x60 + 19], 255);

    EXPECT_EQ(openmpt_module_get_num_orders(module), kOrders);
    EXPECT_EQ(openmpt_module_get_current_speed(module), kTuneSpeed);
    EXPECT_EQ(openmpt_module_get_current_tempo(module), kTuneTempo);
}

TEST_F(TuneFacts, GreetingsReplayTheTextPatterns) {
    EXPECT_EQ(openmpt_module_get_order_pattern(module, 3),
              openmpt_module_get_order_pattern(module, 9));
    EXPECT_EQ(openmpt_module_get_order_pattern(module, 4),
              openmpt_module_get_order_pattern(module, 10));
}

// Each order must last exactly 64 rows of 6 ticks, or the show loses its cues.
TEST_F(TuneFacts, NoPatternChangesTheTimingOrThePlayOrder) {
    const int channels = openmpt_module_get_num_channels(module);
    for (int order = 0; order < kOrders; ++order) {
        const int pattern = openmpt_module_get_order_pattern(module, order);
        ASSERT_EQ(openmpt_module_get_pattern_num_rows(module, pattern), kRows) << "order " << order;
        for (int row = 0; row < kRows; ++row) {
            for (int channel = 0; channel < channels; ++channel) {
                const std::string letter = effectLetter(pattern, row, channel);
                const int high =
                    openmpt_module_get_pattern_row_channel_command(
                        module, pattern, row, channel, OPENMPT_MODULE_COMMAND_PARAMETER) >>
                    4;
                const bool forbidden = letter == "A" || letter == "B" || letter == "C" ||
                                       letter == "T" ||
                                       (letter == "S" && (high == 0xB || high == 0xE));
                EXPECT_FALSE(forbidden) << "pattern " << pattern << " row " << row << " channel "
                                        << channel << ": " << letter;
            }
        }
    }
}

// libopenmpt plays whole samples per tick, so a row is 4968 frames and the last
// scene's row starts after 1151 rows.
TEST_F(TuneFacts, LastSceneRowStartsAboutOneHundredThirtySecondsIn) {
    constexpr std::int64_t kFramesPerRow = kTuneRowFrames;
    constexpr std::int64_t kExpectedFrame = (17 * kRows + 63) * kFramesPerRow;
    ASSERT_EQ(kExpectedFrame, 5718168);
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    std::vector<float> buffer(2 * 256);
    std::int64_t rendered = 0;
    for (;;) {
        const bool near = openmpt_module_get_current_order(module) == 17 &&
                          openmpt_module_get_current_row(module) >= 62;
        // The position read after a render is that of its last frame, so step singly near the end.
        const std::size_t count = openmpt_module_read_interleaved_float_stereo(
            module, kRate, near ? 1 : 256, buffer.data());
        ASSERT_GT(count, 0u) << "the tune ended before order 17, row 63";
        rendered += static_cast<std::int64_t>(count);
        if (openmpt_module_get_current_order(module) == 17 &&
            openmpt_module_get_current_row(module) == 63)
            break;
    }
    const std::int64_t firstFrame = rendered - 1;
    EXPECT_EQ(firstFrame, kExpectedFrame);
    EXPECT_NEAR(static_cast<double>(firstFrame) / kRate, 129.66, 0.01);
}

// Under the plasma's theme the bell plays a harmony; a held tone outside the pad's
// chord (F over A minor's E, a minor ninth) rubs audibly.
TEST_F(TuneFacts, ThePlasmaHarmonyPlaysOnlyTonesOfThePadChordBeneathIt) {
    const auto noteAt = [this](int pattern, int row, int channel) {
        const int note = openmpt_module_get_pattern_row_channel_command(
            module, pattern, row, channel, OPENMPT_MODULE_COMMAND_NOTE);
        return note >= 1 && note <= 120 ? note : 0;
    };
    for (int order : {13, 14}) {
        const int pattern = openmpt_module_get_order_pattern(module, order);
        std::vector<int> chord(3, 0);
        int harmonyNotes = 0;
        for (int row = 0; row < kRows; ++row) {
            for (int voice = 0; voice < 3; ++voice)
                if (const int note = noteAt(pattern, row, tune::kPadChannel + voice))
                    chord[voice] = note;
            const int bell = noteAt(pattern, row, tune::kBellChannel);
            if (bell == 0) continue;
            ++harmonyNotes;
            ASSERT_TRUE(chord[0] && chord[1] && chord[2]) << "order " << order << " row " << row;
            EXPECT_TRUE(std::any_of(chord.begin(), chord.end(),
                                    [bell](int pad) { return (pad - bell) % 12 == 0; }))
                << "order " << order << " row " << row << ": bell note " << bell;
        }
        EXPECT_GE(harmonyNotes, 12) << "order " << order;
    }
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// Renders a module from its start with libopenmpt's defaults, left and right interleaved.
std::vector<float> renderStereo(const std::vector<std::uint8_t>& bytes, std::size_t frames) {
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!module) return {};
    std::vector<float> sound(2 * frames);
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t count = openmpt_module_read_interleaved_float_stereo(
            module, kRate, std::min<std::size_t>(frames - done, 1024), sound.data() + 2 * done);
        if (count == 0) break;
        done += count;
    }
    openmpt_module_destroy(module);
    sound.resize(2 * done);
    return sound;
}

// Renders a module from its start, both sides summed.
std::vector<double> renderMono(const std::vector<std::uint8_t>& bytes, std::size_t frames) {
    const std::vector<float> stereo = renderStereo(bytes, frames);
    std::vector<double> mono(stereo.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = stereo[2 * i] + stereo[2 * i + 1];
    return mono;
}

// Strength of one frequency in a stretch of sound already windowed.
double strengthAt(const std::vector<double>& windowed, double hz) {
    const std::complex<double> turn = std::polar(1.0, -2 * kPi * hz / kRate);
    std::complex<double> phasor = 1, sum = 0;
    for (double x : windowed) {
        sum += x * phasor;
        phasor *= turn;
    }
    return std::abs(sum);
}

// The magnitude spectrum by a radix-2 FFT, the sound padded with silence.
std::vector<double> spectrumOf(const std::vector<double>& windowed) {
    std::size_t size = 1;
    while (size < windowed.size()) size <<= 1;
    std::vector<std::complex<double>> bins(size);
    for (std::size_t i = 0, j = 0; i < size; ++i) {
        if (i < windowed.size()) bins[j] = windowed[i];
        for (std::size_t bit = size >> 1; (j ^= bit) < bit; bit >>= 1) {
        }
    }
    for (std::size_t length = 2; length <= size; length <<= 1) {
        const std::complex<double> turn = std::polar(1.0, -2 * kPi / static_cast<double>(length));
        for (std::size_t start = 0; start < size; start += length) {
            std::complex<double> phasor = 1;
            for (std::size_t k = 0; k < length / 2; ++k, phasor *= turn) {
                const std::complex<double> odd = bins[start + k + length / 2] * phasor;
                bins[start + k + length / 2] = bins[start + k] - odd;
                bins[start + k] += odd;
            }
        }
    }
    std::vector<double> magnitude(size / 2);
    for (std::size_t i = 0; i < magnitude.size(); ++i) magnitude[i] = std::abs(bins[i]);
    return magnitude;
}

// The fundamental: the lowest spectral peak above 30 Hz at least a quarter as
// strong as the strongest, or the strongest of the detuned voices within a
// quarter tone above it, refined to a hundredth of a cent.
double fundamentalOf(std::vector<double> sound) {
    const double n = static_cast<double>(sound.size());
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] *= 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / n);
    const std::vector<double> level = spectrumOf(sound);
    const double binHz = static_cast<double>(kRate) / static_cast<double>(2 * level.size());
    const double strongest = *std::max_element(level.begin(), level.end());
    std::size_t peak = static_cast<std::size_t>(30 / binHz);
    while (peak + 2 < level.size() &&
           !(level[peak] >= strongest / 4 && level[peak] >= level[peak - 1] &&
             level[peak] >= level[peak + 1]))
        ++peak;
    const auto cluster = level.begin() + static_cast<long>(peak);
    peak += static_cast<std::size_t>(
        std::max_element(cluster, cluster + static_cast<long>(peak * 0.03 + 2)) - cluster);
    double best = static_cast<double>(peak) * binHz;
    for (double step = binHz / 2; step > best * 5e-6; step /= 2) {
        for (double hz : {best - step, best + step}) {
            if (strengthAt(sound, hz) > strengthAt(sound, best)) best = hz;
        }
    }
    return best;
}

}  // namespace

// The tune's note bytes and its samples' rates together decide the pitch a
// player sounds: one note of each pitched instrument, low and high in its part,
// alone in a module with the tune's samples.
TEST(TunePitch, EveryPitchedInstrumentSoundsTheNoteItsPartNames) {
    struct Case {
        int instrument;
        int midi;
    };
    const Case cases[] = {{tune::kBass, 29}, {tune::kBass, 52}, {tune::kLead, 67},
                          {tune::kLead, 86}, {tune::kPad, 55},  {tune::kPad, 65},
                          {tune::kBell, 64}, {tune::kBell, 88}};
    for (const Case& c : cases) {
        S3mModule module = composeTune();
        S3mPattern pattern(tune::kChannelCount);
        S3mCell& cell = pattern.at(0, tune::kLeadChannel);
        cell.note = tune::noteByte(c.instrument, c.midi);
        cell.instrument = static_cast<std::uint8_t>(c.instrument);
        module.patterns = {pattern};
        module.orders = {0, kS3mOrderEnd};
        // Five and a half seconds after the pad's slow rise tell apart the detuned voices of
        // the lead and the pad (a few cents apart); the bell dies away within one.
        const bool bell = c.instrument == tune::kBell;
        std::vector<double> sound = renderMono(writeS3m(module), kRate * (bell ? 1 : 6));
        ASSERT_EQ(sound.size(), std::size_t{kRate} * (bell ? 1 : 6));
        sound.erase(sound.begin(), sound.begin() + kRate / (bell ? 50 : 2));
        const double written = 440.0 * std::pow(2.0, (c.midi - 69) / 12.0);
        const double cents = 1200 * std::log2(fundamentalOf(sound) / written);
        EXPECT_LT(std::abs(cents), 10.0)
            << "instrument " << c.instrument << " MIDI " << c.midi << ": " << cents << " cents";
    }
}

namespace {

// One stroke of a drum alone in a module with the tune's samples, as the tune strikes it.
std::vector<double> strikeAlone(int instrument, std::size_t frames) {
    S3mModule module = composeTune();
    S3mPattern pattern(tune::kChannelCount);
    S3mCell& cell = pattern.at(0, tune::kKickChannel);
    cell.note = tune::noteByte(instrument, 60);
    cell.instrument = static_cast<std::uint8_t>(instrument);
    module.patterns = {pattern};
    module.orders = {0, kS3mOrderEnd};
    return renderMono(writeS3m(module), frames);
}

// The share of a sound's energy between two frequencies.
double bandShare(const std::vector<double>& sound, double fromHz, double toHz) {
    const std::vector<double> level = spectrumOf(sound);
    const double binHz = static_cast<double>(kRate) / static_cast<double>(2 * level.size());
    double band = 0, total = 0;
    for (std::size_t bin = 0; bin < level.size(); ++bin) {
        const double hz = static_cast<double>(bin) * binHz;
        total += level[bin] * level[bin];
        if (hz >= fromHz && hz < toHz) band += level[bin] * level[bin];
    }
    return band / total;
}

}  // namespace

// A kick knocks when its pitch ends high and it stops short; it thumps when the
// head settles between 55 and 65 Hz and its body rings on 250 to 300 ms before
// it is 30 dB down (read in 5 ms windows; the pitch over its last 100 ms).
// A snare hisses when its noise runs flat to the top; it has a body and a crack
// when a fifth of its energy or more lies at 180 to 250 Hz and as much at 1 to
// 4 kHz, and less than 3% above 10 kHz.
TEST(TuneDrums, TheKickThumpsAndTheSnareHasBodyAndCrackWithoutHiss) {
    const std::vector<double> kick = strikeAlone(tune::kKick, kRate / 2);
    ASSERT_EQ(kick.size(), std::size_t{kRate / 2});
    constexpr std::size_t kWindow = kRate / 200;
    std::vector<double> energy;
    for (std::size_t at = 0; at + kWindow <= kick.size(); at += kWindow) {
        double sum = 0;
        for (std::size_t i = at; i < at + kWindow; ++i) sum += kick[i] * kick[i];
        energy.push_back(sum);
    }
    const double loudest = *std::max_element(energy.begin(), energy.end());
    std::size_t end = 0;
    for (std::size_t i = 0; i < energy.size(); ++i)
        if (energy[i] > loudest / 1000) end = (i + 1) * kWindow;
    const double seconds = static_cast<double>(end) / kRate;
    EXPECT_GE(seconds, 0.25);
    EXPECT_LE(seconds, 0.30);
    const double hz = fundamentalOf({kick.begin() + static_cast<long>(end - kRate / 10),
                                     kick.begin() + static_cast<long>(end)});
    EXPECT_GE(hz, 55.0);
    EXPECT_LE(hz, 65.0);

    const std::vector<double> snare = strikeAlone(tune::kSnare, kRate / 2);
    EXPECT_GE(bandShare(snare, 180, 250), 0.2);
    EXPECT_GE(bandShare(snare, 1000, 4000), 0.2);
    EXPECT_LT(bandShare(snare, 10000, kRate), 0.03);
}

// A melodic voice a minor second, a minor ninth or a further octave apart from
// a tone of the pad's chord rubs against it, and so do two melodic voices; an
// echo rubs against the line it repeats too, where the line has stepped a
// semitone on while the echo still sounds the tone before. Every note
// written in a melodic channel is held until the next note or cut there, or until
// its sample ends (the bell is not looped); it counts on every row it sounds.
// Arpeggio steps and glides are passing tones shorter than a row and are not counted.
TEST_F(TuneFacts, NoMelodicVoiceClashesWithThePadChordOrAnotherVoiceAnywhere) {
    struct SampleSpan {
        std::uint32_t frames = 0, rate = 0;
        bool looped = false;
    };
    std::vector<SampleSpan> samples(bytes[0x22] | bytes[0x23] << 8);
    const std::size_t orderSlots = bytes[0x20] | bytes[0x21] << 8;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t at = 0x60 + orderSlots + 2 * i;
        const std::size_t header = std::size_t(bytes[at] | bytes[at + 1] << 8) * 16;
        const auto u32 = [&](std::size_t offset) {
            return std::uint32_t(bytes[header + offset] | bytes[header + offset + 1] << 8 |
                                 bytes[header + offset + 2] << 16 |
                                 bytes[header + offset + 3] << 24);
        };
        samples[i] = {u32(0x10), u32(0x20), (bytes[header + 0x1F] & 1) != 0};
    }
    const auto command = [this](int pattern, int row, int channel, int which) {
        return openmpt_module_get_pattern_row_channel_command(module, pattern, row, channel, which);
    };
    // Note 61 (C-4 in the file) sounds the MIDI note each sample was made at.
    const auto midiOf = [](int instrument, int note) {
        const int made[] = {kBassMiddleC, kLeadMiddleC, kPadMiddleC, kBellMiddleC};
        return note - 61 + made[instrument - tune::kBass];
    };
    struct Voice {
        int note = 0;
        double rowsLeft = 0;
        int instrument = 0;
        bool sounding() const { return note != 0 && rowsLeft > 0; }
    };
    const int melodic[] = {tune::kLeadChannel, tune::kEchoChannel, tune::kBellChannel,
                           tune::kBassChannel};
    std::vector<Voice> voices(tune::kChannelCount);
    std::vector<int> chord(3, 0);
    int clashes = 0;
    for (int order = 0; order < kOrders; ++order) {
        const int pattern = openmpt_module_get_order_pattern(module, order);
        for (int row = 0; row < kRows; ++row) {
            for (int voice = 0; voice < 3; ++voice) {
                const int note =
                    command(pattern, row, tune::kPadChannel + voice, OPENMPT_MODULE_COMMAND_NOTE);
                if (note >= 1 && note <= 120) chord[voice] = midiOf(tune::kPad, note);
            }
            for (int channel : melodic) {
                Voice& voice = voices[channel];
                const int note = command(pattern, row, channel, OPENMPT_MODULE_COMMAND_NOTE);
                const int instrument =
                    command(pattern, row, channel, OPENMPT_MODULE_COMMAND_INSTRUMENT);
                if (note >= 1 && note <= 120 && instrument >= tune::kBass) {
                    const SampleSpan& sample = samples.at(instrument - 1);
                    const double rate = sample.rate * std::pow(2.0, (note - 61) / 12.0);
                    voice = {midiOf(instrument, note),
                             sample.looped ? 1e9 : sample.frames / rate * kRate / kTuneRowFrames,
                             instrument};
                } else if (note > 120) {
                    voice = {};
                }
                if (!voice.sounding()) continue;
                for (int pad : chord) {
                    const bool clash = pad != 0 && std::abs(voice.note - pad) % 12 == 1;
                    clashes += clash;
                    EXPECT_FALSE(clash)
                        << "order " << order << " row " << row << " channel " << channel
                        << ": note " << voice.note << " over pad " << pad;
                }
            }
            for (int a : melodic) {
                for (int b : melodic) {
                    const Voice &x = voices[a], &y = voices[b];
                    if (a >= b || !x.sounding() || !y.sounding()) continue;
                    const bool clash = std::abs(x.note - y.note) % 12 == 1;
                    clashes += clash;
                    EXPECT_FALSE(clash)
                        << "order " << order << " row " << row << ": note " << x.note
                        << " in channel " << a << " against " << y.note << " in channel " << b;
                }
            }
            for (int channel : melodic) voices[channel].rowsLeft -= 1;
        }
    }
    EXPECT_EQ(clashes, 0);
}

// Every cue the show acts on falls where the tune strikes: the sound of the
// cue row's first tick is at least 4 dB above that of the tick before it.
TEST_F(TuneFacts, EveryCueRowStartsWithAnOnsetOfAtLeastFourDecibels) {
    const std::size_t tick = kTuneTickFrames;
    const std::vector<double> sound = renderMono(bytes, kOrders * kRows * kTuneRowFrames);
    ASSERT_EQ(sound.size(), kOrders * kRows * kTuneRowFrames);
    const auto level = [&](std::size_t from) {
        double sum = 0;
        for (std::size_t i = from; i < from + tick; ++i) sum += sound[i] * sound[i];
        return 10 * std::log10(sum / tick + 1e-20);
    };
    int cues = 0;
    double total = 0;
    for (const CueEntry& cue : CueTable) {
        if (!cue.action) continue;
        const std::size_t start = (cue.order * kRows + cue.row) * kTuneRowFrames;
        const double onset = level(start) - level(start - tick);
        EXPECT_GE(onset, 4.0) << "order " << cue.order << " row " << cue.row;
        ++cues;
        total += onset;
    }
    EXPECT_EQ(cues, 81);
    EXPECT_GE(total / cues, 6.0);
}

namespace {

// The tune with only the given channels playing.
std::vector<std::uint8_t> tuneWithOnly(std::vector<int> channels) {
    S3mModule module = composeTune();
    for (S3mPattern& pattern : module.patterns)
        for (int row = 0; row < kRows; ++row)
            for (int channel = 0; channel < pattern.channels; ++channel)
                if (std::find(channels.begin(), channels.end(), channel) == channels.end())
                    pattern.at(row, channel) = S3mCell{};
    return writeS3m(module);
}

}  // namespace

// Each part heard alone over the whole tune is strongest where such a part
// lives: the bass below 70 Hz, the pad below 400 Hz, the lead below 1 kHz.
TEST(TuneMix, EachPartIsStrongestInItsOwnRegister) {
    struct Part {
        const char* name;
        std::vector<int> channels;
        double belowHz;
    };
    const Part parts[] = {
        {"bass", {tune::kBassChannel}, 70},
        {"pad", {tune::kPadChannel, tune::kPadChannel + 1, tune::kPadChannel + 2}, 400},
        {"lead", {tune::kLeadChannel}, 1000}};
    constexpr std::size_t kFrame = 8192;
    for (const Part& part : parts) {
        const std::vector<double> sound =
            renderMono(tuneWithOnly(part.channels), kOrders * kRows * kTuneRowFrames);
        std::vector<double> power(kFrame / 2, 0.0);
        for (std::size_t start = 0; start + kFrame <= sound.size(); start += kFrame) {
            std::vector<double> frame(sound.begin() + static_cast<long>(start),
                                      sound.begin() + static_cast<long>(start + kFrame));
            for (std::size_t i = 0; i < kFrame; ++i)
                frame[i] *= 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / kFrame);
            const std::vector<double> level = spectrumOf(frame);
            for (std::size_t bin = 0; bin < power.size(); ++bin)
                power[bin] += level[bin] * level[bin];
        }
        const std::size_t lowest = 20 * kFrame / kRate + 1;
        const auto strongest =
            std::max_element(power.begin() + static_cast<long>(lowest), power.end());
        const double hz = static_cast<double>(strongest - power.begin()) * kRate / kFrame;
        EXPECT_LT(hz, part.belowHz) << part.name;
        EXPECT_GT(hz, part.belowHz / 4) << part.name;
    }
}

namespace {

// A sound weighted as a loudness meter hears it (the K curve at 44.1 kHz): a
// shelf that lifts the top by 4 dB, then a high-pass below 38 Hz.
std::vector<double> loudnessWeighted(std::vector<double> sound) {
    struct Section {
        double b0, b1, b2, a1, a2;
    };
    const double shelf = std::tan(kPi * 1681.974450955533 / kRate), shelfQ = 0.7071752369554196;
    const double gain = std::pow(10.0, 3.999843853973347 / 20),
                 band = std::pow(gain, 0.4996667741545416);
    const double s0 = 1 + shelf / shelfQ + shelf * shelf;
    const double pass = std::tan(kPi * 38.13547087602444 / kRate), passQ = 0.5003270373238773;
    const double p0 = 1 + pass / passQ + pass * pass;
    const Section sections[] = {
        {(gain + band * shelf / shelfQ + shelf * shelf) / s0, 2 * (shelf * shelf - gain) / s0,
         (gain - band * shelf / shelfQ + shelf * shelf) / s0, 2 * (shelf * shelf - 1) / s0,
         (1 - shelf / shelfQ + shelf * shelf) / s0},
        {1, -2, 1, 2 * (pass * pass - 1) / p0, (1 - pass / passQ + pass * pass) / p0}};
    for (const Section& f : sections) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& x : sound) {
            const double y = f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            x = y;
        }
    }
    return sound;
}

}  // namespace

// The climax (orders 13 and 14) is carried by its drums as the tunnels (orders
// 5 to 8) are: kick and snare each take at least the share of the mix's
// loudness-weighted energy in each climax order that they take on average in
// the tunnels. Its top line, high as it climbs, does not glare: less than 8%
// of order 14 lies in the octave from 1.4 to 2.8 kHz.
TEST(TuneMix, TheClimaxKeepsItsDrumsAsTheTunnelsDoAndDoesNotGlare) {
    constexpr std::size_t kOrderFrames = kRows * kTuneRowFrames;
    const std::size_t frames = 15 * kOrderFrames;
    const std::vector<double> mix = renderMono(writeS3m(composeTune()), frames);
    ASSERT_EQ(mix.size(), frames);
    const std::vector<double> weighted = loudnessWeighted(mix);
    const auto energy = [](const std::vector<double>& sound, int order) {
        double sum = 0;
        for (std::size_t i = order * kOrderFrames; i < (order + 1) * kOrderFrames; ++i)
            sum += sound[i] * sound[i];
        return sum;
    };
    const struct {
        const char* name;
        int channel;
    } drums[] = {{"kick", tune::kKickChannel}, {"snare", tune::kSnareChannel}};
    for (const auto& drum : drums) {
        const std::vector<double> alone =
            loudnessWeighted(renderMono(tuneWithOnly({drum.channel}), frames));
        const auto shareDb = [&](int order) {
            return 10 * std::log10(energy(alone, order) / energy(weighted, order));
        };
        double tunnels = 0;
        for (int order = 5; order <= 8; ++order) tunnels += shareDb(order) / 4;
        for (int order : {13, 14})
            EXPECT_GE(shareDb(order), tunnels)
                << drum.name << " in order " << order << " against " << tunnels << " dB";
    }
    const std::vector<double> orderFourteen(mix.begin() + static_cast<long>(14 * kOrderFrames),
                                            mix.begin() + static_cast<long>(15 * kOrderFrames));
    EXPECT_LT(bandShare(orderFourteen, 1414, 2828), 0.08);
}

// The climax's top line is a tune, not broken chords: in each of orders 13 and
// 14 at least three in five of the lead's moves from note to note are a tone or
// a semitone, and order 14 holds its highest note for half a bar or longer.
TEST_F(TuneFacts, TheClimaxTopLineMovesMostlyByStepAndHoldsItsPeak) {
    for (int order : {13, 14}) {
        const int pattern = openmpt_module_get_order_pattern(module, order);
        std::vector<std::pair<int, int>> notes;  // row, note; a cut is note 0
        for (int row = 0; row < kRows; ++row) {
            const int note = openmpt_module_get_pattern_row_channel_command(
                module, pattern, row, tune::kLeadChannel, OPENMPT_MODULE_COMMAND_NOTE);
            if (note >= 1 && note <= 120) notes.push_back({row, note});
            if (note > 120) notes.push_back({row, 0});
        }
        int moves = 0, steps = 0;
        for (std::size_t i = 1; i < notes.size(); ++i) {
            if (notes[i].second == 0 || notes[i - 1].second == 0) continue;
            ++moves;
            const int apart = std::abs(notes[i].second - notes[i - 1].second);
            steps += apart == 1 || apart == 2;
        }
        EXPECT_GE(moves, 12) << "order " << order;
        EXPECT_GE(5 * steps, 3 * moves) << "order " << order << ": " << steps << " of " << moves;
        if (order != 14) continue;
        const auto peak = std::max_element(notes.begin(), notes.end(),
                                           [](auto a, auto b) { return a.second < b.second; });
        const int until = peak + 1 == notes.end() ? kRows : (peak + 1)->first;
        EXPECT_GE(until - peak->first, 8) << "the peak at row " << peak->first;
    }
}

// Headroom: neither side of the whole tune comes within 1 dB of full scale.
TEST_F(TuneFacts, NeitherSideComesWithinOneDecibelOfFullScale) {
    const std::vector<float> sound = renderStereo(bytes, kOrders * kRows * kTuneRowFrames);
    ASSERT_EQ(sound.size(), 2 * kOrders * kRows * kTuneRowFrames);
    float peak = 0;
    for (float x : sound) peak = std::max(peak, std::abs(x));
    EXPECT_LT(20 * std::log10(peak), -1.0);
    EXPECT_GT(20 * std::log10(peak), -4.0) << "the tune plays far softer than it could";
}

namespace {

// The MIDI note a lead note byte sounds.
int leadMidiOf(std::uint8_t note) {
    return (note >> 4) * 12 + (note & 15) - 48 + kLeadMiddleC;
}

// The pitch of a stretch of sound near `hz`, within a quarter of an octave:
// the strongest bin of a zero-padded spectrum, refined by a parabola through
// the log magnitudes either side.
double pitchNear(const std::vector<double>& sound, std::size_t from, std::size_t length,
                 double hz) {
    std::vector<double> windowed(8 * length, 0.0);
    for (std::size_t i = 0; i < length; ++i)
        windowed[i] =
            sound[from + i] * (0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / length));
    const std::vector<double> level = spectrumOf(windowed);
    const double binHz = static_cast<double>(kRate) / static_cast<double>(2 * level.size());
    std::size_t peak = static_cast<std::size_t>(hz * 0.84 / binHz);
    for (std::size_t bin = peak; bin <= static_cast<std::size_t>(hz * 1.19 / binHz); ++bin)
        if (level[bin] > level[peak]) peak = bin;
    const double a = std::log(level[peak - 1]), b = std::log(level[peak]),
                 c = std::log(level[peak + 1]);
    return (static_cast<double>(peak) + 0.5 * (a - c) / (a - 2 * b + c)) * binHz;
}

// How many times a second a series of readings taken every `step` seconds
// swings: the strongest frequency of its changes between 2 and 12 Hz.
double swingRate(const std::vector<double>& readings, double step) {
    double mean = 0;
    for (double x : readings) mean += x / static_cast<double>(readings.size());
    double best = 0, bestHz = 0;
    for (double hz = 2; hz <= 12; hz += 0.05) {
        std::complex<double> sum = 0;
        for (std::size_t i = 0; i < readings.size(); ++i)
            sum += (readings[i] - mean) * std::polar(1.0, -2 * kPi * hz * step * double(i));
        if (std::abs(sum) > best) {
            best = std::abs(sum);
            bestHz = hz;
        }
    }
    return bestHz;
}

}  // namespace

// A held lead note sings: once its vibrato has begun, its fundamental, read
// every 10 ms over 23 ms, stays within 35 cents of the note written and swings
// at least 8 cents either way; held a second or longer, it swings 5 to 6 times
// a second. Every pitch the tune holds 6 rows or more on the lead, in the lead
// channel or the echo channel, is played alone with the commands written under
// it (its longest such note). The bell does not sing.
TEST(TuneVibrato, EveryHeldLeadNoteSingsWithinThirtyFiveCentsFiveToSixTimesASecond) {
    const S3mModule tune = composeTune();
    const auto isVibrato = [](const S3mCell& cell) {
        return cell.effect == s3mEffect('H') || cell.effect == s3mEffect('U') ||
               cell.effect == s3mEffect('K');
    };
    std::map<int, std::vector<S3mCell>> longest;  // a held note's rows, by MIDI note
    int bellVibratoRows = 0;
    for (const S3mPattern& pattern : tune.patterns) {
        for (int row = 0; row < kRows; ++row)
            bellVibratoRows += isVibrato(pattern.at(row, tune::kBellChannel));
        for (int channel : {tune::kLeadChannel, tune::kEchoChannel}) {
            for (int row = 0; row < kRows; ++row) {
                const S3mCell& start = pattern.at(row, channel);
                if (start.note >= kS3mNoteCut || start.instrument != tune::kLead) continue;
                std::vector<S3mCell> held = {start};
                while (row + static_cast<int>(held.size()) < kRows &&
                       pattern.at(row + static_cast<int>(held.size()), channel).note == kS3mNoNote)
                    held.push_back(pattern.at(row + static_cast<int>(held.size()), channel));
                const bool arpeggio = std::any_of(held.begin(), held.end(), [](const S3mCell& c) {
                    return c.effect == s3mEffect('J');
                });
                std::vector<S3mCell>& kept = longest[leadMidiOf(start.note)];
                if (held.size() >= 6 && !arpeggio && held.size() > kept.size()) kept = held;
            }
        }
    }
    EXPECT_EQ(bellVibratoRows, 0);
    std::erase_if(longest, [](const auto& entry) { return entry.second.empty(); });
    ASSERT_GE(longest.size(), 8u);
    EXPECT_LE(longest.begin()->first, 69) << "no low held note";
    EXPECT_GE(longest.rbegin()->first, 88) << "no high held note";

    constexpr std::size_t kLength = 1024, kStep = 441;
    for (const auto& [midi, held] : longest) {
        S3mModule module = composeTune();
        S3mPattern pattern(tune::kChannelCount);
        for (std::size_t row = 0; row < held.size(); ++row)
            pattern.at(static_cast<int>(row), tune::kLeadChannel) = held[row];
        module.patterns = {pattern};
        module.orders = {0, kS3mOrderEnd};
        const std::vector<double> sound =
            renderMono(writeS3m(module), held.size() * kTuneRowFrames);
        ASSERT_EQ(sound.size(), held.size() * kTuneRowFrames);

        const auto first = std::find_if(held.begin(), held.end(), isVibrato);
        ASSERT_NE(first, held.end()) << "MIDI " << midi << " is held without vibrato";
        const std::size_t vibratoRow = static_cast<std::size_t>(first - held.begin());
        EXPECT_GE(vibratoRow, 1u) << "MIDI " << midi << ": the vibrato starts with the note";
        const double written = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
        // Read while the note is within 30 dB of its loudest: the last one fades out.
        const auto energy = [&sound](std::size_t at) {
            double sum = 0;
            for (std::size_t i = at; i < at + kLength; ++i) sum += sound[i] * sound[i];
            return sum;
        };
        double loudest = 0;
        for (std::size_t at = 0; at + kLength <= sound.size(); at += kStep)
            loudest = std::max(loudest, energy(at));
        std::vector<double> cents;
        for (std::size_t at = vibratoRow * kTuneRowFrames + kTuneTickFrames;
             at + kLength <= sound.size() && energy(at) > loudest / 1000; at += kStep)
            cents.push_back(1200 * std::log2(pitchNear(sound, at, kLength, written) / written));
        ASSERT_GE(cents.size(), 10u) << "MIDI " << midi;
        const auto [low, high] = std::minmax_element(cents.begin(), cents.end());
        EXPECT_LT(std::max(-*low, *high), 35.0)
            << "MIDI " << midi << ": " << *low << " to " << *high << " cents";
        EXPECT_GE(*high - *low, 16.0)
            << "MIDI " << midi << ": " << *low << " to " << *high << " cents";
        if (cents.size() * kStep >= std::size_t{kRate}) {
            const double rate = swingRate(cents, static_cast<double>(kStep) / kRate);
            EXPECT_GE(rate, 5.0) << "MIDI " << midi;
            EXPECT_LE(rate, 6.0) << "MIDI " << midi;
        }
    }
}
