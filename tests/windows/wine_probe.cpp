// A helper for the Wine tests that looks at the program's windows from inside
// Wine, where X sees only the virtual desktop:
//   wine_probe wait-window TITLE SECONDS   exit 0 once a visible top-level window of that
//                                          title exists, 1 when none appears in time
//   wine_probe window-info TITLE           one line about that window: "screen W H window
//                                          L T R B client W H frame 0|1 topmost 0|1"
//   wine_probe client-origin TITLE         "X Y": where that window's client area starts on
//                                          the screen
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "wait-window") == 0) {
        const DWORD deadline = GetTickCount() + static_cast<DWORD>(std::atoi(argv[3]) * 1000);
        do {
            HWND window = FindWindowA(nullptr, argv[2]);
            if (window && IsWindowVisible(window)) {
                char className[64] = {};
                GetClassNameA(window, className, sizeof(className));
                RECT rect = {};
                GetWindowRect(window, &rect);
                std::printf("window \"%s\" of class \"%s\" at %ld,%ld size %ldx%ld\n", argv[2],
                            className, rect.left, rect.top, rect.right - rect.left,
                            rect.bottom - rect.top);
                return 0;
            }
            Sleep(50);
        } while (static_cast<LONG>(deadline - GetTickCount()) > 0);
        std::printf("no window \"%s\"\n", argv[2]);
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "window-info") == 0) {
        HWND window = FindWindowA(nullptr, argv[2]);
        if (!window) {
            std::printf("no window \"%s\"\n", argv[2]);
            return 1;
        }
        RECT rect = {}, client = {};
        GetWindowRect(window, &rect);
        GetClientRect(window, &client);
        const LONG style = GetWindowLongA(window, GWL_STYLE);
        const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
        std::printf("screen %d %d window %ld %ld %ld %ld client %ld %ld frame %d topmost %d\n",
                    GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), rect.left,
                    rect.top, rect.right, rect.bottom, client.right, client.bottom,
                    (style & (WS_CAPTION | WS_THICKFRAME)) ? 1 : 0,
                    (exStyle & WS_EX_TOPMOST) ? 1 : 0);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "client-origin") == 0) {
        HWND window = FindWindowA(nullptr, argv[2]);
        POINT origin = {0, 0};
        if (!window || !ClientToScreen(window, &origin)) {
            std::printf("no window \"%s\"\n", argv[2]);
            return 1;
        }
        std::printf("%ld %ld\n", origin.x, origin.y);
        return 0;
    }
    std::fprintf(stderr,
                 "usage: wine_probe wait-window TITLE SECONDS | window-info TITLE | "
                 "client-origin TITLE\n");
    return 2;
}
