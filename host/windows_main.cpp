// The show on Windows: WinMain (app/main_loop.cpp) is the entry point and talks
// to the real Win32 and DirectDraw 7; the sound library, the window
// presenter (the way to draw where DirectDraw has no 8-bit mode to give) and
// the pacing of DirectDraw's flips are ours. They are installed here by a
// static object that is constructed before WinMain runs, like the
// DisplayDevice, after it has read the command line.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/display_device.h"
#include "display/error_reporter.h"
#include "host/host_options.h"
#include "platform/api/flip_pacer.h"
#include "platform/api/window_presenter.h"
#include "platform/player/device_or_silence.h"
#include "platform/windows/ddraw_pacer.h"
#include "platform/windows/gdi_presenter.h"
#include "platform/windows/windows_sound.h"

namespace {

std::vector<std::string> commandLine() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return arguments;
    for (int i = 0; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(size > 0 ? size - 1 : 0, '\0');
        if (size > 1)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), size, nullptr, nullptr);
        arguments.push_back(argument);
    }
    LocalFree(wide);
    return arguments;
}

// A program without a console prints where it was started from: to what its
// output goes to, else the console of the command prompt that started it,
// else a message box.
void tell(const std::string& text, bool error) {
    std::string lines;
    for (char c : text) {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    const DWORD which = error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE out = GetStdHandle(which);
    if ((!out || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
        out = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                          nullptr);
    DWORD written = 0;
    if (out && out != INVALID_HANDLE_VALUE &&
        WriteFile(out, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr))
        return;
    MessageBoxA(nullptr, lines.c_str(), "SPIRALUX", MB_OK | (error ? MB_ICONERROR : 0));
}

bool gdiAskedFor() {
    const char* value = std::getenv("DEMO_DISPLAY_GDI");
    return value && *value && std::strcmp(value, "0") != 0;
}

GdiPresenter::Frame frameFor(const HostOptions& options) {
    return options.windowed ? GdiPresenter::Frame::framedWindow
                            : GdiPresenter::Frame::borderlessFullScreen;
}

// Alt+Enter switches between full screen and a framed window, as on Linux. A
// hook on the main thread's messages sees the key before the show's window,
// which has no key for it. From DirectDraw's 8-bit mode the window is drawn
// with GDI; back to full screen, the 8-bit mode is set again, or where it
// cannot be, GDI covers the monitor. The release of Alt that follows is taken
// as well: the window's default handling, which never saw the Enter, would take
// Alt pressed alone for the key to the framed window's system menu and run the
// menu's modal loop, and the show would stand still, a black window, until the
// next key.
class ScreenToggle {
  public:
    void install(GdiPresenter* presenter) {
        presenter_ = presenter;
        current = this;
        SetWindowsHookExA(WH_GETMESSAGE, &ScreenToggle::onMessage, nullptr, GetCurrentThreadId());
    }

  private:
    using Frame = GdiPresenter::Frame;

    static LRESULT CALLBACK onMessage(int code, WPARAM removed, LPARAM lParam) {
        auto* message = reinterpret_cast<MSG*>(lParam);
        constexpr LPARAM kAltDown = 1 << 29, kRepeat = 1 << 30;
        if (code != HC_ACTION || removed != PM_REMOVE || !current)
            return CallNextHookEx(nullptr, code, removed, lParam);
        if (message->message == WM_SYSKEYDOWN && message->wParam == VK_RETURN &&
            (message->lParam & kAltDown) && !(message->lParam & kRepeat)) {
            message->message = WM_NULL;
            current->altUpPending_ = true;
            current->toggle(GetAncestor(message->hwnd, GA_ROOT));
        } else if ((message->message == WM_SYSKEYUP || message->message == WM_KEYUP) &&
                   message->wParam == VK_MENU && current->altUpPending_) {
            message->message = WM_NULL;
            current->altUpPending_ = false;
        }
        return CallNextHookEx(nullptr, code, removed, lParam);
    }

    static void say(const std::string& line) { OutputDebugStringA(line.c_str()); }

    void toggle(HWND window) {
        DisplayDevice& display = displayDevice;
        if (!display.windowPresenter) {
            if (display.directDraw && display.primarySurface) toWindowFromDirectDraw(window);
            return;
        }
        if (display.windowPresenter != presenter_) return;
        if (fromDirectDraw_ && presenter_->frame() == Frame::framedWindow &&
            backToDirectDraw(window))
            return;
        const Frame other = presenter_->frame() == Frame::framedWindow ? Frame::borderlessFullScreen
                                                                       : Frame::framedWindow;
        presenter_->setFrame(other);
        say("Display: " + presenter_->description() + " (Alt+Enter)");
    }

    // The display's mode given back, its surfaces let go, the picture into a framed window.
    void toWindowFromDirectDraw(HWND window) {
        DisplayDevice& display = displayDevice;
        releaseSurfaces();
        display.directDraw->RestoreDisplayMode();
        display.directDraw->SetCooperativeLevel(window, DDSCL_NORMAL);
        // Let go altogether: a DirectDraw object bound to the window may keep drawing over GDI.
        display.directDraw->Release();
        display.directDraw = nullptr;
        ErrorReporter::exclusiveDisplay = nullptr;
        presenter_->setFrame(Frame::framedWindow);
        if (!presenter_->start(window)) return;
        presenter_->setPalette(paletteEntries);
        display.windowPresenter = presenter_;
        fromDirectDraw_ = true;
        say("Display: " + presenter_->description() + " (Alt+Enter)");
    }

    // The 8-bit mode again; false, with GDI still drawing, when DirectDraw refuses.
    bool backToDirectDraw(HWND window) {
        DisplayDevice& display = displayDevice;
        // Should the mode fail, the display device itself turns to GDI, covering the monitor.
        presenter_->setFrame(Frame::borderlessFullScreen);
        SetWindowLongA(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
        IDirectDraw7* directDraw = nullptr;
        if (DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&directDraw), IID_IDirectDraw7,
                               nullptr) != DD_OK ||
            !directDraw ||
            directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) != DD_OK) {
            if (directDraw) directDraw->Release();
            presenter_->setFrame(Frame::framedWindow);
            return false;
        }
        display.directDraw = directDraw;
        ErrorReporter::exclusiveDisplay = display.directDraw;
        display.windowPresenter = nullptr;
        display.setMode();  // says which way it draws now
        fromDirectDraw_ = false;
        return true;
    }

    void releaseSurfaces() {
        DisplayDevice& display = displayDevice;
        if (display.displayPalette) display.displayPalette->Release();
        if (display.backBuffer) display.backBuffer->Release();
        if (display.primarySurface) display.primarySurface->Release();
        display.displayPalette = nullptr;
        display.backBuffer = nullptr;
        display.primarySurface = nullptr;
    }

    static inline ScreenToggle* current = nullptr;
    GdiPresenter* presenter_ = nullptr;
    bool fromDirectDraw_ = false;
    bool altUpPending_ = false;  // the Alt of the last Alt+Enter is still held
};

