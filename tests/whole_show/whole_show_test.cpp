// The complete show, run once offline in this process (its state is static),
// checked frame by frame against the timeline and the tune's timing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "app/timeline.h"
#include "effects/word_writer.h"
#include "tests/tune_timing.h"
#include "tools/assets/png_io.h"
#include "tools/capture/screen_match.h"
#include "tools/capture/show_capture.h"

namespace {

const char kGoldenPath[] = DEMO_SOURCE_DIR "/tests/golden/whole_show.tsv";

constexpr std::uint64_t kRowSamples = kTuneRowFrames;
// The tune starts right after the black pause.
constexpr std::uint64_t kTuneStartSample = kBlackPausePresents * kCaptureSamplesPerFrame;

// What the tests keep of the one run. Pixels are reduced to records and flags inside the frame
// hook. viewportBlack gets one entry per captured frame, in step with frames, while
// dirtyBorderFrames holds just the numbers of frames that break the rule.
struct ShowRun {
    ShowOutcome outcome;
    std::vector<FrameRecord> frames;
    std::vector<std::uint64_t> dirtyBorderFrames;
    std::vector<bool> viewportBlack;
    // Hash of a whole frame buffer of zeros, compared with a record's pictureHash to recognise a
    // black frame without its pixels.
    std::uint64_t blackHash = 0;
    std::uint32_t wordsWritten = 0;
};

// The static local runs the show at the first call and hands the same result to later callers, so
// the tests can run in any order or alone. A second captureShow in this process would start from
// the state the first one left behind.
const ShowRun& show() {
    static const ShowRun run = [] {
        ShowRun result;
        CaptureHooks hooks;
        hooks.frame = [&](const CapturedFrame& frame) {
            result.frames.push_back(frame.record);
            const auto zero = [](std::uint8_t p) { return p == 0; };
            const std::uint8_t* viewport = frame.pixels + kViewportOffset;
            // The buffer is a top border, the viewport and a bottom border in a row. The two scans
            // cover what lies before and after the viewport, so together with the viewport scan
            // below every byte is looked at.
            if (!std::all_of(frame.pixels, viewport, zero) ||
                !std::all_of(viewport + kViewportSize, frame.pixels + kFrameBufferSize, zero))
                result.dirtyBorderFrames.push_back(frame.record.frame);
            result.viewportBlack.push_back(std::all_of(viewport, viewport + kViewportSize, zero));
        };
        result.outcome = captureShow(hooks);
        // Read after captureShow returns, when the counter has its final value.
        result.wordsWritten = wordIndex;
        const std::vector<std::uint8_t> black(kFrameBufferSize, 0);
        result.blackHash = hash64(black.data(), black.size());
        return result;
    }();
    return run;
}

// The first frame at whose refresh the tune is heard at this order and row:
// frame n appears at sample 735 n.
std::uint64_t firstFrameHearing(std::uint32_t order, std::uint32_t row) {
    // The 64ull widens the sum to 64 bits before it is multiplied by the row length.
    const std::uint64_t sample = kTuneStartSample + (order * 64ull + row) * kRowSamples;
    // Rounds up, because a row that starts between two refreshes is first heard at the later one.
    // Order 0, row 1 starts 4968 samples into the tune, 6.76 frames, so it is heard from the 7th
    // frame after the pause: frame 78 with a pause of 71.
    return (sample + kCaptureSamplesPerFrame - 1) / kCaptureSamplesPerFrame;
}

// The first frame drawn from that order and row: the pass after that refresh
// reads it and draws the next frame, so what happens at a row reaches the
// screen one refresh after the row is first heard, never at the same refresh.
std::uint64_t predictedFrame(std::uint32_t order, std::uint32_t row) {
    // For order 17, row 63 the tune is 5718168 samples in, or 7779.8 frames. That rounds up to
    // 7780, the pause adds 71, and the drawn frame is one later: 7852.
    return firstFrameHearing(order, row) + 1;
}

TEST(WholeShow, RunsToItsEndByItselfAndEndsOnABlackFrameAtOrderSeventeenRowSixtyThree) {
    const ShowRun& run = show();
    EXPECT_EQ(run.outcome.exitCode, 0);
    EXPECT_TRUE(run.outcome.reachedEnd);
    // The streamed message is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(run.outcome.debugOutput.empty()) << run.outcome.debugOutput.front();
    ASSERT_FALSE(run.frames.empty());
    const FrameRecord& last = run.frames.back();
    EXPECT_EQ(last.sceneIndex, kSceneCount - 1);
    EXPECT_EQ(last.order, 17u);
    EXPECT_EQ(last.row, 63u);
    EXPECT_EQ(last.frame, predictedFrame(17, 63));
    EXPECT_EQ(last.pictureHash, run.blackHash);
    // sceneEnd's cleared frame is the last present, and the capture holds it
    // and nothing after it: 7853 frames, 130.88 s of sound.
    EXPECT_EQ(run.frames.size(), 7853u);
    // Frames count from 0, so the last number, 7852, is one less than the count.
    EXPECT_EQ(run.frames.size(), last.frame + 1);
    EXPECT_EQ(run.outcome.frames, run.frames.size());
    EXPECT_EQ(run.outcome.samples, run.frames.size() * kCaptureSamplesPerFrame);
    // The frame before the last still belongs to the scene before, so the final scene presents
    // exactly one frame.
    EXPECT_EQ(run.frames[run.frames.size() - 2].sceneIndex, kSceneCount - 2);
    // Numbers without a gap let other tests use a frame number as an index into frames and
    // viewportBlack.
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
        ASSERT_EQ(run.frames[i].frame, i);
        ASSERT_EQ(run.frames[i].sample, i * kCaptureSamplesPerFrame);
    }
}

