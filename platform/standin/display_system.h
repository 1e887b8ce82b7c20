// What stands behind DirectDrawCreateEx on hosts other than Windows.
//
// SoftwareDisplay keeps the surfaces and the palette in memory and models a
// display with a steady refresh: Flip waits for the next refresh and makes the
// back buffer the visible picture; that picture reaches the viewer ("scan-out")
// with the palette in force once the program has had the chance to upload one
// for it, that is at the next SetPalette, Lock or Flip, whichever comes first.
// So a frame is never shown with the palette of the frame before it.
// Backends say how to wait for a refresh and what scan-out does.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/api/ddraw_api.h"

#ifndef _WIN32

class DisplaySystem {
  public:
    virtual ~DisplaySystem() = default;
    virtual HRESULT directDrawCreateEx(GUID* driver, LPVOID* directDraw, REFIID iid,
                                       void* outer) = 0;
};

// DirectDrawCreateEx goes to this system from now on.
void installDisplaySystem(DisplaySystem* system);

struct DisplayModeInfo {
    DWORD width;
    DWORD height;
    DWORD bitsPerPixel;
    DWORD redMask;
    DWORD greenMask;
    DWORD blueMask;
};

// The modes a desktop display of our time offers, the show's 320x240x8 among them.
std::vector<DisplayModeInfo> standardDisplayModes();

class SoftwareDisplay : public DisplaySystem, public IDirectDraw7 {
  public:
    explicit SoftwareDisplay(std::vector<DisplayModeInfo> modes = standardDisplayModes());
    virtual ~SoftwareDisplay();

    HRESULT directDrawCreateEx(GUID* driver, LPVOID* directDraw, REFIID iid, void* outer) override;

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, LPVOID context,
                             LPDDENUMMODESCALLBACK2 callback) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                           DWORD flags) override;
    HRESULT CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface,
                          void* outer) override;
    HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** palette,
                          void* outer) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT FlipToGDISurface() override;

    // Shows the flipped picture now if it is still waiting for its scan-out.
    void flushScanOut();

    // The picture on the display: the current mode's size, one byte per pixel
    // in 8-bit modes, and the palette attached to the primary surface (black
    // when none is attached).
    struct Picture {
        DWORD width = 0;
        DWORD height = 0;
        DWORD bytesPerPixel = 0;
        std::vector<std::uint8_t> pixels;  // rows of width * bytesPerPixel bytes, no gap
        PALETTEENTRY palette[256] = {};
        // The pixels (not the palette) are byte for byte those this picture
        // held before it was last taken: nothing was copied, and a backend may
        // reuse what it made of them.
        bool pixelsKept = false;
    };

    HWND cooperativeWindow() const { return window_; }
    // Lost surfaces refuse Lock and Flip until restored, as when another
    // program has taken the display.
    void loseSurfaces();

  protected:
    // The pitch of a surface row for the current mode; at least width * bytes per pixel.
    virtual LONG surfacePitch(const DisplayModeInfo& mode) const;
    // The backend's part of a mode switch; false fails SetDisplayMode with DDERR_INVALIDMODE.
    virtual bool enterMode(const DisplayModeInfo&) { return true; }
    // Blocks until the next refresh of the display.
    virtual void waitForRefresh() {}
    // Runs at the start of every display call with its arguments; a result
    // other than DD_OK makes the call fail with it, doing nothing else. Lets a
    // test fake record the calls and inject failures.
    virtual HRESULT beforeCall(const char* /*call*/,
                               std::initializer_list<std::uint64_t> /*args*/) {
        return DD_OK;
    }
    // The viewer sees this flipped picture from now on.
    virtual void scanOut(const Picture& picture) = 0;
    // False spares the copy of every picture for a backend that only counts
    // its scan-outs; the picture it is then handed is not the one shown.
    virtual bool looksAtPictures() const { return true; }
    // The palette of the picture already on the display changed; a hardware
    // palette recolours it at once.
    virtual void showPaletteChange(const Picture& picture) { scanOut(picture); }

  private:
    class Surface;
    class Palette;

    void takePicture(Picture& picture) const;
    void paletteChanged();

    std::vector<DisplayModeInfo> modes_;
    HWND window_ = nullptr;
    DisplayModeInfo mode_ = {};
    bool modeSet_ = false;
    std::unique_ptr<Surface> primary_;
    std::unique_ptr<Surface> back_;
    std::vector<std::unique_ptr<Palette>> palettes_;
    bool scanOutPending_ = false;
    Picture picture_;
};

#endif
