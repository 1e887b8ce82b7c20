// The window calls on SDL2: one window, its events turned into the messages
// the program expects.
#pragma once

#include <functional>

#include "platform/window_system.h"

struct SDL_Window;

// Starts SDL's video on a real screen; false when there is none. The
// drivers that draw nowhere count only when SDL_VIDEODRIVER names them.
bool startSdlVideo();

class SdlWindowSystem : public QueuedWindowSystem {
  public:
    ~SdlWindowSystem() override;

    SDL_Window* sdlWindow(HWND window) const;
    // Runs before the program blocks waiting for a message, so a picture
    // still waiting for its scan-out reaches the screen first.
    std::function<void()> whileIdle;

  protected:
    void pollEvents(bool wait) override;
    bool openWindow(HWND window) override;
    void showWindow(HWND window) override;
    void closeWindow(HWND window) override;
    void showCursor(bool shown) override;
    void beforeBlocking() override;
    int presentDialog(HWND dialog) override;

  private:
    HWND window_ = nullptr;
    SDL_Window* sdlWindow_ = nullptr;
};
