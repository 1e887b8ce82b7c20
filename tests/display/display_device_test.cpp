/*
 * Checks the display device call by call against a recording DirectDraw, a fake window system and
 * a recording window presenter. A test installs the fakes it needs, then runs init, selectMode and
 * setMode in that order: init fills the shared mode list, selectMode picks a record from it, and
 * setMode builds the flip chain and palette. Frames then go through present and colours through
 * setPalette, to DirectDraw or, after a refusal or on request, to the window presenter. The
 * recorder shows a flipped frame only at a later display call, which is why several tests end with
 * an extra empty present.
 */
#include "display/display_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "platform/fake/fake_window_system.h"
#include "platform/fake/recording_display.h"
#include "platform/fake/recording_presenter.h"

namespace {

// Recorded arguments are 64-bit numbers, so a null pointer is compared as 0.
constexpr std::uint64_t kNull = 0;

// Holds fresh fakes and a fresh device for one test. The mode list, the palette entries and the
// installed systems live outside it and carry over from test to test.
class DisplayDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        installWindowSystem(&windows);
        installDisplaySystem(&display);
        // Only the address matters: the fakes pass the handle along and no real window is opened.
        window = reinterpret_cast<HWND>(&windowStandIn);
    }

    // Some tests install a presenter that is a local variable. Removing it here keeps the next
    // test from reaching an object that no longer exists, and from falling back to a window when
    // it expects a plain failure.
    void TearDown() override { installWindowPresenter(nullptr, WindowPresenterUse::fallback); }

    // Leaves the device ready for present and setPalette. The mode must be in the standard list,
    // because selectMode searches what init has just enumerated.
    void bringUp(std::uint32_t bits = 8) {
        ASSERT_TRUE(device.init(window, programInstance()));
        ASSERT_TRUE(device.selectMode(320, 240, bits));
        ASSERT_TRUE(device.setMode());
    }

    FakeWindowSystem windows;
    RecordingDisplay display;
    DisplayDevice device;
    HWND__ windowStandIn;
    HWND window = nullptr;
};

TEST_F(DisplayDeviceTest, InitAsksForExclusiveFullScreenAndEnumeratesStandardModes) {
    ASSERT_TRUE(device.init(window, programInstance()));
    ASSERT_EQ(display.calls.size(), 3u);
    EXPECT_EQ(display.calls[0].name, "DirectDrawCreateEx");
    EXPECT_EQ(display.calls[0].args, (std::vector<std::uint64_t>{kNull, 1, kNull}));
    EXPECT_EQ(display.calls[1].name, "SetCooperativeLevel");
    // 17 is DDSCL_EXCLUSIVE (16) plus DDSCL_FULLSCREEN (1).
    EXPECT_EQ(display.calls[1].args[1], 17u);
    EXPECT_EQ(display.calls[2].name, "EnumDisplayModes");
    EXPECT_EQ(display.calls[2].args, (std::vector<std::uint64_t>{2, kNull, kNull}));
    ASSERT_EQ(modeCount, standardDisplayModes().size());
    EXPECT_EQ(modeList[1].width, 320u);
    EXPECT_EQ(modeList[1].height, 240u);
    EXPECT_EQ(modeList[1].bitsPerPixel, 8u);
    // Record 4 is a 16-bit mode with five bits of red at the top, so the masks are carried over
    // from the enumeration along with the size.
    EXPECT_EQ(modeList[4].redMask, 0xF800u);
}