struct Installer {
    HostOptions options;
    WindowsSound sound;
    DeviceOrSilence soundOrNone{sound};
    GdiPresenter presenter;
    DirectDrawPacer pacer;
    ScreenToggle toggle;

    explicit Installer(const std::vector<std::string>& arguments)
        : options(parse(arguments)), presenter(frameFor(options), options.scale) {
        const std::string program = programName(arguments.empty() ? nullptr : arguments[0].c_str());
        switch (options.action) {
            case HostOptions::Action::Help:
                tell(hostHelp(program), false);
                ExitProcess(0);
            case HostOptions::Action::Version:
                tell(hostVersion(), false);
                ExitProcess(0);
            case HostOptions::Action::Usage:
                tell(program + ": " + options.error + "\n" + hostUsage(program), true);
                ExitProcess(2);
            case HostOptions::Action::Play:
                break;
        }
        installSoundSystem(&soundOrNone);
        installFlipPacer(&pacer);
        toggle.install(&presenter);
        // A window is drawn with GDI from the start: an 8-bit display mode is full screen.
        // So is a picture scaled as asked: a 320x240 mode is scaled by the display.
        if (options.windowed)
            installWindowPresenter(&presenter, WindowPresenterUse::first, "--window");
        else if (options.scaleGiven)
            installWindowPresenter(&presenter, WindowPresenterUse::first, "--scale");
        else if (gdiAskedFor())
            installWindowPresenter(&presenter, WindowPresenterUse::first,
                                   "DEMO_DISPLAY_GDI is set");
        else
            installWindowPresenter(&presenter, WindowPresenterUse::fallback);
    }

    static HostOptions parse(const std::vector<std::string>& arguments) {
        std::vector<const char*> argv;
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        return parseHostOptions(static_cast<int>(argv.size()), argv.data());
    }
} installer(commandLine());

}  // namespace
