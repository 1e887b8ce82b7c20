// The display device against the real DirectDraw 7 (run under Wine in CI).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "display/display_device.h"

namespace {

LRESULT CALLBACK testWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createPopupWindow() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = testWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ddraw device test";
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "ddraw device test", WS_POPUP, 0, 0,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetForegroundWindow(window);
    return window;
}

// Empties this thread's message queue without blocking: PeekMessageA returns false once nothing is
// left, whereas GetMessageA would wait.
void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// The check is an EXPECT because gtest's ASSERT macros only work in functions returning void. If
// the call fails the test carries on with whatever the zeroed description holds.
DDSURFACEDESC2 describe(IDirectDrawSurface7* surface) {
    DDSURFACEDESC2 description;
    std::memset(&description, 0, sizeof(description));
    // DirectDraw rejects the call unless dwSize holds the structure's size, so it is set after the
    // memset that would clear it.
    description.dwSize = sizeof(description);
    EXPECT_EQ(surface->GetSurfaceDesc(&description), DD_OK);
    return description;
}

// The device is brought up once, as the program does, and the platform's
// answers right after setMode are kept for the tests that ask about them.
class RealDirectDraw : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        window = createPopupWindow();
        pumpMessages();
        initialised = device.init(window, GetModuleHandleA(nullptr));
        // Each step runs only if the one before succeeded, so the three flags show how far the
        // setup came.
        selected = initialised && device.selectMode(320, 240, 8);
        modeSet = selected && device.setMode();
        // Nothing is reported here; SetUp fails every test of the suite with the flags instead.
        if (!modeSet) return;
        IDirectDrawPalette* attached = nullptr;
        // GetPalette returns an error while the surface has no palette. On success it adds a
        // reference, which the Release below gives back.
        paletteAttachedAfterSetMode = device.primarySurface->GetPalette(&attached) == DD_OK;
        if (attached) attached->Release();
        device.displayPalette->GetEntries(0, 0, 256, entriesAfterSetMode);
    }

    // A failed ASSERT here keeps the test body from running, so no test touches surfaces that were
    // not created. "init 1 select 0" means selectMode was the step that failed.
    void SetUp() override {
        ASSERT_TRUE(modeSet) << "init " << initialised << " select " << selected;
    }

    // Rows of the visible surface that differ from the picture; -1 when it cannot be read.
    static int visibleRowsDifferingFrom(const std::vector<std::uint8_t>& picture) {
        DDSURFACEDESC2 shown;
        std::memset(&shown, 0, sizeof(shown));
        shown.dwSize = sizeof(shown);
        if (device.primarySurface->Lock(nullptr, &shown, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) !=
            DD_OK)
            return -1;
        int wrongRows = 0;
        for (int y = 0; y < 240; ++y) {
            // lPitch counts bytes and may exceed 320, so the pointer is cast to bytes before the
            // offset is added. With a pitch of 384, row 2 starts at byte 768 of the surface but at
            // byte 640 of the picture.
            const auto* row = static_cast<const std::uint8_t*>(shown.lpSurface) + y * shown.lPitch;
            // Adds one for a row with any difference, however many pixels are wrong. Only the 320
            // visible bytes are compared, since the padding after them has no defined content.
            wrongRows += std::memcmp(row, &picture[y * 320], 320) != 0;
        }
        device.primarySurface->Unlock(nullptr);
        return wrongRows;
    }

    // Components of the palette attached to the primary surface that are not
    // the Palette's times four (cut to 8 bits); -1 when the device's palette is
    // not the one attached. The entries are left in `entries`.
    static int attachedPaletteDifferencesFrom(const std::uint8_t* palette,
                                              PALETTEENTRY (&entries)[256]) {
        IDirectDrawPalette* attached = nullptr;
        if (device.primarySurface->GetPalette(&attached) != DD_OK) return -1;
        // Gives back the reference GetPalette added. The pointer is only compared after this; the
        // entries are read through the device's own pointer.
        attached->Release();
        if (attached != device.displayPalette) return -1;
        if (device.displayPalette->GetEntries(0, 0, 256, entries) != DD_OK) return -1;
        int wrong = 0;
        for (int i = 0; i < 256; ++i) {
            // The cast keeps the low 8 bits, as the expected wrap demands: 63 gives 252, 64 gives
            // 256 and so 0, 66 gives 264 and so 8. Each colour counts separately, so one entry can
            // add up to three.
            wrong += entries[i].peRed != static_cast<BYTE>(palette[3 * i] * 4);
            wrong += entries[i].peGreen != static_cast<BYTE>(palette[3 * i + 1] * 4);
            wrong += entries[i].peBlue != static_cast<BYTE>(palette[3 * i + 2] * 4);
        }
        return wrong;
    }

    // One device and window serve the whole suite, so the palette, picture and surface state left
    // by one test is what the next one finds.
    static inline DisplayDevice device;
    static inline HWND window = nullptr;
    static inline bool initialised = false, selected = false, modeSet = false;
    // Starts as true so that the test expecting false can pass only on an answer DirectDraw really
    // gave.
    static inline bool paletteAttachedAfterSetMode = true;
    static inline PALETTEENTRY entriesAfterSetMode[256] = {};
};

