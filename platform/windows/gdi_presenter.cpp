/*
 * Keeps the last picture as palette indices, scales it into a DIB section and copies that to the
 * window, then waits for the next refresh. start must come first: it places the window, makes the
 * section and settles whether the compositor or the own clock does the pacing. Each draw checks
 * the client area again, so a resized window gets a new section and fresh bars without a message
 * having to be handled here.
 */
#include "platform/windows/gdi_presenter.h"

#include <dwmapi.h>
#include <mmsystem.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

LONGLONG ticksNow() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

}  // namespace

GdiPresenter::GdiPresenter(Frame frame, PictureScale scale)
    : frame_(frame), scale_(scale), picture_(kPictureWidth * kPictureHeight) {
    QueryPerformanceFrequency(&ticksPerSecond_);
    // The clock counts in the performance counter's own units: at 10 MHz and 60 frames a second
    // one tick is 166,666 counts.
    ownClock_ = OwnClock<LONGLONG>(ticksPerSecond_.QuadPart / kShowRate);
}

GdiPresenter::~GdiPresenter() {
    if (memoryDc_) {
        // GDI does not delete a bitmap that is selected into a DC, so the DC's first bitmap goes
        // back in before the section is deleted.
        SelectObject(memoryDc_, previousBitmap_);
        DeleteDC(memoryDc_);
    }
    if (section_) DeleteObject(section_);
    if (timerPeriodSet_) timeEndPeriod(1);
}

bool GdiPresenter::start(HWND window) {
    window_ = window;
    if (!window_ || !placeWindow()) return false;
    HDC windowDc = GetDC(window_);
    if (!windowDc) return false;
    const bool fitted = fitClientArea(windowDc);
    ReleaseDC(window_, windowDc);
    if (!fitted) return false;
    // Sleep's steps of a millisecond, not the system's default of 15.6 ms.
    if (!timerPeriodSet_) timerPeriodSet_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    // The check sets dwmFlush_ itself when it succeeds. Clearing it otherwise keeps a second start
    // from pacing by an earlier answer.
    if (!compositorBlocksAtSixtyHertz()) dwmFlush_ = nullptr;
    return true;
}

bool GdiPresenter::setFrame(Frame frame) {
    frame_ = frame;
    // Before start there is no window to place: the frame is only noted, and start uses it.
    if (!window_) return true;
    if (!placeWindow()) return false;
    // Fitted now rather than at the next frame, so that the description tells the new size.
    HDC windowDc = GetDC(window_);
    if (!windowDc) return false;
    const bool fitted = fitClientArea(windowDc);
    ReleaseDC(window_, windowDc);
    return fitted;
}

// Sets the window's style, size and place for frame_ on the monitor it is mostly on. The picture
// is not touched here, so callers follow with fitClientArea.
bool GdiPresenter::placeWindow() {
    HMONITOR monitor = MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info;
    std::memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoA(monitor, &info)) return false;
    if (frame_ == Frame::borderlessFullScreen) {
        const RECT& area = info.rcMonitor;
        // A changed style shows in the window's border only once SetWindowPos is called with
        // SWP_FRAMECHANGED, so the two calls belong together.
        SetWindowLongA(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
        // Not topmost (DirectDraw may have made it so): dialogs and other programs come forward.
        return SetWindowPos(window_, HWND_NOTOPMOST, area.left, area.top, area.right - area.left,
                            area.bottom - area.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW) != 0;
    }
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    const RECT& area = info.rcWork;
    const int areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    // The largest whole multiple whose window, frame and all, fits the work area.
    RECT framed = {0, 0, kPictureWidth, kPictureHeight};
    AdjustWindowRectEx(&framed, style, FALSE, 0);
    // The first guess leaves out the border, so the loop steps down until the whole window fits.
    // In a work area of 1366x728 the guess is 3, but 720 rows and a border of 39 exceed 728, so it
    // settles on 2. If not even 1 fits, the window keeps that size.
    for (int scale = std::max(1, std::min(areaWidth / kPictureWidth, areaHeight / kPictureHeight));
         scale >= 1; --scale) {
        RECT candidate = {0, 0, kPictureWidth * scale, kPictureHeight * scale};
        AdjustWindowRectEx(&candidate, style, FALSE, 0);
        framed = candidate;
        if (candidate.right - candidate.left <= areaWidth &&
            candidate.bottom - candidate.top <= areaHeight)
            break;
    }
    const int width = framed.right - framed.left, height = framed.bottom - framed.top;
    SetWindowLongA(window_, GWL_STYLE, style);
    // A window larger than the work area starts at the area's top left corner, so its title bar
    // stays within reach.
    return SetWindowPos(window_, HWND_NOTOPMOST, area.left + std::max(0, (areaWidth - width) / 2),
                        area.top + std::max(0, (areaHeight - height) / 2), width, height,
                        SWP_FRAMECHANGED | SWP_SHOWWINDOW) != 0;
}