TEST(WholeShow, TheBlackPauseLasts71FramesBeforeTheTuneStarts) {
    const ShowRun& run = show();
    // Keeps the indexing below in range when the run stopped early.
    ASSERT_GT(run.frames.size(), 72u);
    for (std::size_t i = 0; i < kBlackPausePresents; ++i) {
        EXPECT_EQ(run.frames[i].pictureHash, run.blackHash) << "frame " << i;
        // The pause already counts as scene 0, so the scene index alone cannot tell the pause from
        // the first scene. That is why goldenLog separates them by frame number.
        EXPECT_EQ(run.frames[i].sceneIndex, 0u) << "frame " << i;
    }
}

TEST(WholeShow, EverySceneStartsAtTheFrameItsOrderAndRowPredict) {
    const ShowRun& run = show();
    // Starts at 1 because scene 0 begins with the pause at frame 0, before the tune, where
    // predictedFrame does not apply.
    for (std::uint32_t scene = 1; scene < kSceneCount; ++scene) {
        const SceneEntry& entry = SceneTable[scene];
        const std::uint64_t expected = predictedFrame(entry.order, entry.row);
        const auto first =
            std::find_if(run.frames.begin(), run.frames.end(),
                         [&](const FrameRecord& r) { return r.sceneIndex == scene; });
        // Fatal, because the lines below dereference the iterator.
        ASSERT_NE(first, run.frames.end()) << "scene " << scene << " never ran";
        EXPECT_EQ(first->frame, expected) << "scene " << scene;
        EXPECT_EQ(first->order, entry.order) << "scene " << scene;
        EXPECT_EQ(first->row, entry.row) << "scene " << scene;
        // The scene just before must be the neighbour in the table, so a scene that was jumped
        // over shows up here as well.
        EXPECT_EQ(std::prev(first)->sceneIndex, scene - 1) << "scene " << scene;
    }
}

TEST(WholeShow, AllEightyBeatsFireInsideTheTextScenesEachWritesAWordAndTheFadeFollows) {
    const ShowRun& run = show();
    // The last cue index seen. It starts at 0, so entry 0 of the table is never compared, and the
    // first change must be to 1.
    std::uint32_t cue = 0;
    for (const FrameRecord& r : run.frames) {
        // A text scene takes every beat in the frame it fires.
        EXPECT_EQ(r.beatFlag, 0u) << "frame " << r.frame;
        if (r.cueIndex == cue) continue;
        // The index may rise by one per frame at most. Two cues landing in one frame, or an index
        // going back, stop the test here.
        ASSERT_EQ(r.cueIndex, cue + 1) << "frame " << r.frame << " skipped a cue";
        cue = r.cueIndex;
        const CueEntry& entry = CueTable[cue];
        EXPECT_EQ(r.frame, predictedFrame(entry.order, entry.row)) << "cue " << cue;
        EXPECT_EQ(r.order, entry.order) << "cue " << cue;
        EXPECT_EQ(r.row, entry.row) << "cue " << cue;
        if (entry.action == cueBeat) {
            // Scenes 3, 8 and 15 are the text scenes. A beat elsewhere would have no text scene to
            // take it.
            EXPECT_TRUE(r.sceneIndex == 3 || r.sceneIndex == 8 || r.sceneIndex == 15)
                << "beat " << cue << " fired in scene " << r.sceneIndex;
        }
    }
    // The index rose in steps of one, so 81 means 81 cues fired. The last is the fade, which
    // leaves 80 for the 80 words.
    EXPECT_EQ(cue, 81u);
    EXPECT_EQ(CueTable[cue].action, cueFadeOut);
    EXPECT_EQ(run.wordsWritten, 80u);
}

