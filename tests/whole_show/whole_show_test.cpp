// The complete show, run once offline in this process (its state is static),
// checked frame by frame against the timeline and the tune's timing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/timeline.h"
#include "effects/word_writer.h"
#include "tests/tune_timing.h"
#include "tools/png_io.h"
#include "tools/show_capture.h"

namespace {

const char kGoldenPath[] = DEMO_SOURCE_DIR "/tests/golden/whole_show.tsv";

constexpr std::uint64_t kRowSamples = kTuneRowFrames;
// The tune starts right after the black pause.
constexpr std::uint64_t kTuneStartSample = kBlackPausePresents * kCaptureSamplesPerFrame;

struct ShowRun {
    ShowOutcome outcome;
    std::vector<FrameRecord> frames;
    std::vector<std::uint64_t> dirtyBorderFrames;
    std::vector<bool> viewportBlack;
    std::uint64_t blackHash = 0;
    std::uint32_t wordsWritten = 0;
};

const ShowRun& show() {
    static const ShowRun run = [] {
        ShowRun result;
        CaptureHooks hooks;
        hooks.frame = [&](const CapturedFrame& frame) {
            result.frames.push_back(frame.record);
            const auto zero = [](std::uint8_t p) { return p == 0; };
            const std::uint8_t* viewport = frame.pixels + kViewportOffset;
            if (!std::all_of(frame.pixels, viewport, zero) ||
                !std::all_of(viewport + kViewportSize, frame.pixels + kFrameBufferSize, zero))
                result.dirtyBorderFrames.push_back(frame.record.frame);
            result.viewportBlack.push_back(std::all_of(viewport, viewport + kViewportSize, zero));
        };
        result.outcome = captureShow(hooks);
        result.wordsWritten = wordIndex;
        const std::vector<std::uint8_t> black(kFrameBufferSize, 0);
        result.blackHash = fnv1a64(black.data(), black.size());
        return result;
    }();
    return run;
}

// The first frame that shows the tune at `row` rows from its start: frame n
// appears at sample 735 n and was drawn from the tune's position at that moment.
std::uint64_t predictedFrame(std::uint32_t order, std::uint32_t row) {
    const std::uint64_t sample = kTuneStartSample + (order * 64ull + row) * kRowSamples;
    return (sample + kCaptureSamplesPerFrame - 1) / kCaptureSamplesPerFrame;
}

TEST(WholeShow, RunsToItsEndByItselfAndEndsOnABlackFrameAtOrderSeventeenRowSixtyThree) {
    const ShowRun& run = show();
    EXPECT_EQ(run.outcome.exitCode, 0);
    EXPECT_TRUE(run.outcome.reachedEnd);
    EXPECT_TRUE(run.outcome.debugOutput.empty()) << run.outcome.debugOutput.front();
    ASSERT_FALSE(run.frames.empty());
    const FrameRecord& last = run.frames.back();
    EXPECT_EQ(last.sceneIndex, kSceneCount - 1);
    EXPECT_EQ(last.order, 17u);
    EXPECT_EQ(last.row, 63u);
    EXPECT_EQ(last.frame, predictedFrame(17, 63));
    EXPECT_EQ(last.pictureHash, run.blackHash);
    EXPECT_EQ(run.frames.size(), last.frame + 1);
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
        ASSERT_EQ(run.frames[i].frame, i);
        ASSERT_EQ(run.frames[i].sample, i * kCaptureSamplesPerFrame);
    }
}

TEST(WholeShow, TheBlackPauseLasts71FramesBeforeTheTuneStarts) {
    const ShowRun& run = show();
    ASSERT_GT(run.frames.size(), 72u);
    for (std::size_t i = 0; i < kBlackPausePresents; ++i) {
        EXPECT_EQ(run.frames[i].pictureHash, run.blackHash) << "frame " << i;
        EXPECT_EQ(run.frames[i].sceneIndex, 0u) << "frame " << i;
    }
}

TEST(WholeShow, EverySceneStartsAtTheFrameItsOrderAndRowPredict) {
    const ShowRun& run = show();
    for (std::uint32_t scene = 1; scene < kSceneCount; ++scene) {
        const SceneEntry& entry = SceneTable[scene];
        const std::uint64_t expected = predictedFrame(entry.order, entry.row);
        const auto first =
            std::find_if(run.frames.begin(), run.frames.end(),
                         [&](const FrameRecord& r) { return r.sceneIndex == scene; });
        ASSERT_NE(first, run.frames.end()) << "scene " << scene << " never ran";
        EXPECT_EQ(first->frame, expected) << "scene " << scene;
        EXPECT_EQ(first->order, entry.order) << "scene " << scene;
        EXPECT_EQ(first->row, entry.row) << "scene " << scene;
        EXPECT_EQ(std::prev(first)->sceneIndex, scene - 1) << "scene " << scene;
    }
}

