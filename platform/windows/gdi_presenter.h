// The picture in a window of the desktop's own pixels, drawn with GDI: for
// Windows that offers no 8-bit display mode (8 and later list none unless
// they emulate them for a program they know). The 320x240 picture is
// expanded through its palette and scaled by the largest whole multiple that
// fits, with black bars, or as large as fits at 4:3 when asked
// (picture_place.h), into a DIB section that is copied to the window.
//
// Full screen is a borderless window covering the monitor, which Windows
// treats as full screen without switching the display's mode; asked for a
// window, it is a framed one at the largest whole multiple that fits the
// desktop's work area. Frames follow the desktop compositor where it blocks
// for its refresh at about 60 Hz, else a steady 60 Hz clock of our own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/window_presenter.h"
#include "platform/screen/own_clock.h"
#include "platform/screen/picture_place.h"
#include "platform/screen/picture_scaler.h"

class GdiPresenter : public WindowPresenter {
  public:
    enum class Frame { borderlessFullScreen, framedWindow };

    explicit GdiPresenter(Frame frame, PictureScale scale = PictureScale::integer);
    ~GdiPresenter() override;

    bool start(HWND window) override;
    void setPalette(const PALETTEENTRY* entries) override;
    void present(const std::uint8_t* source, std::uint32_t firstRow, std::uint32_t endRow) override;
    std::string description() const override;

    // present without the wait for the refresh: what one frame costs.
    void draw(const std::uint8_t* source, std::uint32_t firstRow, std::uint32_t endRow);

    const PictureRect& pictureRect() const { return pictureRect_; }

    // Alt+Enter: the other frame for the window, placed at once; the picture follows its size.
    bool setFrame(Frame frame);
    Frame frame() const { return frame_; }

  private:
    bool placeWindow();
    // Follows the client area's size: the picture's place, the DIB section, black bars.
    bool fitClientArea(HDC windowDc);
    void waitForRefresh();
    bool compositorBlocksAtSixtyHertz();

    Frame frame_;
    const PictureScale scale_;
    HWND window_ = nullptr;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    PictureRect pictureRect_;
    PictureScaler scaler_;
    std::uint32_t pixelValues_[256] = {};
    std::vector<std::uint8_t> picture_;  // the 320x240 palette indices last presented

    HDC memoryDc_ = nullptr;
    HBITMAP section_ = nullptr;
    HGDIOBJ previousBitmap_ = nullptr;
    std::uint8_t* sectionBits_ = nullptr;
    int sectionPitch_ = 0;

    using DwmFlushCall = HRESULT(WINAPI*)();
    DwmFlushCall dwmFlush_ = nullptr;  // set when the compositor paces the frames
    LARGE_INTEGER ticksPerSecond_ = {};
    OwnClock<LONGLONG> ownClock_{0};
    bool timerPeriodSet_ = false;
};
