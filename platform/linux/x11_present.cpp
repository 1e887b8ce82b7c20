#include "platform/linux/x11_present.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xpresent.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

bool shmFailed = false;
int noteShmFailure(Display*, XErrorEvent*) {
    shmFailed = true;
    return 0;
}

int lowestBit(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

struct X11Present::State {
    Display* display = nullptr;
    Window window = 0;
    int opcode = 0;
    int depth = 0;
    unsigned long redMask = 0, greenMask = 0, blueMask = 0;
    int redShift = 0, greenShift = 0, blueShift = 0;
    std::uint32_t opaque = 0;  // the alpha bits of a 32-bit-deep window, all set

    struct Buffer {
        XShmSegmentInfo shm = {};
        Pixmap pixmap = 0;
        std::uint64_t id = 0;
        bool idle = true;
    };
    Buffer buffers[2];
    int width = 0, height = 0;  // the pixmaps'
    // The window's, from its configure events.
    int windowWidth = 0, windowHeight = 0;
    int next = 0;  // the buffer the next picture is drawn into
    std::uint64_t pixmapsMade = 0;
    std::uint32_t serial = 0;
    XserverRegion update = 0;

    // The completion awaited.
    bool complete = false;
    RefreshStamp shown = {};
    bool skipped = false;

    ~State() {
        freeBuffers();
        if (update) XFixesDestroyRegion(display, update);
        if (display) XCloseDisplay(display);
    }

    void freeBuffers() {
        for (Buffer& b : buffers) {
            if (b.pixmap) {
                XFreePixmap(display, b.pixmap);
                XShmDetach(display, &b.shm);
                XSync(display, False);
                shmdt(b.shm.shmaddr);
            }
            b = Buffer{};
        }
    }

    // A black pixmap of the window's size in shared memory.
    bool allocate(Buffer& b, std::string& why) {
        const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
        b.shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (b.shm.shmid < 0) {
            why = "no shared memory for the pixmaps";
            return false;
        }
        b.shm.shmaddr = static_cast<char*>(shmat(b.shm.shmid, nullptr, 0));
        if (b.shm.shmaddr == reinterpret_cast<char*>(-1)) {
            shmctl(b.shm.shmid, IPC_RMID, nullptr);
            b.shm = {};
            why = "no shared memory for the pixmaps";
            return false;
        }
        b.shm.readOnly = False;
        shmFailed = false;
        XErrorHandler previous = XSetErrorHandler(noteShmFailure);
        XShmAttach(display, &b.shm);
        XSync(display, False);
        XSetErrorHandler(previous);
        // Gone from the system once both sides let go of it.
        shmctl(b.shm.shmid, IPC_RMID, nullptr);
        if (shmFailed) {
            shmdt(b.shm.shmaddr);
            b.shm = {};
            why = "the X server could not attach the shared memory";
            return false;
        }
        // Black, and opaque in a 32-bit-deep window.
        auto* pixels = reinterpret_cast<std::uint32_t*>(b.shm.shmaddr);
        for (std::size_t i = 0; i < bytes / 4; ++i) pixels[i] = opaque;
        b.pixmap =
            XShmCreatePixmap(display, window, b.shm.shmaddr, &b.shm, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), static_cast<unsigned>(depth));
        b.id = ++pixmapsMade;
        b.idle = true;
        XSync(display, False);
        takeQueuedEvents();
        return true;
    }

    void handle(XEvent& event) {
        if (event.type == ConfigureNotify && event.xconfigure.window == window) {
            windowWidth = event.xconfigure.width;
            windowHeight = event.xconfigure.height;
            return;
        }
        if (event.type != GenericEvent || event.xcookie.extension != opcode) return;
        if (!XGetEventData(display, &event.xcookie)) return;
        if (event.xcookie.evtype == PresentCompleteNotify) {
            const auto* e = static_cast<XPresentCompleteNotifyEvent*>(event.xcookie.data);
            if (e->kind == PresentCompleteKindPixmap && e->serial_number == serial) {
                complete = true;
                shown = {e->msc, static_cast<std::int64_t>(e->ust)};
                skipped = e->mode == PresentCompleteModeSkip;
            }
        } else if (event.xcookie.evtype == PresentIdleNotify) {
            const auto* e = static_cast<XPresentIdleNotifyEvent*>(event.xcookie.data);
            for (Buffer& b : buffers)
                if (b.pixmap && b.pixmap == e->pixmap) b.idle = true;
        }
        XFreeEventData(display, &event.xcookie);
    }

    // A round trip may leave events read off the connection but not yet in
    // Xlib's queue, where poll would not see them: they are moved there.
    void takeQueuedEvents() { XEventsQueued(display, QueuedAfterReading); }

    // Handles the events already read, and those the server has sent when
    // `waitMs` (-1: no limit) passes before anything arrives. The connection
    // is read only once poll says there is something to read.
    void handleEvents(int waitMs) {
        while (XEventsQueued(display, QueuedAlready) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
        pollfd watch = {ConnectionNumber(display), POLLIN, 0};
        if (poll(&watch, 1, waitMs) > 0 && XEventsQueued(display, QueuedAfterReading) > 0)
            handleEvents(0);
    }

    // Handles the server's events until `done` or the time is up, asleep in
    // poll between them.
    template <typename Done>
    bool waitFor(Done done, int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        XFlush(display);
        for (;;) {
            while (XEventsQueued(display, QueuedAlready) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                handle(event);
            }
            if (done()) return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd watch = {ConnectionNumber(display), POLLIN, 0};
            if (poll(&watch, 1, static_cast<int>(left.count()) + 1) > 0)
                XEventsQueued(display, QueuedAfterReading);
        }
    }
};

X11Present::X11Present() : state_(std::make_unique<State>()) {}

X11Present::~X11Present() = default;

bool X11Present::open(const char* displayName, unsigned long window, std::string& why) {
    State& s = *state_;
    // Shared memory only reaches a server on this machine.
    if (!displayName || !(displayName[0] == ':' || std::strncmp(displayName, "unix:", 5) == 0)) {
        why = "the X server is not on this machine";
        return false;
    }
    s.display = XOpenDisplay(displayName);
    if (!s.display) {
        why = "a second connection to the X server was refused";
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XPresentQueryExtension(s.display, &s.opcode, &event, &error) ||
        !XPresentQueryVersion(s.display, &major, &minor)) {
        why = "the X server has no Present extension";
        return false;
    }
    if (!XShmQueryExtension(s.display) || XShmPixmapFormat(s.display) != ZPixmap) {
        why = "the X server has no shared-memory pixmaps";
        return false;
    }
    if (!XFixesQueryExtension(s.display, &event, &error)) {
        why = "the X server has no XFixes extension";
        return false;
    }
    XWindowAttributes attributes;
    // SDL may give its window a direct-colour visual, whose colour maps it
    // leaves as they come: straight through, as in true colour.
    if (!XGetWindowAttributes(s.display, window, &attributes) || !attributes.visual ||
        (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
        why = "the window's pixels are not direct colours";
        return false;
    }
    int formats = 0;
    int bitsPerPixel = 0;
    if (XPixmapFormatValues* list = XListPixmapFormats(s.display, &formats)) {
        for (int i = 0; i < formats; ++i)
            if (list[i].depth == attributes.depth) bitsPerPixel = list[i].bits_per_pixel;
        XFree(list);
    }
    if (bitsPerPixel != 32) {
        why = "the window's pixels are not 32 bits";
        return false;
    }
    s.window = window;
    s.depth = attributes.depth;
    s.redMask = attributes.visual->red_mask;
    s.greenMask = attributes.visual->green_mask;
    s.blueMask = attributes.visual->blue_mask;
    // Found once: a palette change asks for 256 pixel values.
    s.redShift = lowestBit(s.redMask);
    s.greenShift = lowestBit(s.greenMask);
    s.blueShift = lowestBit(s.blueMask);
    if (s.depth == 32) s.opaque = ~static_cast<std::uint32_t>(s.redMask | s.greenMask | s.blueMask);
    XPresentSelectInput(s.display, window, PresentCompleteNotifyMask | PresentIdleNotifyMask);
    // Its size from here on from its configure events; asked once, after
    // they were asked for, so no change falls between.
    XSelectInput(s.display, window, StructureNotifyMask);
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (XGetGeometry(s.display, window, &root, &x, &y, &w, &h, &border, &depth)) {
        s.windowWidth = static_cast<int>(w);
        s.windowHeight = static_cast<int>(h);
    }
    s.update = XFixesCreateRegion(s.display, nullptr, 0);
    XSync(s.display, False);
    s.takeQueuedEvents();
    return true;
}

bool X11Present::fitWindow(int& width, int& height, std::string& why) {
    State& s = *state_;
    s.handleEvents(0);
    if (s.windowWidth <= 0 || s.windowHeight <= 0) {
        why = "the window's size is unknown";
        return false;
    }
    width = s.windowWidth;
    height = s.windowHeight;
    if (width == s.width && height == s.height && s.buffers[0].pixmap) return true;
    s.freeBuffers();
    s.width = width;
    s.height = height;
    s.next = 0;
    // The second pixmap only once the server holds on to the first (a flip).
    return s.allocate(s.buffers[0], why);
}

std::uint32_t X11Present::pixelValue(std::uint8_t red, std::uint8_t green,
                                     std::uint8_t blue) const {
    const State& s = *state_;
    return s.opaque | (std::uint32_t{red} << s.redShift & s.redMask) |
           (std::uint32_t{green} << s.greenShift & s.greenMask) |
           (std::uint32_t{blue} << s.blueShift & s.blueMask);
}

std::uint8_t* X11Present::nextPixels(int& pitch, std::uint64_t& pixmap, int timeoutMs) {
    State& s = *state_;
    // A server that copies the picture lets go of its pixmap at once, and one
    // pixmap does; one that flips it onto the screen holds it until the next
    // picture replaces it, and a second is made.
    auto idleOne = [&s] {
        for (int i : {s.next, s.next ^ 1})
            if (s.buffers[i].pixmap && s.buffers[i].idle) {
                s.next = i;
                return true;
            }
        return false;
    };
    if (!s.waitFor(idleOne, 2) && !s.buffers[1].pixmap) {
        std::string why;
        if (!s.allocate(s.buffers[1], why)) return nullptr;
        s.next = 1;
    }
    if (!s.waitFor(idleOne, timeoutMs)) return nullptr;
    pitch = s.width * 4;
    pixmap = s.buffers[s.next].id;
    return reinterpret_cast<std::uint8_t*>(s.buffers[s.next].shm.shmaddr);
}

bool X11Present::presentAndWait(std::uint64_t target, int x, int y, int width, int height,
                                int timeoutMs, RefreshStamp& shown, bool& skipped) {
    State& s = *state_;
    State::Buffer& b = s.buffers[s.next];
    XRectangle rect = {static_cast<short>(x), static_cast<short>(y),
                       static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
    XFixesSetRegion(s.display, s.update, &rect, 1);
    ++s.serial;
    s.complete = false;
    b.idle = false;
    XPresentPixmap(s.display, s.window, b.pixmap, s.serial, None, s.update, 0, 0, None, None, None,
                   PresentOptionNone, target, 0, 0, nullptr, 0);
    if (!s.waitFor([&s] { return s.complete; }, timeoutMs)) return false;
    shown = s.shown;
    skipped = s.skipped;
    return true;
}