TEST_F(DisplayDeviceTest, SetModeBuildsAFlipChainAndABlackPaletteNotYetAttached) {
    bringUp();
    const auto mode = display.callsNamed("SetDisplayMode");
    ASSERT_EQ(mode.size(), 1u);
    // Width, height, depth, a refresh rate of 0 that leaves the choice to the driver, and the
    // standard VGA mode flag.
    EXPECT_EQ(mode[0].args, (std::vector<std::uint64_t>{320, 240, 8, 0, 1}));
    const auto surface = display.callsNamed("CreateSurface");
    ASSERT_EQ(surface.size(), 1u);
    // dwSize 124, DDSD_CAPS | DDSD_BACKBUFFERCOUNT, one back buffer,
    // primary | flip | complex, every other byte 0, no aggregation.
    EXPECT_EQ(surface[0].args, (std::vector<std::uint64_t>{124, 33, 1, 536, 1, kNull}));
    const auto attached = display.callsNamed("GetAttachedSurface");
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(attached[0].args, (std::vector<std::uint64_t>{4, 0, 0, 0}));
    const auto palette = display.callsNamed("CreatePalette");
    ASSERT_EQ(palette.size(), 1u);
    // 68 is DDPCAPS_ALLOW256 (64) plus DDPCAPS_8BIT (4), which lets the program set all 256
    // entries, including the first and last that are otherwise kept back.
    EXPECT_EQ(palette[0].args[0], 68u);
    // The palette is attached only by setPalette, so setMode must not do it.
    EXPECT_EQ(display.count("SetPalette"), 0);
    for (const PALETTEENTRY& entry : paletteEntries) {
        EXPECT_EQ(entry.peRed | entry.peGreen | entry.peBlue | entry.peFlags, 0);
    }
}

TEST_F(DisplayDeviceTest, SetModeInADeepModeUsesNoVgaFlagAndMakesNoPalette) {
    bringUp(16);
    EXPECT_EQ(display.callsNamed("SetDisplayMode")[0].args[4], 0u);
    EXPECT_EQ(display.count("CreatePalette"), 0);
    // 16 bits / 8 = 2 bytes.
    EXPECT_EQ(device.bytesPerPixel, 2u);
}

TEST_F(DisplayDeviceTest, SelectModeTakesTheFirstMatchingRecordAndKeepsFieldsOnNoMatch) {
    ASSERT_TRUE(device.init(window, programInstance()));
    struct Case {
        std::uint32_t width, height, bits;
        bool found;
        std::uint32_t bytesPerPixel;
    };
    // Throws away the modes init found and puts five made-up records in their place. The list is
    // only as long as modeCount says, so resetting the count is enough.
    modeCount = 0;
    const DisplayMode listed[] = {
        {320, 240, 8, 0, 0, 0},
        {320, 240, 8, 1, 2, 3},
        {640, 480, 15, 0x7C00, 0x3E0, 0x1F},
        {640, 480, 24, 0xFF0000, 0xFF00, 0xFF},
        {640, 480, 32, 0xFF0000, 0xFF00, 0xFF},
    };
    for (const DisplayMode& mode : listed) modeList[modeCount++] = mode;
    const Case cases[] = {
        {320, 240, 8, true, 1},  {640, 480, 15, true, 1}, {640, 480, 24, true, 3},
        {640, 480, 32, true, 4}, {800, 600, 8, false, 4},  // no match: fields stay
    };
    // The cases depend on their order: the last one matches nothing and must still show the 4
    // bytes per pixel left by the 32-bit case before it.
    for (const Case& c : cases) {
        EXPECT_EQ(device.selectMode(c.width, c.height, c.bits), c.found)
            << c.width << "x" << c.bits;
        EXPECT_EQ(device.bytesPerPixel, c.bytesPerPixel) << c.width << "x" << c.bits;
    }
    ASSERT_TRUE(device.selectMode(320, 240, 8));
    // The second record of that size has a red mask of 1, so 0 proves that the search stopped at
    // the first.
    EXPECT_EQ(device.redMask, 0u);  // the first of the two 320x240x8 records

    // With an empty list the search fails, and the width from the last successful call stays.
    modeCount = 0;
    EXPECT_FALSE(device.selectMode(320, 240, 8));
    EXPECT_EQ(device.width, 320u);
}