TEST(WholeShow, TheBorderRowsAreBlackInEveryFrame) {
    const ShowRun& run = show();
    EXPECT_TRUE(run.dirtyBorderFrames.empty())
        << run.dirtyBorderFrames.size() << " frames, the first " << run.dirtyBorderFrames.front();
}

TEST(WholeShow, TheDissolveClearsTheViewportToBlackWithinThirtyTwoFramesAndItStaysBlack) {
    const ShowRun& run = show();
    const auto first = std::find_if(run.frames.begin(), run.frames.end(),
                                    [](const FrameRecord& r) { return r.sceneIndex == 16; });
    ASSERT_NE(first, run.frames.end());
    // Guards against an empty success: if the viewport were already black when scene 16 starts,
    // the loop below would prove nothing about the dissolve.
    EXPECT_FALSE(run.viewportBlack[first->frame]) << "nothing left to dissolve";
    // The first 32 frames, offsets 0 to 31, may still hold pixels. From offset 32 to the end of
    // the show none may, which also covers the scene after the dissolve.
    for (std::uint64_t frame = first->frame + 32; frame < run.frames.size(); ++frame)
        ASSERT_TRUE(run.viewportBlack[frame]) << "frame " << frame;
}

// A few frames of every part of the show (the black pause, then each scene):
// its first two, one half a second in, and its last.
std::string goldenLog(const std::vector<FrameRecord>& frames) {
    // The pause gets -1, a value no scene index has, so it forms a part of its own although its
    // records say scene 0. The signed return type makes room for it.
    const auto part = [&](std::size_t i) -> std::int64_t {
        return i < kBlackPausePresents ? -1 : frames[i].sceneIndex;
    };
    std::string log = logHeader() + "\n";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // True when frame i lies exactly `back` frames after the first frame of its part. With a
        // part starting at frame 71, i = 101 and back = 30 pass: frames 71 and 101 share a part
        // and frame 70 does not. When i equals back there is no earlier frame, and that test comes
        // first so the index cannot go below zero.
        const auto startOfPart = [&](std::size_t back) {
            return i >= back && part(i - back) == part(i) &&
                   (i == back || part(i - back - 1) != part(i));
        };
        // The size test comes first, so part() is not asked for a frame past the end.
        const bool last = i + 1 == frames.size() || part(i + 1) != part(i);
        // A frame that meets several conditions is logged once: a scene of a single frame is both
        // its first and its last.
        if (startOfPart(0) || startOfPart(1) || startOfPart(30) || last)
            log += logLine(frames[i]) + "\n";
    }
    return log;
}

// Regenerate on purpose only: cmake --build build --target update-golden
TEST(WholeShow, SelectedFramesMatchTheGoldenLog) {
    const std::string log = goldenLog(show().frames);
    // Writes the new log and returns without comparing, so a run with this variable set passes
    // whatever the show drew.
    if (std::getenv("DEMO_UPDATE_GOLDEN")) {
        std::ofstream(kGoldenPath, std::ios::binary) << log;
        std::printf("wrote %s\n", kGoldenPath);
        return;
    }
    std::ifstream file(kGoldenPath, std::ios::binary);
    ASSERT_TRUE(file) << kGoldenPath
                      << " is missing; make it with: cmake --build build --target update-golden";
    std::stringstream golden;
    golden << file.rdbuf();
    const std::vector<FrameRecord> expected = parseLog(golden.str());
    // The fresh log is parsed back too, so both sides go through the same parsing and formatting
    // before they are compared.
    const std::vector<FrameRecord> actual = parseLog(log);
    for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i)
        ASSERT_EQ(logLine(actual[i]), logLine(expected[i]))
            << "line " << i + 2 << " of the golden log";
    EXPECT_EQ(actual.size(), expected.size());
}