TEST(WholeShow, AllEightyBeatsFireInsideTheTextScenesEachWritesAWordAndTheFadeFollows) {
    const ShowRun& run = show();
    std::uint32_t cue = 0;
    for (const FrameRecord& r : run.frames) {
        // A text scene takes every beat in the frame it fires.
        EXPECT_EQ(r.beatFlag, 0u) << "frame " << r.frame;
        if (r.cueIndex == cue) continue;
        ASSERT_EQ(r.cueIndex, cue + 1) << "frame " << r.frame << " skipped a cue";
        cue = r.cueIndex;
        const CueEntry& entry = CueTable[cue];
        EXPECT_EQ(r.frame, predictedFrame(entry.order, entry.row)) << "cue " << cue;
        EXPECT_EQ(r.order, entry.order) << "cue " << cue;
        EXPECT_EQ(r.row, entry.row) << "cue " << cue;
        if (entry.action == cueBeat) {
            EXPECT_TRUE(r.sceneIndex == 3 || r.sceneIndex == 8 || r.sceneIndex == 15)
                << "beat " << cue << " fired in scene " << r.sceneIndex;
        }
    }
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
    EXPECT_FALSE(run.viewportBlack[first->frame]) << "nothing left to dissolve";
    for (std::uint64_t frame = first->frame + 32; frame < run.frames.size(); ++frame)
        ASSERT_TRUE(run.viewportBlack[frame]) << "frame " << frame;
}

// A few frames of every part of the show (the black pause, then each scene):
// its first two, one half a second in, and its last.
std::string goldenLog(const std::vector<FrameRecord>& frames) {
    const auto part = [&](std::size_t i) -> std::int64_t {
        return i < kBlackPausePresents ? -1 : frames[i].sceneIndex;
    };
    std::string log = logHeader() + "\n";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto startOfPart = [&](std::size_t back) {
            return i >= back && part(i - back) == part(i) &&
                   (i == back || part(i - back - 1) != part(i));
        };
        const bool last = i + 1 == frames.size() || part(i + 1) != part(i);
        if (startOfPart(0) || startOfPart(1) || startOfPart(30) || last)
            log += logLine(frames[i]) + "\n";
    }
    return log;
}

// Regenerate on purpose only: cmake --build build --target update-golden
TEST(WholeShow, SelectedFramesMatchTheGoldenLog) {
    const std::string log = goldenLog(show().frames);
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
    const std::vector<FrameRecord> actual = parseLog(log);
    for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i)
        ASSERT_EQ(logLine(actual[i]), logLine(expected[i]))
            << "line " << i + 2 << " of the golden log";
    EXPECT_EQ(actual.size(), expected.size());
}

TEST(WholeShow, TheCaptureToolWritesTheSameLogAsThisRun) {
    const std::string path = ::testing::TempDir() + "whole_show_log.tsv";
    std::remove(path.c_str());
    const std::string command = std::string("'") + DEMO_CAPTURE_TOOL + "' --log '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::remove(path.c_str());
    const std::vector<FrameRecord> other = parseLog(text.str());
    const std::vector<FrameRecord>& frames = show().frames;
    ASSERT_EQ(other.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(logLine(other[i]), logLine(frames[i])) << "the runs differ from frame " << i;
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the capture tool; its exit status, with stderr kept in `errors`.
int runTool(const std::string& arguments, std::string* errors = nullptr) {
    const std::string errorPath = ::testing::TempDir() + "capture_errors.txt";
    const std::string command =
        std::string("'") + DEMO_CAPTURE_TOOL + "' " + arguments + " 2>'" + errorPath + "'";
    const int status = std::system(command.c_str());
    if (errors) *errors = readFile(errorPath);
    std::remove(errorPath.c_str());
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
        const FrameRecord& expected = show().frames[6000 + i];
        EXPECT_EQ(logLine(logged[i]), logLine(expected));
        char name[32];
        std::snprintf(name, sizeof(name), "frame-%06zu.png", 6000 + i);
        const IndexedImage image = readIndexedPng(dir / "frames" / name);
        ASSERT_EQ(image.indices.size(), kFrameBufferSize);
        EXPECT_EQ(fnv1a64(image.indices.data(), image.indices.size()), expected.pictureHash)
            << name;
        EXPECT_EQ(image.paletteCount, 256);
        EXPECT_EQ(fnv1a64(image.palette.data(), kPaletteSize), expected.paletteHash) << name;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "frames"), fs::directory_iterator()), 3);
    // 16-bit stereo: 2205 sample frames after the 44-byte header.
    EXPECT_EQ(fs::file_size(dir / "span.wav"), 44u + 2205u * 4u);
    fs::remove_all(dir);
}

TEST(CaptureTool, RefusesBadOptionsAndUnwritablePathsLeavingNoFileBehind) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "capture_refusals";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string wav = "'" + (dir / "out.wav").string() + "'";
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"--bogus", 2},
        {"--log", 2},
        {"--from soon", 2},
        {"--from 5 --to 3", 2},
        {"--video " + (dir / "show.avi").string(), 2},
        {"--audio " + wav + " --log /nonexistent/show.tsv", 1},
        {"--audio " + wav + " --frames /proc/no-such-folder", 1},
        // The sound file is begun before the video fails.
        {"--audio " + wav + " --video /nonexistent/show.mp4", 1},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(runTool(c.arguments, &errors), c.status) << c.arguments;
        EXPECT_NE(errors.find("demo-capture: "), std::string::npos) << c.arguments;
        EXPECT_TRUE(fs::is_empty(dir))
            << c.arguments << " left " << fs::directory_iterator(dir)->path();
    }
    fs::remove_all(dir);
}

}  // namespace