TEST_F(DisplayDeviceTest, SetPaletteScalesSixBitComponentsWithWrapAndAttachesEveryTime) {
    bringUp();
    std::uint8_t palette[768] = {};
    const std::uint8_t components[] = {0, 1, 62, 63, 64, 65, 255};
    // A component is multiplied by 4 and cut to a byte: 63 gives 252, 64 gives 256 and wraps to 0,
    // and 255 gives 1020, which leaves 252.
    const std::uint8_t expected[] = {0, 4, 248, 252, 0, 4, 252};
    for (std::size_t i = 0; i < sizeof(components); ++i) palette[i] = components[i];
    for (int i = 0; i < 2; ++i) device.setPalette(palette);

    for (std::size_t i = 0; i < sizeof(components); ++i) {
        // Components lie in red, green, blue order, so component 4 is the green of entry 1.
        const PALETTEENTRY& entry = paletteEntries[i / 3];
        const BYTE component[] = {entry.peRed, entry.peGreen, entry.peBlue};
        EXPECT_EQ(component[i % 3], expected[i]) << "component " << i;
    }
    for (const PALETTEENTRY& entry : paletteEntries) EXPECT_EQ(entry.peFlags, 0);
    const auto entries = display.callsNamed("SetEntries");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].args[0], 0u);
    EXPECT_EQ(entries[0].args[1], 0u);
    // The whole palette is uploaded at once, from entry 0 for 256 entries, even when few colours
    // changed.
    EXPECT_EQ(entries[0].args[2], 256u);
    // Two calls, two attachments: the device does not skip the second although the palette object
    // is the same.
    EXPECT_EQ(display.count("SetPalette"), 2);
}

TEST_F(DisplayDeviceTest, PresentCopiesRowsByThePitchThenFlipsWaiting) {
    bringUp();
    std::vector<std::uint8_t> source(320 * 240);
    // The bytes count up and wrap at 256, so row 1 starts with 320 - 256 = 64 while row 0 starts
    // with 0. Rows written at a wrong offset would show.
    std::iota(source.begin(), source.end(), 0);
    device.present(source.data(), 0, 240);

    const auto lock = display.callsNamed("Lock");
    ASSERT_EQ(lock.size(), 1u);
    // No rectangle, so the whole surface is locked. The 124 is the description's size, which
    // DirectDraw requires to be filled in before the call, and the 1 is DDLOCK_WAIT.
    EXPECT_EQ(lock[0].args, (std::vector<std::uint64_t>{kNull, 124, 1, kNull}));
    EXPECT_EQ(display.callsNamed("Unlock")[0].args[0], kNull);
    EXPECT_EQ(display.callsNamed("Flip")[0].args, (std::vector<std::uint64_t>{kNull, 1}));
    ASSERT_EQ(display.callsNamed("Flip").size(), 1u);

    // The flipped picture reaches the viewer at the next display call.
    device.present(source.data(), 0, 0);
    ASSERT_EQ(display.shown.size(), 1u);
    EXPECT_EQ(display.shown[0].pixels, source);
}

TEST_F(DisplayDeviceTest, PresentOfARowRangeWritesOnlyThoseSurfaceRows) {
    bringUp();
    // The buffer holds just the ten rows to be drawn: the source starts at the first row of the
    // range, not at the top of the picture. The end row is exclusive, so 10 to 20 covers rows 10
    // to 19.
    std::vector<std::uint8_t> rows(320 * 10, 7);
    device.present(rows.data(), 10, 20);
    device.present(rows.data(), 0, 0);  // an empty range still locks, unlocks and flips
    EXPECT_EQ(display.count("Lock"), 2);
    EXPECT_EQ(display.count("Unlock"), 2);
    EXPECT_EQ(display.count("Flip"), 2);
    ASSERT_EQ(display.shown.size(), 1u);
    const auto& pixels = display.shown[0].pixels;
    for (int y = 0; y < 240; ++y) {
        const std::uint8_t want = (y >= 10 && y < 20) ? 7 : 0;
        EXPECT_EQ(pixels[y * 320], want) << "row " << y;
        EXPECT_EQ(pixels[y * 320 + 319], want) << "row " << y;
    }
}