// The log's hash tells apart inputs that differ in one byte anywhere (each
// of the four lanes, the tail words, the last byte) or only in their length.
TEST(LogHash, OneChangedByteOrAnotherLengthChangesTheHash) {
    std::vector<std::uint8_t> bytes(kFrameBufferSize, 0);
    const std::uint64_t zeros = hash64(bytes.data(), bytes.size());
    // Offsets 0 and 7 are the ends of the first eight-byte word, 8 and 16 start the second and
    // third, 31 ends the fourth and 32 starts the next group. The last one is the final byte of a
    // full frame.
    for (std::size_t at :
         std::initializer_list<std::size_t>{0, 7, 8, 16, 31, 32, 40000, kFrameBufferSize - 1}) {
        // The lowest and the highest bit of a byte, so a change that is shifted out at either end
        // of a word would be noticed.
        for (std::uint8_t value : {1, 0x80}) {
            bytes[at] = value;
            EXPECT_NE(hash64(bytes.data(), bytes.size()), zeros) << at << " " << int(value);
            // Put back to zero, so the next round again differs from the reference in one byte.
            bytes[at] = 0;
        }
    }
    // Lengths that end inside a group of four words: every byte of the tail counts too.
    std::vector<std::uint64_t> seen;
    // Every length from 0 to 40 gives one all-zero input and one input per position of a single 1:
    // 41 + 820 = 861 hashes that must all differ.
    for (std::size_t size = 0; size <= 40; ++size) {
        std::vector<std::uint8_t> small(size, 0);
        seen.push_back(hash64(small.data(), size));
        for (std::size_t at = 0; at < size; ++at) {
            small[at] = 1;
            seen.push_back(hash64(small.data(), size));
            small[at] = 0;
        }
    }
    // Sorting brings equal hashes side by side, where adjacent_find sees them.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "two inputs collide";
}

