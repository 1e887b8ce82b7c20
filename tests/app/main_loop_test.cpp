/*
 * Runs the real WinMain against a fake window system, a recording display and a fake sound
 * library, then checks what they recorded. A test steers its run beforehand: it queues song
 * positions, makes a call fail, or hangs a lambda on the idle or refresh hook to post a message at
 * a chosen moment. The program keeps its state in globals, so the fixture resets several of them
 * before each test. A full start-up makes 71 black presents, and the expected present counts add
 * the frames of the show to those.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program.h"
#include "app/timeline.h"
#include "data/dialog_ids.h"
#include "display/display_device.h"
#include "platform/fake/fake_sound.h"
#include "platform/fake/fake_window_system.h"
#include "platform/fake/recording_display.h"
#include "platform/fake/recording_presenter.h"
#include "tests/tune_timing.h"

namespace {

// The start-up test expects the sound library to be handed the address of this very array.
const unsigned char kTuneStandIn[] = {'S', 'C', 'R', 'M'};

class MainLoopTest : public ::testing::Test {
  protected:
    // Also called by hand before each case of AFinishedFadeEndsTheShowInTheFrameThatSeesIt, where
    // WinMain runs several times within one test.
    void SetUp() override {
        installWindowSystem(&windows);
        installDisplaySystem(&display);
        installSoundSystem(&sound);
        windows.extraResources.push_back({"tune.s3m", "file", kTuneStandIn, sizeof(kTuneStandIn)});
        // What a fresh process would hold; tests run one after another in one process.
        appActive = 0;
        cursorVisible = 0;
        fadeRequested = 0;
        fadeActive = 0;
        beatFlag = 0;
        cueLatched = 0;
    }

    // The presenters are locals of the tests that install them, so the pointer must be dropped
    // before the next test can draw through a destroyed object.
    void TearDown() override { installWindowPresenter(nullptr, WindowPresenterUse::fallback); }

    int run() { return WinMain(programInstance(), nullptr, nullptr, SW_SHOWDEFAULT); }

    // Queues one position per frame: every row of the show from the start.
    void scriptWholeShow() {
        // 18 orders of 64 rows give 1152 positions. They are appended, so whatever an earlier run
        // left in the queue would be played first.
        for (DWORD order = 0; order < kTuneOrders; ++order)
            for (DWORD row = 0; row < kTuneRows; ++row)
                sound.positions.push_back(FakeSound::position(order, row));
    }

    int flips() const { return display.count("Flip"); }

    // GoogleTest builds a new fixture for every test, so the recordings start empty; a test that
    // runs the program more than once has to clear them itself.
    FakeWindowSystem windows;
    RecordingDisplay display;
    FakeSound sound;
};

TEST_F(MainLoopTest, StartUpCallsInOrderAndPausesBlackFor71Presents) {
    // The window is never activated, so no frame of the show adds to the 71 flips; the Escape from
    // the idle hook is what ends the loop.
    windows.whenIdle = [&] { windows.postMessage(mainWindow, WM_KEYDOWN, VK_ESCAPE, 0); };
    windows.activateOnShow = false;
    EXPECT_EQ(run(), 0);

    EXPECT_EQ(sound.calls, (std::vector<std::string>{"BASS_Init", "BASS_MusicLoad", "BASS_Start",
                                                     "BASS_MusicPlay", "BASS_Free"}));
    EXPECT_EQ(sound.loadedFile, kTuneStandIn);
    EXPECT_EQ(sound.loadFlags, 5u);
    EXPECT_EQ(flips(), 71);
    // One present, the black palette, then 70 more presents.
    ASSERT_EQ(display.count("SetEntries"), 1);
    std::size_t firstFlip = 0, entries = 0;
    for (std::size_t i = 0; i < display.calls.size(); ++i) {
        if (display.calls[i].name == "Flip" && !firstFlip) firstFlip = i;
        if (display.calls[i].name == "SetEntries") entries = i;
    }
    EXPECT_LT(firstFlip, entries);
    EXPECT_EQ(display.callsNamed("Flip")[1].args[1], 1u);
    for (const auto& picture : display.shown) {
        EXPECT_TRUE(std::all_of(picture.pixels.begin(), picture.pixels.end(),
                                [](std::uint8_t p) { return p == 0; }));
    }
    EXPECT_EQ(windows.cursorCalls.front(), false);  // the cursor is hidden during start-up
}

TEST_F(MainLoopTest, EscapeQueuedDuringStartUpEndsTheProgramBeforeAnyFrame) {
    display.onRefresh = [&](int refresh) {
        // Present 10 lies well inside the 71 of the start-up. The key has to wait in the queue
        // until the pause is over, which is why all 71 flips are still expected.
        if (refresh == 10) windows.postMessage(mainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    };
    scriptWholeShow();
    const std::size_t positions = sound.positions.size();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(flips(), 71);
    EXPECT_EQ(sound.positions.size(), positions);  // the timeline was never asked
    EXPECT_EQ(sound.calls.back(), "BASS_Free");
}

TEST_F(MainLoopTest, NoFrameRunsWhileInactiveAndWmQuitReturnsItsCodeWithoutShutdown) {
    windows.activateOnShow = false;
    windows.whenIdle = [&] { windows.PostQuitMessage(7); };
    EXPECT_EQ(run(), 7);
    EXPECT_EQ(flips(), 71);
    // No BASS_Free comes after the play: leaving through WM_QUIT skips the shutdown that Escape
    // goes through.
    EXPECT_EQ(sound.calls.back(), "BASS_MusicPlay");
}

TEST_F(MainLoopTest, ActivationStartsFramesAndDeactivationStopsThem) {
    windows.activateOnShow = false;
    int idles = 0;
    windows.whenIdle = [&] {
        // The first idle finds the window inactive and starts the frames. The loop idles again
        // only once the deactivation posted below has stopped them, and that second idle quits
        // with code 3.
        if (++idles == 1)
            windows.postMessage(mainWindow, WM_ACTIVATEAPP, 1, 0);
        else
            windows.PostQuitMessage(3);
    };
    display.onRefresh = [&](int refresh) {
        if (refresh == 71 + 5) windows.postMessage(mainWindow, WM_ACTIVATEAPP, 0, 0);
    };
    EXPECT_EQ(run(), 3);
    // Five frames ran; the sixth pass handled the deactivation.
    EXPECT_EQ(flips(), 76);
    EXPECT_EQ(cursorVisible, 1u);
}

TEST_F(MainLoopTest, WindowProcedureAnswersAsThePlatformExpects) {
    HWND__ window;
    // The procedure is called directly on a bare window structure, without WinMain, so only the
    // globals and the fake's cursor record show its effect.
    window.procedure = mainWindowProc;
    HWND hwnd = &window;
    EXPECT_EQ(mainWindowProc(hwnd, WM_CREATE, 0, 0), 0);
    EXPECT_EQ(mainWindowProc(hwnd, WM_ACTIVATEAPP, 0, 0), 0);
    EXPECT_EQ(appActive, 0u);
    EXPECT_EQ(cursorVisible, 1u);
    // Answering 1 to WM_SETCURSOR tells Windows the cursor has been dealt with, so default
    // handling does not set it again.
    EXPECT_EQ(mainWindowProc(hwnd, WM_SETCURSOR, 0, 0), 1);
    EXPECT_EQ(windows.cursorCalls.back(), true);
    mainWindowProc(hwnd, WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(cursorVisible, 0u);
    mainWindowProc(hwnd, WM_SETCURSOR, 0, 0);
    EXPECT_EQ(windows.cursorCalls.back(), false);
    // SetUp does not reset this global, and an earlier test that ended by Escape may have left it
    // at 1.
    quitRequested = 0;
    mainWindowProc(hwnd, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(quitRequested, 0);
    EXPECT_EQ(mainWindowProc(hwnd, WM_KEYDOWN, VK_ESCAPE, 0), 0);
    EXPECT_EQ(quitRequested, 1);
}

TEST_F(MainLoopTest, ClosingTheWindowQuitsWithCodeZeroWithoutShutdown) {
    display.onRefresh = [&](int refresh) {
        // Present 80 belongs to the ninth frame of the show (71 + 9), so the close arrives while
        // frames are running.
        if (refresh == 80) windows.postMessage(mainWindow, WM_CLOSE, 0, 0);
    };
    scriptWholeShow();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(sound.calls.back(), "BASS_MusicPlay");
}

TEST_F(MainLoopTest, TheShowEndsAtOrderSeventeenRowSixtyThreeWithAClearedPresent) {
    // The fade starts in frame 1089 of 1152, which leaves 63 frames to ask about it. With 1000 the
    // answer stays "sliding" to the end, so the last row ends the show, not the fade.
    sound.slidingFrames = 1000;  // the fade outlasts the show
    scriptWholeShow();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(sceneIndex, kSceneCount - 1);
    EXPECT_EQ(cueIndex, 81u);
    // 71 black presents, one frame per row (1152 rows), and sceneEnd's own present.
    EXPECT_EQ(flips(), 71 + 1152 + 1);
    // The fade is requested once, although 63 more frames run after the one that starts it.
    EXPECT_EQ(std::count(sound.calls.begin(), sound.calls.end(), "BASS_SlideVolume"), 1);
    EXPECT_EQ(sound.slideArguments[0], 0);
    EXPECT_EQ(sound.slideArguments[1], 40);
    EXPECT_EQ(sound.slideArguments[2], 1);
    EXPECT_EQ(std::count(sound.calls.begin(), sound.calls.end(), "BASS_Free"), 1);
}

TEST_F(MainLoopTest, AFinishedFadeEndsTheShowInTheFrameThatSeesIt) {
    // The fade starts at the end of the frame of order 17 row 0 (frame 1089);
    // IsSliding is first asked in the next frame.
    struct Case {
        // How many times the fake answers that the volume is still sliding before it reports the
        // fade finished.
        int slidingFrames;
        int frames;       // frames run
        int endPresents;  // sceneEnd's own presents
    };
    // The first question falls in frame 1088 + 2 = 1090. Five "still sliding" answers use up
    // frames 1090 to 1094, so frame 1095 (1088 + 7) ends the show; 62 of them lead to frame 1152,
    // the last row. There both endings happen in one frame and each presents once, giving 71 +
    // 1152 + 2 = 1225 flips.
    const Case cases[] = {
        {0, 17 * 64 + 2, 1},  // finished at the first question
        {5, 17 * 64 + 7, 1},
        {62, 18 * 64, 2},  // finishes in the frame that also reaches the last scene
    };
    for (const Case& c : cases) {
        SetUp();
        display.calls.clear();
        // Drops the recorded calls and the positions not yet played: the first case stops after
        // 1090 of 1152 and leaves 62, which would otherwise precede the next script. Assigning in
        // place keeps the installed pointer valid.
        sound = FakeSound();
        sound.slidingFrames = c.slidingFrames;
        scriptWholeShow();
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(flips(), 71 + c.frames + c.endPresents) << c.slidingFrames;
        EXPECT_EQ(std::count(sound.calls.begin(), sound.calls.end(), "BASS_Free"), 1);
    }
}

TEST_F(MainLoopTest, SoundAndTuneFailuresAreShownInTheDialogAndEndWithCodeZero) {
    // Each failure is written to the debug output and shown in the message dialog; OK ends.
    const auto expectTold = [&](const std::string& text) {
        EXPECT_EQ(windows.debugOutput, (std::vector<std::string>{text}));
        // Asserted rather than expected, because the next line indexes the first dialog.
        ASSERT_EQ(windows.dialogsShown.size(), 1u);
        EXPECT_EQ(windows.dialogsShown[0].text, text);
        EXPECT_EQ(sound.calls.back(), "BASS_Free");
        windows.debugOutput.clear();
        windows.dialogsShown.clear();
        sound.calls.clear();
    };
    windows.dialogCommands = {IDOK, IDOK};
    sound.loadResult = 0;
    EXPECT_EQ(run(), 0);
    expectTold("Can't play the file");

    // Another way to the same message: with the tune's resource gone the program gives up before
    // BASS_MusicLoad, so loadResult, still 0, plays no part.
    windows.extraResources.clear();
    windows.missingResources.insert("tune.s3m");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(std::count(sound.calls.begin(), sound.calls.end(), "BASS_MusicLoad"), 0);
    expectTold("Can't play the file");
}

TEST_F(MainLoopTest, NoSoundDeviceOffersTheShowWithoutSoundAndOkEndsAsBefore) {
    const std::string offer =
        "Can't initialize device\n\nNo sound device could be opened, so the tune cannot be "
        "heard.\nThe show can go on without sound, keeping the tune's pace.";
    // Fails the default device only; device 0 gets its answer from noDeviceResult, which the last
    // run below turns off.
    sound.initResult = FALSE;
    // OK, the default, ends the program before any window; closing the dialog
    // (Escape) leaves it up, as the other message does.
    windows.dialogCommands = {IDCANCEL, IDOK};
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"BASS_Init", "BASS_Free"}));
    EXPECT_EQ(windows.mainWindow(), nullptr);
    EXPECT_EQ(windows.debugOutput, (std::vector<std::string>{"Can't initialize device"}));
    ASSERT_EQ(windows.dialogsShown.size(), 2u);
    EXPECT_EQ(windows.dialogsShown[0].text, offer);
    EXPECT_EQ(windows.dialogsShown[0].buttons, (std::vector<int>{IDOK, IDC_WATCH_WITHOUT_SOUND}));
    windows.dialogsShown.clear();
    sound.calls.clear();
    sound.initDevices.clear();
    // Watching without sound: the library's device 0, then the whole show.
    windows.dialogCommands = {IDC_WATCH_WITHOUT_SOUND};
    sound.slidingFrames = 1000;
    scriptWholeShow();
    EXPECT_EQ(run(), 0);
    // In BASS -1 is the default device and 0 the one without sound. The list was cleared after the
    // first run, so both entries belong to this one.
    EXPECT_EQ(sound.initDevices, (std::vector<int>{-1, 0}));
    ASSERT_GE(sound.calls.size(), 5u);
    // Only the opening calls are compared, since the show adds more of its own, such as the volume
    // slide.
    EXPECT_EQ(std::vector<std::string>(sound.calls.begin(), sound.calls.begin() + 5),
              (std::vector<std::string>{"BASS_Init", "BASS_Init", "BASS_MusicLoad", "BASS_Start",
                                        "BASS_MusicPlay"}));
    EXPECT_EQ(sound.calls.back(), "BASS_Free");
    EXPECT_EQ(windows.dialogsShown.size(), 1u);
    EXPECT_EQ(flips(), 71 + 1152 + 1);
    windows.dialogsShown.clear();
    sound.calls.clear();
    sound.initDevices.clear();
    // A library with no device 0 either: the program ends as before.
    sound.noDeviceResult = FALSE;
    windows.dialogCommands = {IDC_WATCH_WITHOUT_SOUND};
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"BASS_Init", "BASS_Init", "BASS_Free"}));
}

TEST_F(MainLoopTest, ADisplayThatCannotBeSetUpEndsQuietly) {
    // No window presenter is installed here, so there is no second way to draw and no dialog; with
    // one that fails to start, the last test expects a message.
    display.failures["SetDisplayMode"] = DDERR_INVALIDMODE;
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(windows.debugOutput.empty());
    // The sound is opened before the display is set up, so BASS_Init is on record although nothing
    // was ever shown.
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"BASS_Init"}));
    EXPECT_EQ(flips(), 0);
}

TEST_F(MainLoopTest, AStagedPaletteIsUploadedOnceRightAfterTheNextPresent) {
    sound.slidingFrames = 1000;
    scriptWholeShow();
    run();
    // Every upload follows a flip directly, and no two uploads share a frame.
    std::string previous;
    // Only flips and uploads are remembered; other calls between them do not matter. A second
    // upload without a flip in between would find "SetEntries" in previous and fail, as would an
    // upload before the first flip.
    for (const RecordingDisplay::Call& call : display.calls) {
        if (call.name == "SetEntries") {
            EXPECT_EQ(previous, "Flip");
        }
        if (call.name == "Flip" || call.name == "SetEntries") previous = call.name;
    }
}

TEST_F(MainLoopTest, WithoutAnEightBitModeTheWholeShowPlaysThroughTheWindowPresenter) {
    // The only mode on offer is 32-bit, which makes the program fall back to the presenter.
    RecordingDisplay noEightBit({{640, 480, 32, 0xFF0000, 0x00FF00, 0x0000FF}});
    installDisplaySystem(&noEightBit);
    RecordingPresenter presenter;
    installWindowPresenter(&presenter, WindowPresenterUse::fallback);
    sound.slidingFrames = 1000;
    scriptWholeShow();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(windows.dialogCalls.empty());
    EXPECT_EQ(presenter.window, mainWindow);
    // The same presents as on the 8-bit way: the black pause, every row, sceneEnd's own.
    ASSERT_EQ(presenter.shown.size(), 71u + 1152u + 1u);
    EXPECT_EQ(noEightBit.count("Flip"), 0);
    // The first scene's picture comes through the palette it was staged with.
    const auto& rings = presenter.shown[71 + 2];
    // Index 73 is the frame of order 0 row 2, as the pause takes 0 to 70. More than 32000 pixels
    // that are not black show that the palette reached the presenter's 32-bit colours.
    EXPECT_GT(std::count_if(rings.begin(), rings.end(), [](std::uint32_t p) { return p != 0; }),
              320 * 100);
    EXPECT_EQ(sound.calls.back(), "BASS_Free");
}

TEST_F(MainLoopTest, WhenNoWayToDrawWorksTheDialogSaysSoAndTheProgramEndsWithCodeZero) {
    display.failures["SetDisplayMode"] = DDERR_INVALIDMODE;
    RecordingPresenter presenter;
    // Both ways to draw now fail: the display mode above and the fallback here.
    presenter.canStart = false;
    installWindowPresenter(&presenter, WindowPresenterUse::fallback);
    windows.dialogCommands = {IDOK};
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(windows.dialogsShown.size(), 1u);
    EXPECT_EQ(windows.dialogsShown[0].text, kNoWayToDrawMessage);
    EXPECT_EQ(sound.calls, (std::vector<std::string>{"BASS_Init"}));
}

}  // namespace