TEST_F(DisplayDeviceTest, RowsOfASurfaceWithoutGapsAreCopiedWhereTheyBelong) {
    // Makes the pitch equal to the row length, so that rows follow each other without padding. It
    // is set before the surfaces are created.
    display.pitch = 320;
    bringUp();
    std::vector<std::uint8_t> frame(320 * 240);
    std::iota(frame.begin(), frame.end(), 0);
    device.present(frame.data(), 0, 240);
    std::vector<std::uint8_t> rows(320 * 10);
    std::iota(rows.begin(), rows.end(), 100);
    device.present(rows.data(), 10, 20);
    device.present(rows.data(), 0, 0);
    // Three flips but two pictures, as the last flip is still waiting for a display call to show
    // it.
    ASSERT_EQ(display.shown.size(), 2u);
    EXPECT_EQ(display.shown[0].pixels, frame);
    // Both surfaces start black; the second one only ever received rows 10 to 19.
    std::vector<std::uint8_t> expected(320 * 240, 0);
    std::copy(rows.begin(), rows.end(), expected.begin() + 320 * 10);
    EXPECT_EQ(display.shown[1].pixels, expected);
}

TEST_F(DisplayDeviceTest, BytesPastTheRowLengthInASurfaceRowAreNotWritten) {
    bringUp();
    DDSURFACEDESC2 description = {};
    description.dwSize = kSurfaceDescSize;
    // Locks the back buffer directly to learn where its memory is and to mark it. The pointer is
    // used again after Unlock, which works because the recorder keeps its surfaces in ordinary
    // memory.
    ASSERT_EQ(device.backBuffer->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), DD_OK);
    ASSERT_EQ(description.lPitch, 384);
    auto* memory = static_cast<std::uint8_t*>(description.lpSurface);
    std::memset(memory, 0xAA, 384 * 240);
    device.backBuffer->Unlock(nullptr);

    std::vector<std::uint8_t> source(320 * 240, 1);
    std::vector<std::uint8_t> snapshot;
    display.onRefresh = [&](int) {
        snapshot.assign(memory, memory + 384 * 240);  // the back buffer just before the flip
    };
    device.present(source.data(), 0, 240);
    ASSERT_EQ(snapshot.size(), 384u * 240u);
    for (int y = 0; y < 240; ++y) {
        // Byte 319 is the last of the picture. Bytes 320 to 383 are the 64 bytes of padding up to
        // the pitch of 384, and their first and last must still hold the mark.
        EXPECT_EQ(snapshot[y * 384 + 319], 1) << "row " << y;
        EXPECT_EQ(snapshot[y * 384 + 320], 0xAA) << "row " << y;
        EXPECT_EQ(snapshot[y * 384 + 383], 0xAA) << "row " << y;
    }
}

// Follows one frame through a loss: the lock is refused, the surfaces are restored, the palette is
// attached again, the lock is retried and the frame is flipped. Restoring brings back the surface
// memory but not its contents, so the rows must be written after it.
TEST_F(DisplayDeviceTest, LostSurfacesAreRestoredAndShowThePictureInTheLastPalette) {
    bringUp();
    std::uint8_t palette[768] = {};
    palette[3 * 3] = 10;  // colour 3's red
    device.setPalette(palette);
    display.loseSurfaces();
    const int attachesBefore = display.count("SetPalette");

    std::vector<std::uint8_t> source(320 * 240, 3);
    // False does not mean the frame was lost. It is also the result of a normal frame; true
    // follows a failure that was reported in a dialog.
    EXPECT_FALSE(device.present(source.data(), 0, 240));
    EXPECT_EQ(display.count("Restore"), 1);
    EXPECT_EQ(display.count("Lock"), 2);  // refused, then granted once restored
    EXPECT_EQ(display.count("Flip"), 1);
    EXPECT_EQ(display.count("SetPalette"), attachesBefore + 1);
    device.present(source.data(), 0, 0);  // scans the restored frame out
    ASSERT_FALSE(display.shown.empty());
    EXPECT_EQ(display.shown.back().pixels, source);
    // 10 * 4 = 40, so the palette set before the loss still applies.
    EXPECT_EQ(display.shown.back().palette[3].peRed, 40);
}

