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

#include "host/host_options.h"
#include "platform/api/flip_pacer.h"
#include "platform/api/window_presenter.h"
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

struct Installer {
    HostOptions options;
    WindowsSound sound;
    GdiPresenter presenter;
    DirectDrawPacer pacer;

    explicit Installer(const std::vector<std::string>& arguments)
        : options(parse(arguments)), presenter(frameFor(options)) {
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
        installSoundSystem(&sound);
        installFlipPacer(&pacer);
        // A window is drawn with GDI from the start: an 8-bit display mode is full screen.
        if (options.windowed)
            installWindowPresenter(&presenter, WindowPresenterUse::first, "--window");
        else if (gdiAskedFor())
            installWindowPresenter(&presenter, WindowPresenterUse::first, "DEMO_DISPLAY_GDI is set");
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