TEST(WholeShow, TheCaptureToolWritesTheSameLogAsThisRun) {
    const std::string path = ::testing::TempDir() + "whole_show_log.tsv";
    // Removes a log left by an earlier run, which could otherwise pass for the output of a tool
    // that wrote nothing.
    std::remove(path.c_str());
    const std::string command = std::string("'") + DEMO_CAPTURE_TOOL + "' --log '" + path + "'";
    // Runs the show again in a process of its own, with fresh static state, so it can be compared
    // with the run held by show().
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::remove(path.c_str());
    const std::vector<FrameRecord> other = parseLog(text.str());
    const std::vector<FrameRecord>& frames = show().frames;
    // Checked before the loop, which indexes both lists by the same number.
    ASSERT_EQ(other.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(logLine(other[i]), logLine(frames[i])) << "the runs differ from frame " << i;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so callers notice
// it through a size or content check.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the capture tool through the shell, after `before` (shell commands);
// its exit status, with stderr kept in `errors`.
int runTool(const std::string& arguments, std::string* errors = nullptr,
            const std::string& before = "") {
    const std::string errorPath = ::testing::TempDir() + "capture_errors.txt";
    // `before` is part of the same shell command, so a cd or a ulimit in it also holds for the
    // tool. `arguments` is pasted in unquoted: callers quote their own paths and may add
    // redirections such as >'file'.
    const std::string command =
        before + "'" + DEMO_CAPTURE_TOOL + "' " + arguments + " 2>'" + errorPath + "'";
    const int status = std::system(command.c_str());
    if (errors) *errors = readFile(errorPath);
    std::remove(errorPath.c_str());
    // system() returns a wait status, not the exit code, so the code has to be taken out of it. A
    // shell that did not exit normally gives -1, which no expected status equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CaptureTool, WritesOnlyTheChosenSpanAndFramesCarryTheirExactIndicesAndPalette) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "capture_span";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Frames 6000 to 6002 (samples 4410000 to 4411470).
    ASSERT_EQ(runTool("--log '" + (dir / "span.tsv").string() + "' --audio '" +
                      (dir / "span.wav").string() + "' --frames '" + (dir / "frames").string() +
                      "' --from 100 --to 100.05"),
              0);
    const std::vector<FrameRecord> logged = parseLog(readFile(dir / "span.tsv"));
    ASSERT_EQ(logged.size(), 3u);
    for (std::size_t i = 0; i < logged.size(); ++i) {
        // At 60 frames a second, second 100 is frame 6000. The tool's output is checked against
        // the same frames of the run in this process.
        const FrameRecord& expected = show().frames[6000 + i];
        EXPECT_EQ(logLine(logged[i]), logLine(expected));
        char name[32];
        // Six digits with leading zeros: frame 6000 is frame-006000.png.
        std::snprintf(name, sizeof(name), "frame-%06zu.png", 6000 + i);
        const IndexedImage image = readIndexedPng(dir / "frames" / name);
        ASSERT_EQ(image.indices.size(), kFrameBufferSize);
        // The PNG must hold the frame's colour indices themselves: their hash equals the one
        // recorded at capture, which a picture converted to other indices would not give.
        EXPECT_EQ(hash64(image.indices.data(), image.indices.size()), expected.pictureHash) << name;
        EXPECT_EQ(image.paletteCount, 256);
        EXPECT_EQ(hash64(image.palette.data(), kPaletteSize), expected.paletteHash) << name;
    }
    // Three files and no more: the frames played on the way to second 100 leave none.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "frames"), fs::directory_iterator()), 3);
    // 16-bit stereo: 2205 sample frames after the 44-byte header.
    EXPECT_EQ(fs::file_size(dir / "span.wav"), 44u + 2205u * 4u);
    fs::remove_all(dir);
}

// The video at a screen's size: the picture placed in it as on that screen,
// each pixel a block of the scale, black bars; and filling it when asked.
TEST(CaptureTool, VideoOfAScreensSizeHoldsThePictureAsThatScreenShowsIt) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "capture_size";
    // The rectangles are x, y, width and height. By whole multiples 1920x1080 holds 320x240 four
    // times, 1280x960, leaving bars of 320 at the sides and 60 above and below. With fill the
    // height of 1080 gives a width of 1440 and side bars of 240.
    const struct {
        const char* options;
        int width, height;
        ScreenRect picture;
    } cases[] = {
        {"--size 1920x1080", 1920, 1080, {320, 60, 1280, 960}},
        {"--size=3840x2160", 3840, 2160, {480, 0, 2880, 2160}},
        {"--size 1920x1080 --scale fill", 1920, 1080, {240, 0, 1440, 1080}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        fs::remove_all(dir);
        fs::create_directories(dir);
        // One frame of the rings, 300, losslessly.
        ASSERT_EQ(runTool(std::string(c.options) + " --video '" + (dir / "show.mkv").string() +
                          "' --frames '" + (dir / "frames").string() + "' --from 5 --to 5.01"),
                  0);
        const std::string rgb = (dir / "shot.rgb").string();
        ASSERT_EQ(std::system(("ffmpeg -loglevel error -i '" + (dir / "show.mkv").string() +
                               "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + rgb + "'")
                                  .c_str()),
                  0);
        const std::string shot = readFile(rgb);
        // Three bytes per pixel, so the size proves the video's dimensions before any pixel is
        // addressed.
        ASSERT_EQ(shot.size(), static_cast<std::size_t>(c.width) * c.height * 3);
        const IndexedImage frame = readIndexedPng(dir / "frames" / "frame-000300.png");
        // A multiple of 320 means every picture pixel is an equal square block, which
        // ScreenMatcher can check. The fill case, 1440, is 4.5 times and takes the other branch.
        if (c.picture.width % 320 == 0) {
            ScreenMatcher matcher(std::vector<std::uint8_t>(shot.begin(), shot.end()), c.width,
                                  c.height, c.picture);
            matcher.offer(300, frame.indices.data(), frame.palette.data());
            EXPECT_TRUE(matcher.matches())
                << matcher.result().nonBlackOutside << " lit outside, "
                << matcher.result().nonUniformBlocks << " blocks uneven, "
                << matcher.result().bestDifferences << " pixels differ";
        } else {
            // Pixels of uneven size: the picture's edges are where the place says, the
            // bars black.
            const auto lit = [&](int x, int y) {
                const std::size_t at = (static_cast<std::size_t>(y) * c.width + x) * 3;
                return shot[at] || shot[at + 1] || shot[at + 2];
            };
            // Just the columns left and right are counted, because the filled picture takes the
            // whole height.
            long outside = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    if (x < c.picture.x || x >= c.picture.x + c.picture.width) outside += lit(x, y);
            EXPECT_EQ(outside, 0);
            // The outermost columns of the picture must be lit at half height. With the black bars
            // checked above, this fixes both side edges to the pixel.
            EXPECT_TRUE(lit(c.picture.x, c.height / 2) &&
                        lit(c.picture.x + c.picture.width - 1, c.height / 2));
        }
    }
    fs::remove_all(dir);
}

TEST(CaptureTool, RefusesWhatCannotWorkWithOneClearMessageAndLeavesNoFileBehind) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "capture_refusals";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Quotes the path for the shell, since the result goes straight into a command line.
    const auto in = [&](const char* name) { return "'" + (dir / name).string() + "'"; };
    const std::string wav = in("out.wav");
    const std::string existingFolder = "'" + ::testing::TempDir() + "'";
    const std::string inDir = "cd '" + dir.string() + "' && ";
    // One refused command. In the table below, status 2 goes with a command line that is refused
    // as written, and 1 with a failure to create, write or fill an output. `says` is a part of the
    // message, not all of it.
    struct Case {
        std::string arguments;
        int status;
        std::string says;
        std::string before = "";
    };
    // Each command is refused for one reason, and `says` tells which, so a refusal for another
    // reason fails too. In the last case the trap makes the shell and the tool ignore XFSZ;
    // without it, passing the size limit would kill the tool by signal before it could report the
    // error.
    const Case cases[] = {
        {"--bogus 1", 2, "unknown option --bogus"},
        {"--log", 2, "--log needs a value"},
        {"--from soon", 2, "--from takes a number of seconds"},
        {"--from 5 --to 3", 2, "--to must be later than --from"},
        {"--video " + in("show.avi"), 2, "--video makes .mp4 (H.264, AAC) or .mkv"},
        {"--size 1921x1080", 2, "--size takes an even WIDTHxHEIGHT from 320x240 to 3840x2160"},
        {"--size 4096x2160", 2, "--size takes an even WIDTHxHEIGHT"},
        {"--size 300x240", 2, "--size takes an even WIDTHxHEIGHT"},
        {"--size 1920", 2, "--size takes an even WIDTHxHEIGHT"},
        {"--scale stretch", 2, "--scale takes integer or fill, not \"stretch\""},
        {"--log " + in("a.tsv") + " --log " + in("b.tsv"), 2, "--log is given twice"},
        {"--log " + in("x.out") + " --audio " + in("x.out"), 2, "--log and --audio name the same"},
        {"--log - --audio /dev/stdout", 2, "--log and --audio name the same file"},
        // Two spellings of one file not made yet: relative and relative, relative and absolute.
        {"--log out --audio ./out", 2, "--log and --audio name the same file", inDir},
        {"--log out --frames " + in("out"), 2, "--log and --frames name the same file", inDir},
        {"--video - --audio " + wav, 2, "only --log and --audio can go to standard output"},
        // 1920x1080 is 4.5 times the picture: its pixels would be of two sizes.
        {"--video " + in("show.mkv") + " --size 3200x2400", 2,
         "--size takes an even WIDTHxHEIGHT from 320x240 to 3840x2160"},
        {"--video " + in("show.mkv") + " --size 640x480x", 2, "not \"640x480x\""},
        {"--size 640x480 --log " + in("show.tsv"), 2, "--size is the size of --video"},
        {"--audio " + wav + " --log /nonexistent/show.tsv", 1,
         "/nonexistent/show.tsv: cannot create (No such file or directory)"},
        {"--audio " + wav + " --frames /proc/no-such-folder", 1,
         "/proc/no-such-folder: cannot create the folder"},
        // The sound file is begun before the video fails.
        {"--audio " + wav + " --video /nonexistent/show.mp4", 1, "/nonexistent/show.mp4: cannot"},
        // A folder is refused before the show runs: after it, the empty span would be reported.
        {"--audio " + wav + " --log " + existingFolder + " --from 1000", 1,
         "is a folder, not a file"},
        // No ffmpeg messages either: the encoder that got no frame is stopped.
        {"--log " + in("show.tsv") + " --audio " + wav + " --video " + in("show.mkv") +
             " --frames " + in("frames") + " --from 1000",
         1, "nothing to write: --from 1000 s is after the show's end (the show lasts 130.88 s)"},
        // Files of at most 4 KiB: the first frame cannot be written whole.
        {"--frames " + in("frames") + " --from 100 --to 100.02", 1,
         "frames/frame-006000.png: cannot write (File too large)", "ulimit -f 8; trap '' XFSZ; "},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(runTool(c.arguments, &errors, c.before), c.status) << c.arguments;
        EXPECT_NE(errors.find("demo-capture: "), std::string::npos) << c.arguments;
        EXPECT_NE(errors.find(c.says), std::string::npos) << c.arguments << "\n" << errors;
        // Exactly one line break means one message: anything ffmpeg or a second failing output
        // printed would add a line.
        if (c.status == 1) {
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        }
        // Looked at after each case, with the folder reused, so a leftover is blamed first on the
        // command that made it. It covers the frames folder as well as files.
        EXPECT_TRUE(fs::is_empty(dir))
            << c.arguments << " left " << fs::directory_iterator(dir)->path();
    }
    fs::remove_all(dir);
}

// The video at each size: every picture pixel an n x n square of exactly its palette colour
// (the lossless video decoded against the frame's own PNG), from 320x240 to 2880x2160, 1280x960
// when no size is given; H.264 takes the largest too.
TEST(CaptureTool, VideoIsTheFrameScaledByTheWholeMultipleItsSizeNames) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "capture_sizes";
    // An empty size tests the default. The scale is the width divided by 320, so 2880 gives 9. The
    // mp4 case proves only that H.264 accepts the largest size.
    const struct {
        std::string size;
        int scale;
        const char* container;
    } cases[] = {{"", 4, "mkv"},
                 {"--size 320x240", 1, "mkv"},
                 {"--size=960x720", 3, "mkv"},
                 {"--size 2880x2160", 9, "mkv"},
                 {"--size 2880x2160", 9, "mp4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size + " " + c.container);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path video = dir / (std::string("show.") + c.container);
        // Frame 6000: the plasma tunnel, every colour changing from pixel to pixel.
        ASSERT_EQ(runTool("--video '" + video.string() + "' " + c.size + " --frames '" +
                          (dir / "frames").string() + "' --from 100 --to 100.01"),
                  0);
        const int width = kScreenWidth * c.scale, height = kScreenHeight * c.scale;
        const std::string probe =
            "ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
            video.string() + "' >'" + (dir / "size.txt").string() + "'";
        ASSERT_EQ(std::system(probe.c_str()), 0);
        // ffprobe prints the width and height as one line, such as 1280,960.
        EXPECT_EQ(readFile(dir / "size.txt"),
                  std::to_string(width) + "," + std::to_string(height) + "\n");
        if (std::string(c.container) != "mkv") continue;  // H.264's colours are not exact

        const fs::path raw = dir / "frame.rgb";
        const std::string decode = "ffmpeg -v error -i '" + video.string() +
                                   "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw.string() +
                                   "'";
        ASSERT_EQ(std::system(decode.c_str()), 0);
        const std::string pixels = readFile(raw);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height * 3);
        const IndexedImage frame = readIndexedPng(dir / "frames" / "frame-006000.png");
        ASSERT_EQ(frame.indices.size(), kFrameBufferSize);
        int wrong = 0;
        // Both loops stop after five wrong pixels, so a video that is wrong all over doesn't flood
        // the output.
        for (int y = 0; y < height && wrong < 5; ++y)
            for (int x = 0; x < width && wrong < 5; ++x) {
                // Integer division maps a video pixel to its picture pixel. At scale 3, pixel (7,
                // 5) belongs to column 2 of row 1, index 322.
                const int index = frame.indices[(y / c.scale) * kScreenWidth + x / c.scale];
                // Read as unsigned bytes: where char is signed, a component of 200 would be -56
                // and match no colour.
                const auto* rgb = reinterpret_cast<const std::uint8_t*>(pixels.data()) +
                                  (static_cast<std::size_t>(y) * width + x) * 3;
                for (int k = 0; k < 3; ++k)
                    if (rgb[k] != frame.palette[index * 3 + k]) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " component " << k << " is "
                                      << int(rgb[k]) << ", its picture pixel's colour "
                                      << int(frame.palette[index * 3 + k]);
                        ++wrong;
                        // One wrong component is enough, so a pixel counts once.
                        break;
                    }
            }
    }
    fs::remove_all(dir);
}

