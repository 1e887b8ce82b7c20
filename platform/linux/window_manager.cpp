// Whether a window manager looks after the window; kept apart from the rest
// of the window code because the X11 headers bring names of their own.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/linux/sdl_window_system.h"

bool windowManagerRuns(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        // A window manager that follows the desktop conventions names its
        // own window in this property of the root window.
        Display* display = info.info.x11.display;
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
        if (check == None) return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* value = nullptr;
        const int status =
            XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                               &type, &format, &count, &left, &value);
        const bool found = status == Success && type == XA_WINDOW && count == 1;
        if (value) XFree(value);
        return found;
    }
#endif
    // Other window systems always have a compositor in charge.
    return true;
}