// Returns whether there is a section to draw into. Called for every draw, it does its work only
// when the client area has changed size since the last call.
bool GdiPresenter::fitClientArea(HDC windowDc) {
    RECT client;
    if (!GetClientRect(window_, &client)) return false;
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (section_ && width == clientWidth_ && height == clientHeight_) return true;
    clientWidth_ = width;
    clientHeight_ = height;
    const PictureRect rect = placePicture(width, height, kPictureWidth, kPictureHeight, scale_);
    // The old section and place are kept while the window has no area. The size noted above is
    // then the empty one, so restoring the window counts as a change and paints the bars again.
    if (rect.width <= 0 || rect.height <= 0) return section_ != nullptr;  // minimised

    if (!memoryDc_) {
        memoryDc_ = CreateCompatibleDC(windowDc);
        if (!memoryDc_) return false;
    }
    // Where only the bars grow, the picture keeps its size and the section is used again; just its
    // place changes.
    if (!section_ || rect.width != pictureRect_.width || rect.height != pictureRect_.height) {
        BITMAPINFO format;
        std::memset(&format, 0, sizeof(format));
        format.bmiHeader.biSize = sizeof(format.bmiHeader);
        format.bmiHeader.biWidth = rect.width;
        format.bmiHeader.biHeight = -rect.height;  // top row first
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(windowDc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!section || !bits) return false;
        // The new section goes into the DC before the old one is deleted, since a selected bitmap
        // cannot be. The first time round, what comes out is the DC's own bitmap, which the
        // destructor needs.
        HGDIOBJ previous = SelectObject(memoryDc_, section);
        if (section_) {
            DeleteObject(section_);
        } else {
            previousBitmap_ = previous;
        }
        section_ = section;
        sectionBits_ = static_cast<std::uint8_t*>(bits);
        // Rows of a DIB are padded to 4 bytes, which 32-bit pixels fill by themselves: a picture
        // 960 wide has rows of 3840 bytes.
        sectionPitch_ = rect.width * 4;
        scaler_.setGeometry(kPictureWidth, kPictureHeight, rect.width, rect.height, 4);
    }
    pictureRect_ = rect;
    // The bars stay black until the size changes again.
    FillRect(windowDc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return true;
}

// Only the table changes here. The picture takes the new colours at the next draw, which expands
// every row again, even those not handed in anew.
void GdiPresenter::setPalette(const PALETTEENTRY* entries) {
    // A 32-bit DIB pixel: blue in the low byte, then green, then red.
    for (int i = 0; i < 256; ++i)
        pixelValues_[i] = (std::uint32_t(entries[i].peRed) << 16) |
                          (std::uint32_t(entries[i].peGreen) << 8) | entries[i].peBlue;
}

void GdiPresenter::draw(const std::uint8_t* source, std::uint32_t firstRow, std::uint32_t endRow) {
    endRow = std::min<std::uint32_t>(endRow, kPictureHeight);
    // source points at firstRow, not at the top of the picture. Rows 20 to 30 copy 3200 bytes to
    // offset 6400; the other rows keep their last indices. An empty range copies nothing, and the
    // picture is still drawn.
    if (firstRow < endRow)
        std::memcpy(picture_.data() + firstRow * kPictureWidth, source,
                    (endRow - firstRow) * kPictureWidth);
    HDC windowDc = GetDC(window_);
    if (!windowDc) return;
    if (fitClientArea(windowDc) && pictureRect_.width > 0) {
        GdiFlush();  // GDI is done reading the section before it is written again
        scaler_.draw(picture_.data(), kPictureWidth, pixelValues_, sectionBits_, sectionPitch_);
        BitBlt(windowDc, pictureRect_.x, pictureRect_.y, pictureRect_.width, pictureRect_.height,
               memoryDc_, 0, 0, SRCCOPY);
    }
    ReleaseDC(window_, windowDc);
}

void GdiPresenter::present(const std::uint8_t* source, std::uint32_t firstRow,
                           std::uint32_t endRow) {
    draw(source, firstRow, endRow);
    waitForRefresh();
}

void GdiPresenter::waitForRefresh() {
    // If DwmFlush fails, this frame falls back on the own clock; the next frame asks the
    // compositor again.
    if (dwmFlush_ && dwmFlush_() == S_OK) return;
    LONGLONG now = ticksNow();
    const LONGLONG tick = ownClock_.nextTick(now);
    while (now < tick) {
        const LONGLONG milliseconds = (tick - now) * 1000 / ticksPerSecond_.QuadPart;
        // Sleeps a millisecond less than is left, since Sleep may return late: with 5.4 ms to go
        // it asks for 4. Under 2 ms it only yields until the tick has come.
        Sleep(milliseconds > 1 ? static_cast<DWORD>(milliseconds - 1) : 0);
        now = ticksNow();
    }
}

// The compositor's refresh paces the frames only where DwmFlush waits for it
// and it runs at about 60 Hz: at any other rate the show would run at
// another speed. Looked up at run time, as Windows before Vista has no dwmapi.
bool GdiPresenter::compositorBlocksAtSixtyHertz() {
    // The library stays loaded, because dwmFlush_ keeps a pointer into it.
    HMODULE dwm = LoadLibraryA("dwmapi.dll");
    if (!dwm) return false;
    using IsEnabledCall = HRESULT(WINAPI*)(BOOL*);
    using TimingCall = HRESULT(WINAPI*)(HWND, DWM_TIMING_INFO*);
    auto isEnabled = reinterpret_cast<IsEnabledCall>(
        reinterpret_cast<void*>(GetProcAddress(dwm, "DwmIsCompositionEnabled")));
    auto timing = reinterpret_cast<TimingCall>(
        reinterpret_cast<void*>(GetProcAddress(dwm, "DwmGetCompositionTimingInfo")));
    auto flush =
        reinterpret_cast<DwmFlushCall>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmFlush")));
    BOOL enabled = FALSE;
    if (!isEnabled || !timing || !flush || isEnabled(&enabled) != S_OK || !enabled) return false;
    DWM_TIMING_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    if (timing(nullptr, &info) != S_OK || info.rateRefresh.uiDenominator == 0) return false;
    // The rate comes as a fraction: 60000/1001 is 59.94 Hz and passes, while 75 Hz does not.
    const double hertz = double(info.rateRefresh.uiNumerator) / info.rateRefresh.uiDenominator;
    if (hertz < 59 || hertz > 61) return false;
    // Three waits for the compositor take most of three refreshes, or it does not wait.
    const LONGLONG before = ticksNow();
    for (int i = 0; i < 3; ++i)
        if (flush() != S_OK) return false;
    const double seconds = double(ticksNow() - before) / double(ticksPerSecond_.QuadPart);
    // The first wait may begin in the middle of a refresh, so three of them take between two and
    // three refreshes, about 33 to 50 ms at 60 Hz. Less than two means that DwmFlush came back
    // early.
    if (seconds < 2.0 / kShowRate) return false;
    dwmFlush_ = flush;
    return true;
}

// Tells the sizes and the pacing found by start and the last fit, so it says nothing useful before
// start.
std::string GdiPresenter::description() const {
    const std::string picture =
        std::to_string(pictureRect_.width) + "x" + std::to_string(pictureRect_.height);
    std::string text = "GDI into a ";
    text += frame_ == Frame::borderlessFullScreen ? "borderless window covering the monitor, "
                                                  : "framed window, ";
    text += "client area ";
    text += std::to_string(clientWidth_) + "x" + std::to_string(clientHeight_) + ", the picture " +
            picture + " at (" + std::to_string(pictureRect_.x) + "," +
            std::to_string(pictureRect_.y) + "), paced by ";
    text += dwmFlush_ ? "the desktop compositor (DwmFlush)" : "its own 60 Hz clock";
    return text;
}
