// The second way to show the picture, for displays that have no 8-bit mode
// to give: the program's own window at the desktop's resolution, the 8-bit
// picture expanded through its palette into the window's pixels. The display
// device turns to it when DirectDraw cannot set up 320x240 with 256 colours.
#pragma once

#include <cstdint>
#include <string>

#include "platform/api/ddraw_api.h"

class WindowPresenter {
  public:
    virtual ~WindowPresenter() = default;

    // Takes over the window for drawing; false when nothing can be drawn this way.
    virtual bool start(HWND window) = 0;
    // 256 entries of 8-bit components; the next present shows the picture in them.
    virtual void setPalette(const PALETTEENTRY* entries) = 0;
    // Shows the rows firstRow to endRow - 1 of a 320-pixel-wide picture, the
    // source holding those rows one after another, then waits for the next refresh.
    virtual void present(const std::uint8_t* source, std::uint32_t firstRow,
                         std::uint32_t endRow) = 0;
    // How it draws, for the line in the debugger output.
    virtual std::string description() const = 0;
};

// How the display device uses an installed window presenter.
enum class WindowPresenterUse {
    fallback,  // when DirectDraw cannot set up the 8-bit mode
    first,     // from the start, DirectDraw untried
};

// The window presenter the display device may turn to from now on; null for
// none. whyFirst says, for the debugger output, why it is used first.
void installWindowPresenter(WindowPresenter* presenter, WindowPresenterUse use,
                            std::string whyFirst = {});

// What was installed last, as the display device reads it.
struct InstalledWindowPresenter {
    WindowPresenter* presenter = nullptr;
    WindowPresenterUse use = WindowPresenterUse::fallback;
    std::string whyFirst;
};
const InstalledWindowPresenter& installedWindowPresenter();