TEST_F(RealDirectDraw, SwitchesTheDisplayTo320x240WithEightBitPaletteIndices) {
    bool listed = false;
    for (std::uint32_t i = 0; i < modeCount; ++i)
        listed |=
            modeList[i].width == 320 && modeList[i].height == 240 && modeList[i].bitsPerPixel == 8;
    EXPECT_TRUE(listed) << modeCount << " modes enumerated";

    DDSURFACEDESC2 mode;
    std::memset(&mode, 0, sizeof(mode));
    mode.dwSize = sizeof(mode);
    // Asks DirectDraw for the mode in force, independently of what the device believes it has set.
    ASSERT_EQ(device.directDraw->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 320u);
    EXPECT_EQ(mode.dwHeight, 240u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 8u);
    EXPECT_TRUE(mode.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8);
    std::printf("display mode: %lux%lu, %lu bits per pixel, %lu modes enumerated\n",
                static_cast<unsigned long>(mode.dwWidth), static_cast<unsigned long>(mode.dwHeight),
                static_cast<unsigned long>(mode.ddpfPixelFormat.dwRGBBitCount),
                static_cast<unsigned long>(modeCount));
}

TEST_F(RealDirectDraw, BuildsAPrimarySurfaceWithOneAttachedBackBuffer) {
    EXPECT_EQ(sizeof(DDSURFACEDESC2), kSurfaceDescSize);
    const DDSURFACEDESC2 front = describe(device.primarySurface);
    // The mask drops the other capability bits, such as where the surface's memory lies, which may
    // vary between drivers.
    EXPECT_EQ(front.ddsCaps.dwCaps & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX),
              DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
    EXPECT_EQ(front.dwBackBufferCount, 1u);
    EXPECT_EQ(front.dwWidth, 320u);
    EXPECT_EQ(front.dwHeight, 240u);

    const DDSURFACEDESC2 back = describe(device.backBuffer);
    EXPECT_TRUE(back.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER);
    EXPECT_EQ(back.dwWidth, 320u);
    EXPECT_EQ(back.dwHeight, 240u);
    EXPECT_EQ(back.ddpfPixelFormat.dwRGBBitCount, 8u);
    // At one byte a pixel a row needs 320 bytes; the driver may pad it further.
    EXPECT_GE(back.lPitch, 320);
    std::printf("surface pitch: %ld bytes\n", static_cast<long>(back.lPitch));
}

