// Pictures into an X11 window through the Present extension: the picture is
// drawn into one of two shared-memory pixmaps, handed to the X server for a
// named refresh of the display, and the server says when that refresh began
// (its counter and time). The X server copies or flips the pixmap at the
// refresh itself, so no picture is torn.
//
// A connection of its own to the X server, so its events never mix with SDL's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/screen/refresh_pacing.h"

class X11Present {
  public:
    X11Present();
    ~X11Present();
    X11Present(const X11Present&) = delete;
    X11Present& operator=(const X11Present&) = delete;

    // Connects to DISPLAYNAME for WINDOW; false, with the reason in `why`,
    // when the server lacks Present or shared memory, or the window's pixels
    // are not 32-bit true colour.
    bool open(const char* displayName, unsigned long window, std::string& why);

    // Two pixmaps of the window's size, black; the size as the window's
    // configure events last told it, without a round trip.
    bool fitWindow(int& width, int& height, std::string& why);

    // The screen's pixel value for a colour (8 bits a component).
    std::uint32_t pixelValue(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const;

    // The pixels of the pixmap to draw the next picture into (4 bytes a pixel,
    // `pitch` bytes a row), once the server has let go of it; null after
    // `timeoutMs` without that. `pixmap` names that pixmap: a number never
    // given to another, so that what it still holds can be told.
    std::uint8_t* nextPixels(int& pitch, std::uint64_t& pixmap, int timeoutMs);

    // Hands the pixmap just drawn to the server for refresh TARGET (0: the
    // next one), updating the rectangle given, and waits until that refresh
    // has begun. False after `timeoutMs` without word of it. `shown` is the
    // refresh that showed it; `skipped` tells a refresh that showed a later
    // picture instead.
    bool presentAndWait(std::uint64_t target, int x, int y, int width, int height, int timeoutMs,
                        RefreshStamp& shown, bool& skipped);

  private:
    struct State;
    std::unique_ptr<State> state_;
};
