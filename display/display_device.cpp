#include "display/display_device.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/api/flip_pacer.h"

DisplayMode modeList[kModeListCapacity];
std::uint32_t modeCount = 0;
PALETTEENTRY paletteEntries[256];

const char kNoWayToDrawMessage[] =
    "The picture cannot be shown: the display offers no 320x240 mode with 256 colours, "
    "and the program's window cannot be drawn into either. ";

DisplayDevice displayDevice;

namespace {

// "SetDisplayMode failed (0x88760078)"
std::string failureOf(const char* call, HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08lX",
                  static_cast<unsigned long>(static_cast<std::uint32_t>(result)));
    return std::string(call) + " failed (" + code + ")";
}

// "320x240x8"
std::string modeName(std::uint32_t width, std::uint32_t height, std::uint32_t bitsPerPixel) {
    return std::to_string(width) + "x" + std::to_string(height) + "x" +
           std::to_string(bitsPerPixel);
}

// One of the show's 320-byte rows in 16-byte pieces, which compile to plain
// vector moves: cheaper than a library call, or a string move, for every row.
inline void copyShowRow(std::uint8_t* destination, const std::uint8_t* source) {
    for (std::size_t offset = 0; offset < 320; offset += 16)
        std::memcpy(destination + offset, source + offset, 16);
}

}  // namespace

HRESULT WINAPI collectMode(DDSURFACEDESC2* description, LPVOID) {
    // A full list ends the enumeration rather than writing past it.
    if (modeCount >= kModeListCapacity) return DDENUMRET_CANCEL;
    DisplayMode& mode = modeList[modeCount];
    mode.width = description->dwWidth;
    mode.height = description->dwHeight;
    mode.bitsPerPixel = description->ddpfPixelFormat.dwRGBBitCount;
    mode.redMask = description->ddpfPixelFormat.dwRBitMask;
    mode.greenMask = description->ddpfPixelFormat.dwGBitMask;
    mode.blueMask = description->ddpfPixelFormat.dwBBitMask;
    ++modeCount;
    return DDENUMRET_OK;
}

DisplayDevice::~DisplayDevice() = default;

// Whether a DirectDraw answer ends the 8-bit way. With a window presenter to
// turn to, every failure does, without a message; without one, a failure the
// reporter knows does, after its message, and any other is passed over.
bool DisplayDevice::refused(HRESULT result) const {
    if (installedWindowPresenter().presenter) return result < 0;
    return reporter->checkResult(result);
}

// Gives the display back and hands the picture to the window presenter; false,
// after telling the viewer, when that cannot draw either, or when there is none.
bool DisplayDevice::fallBack(const std::string& why, HRESULT result) {
    WindowPresenter* const presenter = installedWindowPresenter().presenter;
    if (!presenter) return false;
    if (directDraw) {
        if (modeChanged_) directDraw->RestoreDisplayMode();
        directDraw->SetCooperativeLevel(window_, DDSCL_NORMAL);
    }
    modeChanged_ = false;
    ErrorReporter::exclusiveDisplay = nullptr;
    if (!presenter->start(window_)) {
        OutputDebugStringA("Display: no way to draw");
        if (const char* known = messageForCode(result)) OutputDebugStringA(known);
        ErrorReporter::showMessage(kNoWayToDrawMessage);
        return false;
    }
    windowPresenter = presenter;
    OutputDebugStringA(("Display: " + windowPresenter->description() + " (" + why + ")").c_str());
    return true;
}

bool DisplayDevice::init(HWND window, HINSTANCE instance) {
    reporter = new ErrorReporter(window, instance);
    window_ = window;
    windowPresenter = nullptr;
    modeChanged_ = false;
    std::memset(paletteEntries, 0, sizeof(paletteEntries));
    const InstalledWindowPresenter& installed = installedWindowPresenter();
    if (installed.presenter && installed.use == WindowPresenterUse::first)
        return fallBack(installed.whyFirst);

    HRESULT result = DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&directDraw),
                                        IID_IDirectDraw7, nullptr);
    // A failure the reporter does not know is passed over, but a display
    // object that was never delivered is not used.
    if (refused(result) || !directDraw) {
        directDraw = nullptr;
        return fallBack(failureOf("DirectDrawCreateEx", result), result);
    }

    result = directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    if (refused(result)) return fallBack(failureOf("SetCooperativeLevel", result), result);
    // From now on a dialog needs the desktop's own surface in front.
    ErrorReporter::exclusiveDisplay = directDraw;

    modeCount = 0;
    result = directDraw->EnumDisplayModes(DDEDM_STANDARDVGAMODES, nullptr, nullptr, collectMode);
    if (refused(result)) return fallBack(failureOf("EnumDisplayModes", result), result);
    return true;
}

bool DisplayDevice::selectMode(std::uint32_t wantedWidth, std::uint32_t wantedHeight,
                               std::uint32_t wantedBitsPerPixel) {
    const auto takeWantedMode = [&] {
        width = wantedWidth;
        height = wantedHeight;
        bitsPerPixel = wantedBitsPerPixel;
        bytesPerPixel = wantedBitsPerPixel / 8;
    };
    if (windowPresenter) {
        takeWantedMode();
        return true;
    }
    for (std::uint32_t i = 0; i < modeCount; ++i) {
        const DisplayMode& mode = modeList[i];
        if (mode.width == wantedWidth && mode.height == wantedHeight &&
            mode.bitsPerPixel == wantedBitsPerPixel) {
            width = wantedWidth;
            height = wantedHeight;
            bitsPerPixel = wantedBitsPerPixel;
            bytesPerPixel = wantedBitsPerPixel / 8;
            redMask = mode.redMask;
            greenMask = mode.greenMask;
            blueMask = mode.blueMask;
            return true;
        }
    }
    if (!installedWindowPresenter().presenter) return false;
    takeWantedMode();
    return fallBack(modeName(wantedWidth, wantedHeight, wantedBitsPerPixel) +
                    " is not among the display's " + std::to_string(modeCount) + " modes");
}

