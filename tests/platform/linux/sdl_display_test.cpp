// The SDL display on SDL's dummy video driver, whose window surface is memory
// the test can read: what reaches the window, by either way of drawing.
#include "platform/linux/sdl_display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "display/display_device.h"

namespace {

// A picture with a different index at nearly every pixel and a palette with
// different colours at every index.
struct TestPicture {
    std::uint8_t pixels[320 * 240];
    // Three bytes for each index, red, green and blue, each from 0 to 63; colourAt multiplies them
    // by 4 to get 8-bit colour.
    std::uint8_t palette[768];

    // The seed shifts both the indices and the red channel, so pictures with different seeds
    // differ in pixels and in palette. Indices wrap modulo 256.
    explicit TestPicture(int seed) {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                pixels[y * 320 + x] = static_cast<std::uint8_t>(x + 3 * y + seed);
        // Green repeats every 64 entries, but blue steps by 16 over the same distance, so no two
        // indices share a colour and a wrong index shows up as a wrong colour.
        for (int i = 0; i < 256; ++i) {
            palette[3 * i] = static_cast<std::uint8_t>((i + seed) % 64);
            palette[3 * i + 1] = static_cast<std::uint8_t>(63 - i % 64);
            palette[3 * i + 2] = static_cast<std::uint8_t>(i / 4);
        }
    }

    // The colour of screen pixel (x, y) with the picture in the rectangle.
    SDL_Color colourAt(int x, int y, const PictureRect& rect) const {
        // The right and bottom edges are exclusive: with {32, 24, 960, 720}, column 991 is picture
        // and column 992 is bar.
        if (x < rect.x || y < rect.y || x >= rect.x + rect.width || y >= rect.y + rect.height)
            return {0, 0, 0, 255};
        // Integer division picks the source pixel, rounding down. In {32, 24, 960, 720}, screen
        // pixel (35, 27) gives row 3 * 240 / 720 = 1 and column 3 * 320 / 960 = 1; with seed 0
        // that is index 4, palette entry (4, 59, 1), colour (16, 236, 4).
        const int index =
            pixels[(y - rect.y) * 240 / rect.height * 320 + (x - rect.x) * 320 / rect.width];
        return {static_cast<Uint8>(palette[3 * index] * 4),
                static_cast<Uint8>(palette[3 * index + 1] * 4),
                static_cast<Uint8>(palette[3 * index + 2] * 4), 255};
    }
};

enum class Way { windowSurface, renderer };

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Way.
void PrintTo(Way way, std::ostream* out) {
    *out << (way == Way::renderer ? "the renderer" : "the window surface");
}

class SdlDisplayTest : public ::testing::TestWithParam<Way> {
  protected:
    void SetUp() override {
        // The fixture's members are constructed before SetUp runs, so the hint and the variable
        // below affect only what is read after construction.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (GetParam() == Way::renderer)
            setenv("DEMO_DISPLAY_RENDERER", "1", 1);
        else
            unsetenv("DEMO_DISPLAY_RENDERER");
        installWindowSystem(&windows);
        installDisplaySystem(&display);
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            return DefWindowProcA(w, m, wp, lp);
        };
        windowClass.lpszClassName = "sdl display test";
        windows.RegisterClassExA(&windowClass);
        window = windows.CreateWindowExA(0, "sdl display test", "test", WS_POPUP, 0, 0, 0, 0,
                                         nullptr, nullptr, programInstance(), nullptr);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // missing window or mode.
        ASSERT_NE(window, nullptr);
        windows.ShowWindow(window, SW_SHOWDEFAULT);
        ASSERT_TRUE(device.init(window, programInstance()));
        ASSERT_TRUE(device.selectMode(320, 240, 8));
        ASSERT_TRUE(device.setMode());
    }

    // The environment belongs to the whole process, so the choice must not leak into later tests.
    void TearDown() override { unsetenv("DEMO_DISPLAY_RENDERER"); }

    // Presents the picture, uploads its palette right after, as the show does.
    void show(const TestPicture& picture) {
        device.present(picture.pixels, 0, 240);
        device.setPalette(picture.palette);
        // Flushed last, so that the picture is on the surface, with its own palette, before
        // wrongPixels reads it.
        display.flushScanOut();
    }

    // How many screen pixels differ from the picture drawn into rect.
    int wrongPixels(const TestPicture& picture, const PictureRect& rect) {
        // Fetched anew on each call because resizing a window invalidates its old surface. The
        // window owns it, so it is not freed here.
        SDL_Surface* surface = SDL_GetWindowSurface(windows.sdlWindow(window));
        // Not 0, so a missing surface cannot pass for a perfect match.
        if (!surface) return -1;
        int wrong = 0;
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x) {
                // Cleared first because a pixel may take fewer than four bytes, and the copy fills
                // only those.
                Uint32 value = 0;
                SDL_memcpy(&value,
                           static_cast<Uint8*>(surface->pixels) + y * surface->pitch +
                               x * surface->format->BytesPerPixel,
                           surface->format->BytesPerPixel);
                SDL_Color seen;
                SDL_GetRGB(value, surface->format, &seen.r, &seen.g, &seen.b);
                const SDL_Color expected = picture.colourAt(x, y, rect);
                // A pixel counts once however many of its channels differ.
                wrong += seen.r != expected.r || seen.g != expected.g || seen.b != expected.b;
            }
        return wrong;
    }

    SdlWindowSystem windows;
    // Built from windows, so it must be declared after it; it is then also destroyed first.
    SdlDisplay display{windows};
    DisplayDevice device;
    HWND window = nullptr;
};

