#include "display/display_device.h"

#include <cstddef>
#include <cstring>

DisplayMode modeList[kModeListCapacity];
std::uint32_t modeCount = 0;
PALETTEENTRY paletteEntries[256];

DisplayDevice displayDevice;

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

bool DisplayDevice::init(HWND window, HINSTANCE instance) {
    reporter = new ErrorReporter(window, instance);

    HRESULT result = DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&directDraw),
                                        IID_IDirectDraw7, nullptr);
    // A failure the reporter does not know is passed over, but a display
    // object that was never delivered is not used.
    if (reporter->checkResult(result) || !directDraw) return false;

    result = directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    if (reporter->checkResult(result)) return false;

    modeCount = 0;
    result = directDraw->EnumDisplayModes(DDEDM_STANDARDVGAMODES, nullptr, nullptr, collectMode);
    if (reporter->checkResult(result)) return false;

    std::memset(paletteEntries, 0, sizeof(paletteEntries));
    return true;
}

bool DisplayDevice::selectMode(std::uint32_t wantedWidth, std::uint32_t wantedHeight,
                               std::uint32_t wantedBitsPerPixel) {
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
    return false;
}

bool DisplayDevice::setMode() {
    const DWORD modeFlags = bitsPerPixel == 8 ? DDSDM_STANDARDVGAMODE : 0;
    HRESULT result = directDraw->SetDisplayMode(width, height, bitsPerPixel, 0, modeFlags);
    if (reporter->checkResult(result)) return false;

    DDSURFACEDESC2 description;
    std::memset(&description, 0, sizeof(description));
    description.dwSize = kSurfaceDescSize;
    description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    description.dwBackBufferCount = 1;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    result = directDraw->CreateSurface(&description, &primarySurface, nullptr);
    if (reporter->checkResult(result) || !primarySurface) return false;

    DDSCAPS2 caps = {DDSCAPS_BACKBUFFER, 0, 0, 0};
    result = primarySurface->GetAttachedSurface(&caps, &backBuffer);
    if (reporter->checkResult(result) || !backBuffer) return false;

    if (bitsPerPixel == 8) {
        result = directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, paletteEntries,
                                           &displayPalette, nullptr);
        if (reporter->checkResult(result) || !displayPalette) return false;
    }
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
    displayPalette->SetEntries(0, 0, 256, paletteEntries);
    primarySurface->SetPalette(displayPalette);
}

bool DisplayDevice::present(const std::uint8_t* source, std::uint32_t firstRow,
                            std::uint32_t endRow) {
    const std::uint32_t rowCount = endRow - firstRow;

    DDSURFACEDESC2 description;
    std::memset(&description, 0, sizeof(description));
    description.dwSize = kSurfaceDescSize;
    HRESULT locked = backBuffer->Lock(nullptr, &description, DDLOCK_WAIT, nullptr);
    // Frames run only while the program is active, so surfaces lost to another
    // program are restored here, and the palette is set afresh, once it has the
    // display back: the picture resumes. Restoring the primary restores its chain.
    if (locked == DDERR_SURFACELOST && primarySurface->Restore() == DD_OK) {
        if (displayPalette) {
            displayPalette->SetEntries(0, 0, 256, paletteEntries);
            primarySurface->SetPalette(displayPalette);
        }
        locked = backBuffer->Lock(nullptr, &description, DDLOCK_WAIT, nullptr);
    }
    // Surfaces still lost: the frame is dropped.
    if (locked != DD_OK) return false;

    const std::uint32_t rowLength = width * bytesPerPixel;
    auto* destination = static_cast<std::uint8_t*>(description.lpSurface) +
                        static_cast<std::ptrdiff_t>(firstRow) * description.lPitch;
    for (std::uint32_t row = 0; row < rowCount; ++row) {
        std::memcpy(destination, source, rowLength);
        destination += description.lPitch;
        source += rowLength;
    }
    backBuffer->Unlock(nullptr);

    return reporter->checkResult(primarySurface->Flip(nullptr, DDFLIP_WAIT));
}

bool DisplayDevice::shutdown() {
    return true;
}