bool DisplayDevice::setMode() {
    if (windowPresenter) return true;
    const DWORD modeFlags = bitsPerPixel == 8 ? DDSDM_STANDARDVGAMODE : 0;
    HRESULT result = directDraw->SetDisplayMode(width, height, bitsPerPixel, 0, modeFlags);
    if (refused(result)) return fallBack(failureOf("SetDisplayMode", result), result);
    modeChanged_ = true;

    DDSURFACEDESC2 description;
    std::memset(&description, 0, sizeof(description));
    description.dwSize = kSurfaceDescSize;
    description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    description.dwBackBufferCount = 1;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    result = directDraw->CreateSurface(&description, &primarySurface, nullptr);
    if (refused(result) || !primarySurface)
        return fallBack(failureOf("CreateSurface", result), result);

    DDSCAPS2 caps = {DDSCAPS_BACKBUFFER, 0, 0, 0};
    result = primarySurface->GetAttachedSurface(&caps, &backBuffer);
    if (refused(result) || !backBuffer)
        return fallBack(failureOf("GetAttachedSurface", result), result);

    if (bitsPerPixel == 8) {
        result = directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, paletteEntries,
                                           &displayPalette, nullptr);
        if (refused(result) || !displayPalette)
            return fallBack(failureOf("CreatePalette", result), result);
    }
    if (installedWindowPresenter().presenter)
        OutputDebugStringA(("Display: DirectDraw 7, exclusive full screen at " +
                            modeName(width, height, bitsPerPixel))
                               .c_str());
    return true;
}

void DisplayDevice::setPalette(const std::uint8_t* palette) {
    for (int i = 0; i < 256; ++i) {
        // 6-bit components become 8-bit ones; anything above 63 wraps.
        paletteEntries[i].peRed = static_cast<BYTE>(palette[3 * i] * 4);
        paletteEntries[i].peGreen = static_cast<BYTE>(palette[3 * i + 1] * 4);
        paletteEntries[i].peBlue = static_cast<BYTE>(palette[3 * i + 2] * 4);
        paletteEntries[i].peFlags = 0;
    }
    if (windowPresenter) return windowPresenter->setPalette(paletteEntries);
    displayPalette->SetEntries(0, 0, 256, paletteEntries);
    primarySurface->SetPalette(displayPalette);
}

bool DisplayDevice::present(const std::uint8_t* source, std::uint32_t firstRow,
                            std::uint32_t endRow) {
    if (windowPresenter) {
        windowPresenter->present(source, firstRow, endRow);
        return false;
    }
    const std::uint32_t rowCount = endRow - firstRow;

    DDSURFACEDESC2 description;
    std::memset(&description, 0, sizeof(description));
    description.dwSize = kSurfaceDescSize;
    HRESULT locked = backBuffer->Lock(nullptr, &description, DDLOCK_WAIT, nullptr);
    if (locked == DDERR_SURFACELOST && restoreSurfaces())
        locked = backBuffer->Lock(nullptr, &description, DDLOCK_WAIT, nullptr);
    // Surfaces still lost: the frame is dropped.
    if (locked != DD_OK) return false;

    const std::uint32_t rowLength = width * bytesPerPixel;
    auto* destination = static_cast<std::uint8_t*>(description.lpSurface) +
                        static_cast<std::ptrdiff_t>(firstRow) * description.lPitch;
    constexpr std::uint32_t kShowRowLength = 320;
    if (description.lPitch == static_cast<LONG>(rowLength)) {
        // Rows without a gap go in one move, which the library makes with
        // the widest stores the processor has.
        std::memcpy(destination, source, std::size_t{rowCount} * rowLength);
    } else {
        // Row by row, each to the start of its surface row.
        for (std::uint32_t row = 0; row < rowCount; ++row) {
            if (rowLength == kShowRowLength)
                copyShowRow(destination, source);
            else
                std::memcpy(destination, source, rowLength);
            destination += description.lPitch;
            source += rowLength;
        }
    }
    backBuffer->Unlock(nullptr);

    const HRESULT flipped = primarySurface->Flip(nullptr, DDFLIP_WAIT);
    // Lost between the lock and the flip: the same as a lost lock, and the
    // next frame shows the picture again.
    if (flipped == DDERR_SURFACELOST) {
        restoreSurfaces();
        return false;
    }
    if (flipped == DD_OK)
        if (FlipPacer* pacer = installedFlipPacer()) pacer->flipped(directDraw);
    return reporter->checkResult(flipped);
}

// Frames run only while the program is active, so surfaces lost to another
// program are restored here, and the palette is set afresh, once it has the
// display back: the picture resumes. Restoring the primary restores its chain.
bool DisplayDevice::restoreSurfaces() {
    if (primarySurface->Restore() != DD_OK) return false;
    if (displayPalette) {
        displayPalette->SetEntries(0, 0, 256, paletteEntries);
        primarySurface->SetPalette(displayPalette);
    }
    return true;
}

bool DisplayDevice::shutdown() {
    return true;
}
