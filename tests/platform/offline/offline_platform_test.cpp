/*
 * Drives a real DisplayDevice on top of an in-memory window system and display, and checks what a
 * capture would receive from it. The fixture installs both systems, creates a window, sets a 320
 * by 240 mode at 8 bits and records the two display callbacks in one shared log. A picture passed
 * to present is announced as a refresh straight away, but its frame is held back until the next
 * present or a flush, so that a palette set in between still colours it. Tests therefore flush
 * before they look at the last frame. The final test uses the window system alone, for activation
 * and the end of a run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/display_device.h"
#include "platform/offline/offline_display.h"
#include "platform/offline/offline_window_system.h"

namespace {

// What the capture sees: per refresh, the refresh's number; per frame, its
// number, first pixel and the red of entry 1 of its palette.
struct Seen {
    std::vector<std::uint64_t> refreshes;
    struct Frame {
        std::uint64_t number;
        std::uint8_t pixel;
        std::uint8_t red;
        // The defaulted comparison lets a test match a whole list of frames in one expectation.
        bool operator==(const Frame&) const = default;
    };
    std::vector<Frame> frames;
};

class OfflineDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        installWindowSystem(&windows);
        installDisplaySystem(&display);
        // The callbacks are hooked up before the mode is set, so a refresh announced during set-up
        // would land in the log too. The first test expects the numbers 0, 1, 2 after three
        // presents, which also shows that set-up announces none.
        display.onRefresh = [&](std::uint64_t refresh) { seen.refreshes.push_back(refresh); };
        display.onFrame = [&](std::uint64_t frame, const SoftwareDisplay::Picture& picture) {
            seen.frames.push_back({frame, picture.pixels[0], picture.palette[1].peRed});
        };
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
        windowClass.lpszClassName = "offline";
        windows.RegisterClassExA(&windowClass);
        window = windows.CreateWindowExA(0, "offline", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                         programInstance(), nullptr);
        // A fatal failure here makes GoogleTest skip the test body, so no test presents to a
        // device without a mode.
        ASSERT_TRUE(device.init(window, programInstance()));
        ASSERT_TRUE(device.selectMode(320, 240, 8));
        ASSERT_TRUE(device.setMode());
    }

    void present(std::uint8_t pixel) {
        std::memset(picture, pixel, sizeof(picture));
        device.present(picture, 0, 240);
    }
    void setPalette(std::uint8_t red) {
        std::uint8_t palette[768] = {};
        // Each entry takes three bytes, so byte 3 is the red of entry 1, the entry the capture
        // records. The value is on the 6-bit VGA scale and arrives multiplied by four: 10 is seen
        // as 40 and 20 as 80.
        palette[3] = red;
        device.setPalette(palette);
    }

    OfflineWindowSystem windows;
    OfflineDisplay display;
    // Members are destroyed in reverse order, so the device goes before the display and the window
    // system it was set up on.
    DisplayDevice device;
    HWND window = nullptr;
    std::uint8_t picture[320 * 240];
    Seen seen;
};

TEST_F(OfflineDisplayTest, EveryFlipIsOneRefreshAndOneFrameWithThePaletteUploadedRightAfterIt) {
    present(1);
    setPalette(10);  // uploaded right after frame 0: frame 0 is seen in it
    present(2);
    present(3);  // nothing was uploaded after frame 1: it keeps palette 10
    EXPECT_EQ(seen.refreshes, (std::vector<std::uint64_t>{0, 1, 2}));
    // Frame 2 waits for the upload that may follow it.
    EXPECT_EQ(seen.frames.size(), 2u);
    setPalette(20);
    // This present releases frame 2, which by now has the palette of red 20, and frame 3 becomes
    // the one held back.
    present(4);
    // The last frame is seen once the run flushes the display.
    EXPECT_EQ(seen.frames.size(), 3u);
    display.flushScanOut();
    EXPECT_EQ(seen.frames,
              (std::vector<Seen::Frame>{{0, 1, 40}, {1, 2, 40}, {2, 3, 80}, {3, 4, 80}}));
    EXPECT_EQ(display.refreshes(), 4u);
    EXPECT_EQ(display.framesShown(), 4u);
}

TEST_F(OfflineDisplayTest, ARefreshIsAnnouncedBeforeThePictureItShowsIsScannedOut) {
    std::vector<std::string> order;
    display.onRefresh = [&](std::uint64_t n) { order.push_back("refresh " + std::to_string(n)); };
    display.onFrame = [&](std::uint64_t n, const SoftwareDisplay::Picture&) {
        order.push_back("frame " + std::to_string(n));
    };
    present(1);
    present(2);
    display.flushScanOut();
    EXPECT_EQ(order, (std::vector<std::string>{"refresh 0", "frame 0", "refresh 1", "frame 1"}));
}

TEST_F(OfflineDisplayTest, WithNobodyLookingTheFramesAreStillCountedOnePerFlip) {
    // Clearing the callback must not change the counts, since they number the refreshes and
    // frames.
    display.onFrame = nullptr;
    present(1);
    setPalette(10);
    present(2);
    present(3);
    display.flushScanOut();
    EXPECT_EQ(display.refreshes(), 3u);
    EXPECT_EQ(display.framesShown(), 3u);
}

TEST_F(OfflineDisplayTest, AFrameRepeatsTheLastOnlyWhenEveryPixelIsTheSame) {
    std::vector<bool> repeats;
    display.onFrame = [&](std::uint64_t, const SoftwareDisplay::Picture&) {
        // The flag is read inside the callback because it describes the frame being delivered at
        // that moment.
        repeats.push_back(display.repeatsLastFrame());
    };
    present(1);
    present(1);
    present(2);
    // Only the last pixel differs from the frame before.
    picture[sizeof(picture) - 1] = 3;
    // Presents the member buffer directly, because the helper would refill it and wipe out the
    // single changed pixel.
    device.present(picture, 0, 240);
    // Flushing delivers this frame before the palette changes, so the upload below falls between
    // two frames instead of colouring this one.
    display.flushScanOut();
    // A new palette between two frames recolours them, the pixels stay.
    setPalette(10);
    device.present(picture, 0, 240);
    display.flushScanOut();
    // The first frame has nothing before it to repeat, hence false. The fifth has the same pixels
    // as the fourth and counts as a repeat in spite of its new colours.
    EXPECT_EQ(repeats, (std::vector<bool>{false, true, false, false, true}));
}

TEST(OfflineWindowTest, ShowingTheWindowActivatesTheProgramAndWaitingForInputEndsTheRun) {
    OfflineWindowSystem windows;
    installWindowSystem(&windows);
    // Static because the window procedure is a plain function pointer, and a lambda that converts
    // to one can't capture a local. It outlives the test, so it is emptied first in case the test
    // runs again in the same process.
    static std::vector<WPARAM> activations;
    activations.clear();
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = [](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_ACTIVATEAPP) activations.push_back(wParam);
        return 0;
    };
    windowClass.lpszClassName = "offline";
    windows.RegisterClassExA(&windowClass);
    HWND window = windows.CreateWindowExA(0, "offline", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                          programInstance(), nullptr);
    // Creating the window must not activate the program; the single WM_ACTIVATEAPP, with wParam 1
    // for activated, comes from ShowWindow.
    EXPECT_TRUE(activations.empty());
    windows.ShowWindow(window, SW_SHOWDEFAULT);
    EXPECT_EQ(activations, (std::vector<WPARAM>{1}));

    MSG message;
    // Polling an empty queue just reports that nothing is there and does not count as waiting, so
    // a program that only peeks keeps running.
    EXPECT_FALSE(windows.PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_FALSE(windows.waitedForInput());
    // No input can ever come: a wait gets WM_QUIT rather than blocking for ever.
    EXPECT_FALSE(windows.GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_TRUE(windows.waitedForInput());

    windows.OutputDebugStringA("Can't play the file");
    EXPECT_EQ(windows.debugOutput(), (std::vector<std::string>{"Can't play the file"}));
}

}  // namespace
