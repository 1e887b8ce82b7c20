// The full-screen display: a flip chain of two surfaces and a hardware
// palette, showing a picture held in system memory once per frame. Where
// DirectDraw cannot set that up and a window presenter is installed, the
// picture goes through the presenter instead (platform/window_presenter.h).
#pragma once

#include <cstdint>
#include <string>

#include "display/error_reporter.h"
#include "platform/api/ddraw_api.h"
#include "platform/api/window_presenter.h"

struct DisplayMode {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bitsPerPixel;
    std::uint32_t redMask;
    std::uint32_t greenMask;
    std::uint32_t blueMask;
};

constexpr std::uint32_t kModeListCapacity = 1024;

// One copy for the whole program: the enumeration callback gets no context.
extern DisplayMode modeList[kModeListCapacity];
extern std::uint32_t modeCount;
extern PALETTEENTRY paletteEntries[256];

HRESULT WINAPI collectMode(DDSURFACEDESC2* description, LPVOID context);

// What the viewer is told when neither DirectDraw nor the window presenter can show the picture.
extern const char kNoWayToDrawMessage[];

class DisplayDevice {
  public:
    virtual ~DisplayDevice();

    bool init(HWND window, HINSTANCE instance);
    bool selectMode(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel);
    bool setMode();
    // palette: 768 bytes of 6-bit components.
    void setPalette(const std::uint8_t* palette);
    // True when the flip failed and its message was shown.
    bool present(const std::uint8_t* source, std::uint32_t firstRow, std::uint32_t endRow);
    bool shutdown();

    // The window presenter that shows the picture, or null on the 8-bit way.
    WindowPresenter* windowPresenter = nullptr;

    ErrorReporter* reporter = nullptr;
    IDirectDraw7* directDraw = nullptr;
    IDirectDrawSurface7* primarySurface = nullptr;
    IDirectDrawSurface7* backBuffer = nullptr;
    IDirectDrawPalette* displayPalette = nullptr;
    std::uint32_t bytesPerPixel = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t width = 0;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;

  private:
    bool refused(HRESULT result) const;
    bool fallBack(const std::string& why, HRESULT result = DD_OK);
    bool restoreSurfaces();

    HWND window_ = nullptr;
    bool modeChanged_ = false;
};

// The program's one display, constructed before WinMain runs.
extern DisplayDevice displayDevice;