// The dummy driver's desktop is 1024x768: the picture at 3x, 960x720, centred.
TEST_P(SdlDisplayTest, TakesTheWayAskedForAndFillsTheScreenAtThreeTimesWithBlackBars) {
    EXPECT_EQ(display.path(), GetParam() == Way::renderer ? SdlDisplay::Path::renderer
                                                          : SdlDisplay::Path::windowSurface);
    const TestPicture picture(0);
    show(picture);
    // 1024 / 320 and 768 / 240 are both 3.2, cut to 3. The bars are (1024 - 960) / 2 = 32 and (768
    // - 720) / 2 = 24.
    EXPECT_EQ(wrongPixels(picture, {32, 24, 960, 720}), 0);
}

TEST_P(SdlDisplayTest, EachFrameIsShownWithThePaletteUploadedRightAfterIt) {
    const TestPicture first(0), second(5);
    show(first);
    show(second);
    EXPECT_EQ(wrongPixels(second, {32, 24, 960, 720}), 0);
    // A palette change alone recolours the picture on the screen.
    TestPicture recoloured(5);
    // 63 - v stays within 0 to 63 and never equals v, so every channel changes and a stale palette
    // would fail at every pixel.
    for (int i = 0; i < 768; ++i)
        recoloured.palette[i] = static_cast<std::uint8_t>(63 - second.palette[i]);
    // No present or flush follows: the upload itself has to redraw the surface.
    device.setPalette(recoloured.palette);
    EXPECT_EQ(wrongPixels(recoloured, {32, 24, 960, 720}), 0);
}

TEST_P(SdlDisplayTest, AWindowOfAnotherSizeGetsTheRectangleOfItsSizeAndBlackBars) {
    const TestPicture picture(0);
    show(picture);
    SDL_Window* sdlWindow = windows.sdlWindow(window);
    // Fullscreen is left first, since SDL_SetWindowSize sets the windowed size.
    SDL_SetWindowFullscreen(sdlWindow, 0);
    SDL_SetWindowSize(sdlWindow, 800, 500);
    MSG message;
    while (windows.PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        windows.DispatchMessageA(&message);
    show(picture);
    // 500 / 240 = 2.08: 2x, 640x480, centred.
    EXPECT_EQ(wrongPixels(picture, {80, 10, 640, 480}), 0);
}

// The most common screen: 4x, 1280x960 between bars, not 4.5x; filling it
// when asked, 1440x1080.
TEST_P(SdlDisplayTest, At1920x1080TheWholeMultipleIs4xAndFillIs1440x1080) {
    const TestPicture picture(0);
    show(picture);
    SDL_Window* sdlWindow = windows.sdlWindow(window);
    SDL_SetWindowFullscreen(sdlWindow, 0);
    SDL_SetWindowSize(sdlWindow, 1920, 1080);
    MSG message;
    while (windows.PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        windows.DispatchMessageA(&message);
    show(picture);
    EXPECT_EQ(wrongPixels(picture, {320, 60, 1280, 960}), 0);
    display.setScale(PictureScale::fill);
    show(picture);
    // 1080 * 320 / 240 = 1440, leaving (1920 - 1440) / 2 = 240 at each side and no bars above or
    // below.
    EXPECT_EQ(wrongPixels(picture, {240, 0, 1440, 1080}), 0);
}

INSTANTIATE_TEST_SUITE_P(BothWays, SdlDisplayTest,
                         ::testing::Values(Way::windowSurface, Way::renderer),
                         [](const auto& info) {
                             // Test names allow no spaces, so the wording of PrintTo cannot be
                             // reused.
                             return std::string(info.param == Way::renderer ? "Renderer"
                                                                            : "WindowSurface");
                         });

// DEMO_PRESENT_LOG naming a file that cannot be made is said, not ignored;
// one that can is made and nothing is said.
TEST(SdlDisplayPresentLog, APathThatCannotBeWrittenIsSaidOnStandardError) {
    const std::string writable = ::testing::TempDir() + "present_log_test.txt";
    const struct {
        std::string path;
        bool said;
    } cases[] = {{"/nonexistent/folder/present.log", true}, {writable, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Set before the display is constructed; the inner block also destroys it before the
        // captured output is read.
        setenv("DEMO_PRESENT_LOG", c.path.c_str(), 1);
        ::testing::internal::CaptureStderr();
        {
            SdlWindowSystem windows;
            SdlDisplay display{windows};
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        unsetenv("DEMO_PRESENT_LOG");
        if (c.said) {
            EXPECT_NE(said.find("DEMO_PRESENT_LOG names " + c.path +
                                ", which cannot be written "
                                "(No such file or directory)"),
                      std::string::npos)
                << said;
        } else {
            EXPECT_EQ(said, "");
            // Removal succeeds only if the file exists, so this both checks that the log was made
            // and cleans it up.
            EXPECT_EQ(std::remove(c.path.c_str()), 0) << "the log was not made";
        }
    }
}

}  // namespace
