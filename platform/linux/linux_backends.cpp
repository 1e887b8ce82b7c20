#include "platform/linux/linux_backends.h"

#include <SDL.h>

LinuxBackends::Library::~Library() {
    SDL_Quit();
}

LinuxBackends::LinuxBackends(bool windowed, PictureScale scale) : windows_(windowed) {
    display_.setScale(scale);
    installBackends(windows_, display_, sound_);
    // The picture flipped last reaches the screen before the next frame reads
    // the position it draws: on the display's refresh it then shows the row
    // heard at the refresh before, as on the show's own clock.
    sound_.beforePositionRead = [this] { display_.flushScanOut(); };
}
