// The backends of the real program on Linux, installed as the window, display
// and sound systems for as long as this object lives: SDL2's window and
// display, and the sound server's stream or SDL's audio (linux_sound.h).
#pragma once

#include "platform/linux/linux_sound.h"
#include "platform/linux/sdl_display.h"
#include "platform/linux/sdl_window_system.h"

class LinuxBackends {
  public:
    // The window opens full screen, or as a window when asked; the picture
    // in it is scaled as asked.
    explicit LinuxBackends(bool windowed = false, PictureScale scale = PictureScale::integer);
    LinuxBackends(const LinuxBackends&) = delete;
    LinuxBackends& operator=(const LinuxBackends&) = delete;

  private:
    // Declared first, so destroyed last: SDL shuts down only once every backend
    // has let go of its SDL objects.
    struct Library {
        ~Library();
    } library_;
    SdlWindowSystem windows_;
    SdlDisplay display_{windows_};
    LinuxSound sound_;
};