// Whether a process other than this one was started with `text` in its command line.
bool processMentions(const std::string& text) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Process folders have names made of digits alone; the others in /proc are skipped, and
        // std::stoi gets nothing it cannot read.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (std::stoi(name) == getpid()) continue;
        // Arguments in cmdline are separated by zero bytes, replaced below so that text with
        // spaces can match. A process that ends meanwhile reads as an empty string and does not
        // match.
        std::string command = readFile(entry.path() / "cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        if (command.find(text) != std::string::npos) return true;
    }
    return false;
}

TEST(CaptureTool, AnInterruptionStopsFfmpegRemovesEveryPartialFileAndSaysWhichSignal) {
    namespace fs = std::filesystem;
    // The status is 128 plus the signal number: SIGINT is 2 and gives 130, SIGTERM 15 gives 143,
    // SIGHUP 1 gives 129.
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        // Each signal has a folder of its own. The path also serves as the mark by which
        // processMentions finds an ffmpeg writing into it.
        const fs::path dir =
            fs::path(::testing::TempDir()) / ("capture_signal_" + std::to_string(c.signal));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::vector<std::string> arguments = {
            DEMO_CAPTURE_TOOL,           "--log",   (dir / "show.tsv").string(), "--audio",
            (dir / "show.wav").string(), "--video", (dir / "show.mkv").string(), "--frames",
            (dir / "frames").string()};
        // Started by fork and execv without a shell, so the process id is the tool's own and the
        // signal reaches it directly.
        const pid_t tool = fork();
        ASSERT_GE(tool, 0);
        if (tool == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            std::vector<char*> argv;
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            // execv finds the end of the arguments by this null pointer. The strings stay owned by
            // `arguments`, which outlives the call.
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached when execv fails. _exit ends the child at once, so it does not go on running
            // the tests as a second copy of this process.
            _exit(127);
        }
        // Into the run: a quarter of a second of sound written, ffmpeg at work.
        const fs::path sound = dir / "show.wav.partial";
        // Polls every 10 ms for up to 60 seconds. At 176400 bytes a second, 44100 bytes are a
        // quarter of a second.
        for (int wait = 0; wait < 6000; ++wait) {
            std::error_code error;
            // On an error file_size returns the largest value, which would pass the comparison, so
            // `error` is tested too, after the call has set it.
            if (fs::file_size(sound, error) > 44100 && !error) break;
            usleep(10000);
        }
        EXPECT_GT(fs::file_size(sound), 44100u) << "the run did not get going";
        ASSERT_EQ(kill(tool, c.signal), 0);
        int status = 0;
        // Waits for the tool to finish its cleanup before the folder and the process list are
        // looked at.
        ASSERT_EQ(waitpid(tool, &status, 0), tool);
        // The tool must exit by itself with the status; being killed by the signal fails
        // WIFEXITED.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status)
            << "signal " << c.signal << ", status " << status;
        std::vector<std::string> left;
        // The frames folder is left out because finished frames may stay; they are checked below.
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename() != "frames") left.push_back(entry.path().filename());
        EXPECT_TRUE(left.empty()) << "signal " << c.signal << " left " << left.front();
        // Frames already written are whole.
        std::size_t frames = 0;
        for (const auto& entry : fs::directory_iterator(dir / "frames")) {
            EXPECT_EQ(readIndexedPng(entry.path()).indices.size(), kFrameBufferSize)
                << entry.path();
            ++frames;
        }
        // Without this, an empty folder would let the loop above pass with nothing checked.
        EXPECT_GT(frames, 0u);
        EXPECT_FALSE(processMentions(dir.string())) << "ffmpeg still runs";
        fs::remove_all(dir);
    }
}

