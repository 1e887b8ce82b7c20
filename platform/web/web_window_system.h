// The window calls in a web page: the page's canvas is the one window, and
// DOM events become the messages the program expects (keys, the page being
// hidden or shown, the mouse moving over the canvas).
#pragma once

#include <functional>

#include "platform/port/port.h"

class WebWindowSystem : public QueuedWindowSystem {
  public:
    // Runs before the program blocks waiting for a message, so a picture
    // still waiting for its scan-out reaches the canvas first.
    std::function<void()> whileIdle;

  protected:
    void pollEvents(bool wait) override;
    bool openWindow(HWND window) override;
    void showWindow(HWND window) override;
    void closeWindow(HWND window) override;
    void showCursor(bool shown) override;
    void beforeBlocking() override;

  private:
    HWND window_ = nullptr;
};