TEST_F(RealDirectDraw, PaletteStartsBlackAndUnattachedThenSetPaletteAttachesTheScaledEntries) {
    // Uses the answers saved by SetUpTestSuite, because setPalette below changes both the
    // attachment and the entries.
    EXPECT_FALSE(paletteAttachedAfterSetMode);
    for (int i = 0; i < 256; ++i) {
        // The OR is zero only when all three colours are; peFlags is left out.
        EXPECT_EQ(entriesAfterSetMode[i].peRed | entriesAfterSetMode[i].peGreen |
                      entriesAfterSetMode[i].peBlue,
                  0)
            << "entry " << i;
    }

    std::uint8_t palette[768];
    // The values run from 0 to 66 and start again. Entry 21 holds components 63, 64 and 65, which
    // become 252, 0 and 4; the green of entry 22 is component 67, whose value is 0 again.
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i % 67);  // 64..66 wrap
    device.setPalette(palette);

    PALETTEENTRY entries[256];
    EXPECT_EQ(attachedPaletteDifferencesFrom(palette, entries), 0);
    EXPECT_EQ(entries[1].peRed, 12);    // component 3
    EXPECT_EQ(entries[21].peRed, 252);  // component 63
    EXPECT_EQ(entries[22].peGreen, 0);  // component 64 wraps
    std::printf("palette entry 21: %u %u %u\n", entries[21].peRed, entries[21].peGreen,
                entries[21].peBlue);
}

TEST_F(RealDirectDraw, PresentPutsEveryRowOnTheVisibleSurfaceAtItsPitch) {
    // The second picture differs from the first in every byte, as 101 is added to each, so a stale
    // first frame would count as 240 wrong rows.
    for (int frame = 0; frame < 2; ++frame) {
        std::vector<std::uint8_t> picture(320 * 240);
        // Neighbouring rows are shifted by 7, and no two of the 240 rows are equal modulo 256, so
        // a row shown at the wrong height is noticed.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                picture[y * 320 + x] = static_cast<std::uint8_t>(x * 3 + y * 7 + frame * 101);
        EXPECT_FALSE(device.present(picture.data(), 0, 240));
        EXPECT_EQ(visibleRowsDifferingFrom(picture), 0) << "frame " << frame;
    }
}

// Switching to another program and back loses the surfaces; the next present
// restores them, sets the palette afresh and shows its picture. Last in the
// suite: the switch away may give the display back to the desktop meanwhile.
TEST_F(RealDirectDraw, PresentAfterTheSurfacesWereLostRestoresThemWithPictureAndPalette) {
    std::uint8_t palette[768];
    // Stays within 0 to 63, so nothing wraps here: component 13 is 65 % 64 = 1 and should show as
    // 4.
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>((i * 5) % 64);
    device.setPalette(palette);

    // SendMessageA returns only after the window procedure has handled the message, so the
    // deactivation is complete before the activation follows.
    SendMessageA(window, WM_ACTIVATEAPP, FALSE, 0);
    SendMessageA(window, WM_ACTIVATEAPP, TRUE, GetCurrentThreadId());
    pumpMessages();
    // Back in the foreground the display returns to the program's mode (Wine
    // does so in its own time, so the test does it at once).
    ASSERT_EQ(device.directDraw->SetDisplayMode(320, 240, 8, 0, DDSDM_STANDARDVGAMODE), DD_OK);
    // Without a real loss the checks below would prove nothing about restoring, so the test stops
    // here if the surface is still intact.
    ASSERT_EQ(device.primarySurface->IsLost(), DDERR_SURFACELOST);

    std::vector<std::uint8_t> picture(320 * 240);
    // Row y starts at 13 * y, cut to 8 bits, and rises by 12 across its width: row 1 runs from 13
    // to 25. All rows differ, so misplaced ones are caught.
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint8_t>(i * 13 / 320);
    EXPECT_FALSE(device.present(picture.data(), 0, 240));
    EXPECT_EQ(device.primarySurface->IsLost(), DD_OK);
    EXPECT_EQ(device.backBuffer->IsLost(), DD_OK);
    EXPECT_EQ(visibleRowsDifferingFrom(picture), 0);
    PALETTEENTRY entries[256];
    // The test has not called setPalette since the loss, so a match means that present brought the
    // palette back. An unattached palette would give -1.
    EXPECT_EQ(attachedPaletteDifferencesFrom(palette, entries), 0);
}

}  // namespace