TEST(CaptureTool, WritesPipesDevicesAndStandardOutputInPlaceAsTheShowRuns) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "capture_streams";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The sound to a FIFO, the log to standard output.
    const fs::path fifo = dir / "sound.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string heard;
    // Opening a FIFO blocks until the other end is open, so the reader needs its own thread,
    // started before the tool. readFile returns when the last writer has closed it.
    std::thread reader([&] { heard = readFile(fifo); });
    const int status = runTool("--audio '" + fifo.string() + "' --log - --from 100 --to 100.05 >'" +
                               (dir / "stdout.tsv").string() + "'");
    // Lets the reader go if the tool never opened the FIFO.
    const int release = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (release >= 0) close(release);
    // `heard` belongs to the reader thread until the join, so it is not looked at earlier.
    reader.join();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
    // 2205 frames after the header, whose sizes are the largest it can hold.
    ASSERT_EQ(heard.size(), 44u + 2205u * 4u);
    EXPECT_EQ(heard.substr(0, 4), "RIFF");
    // Builds a little-endian number from its highest byte down: bytes D8 FF FF FF give 0xFFFFFFD8.
    const auto size32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(heard[at + i]);
        return value;
    };
    // A pipe cannot be rewound to fill in the sizes at the end. The two differ by 36, the header
    // bytes that the RIFF size counts and the data size does not.
    EXPECT_EQ(size32(4), 0xFFFFFFFCu);
    EXPECT_EQ(size32(40), 0xFFFFFFD8u);
    const std::vector<FrameRecord> logged = parseLog(readFile(dir / "stdout.tsv"));
    ASSERT_EQ(logged.size(), 3u);
    for (std::size_t i = 0; i < logged.size(); ++i)
        EXPECT_EQ(logLine(logged[i]), logLine(show().frames[6000 + i]));

    // A symlink to a character device stays a symlink, and the device a device.
    const fs::path link = dir / "null";
    fs::create_symlink("/dev/null", link);
    // Second 130 is frame 7800, shortly before the show's end at 130.88 s, so the span is not
    // empty.
    EXPECT_EQ(runTool("--log '" + link.string() + "' --from 130 --to 130.05"), 0);
    // A tool that wrote a file beside the link and renamed it into place would replace the link,
    // and this would fail.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "/dev/null");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // The FIFO, stdout.tsv and the link: no partial file was left beside them.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
    fs::remove_all(dir);
}

}  // namespace
