// What a frame of the GDI window presenter costs against the floor of any way
// of filling the window: a plain memset of the window's bytes (4 a pixel).
// Opens the presenter's borderless window over the whole screen, draws a
// picture of many colours into it without waiting for a refresh, and prints
// the median of each over 301 runs, in microseconds, and their ratio.
//   gdi_cost_probe        (run under Wine on an X screen of the size to measure)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/windows/gdi_presenter.h"

namespace {

LRESULT CALLBACK probeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

double microsecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart - start.QuadPart) * 1e6 / double(frequency.QuadPart);
}

double median(std::vector<double> times) {
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

void pumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

}  // namespace

int main() {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = probeWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "gdi cost probe";
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "gdi cost probe", WS_POPUP, 0, 0,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    pumpMessages();

    GdiPresenter presenter(GdiPresenter::Frame::borderlessFullScreen);
    if (!presenter.start(window)) {
        std::printf("the presenter did not start\n");
        return 1;
    }
    pumpMessages();
    PALETTEENTRY palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
    presenter.setPalette(palette);
    std::vector<std::uint8_t> picture(320 * 240);
    RECT client;
    GetClientRect(window, &client);
    const std::size_t bytes = std::size_t(client.right) * std::size_t(client.bottom) * 4;
    std::vector<unsigned char> buffer(bytes, 1);

    std::vector<double> drawTimes, memsetTimes;
    for (int run = 0; run < 301; ++run) {
        for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = std::uint8_t(i * 13 + run);
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        presenter.draw(picture.data(), 0, 240);
        GdiFlush();
        drawTimes.push_back(microsecondsSince(start));

        QueryPerformanceCounter(&start);
        std::memset(buffer.data(), run & 0xFF, bytes);
        memsetTimes.push_back(microsecondsSince(start));
        if (buffer[bytes / 2] != (run & 0xFF)) return 1;
        pumpMessages();
    }
    const PictureRect& rect = presenter.pictureRect();
    const double draw = median(drawTimes), fill = median(memsetTimes);
    std::printf("window %ldx%ld, picture %dx%d at (%d,%d)\n", client.right, client.bottom,
                rect.width, rect.height, rect.x, rect.y);
    std::printf("GDI frame: %.1f us (median of 301); memset of the window's %zu bytes: %.1f us; "
                "ratio %.2f\n",
                draw, bytes, fill, draw / fill);
    return 0;
}