TEST_F(DisplayDeviceTest, SurfacesThatCannotBeRestoredDropTheFrameWithoutUnlockOrFlip) {
    bringUp();
    display.loseSurfaces();
    // The mode has changed under the program, so the surfaces cannot come back yet. The frame is
    // given up after the one refused lock: nothing was locked, so there is nothing to unlock, and
    // flipping would show no new picture.
    display.failures["Restore"] = DDERR_WRONGMODE;
    std::vector<std::uint8_t> source(320 * 240, 3);
    EXPECT_FALSE(device.present(source.data(), 0, 240));
    EXPECT_EQ(display.count("Lock"), 1);
    EXPECT_EQ(display.count("Unlock"), 0);
    EXPECT_EQ(display.count("Flip"), 0);
    EXPECT_EQ(display.refreshes, 0);
}

TEST_F(DisplayDeviceTest, AKnownFailureEndsInitAtThatStep) {
    display.failures["DirectDrawCreateEx"] = DDERR_GENERIC;
    // A count that enumeration would replace, so finding it unchanged proves that init stopped
    // before that step.
    modeCount = 5;
    EXPECT_FALSE(device.init(window, programInstance()));
    EXPECT_EQ(display.calls.size(), 1u);
    EXPECT_EQ(modeCount, 5u);  // no enumeration happened
}

TEST_F(DisplayDeviceTest, AKnownFailureEndsSetModeAtThatStep) {
    ASSERT_TRUE(device.init(window, programInstance()));
    ASSERT_TRUE(device.selectMode(320, 240, 8));
    // The later steps need the surface, so neither the back buffer nor the palette may be asked
    // for once this call fails.
    display.failures["CreateSurface"] = DDERR_OUTOFMEMORY;
    EXPECT_FALSE(device.setMode());
    EXPECT_EQ(display.count("GetAttachedSurface"), 0);
    EXPECT_EQ(display.count("CreatePalette"), 0);
}

TEST_F(DisplayDeviceTest, AFailedFlipWithAKnownCodeIsReportedAsTrueOverTheDesktopSurface) {
    bringUp();
    std::vector<std::uint8_t> source(320 * 240);
    // Scripts the viewer's answer, so the dialog closes by itself.
    windows.dialogCommands = {IDOK};
    display.failures["Flip"] = DDERR_GENERIC;
    EXPECT_TRUE(device.present(source.data(), 0, 240));
    // The dialog is drawn on the desktop's surface, brought to the front first.
    ASSERT_EQ(windows.dialogsShown.size(), 1u);
    EXPECT_EQ(display.count("FlipToGDISurface"), 1);
    // Nothing is drawn after the desktop's surface comes forward, or the dialog could end up
    // hidden behind the next flip.
    EXPECT_EQ(display.calls.back().name, "FlipToGDISurface");
    display.failures["Flip"] = static_cast<HRESULT>(0x887602B6u);  // a code nobody lists
    EXPECT_FALSE(device.present(source.data(), 0, 240));
    // Still the one dialog from the first failure: a code the device does not know passes without
    // a message.
    EXPECT_EQ(windows.dialogCalls.size(), 1u);
}

