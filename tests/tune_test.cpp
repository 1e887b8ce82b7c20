/*
 * Checks the committed S3M tune in two ways: byte for byte against a fresh makeTune(), and for the
 * facts the show's timing rests on. The fixture loads the file into a libopenmpt module before
 * each of its tests and destroys it afterwards. Some tests read header bytes or pattern cells
 * without playing, while the timing test renders audio and counts frames until the last scene's
 * row begins. The speed, tempo and row length come from tune_timing.h, so frame predictions
 * elsewhere stand on what is checked here.
 */
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tune_timing.h"
#include "tools/assets/tune_music.h"

namespace {

constexpr int kOrders = 18;
constexpr int kRows = 64;
constexpr int kRate = 44100;

// The empty braces build the end-of-stream iterator. Stream buffer iterators skip no whitespace
// bytes, and a file that cannot be opened gives an empty vector instead of an error.
std::vector<std::uint8_t> committedTune() {
    std::ifstream in(DEMO_SOURCE_DIR "/data/tune.s3m", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class TuneFacts : public ::testing::Test {
  protected:
    void SetUp() override {
        // An unreadable file arrives here as an empty vector. A fatal failure in SetUp skips the
        // test body but still runs TearDown, which is why that one tests module for null.
        ASSERT_GT(bytes.size(), 0x60u);
        module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        if (module) openmpt_module_destroy(module);
    }

    // The library allocates the text, so it is copied before being freed. A null result becomes an
    // empty string, which matches no effect letter.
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
    // Comparing inside EXPECT_TRUE keeps a failure from printing both byte vectors.
    EXPECT_TRUE(committed == made);
}

TEST_F(TuneFacts, HeaderHoldsSignatureSpeedTempoAndTwentyOrderSlots) {
    EXPECT_EQ(std::string(bytes.begin() + 0x2C, bytes.begin() + 0x30), "SCRM");
    // The count is little-endian, low byte first: 20 and 0 give 20.
    EXPECT_EQ(bytes[0x20] | bytes[0x21] << 8, 20);  // order slots
    EXPECT_EQ(bytes[0x31], kTuneSpeed);             // initial speed
    EXPECT_EQ(bytes[0x32], kTuneTempo);             // initial tempo
    // The order list starts at 0x60, and 255 marks its end: 18 played orders plus two end marks
    // fill the 20 slots.
    for (int slot = 0; slot < kOrders; ++slot)
        EXPECT_NE(bytes[0x60 + slot], 255) << "slot " << slot;
    EXPECT_EQ(bytes[0x60 + 18], 255);
    EXPECT_EQ(bytes[0x60 + 19], 255);

    EXPECT_EQ(openmpt_module_get_num_orders(module), kOrders);
    EXPECT_EQ(openmpt_module_get_current_speed(module), kTuneSpeed);
    EXPECT_EQ(openmpt_module_get_current_tempo(module), kTuneTempo);
}

// Pattern numbers are compared, not contents, so a copied pattern with equal notes would still
// fail.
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
                // The high half of the parameter picks the kind of S effect: SB2 has parameter
                // 0xB2, which gives 0xB.
                const int high =
                    openmpt_module_get_pattern_row_channel_command(
                        module, pattern, row, channel, OPENMPT_MODULE_COMMAND_PARAMETER) >>
                    4;
                // A sets the speed, T the tempo, B jumps to an order and C breaks the pattern; SB
                // loops rows and SE delays them. Other S effects leave the timing alone.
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
    // Length 1 turns interpolation off; the samples are thrown away and just their count matters.
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    std::vector<float> buffer(2 * 256);
    std::int64_t rendered = 0;
    for (;;) {
        // A block of 256 frames is far shorter than a row of 4968, so it cannot leap over row 62,
        // where single steps begin.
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
    // The count includes the frame that reached row 63: 5718169 rendered frames make its index
    // 5718168.
    const std::int64_t firstFrame = rendered - 1;
    EXPECT_EQ(firstFrame, kExpectedFrame);
    EXPECT_NEAR(static_cast<double>(firstFrame) / kRate, 129.66, 0.01);
}

// Under the plasma's theme the bell plays a harmony; a held tone outside the pad's
// chord (F over A minor's E, a minor ninth) rubs audibly.
TEST_F(TuneFacts, ThePlasmaHarmonyPlaysOnlyTonesOfThePadChordBeneathIt) {
    constexpr int kPadChannels[] = {7, 8, 9};
    constexpr int kBellChannel = 10;
    const auto noteAt = [this](int pattern, int row, int channel) {
        const int note = openmpt_module_get_pattern_row_channel_command(
            module, pattern, row, channel, OPENMPT_MODULE_COMMAND_NOTE);
        // Values above 120 are commands such as a note cut, and 0 is an empty cell; both count as
        // no note.
        return note >= 1 && note <= 120 ? note : 0;
    };
    for (int order : {13, 14}) {
        const int pattern = openmpt_module_get_order_pattern(module, order);
        std::vector<int> chord(3, 0);
        int harmonyNotes = 0;
        for (int row = 0; row < kRows; ++row) {
            // The pad is read before the bell, so a bell on a chord change is judged by the new
            // chord. A voice keeps its last note until another replaces it.
            for (int voice = 0; voice < 3; ++voice)
                if (const int note = noteAt(pattern, row, kPadChannels[voice])) chord[voice] = note;
            const int bell = noteAt(pattern, row, kBellChannel);
            if (bell == 0) continue;
            ++harmonyNotes;
            ASSERT_TRUE(chord[0] && chord[1] && chord[2]) << "order " << order << " row " << row;
            // Octaves don't matter: pad 69 and bell 57 differ by 12 and pass, while a difference
            // of 13 or -11 fails.
            EXPECT_TRUE(std::any_of(chord.begin(), chord.end(),
                                    [bell](int pad) { return (pad - bell) % 12 == 0; }))
                << "order " << order << " row " << row << ": bell note " << bell;
        }
        // Without a minimum, a pattern with no bell notes would pass unchecked.
        EXPECT_GE(harmonyNotes, 16) << "order " << order;
    }
}
