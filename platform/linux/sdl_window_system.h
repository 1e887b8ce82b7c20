// The window calls on SDL2: one window, its events turned into the messages
// the program expects.
#pragma once

#include <functional>

#include "platform/port/port.h"

struct SDL_Window;

// Starts SDL's video on a real screen; false when there is none, after a
// line on standard error that says why. The drivers that draw nowhere count
// only when SDL_VIDEODRIVER names them.
bool startSdlVideo();

// False on an X11 screen that no window manager looks after, such as a bare
// virtual X server; true anywhere else.
bool windowManagerRuns(SDL_Window* window);

// The widths of the frame a window manager draws around a window's client area.
struct WindowFrame {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// A window for a screen area of the given size: the picture at the largest
// whole-number scale that fits it with its frame, and at least at its own size.
struct WindowSize {
    int width, height;
};
WindowSize windowedSize(int areaWidth, int areaHeight, WindowFrame frame = {});

// Where the client area of such a window goes so that the window, frame
// included, is centred in the area that starts at AREAX, AREAY.
struct WindowPlace {
    int x, y, width, height;
};
WindowPlace windowedPlace(int areaX, int areaY, int areaWidth, int areaHeight, WindowFrame frame);

class SdlWindowSystem : public QueuedWindowSystem {
  public:
    // The window opens full screen, or as a window of windowedSize when asked.
    explicit SdlWindowSystem(bool windowed = false) : windowed_(windowed) {}
    ~SdlWindowSystem() override;

    bool windowed() const { return windowed_; }
    // Alt+Enter: between full screen and a window.
    void toggleFullScreen();

    SDL_Window* sdlWindow(HWND window) const;
    // Runs before the program blocks waiting for a message, so a picture
    // still waiting for its scan-out reaches the screen first.
    std::function<void()> whileIdle;
    // Runs when the window's contents were lost or its size changed, so the
    // display draws all of it again, black bars included.
    std::function<void()> whenRedrawNeeded;

  protected:
    void pollEvents(bool wait) override;
    bool openWindow(HWND window) override;
    void showWindow(HWND window) override;
    void closeWindow(HWND window) override;
    void showCursor(bool shown) override;
    void beforeBlocking() override;
    int presentDialog(HWND dialog) override;
    // A quit request that is the Wayland compositor gone ends the program
    // as a lost display does.
    void endIfCompositorLost();

  private:
    // Sizes and centres the window in the usable area with the frame last seen around it.
    void placeWindowed();
    // Once the window manager has framed the window: keeps the frame and
    // places the window again with it. Nothing while there is no frame.
    void takeFrame();

    bool windowed_;
    // The frame the window manager drew around the window when it was last
    // shown as a window; none until then.
    WindowFrame frame_;
    // Shown as a window, or made one again: to be placed again once framed.
    bool framePending_ = false;
    HWND window_ = nullptr;
    SDL_Window* sdlWindow_ = nullptr;
};