TEST_F(DisplayDeviceTest, SurfacesLostAtTheFlipAreRestoredQuietlyAndTheNextFrameShows) {
    bringUp();
    std::uint8_t palette[768] = {};
    palette[3 * 3] = 10;  // colour 3's red
    device.setPalette(palette);
    const int attachesBefore = display.count("SetPalette");
    std::vector<std::uint8_t> source(320 * 240, 3);
    // The failure stays in force until it is erased below, so this frame is not shown. The device
    // restores the surfaces and leaves the drawing to the next present.
    display.failures["Flip"] = DDERR_SURFACELOST;
    EXPECT_FALSE(device.present(source.data(), 0, 240));
    EXPECT_TRUE(windows.dialogCalls.empty());
    EXPECT_EQ(display.count("FlipToGDISurface"), 0);
    EXPECT_EQ(display.count("Restore"), 1);
    EXPECT_EQ(display.count("SetPalette"), attachesBefore + 1);

    display.failures.erase("Flip");
    EXPECT_FALSE(device.present(source.data(), 0, 240));
    device.present(source.data(), 0, 0);  // scans the frame out
    ASSERT_FALSE(display.shown.empty());
    EXPECT_EQ(display.shown.back().pixels, source);
    EXPECT_EQ(display.shown.back().palette[3].peRed, 40);
}

TEST_F(DisplayDeviceTest, ADialogBeforeTheScreenIsHeldExclusivelyBringsNoSurfaceForward) {
    windows.dialogCommands = {IDOK};
    // Exclusive mode was never granted, so no flip chain can be covering the desktop and there is
    // no surface to bring forward.
    display.failures["SetCooperativeLevel"] = DDERR_HWNDALREADYSET;
    EXPECT_FALSE(device.init(window, programInstance()));
    EXPECT_EQ(windows.dialogsShown.size(), 1u);
    EXPECT_EQ(display.count("FlipToGDISurface"), 0);
}

// Gives the standard list without the modes of one size and depth, for a display on which
// selectMode finds no match.
std::vector<DisplayModeInfo> modesWithout(DWORD width, DWORD height, DWORD bits) {
    std::vector<DisplayModeInfo> modes = standardDisplayModes();
    std::erase_if(modes, [&](const DisplayModeInfo& m) {
        return m.width == width && m.height == height && m.bitsPerPixel == bits;
    });
    return modes;
}

// Every answer of DirectDraw that leaves no 320x240x8 flip chain hands the
// picture to the window presenter, without a message; the display is given
// back, and a mode that was switched is switched back.
TEST(DisplayDeviceFallback, EachRefusalOfTheEightBitWayChoosesTheWindowPresenterQuietly) {
    // One refusal and its expected traces. modeRestored is true just for the steps after
    // SetDisplayMode, since before them no mode has been switched, and why is the reason expected
    // in the debug output.
    struct Case {
        const char* what;
        bool modeListed;
        const char* failingCall;
        HRESULT code;
        bool modeRestored;
        const char* why;
    };
    // The fallback must not depend on the device knowing the code, so one case fails with a code
    // it has no message for.
    const HRESULT unlisted = static_cast<HRESULT>(0x887602B6u);
    const Case cases[] = {
        {"no 8-bit mode listed", false, "", DD_OK, false,
         "320x240x8 is not among the display's 8 modes"},
        {"SetDisplayMode fails", true, "SetDisplayMode", DDERR_INVALIDMODE, false,
         "SetDisplayMode failed (0x88760078)"},
        {"SetDisplayMode fails unlisted", true, "SetDisplayMode", unlisted, false,
         "SetDisplayMode failed (0x887602B6)"},
        {"the flip chain fails", true, "CreateSurface", DDERR_OUTOFVIDEOMEMORY, true,
         "CreateSurface failed (0x8876017C)"},
        {"no back buffer", true, "GetAttachedSurface", DDERR_NOTFOUND, true,
         "GetAttachedSurface failed (0x887600FF)"},
        {"the palette fails", true, "CreatePalette", DDERR_UNSUPPORTED, true,
         "CreatePalette failed (0x80004001)"},
        {"no DirectDraw", true, "DirectDrawCreateEx", DDERR_NODIRECTDRAWHW, false,
         "DirectDrawCreateEx failed (0x88760233)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeWindowSystem windows;
        RecordingDisplay display(c.modeListed ? standardDisplayModes()
                                              : modesWithout(320, 240, 8));
        RecordingPresenter presenter;
        installWindowSystem(&windows);
        installDisplaySystem(&display);
        installWindowPresenter(&presenter, WindowPresenterUse::fallback);
        if (*c.failingCall) display.failures[c.failingCall] = c.code;
        HWND__ standIn;
        const HWND window = reinterpret_cast<HWND>(&standIn);
        DisplayDevice device;
        // init, selectMode and setMode all succeed, whichever of them met the refusal.
        EXPECT_TRUE(device.init(window, programInstance()));
        EXPECT_TRUE(device.selectMode(320, 240, 8));
        EXPECT_TRUE(device.setMode());
        EXPECT_EQ(device.windowPresenter, &presenter);
        EXPECT_EQ(presenter.starts, 1);
        EXPECT_EQ(presenter.window, window);
        EXPECT_TRUE(windows.dialogCalls.empty());
        EXPECT_EQ(display.count("RestoreDisplayMode"), c.modeRestored ? 1 : 0);
        // Without a DirectDraw object there is no cooperative level to give back. Otherwise the
        // first call took the screen exclusively and the second returns it with DDSCL_NORMAL.
        if (std::string(c.failingCall) != "DirectDrawCreateEx") {
            ASSERT_EQ(display.count("SetCooperativeLevel"), 2);
            EXPECT_EQ(display.callsNamed("SetCooperativeLevel")[1].args[1], DDSCL_NORMAL);
        }
        EXPECT_EQ(windows.debugOutput,
                  (std::vector<std::string>{std::string("Display: recording presenter (") + c.why +
                                            ")"}));

        // The frames and palettes go to the presenter from now on, none to DirectDraw.
        std::uint8_t palette[768] = {};
        // Colour 7 gets red 63 * 4 = 252 (0xFC) and blue 1 * 4 = 4, so its pixels reach the
        // presenter as 0xFC0004, with red in the high byte.
        palette[7 * 3] = 63;
        palette[7 * 3 + 2] = 1;
        device.setPalette(palette);
        std::vector<std::uint8_t> frame(320 * 240, 7);
        const std::size_t callsBefore = display.calls.size();
        EXPECT_FALSE(device.present(frame.data(), 0, 240));
        EXPECT_EQ(display.calls.size(), callsBefore);
        ASSERT_EQ(presenter.shown.size(), 1u);
        ASSERT_EQ(presenter.shown[0].size(), 320u * 240u);
        EXPECT_EQ(presenter.shown[0][0], 0xFC0004u);
        EXPECT_EQ(presenter.shown[0].back(), 0xFC0004u);
        // The presenter ends with this pass of the loop, so it is taken out before it goes.
        installWindowPresenter(nullptr, WindowPresenterUse::fallback);
    }
}

TEST_F(DisplayDeviceTest, AListedModeKeepsTheEightBitWayAndSaysSo) {
    RecordingPresenter presenter;
    // Installed only as a fallback, the presenter must stay unstarted as long as DirectDraw
    // accepts each step.
    installWindowPresenter(&presenter, WindowPresenterUse::fallback);
    bringUp();
    EXPECT_EQ(device.windowPresenter, nullptr);
    EXPECT_EQ(presenter.starts, 0);
    EXPECT_EQ(windows.debugOutput, (std::vector<std::string>{
                                       "Display: DirectDraw 7, exclusive full screen at 320x240x8"}));
    std::vector<std::uint8_t> frame(320 * 240, 7);
    device.present(frame.data(), 0, 240);
    EXPECT_EQ(display.count("Flip"), 1);
    EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(DisplayDeviceTest, AskedForFirstTheWindowPresenterLeavesDirectDrawUntried) {
    RecordingPresenter presenter;
    // The last argument is the reason that appears in brackets in the debug output.
    installWindowPresenter(&presenter, WindowPresenterUse::first, "DEMO_DISPLAY_GDI is set");
    bringUp();
    EXPECT_EQ(device.windowPresenter, &presenter);
    // The three set-up calls still succeed, but none of them reaches DirectDraw, not even to
    // create the object.
    EXPECT_TRUE(display.calls.empty());
    EXPECT_EQ(windows.debugOutput, (std::vector<std::string>{
                                       "Display: recording presenter (DEMO_DISPLAY_GDI is set)"}));
}

TEST_F(DisplayDeviceTest, WhenNoWayToDrawWorksTheViewerIsToldOnce) {
    RecordingPresenter presenter;
    // Closes the second way as well: DirectDraw refuses the mode, the presenter is tried once and
    // fails, and only then does setMode return false.
    presenter.canStart = false;
    installWindowPresenter(&presenter, WindowPresenterUse::fallback);
    windows.dialogCommands = {IDOK};
    display.failures["SetDisplayMode"] = DDERR_INVALIDMODE;
    ASSERT_TRUE(device.init(window, programInstance()));
    ASSERT_TRUE(device.selectMode(320, 240, 8));
    EXPECT_FALSE(device.setMode());
    EXPECT_EQ(presenter.starts, 1);
    ASSERT_EQ(windows.dialogsShown.size(), 1u);
    EXPECT_EQ(windows.dialogsShown[0].text, kNoWayToDrawMessage);
    // Given back before the dialog: nothing is held exclusively any more.
    EXPECT_EQ(display.count("FlipToGDISurface"), 0);
    EXPECT_EQ(windows.debugOutput,
              (std::vector<std::string>{"Display: no way to draw",
                                        "DirectDraw does not support the requested mode. "}));
}

TEST_F(DisplayDeviceTest, ShutdownDoesNothingButSayTrue) {
    bringUp();
    // Counts the calls after set-up, so that any call made by shutdown would show.
    const std::size_t before = display.calls.size();
    EXPECT_TRUE(device.shutdown());
    EXPECT_EQ(display.calls.size(), before);
}

TEST(SoftwareDisplay, AFlippedFrameIsShownWithThePaletteUploadedRightAfterIt) {
    FakeWindowSystem windows;
    RecordingDisplay display;
    installWindowSystem(&windows);
    installDisplaySystem(&display);
    HWND__ standIn;
    DisplayDevice device;
    ASSERT_TRUE(device.init(reinterpret_cast<HWND>(&standIn), programInstance()));
    ASSERT_TRUE(device.selectMode(320, 240, 8));
    ASSERT_TRUE(device.setMode());

    std::vector<std::uint8_t> frame(320 * 240, 5);
    std::uint8_t palette[768] = {};
    // Each frame is flipped first and its palette set afterwards. The flip is still waiting at
    // that point, so frame 1 appears with a red of 4, frame 2 with 8 and frame 3 with 12, not with
    // the colours of the frame before.
    for (std::uint8_t shade = 1; shade <= 3; ++shade) {
        device.present(frame.data(), 0, 240);
        palette[15] = shade;  // colour 5's red
        device.setPalette(palette);
    }
    ASSERT_EQ(display.shown.size(), 3u);
    for (std::uint8_t shade = 1; shade <= 3; ++shade)
        EXPECT_EQ(display.shown[shade - 1].palette[5].peRed, shade * 4);
    // Each frame reached the screen once: attaching the same palette again
    // after its entries were set does not show the picture a second time.
    EXPECT_EQ(display.paletteReshows, 0);

    // New entries for the picture already on screen recolour it at once.
    device.setPalette(palette);
    // No flip is waiting now, so the upload recolours the picture on screen. It counts as a reshow
    // and not as a fourth frame.
    EXPECT_EQ(display.paletteReshows, 1);
    EXPECT_EQ(display.shown.size(), 3u);
}

}  // namespace
