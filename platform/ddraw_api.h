// The display calls the show makes: a DirectDraw 7 display object, a flip
// chain of two surfaces and a 256-entry palette.
//
// On Windows this is the real API. Elsewhere the same names, structures and
// values are declared here, with only the interface methods the show calls;
// DirectDrawCreateEx hands out the objects of the installed DisplaySystem
// (the SDL backend, the offline backend or the recording fake).
#pragma once

#include "platform/win32_api.h"

#ifdef _WIN32
#include <ddraw.h>
#else

// A 16-byte identifier. REFIID passes it by reference, so an interface is recognised by its value,
// not by the address of the constant.
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using REFIID = const GUID&;

// Checks the three numeric fields, then the eight bytes of Data4, so two separate copies of
// IID_IDirectDraw7 compare equal.
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

inline constexpr GUID IID_IDirectDraw7 = {
    0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

// dwFlags tells which other fields are filled in. With 4-byte pointers the structure takes 36 + 4
// (lpSurface) + 32 (colour keys) + 32 + 16 + 4 = 124 bytes; with 8-byte pointers it grows to 136
// through padding. So dwSize takes kSurfaceDescSize rather than sizeof.
struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    // Bytes from the start of one row to the next, which may exceed the visible width: at a pitch
    // of 384, row 2 of a 320-pixel 8-bit picture starts at byte 768.
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD dwRefreshRate;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage;
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

using LPDDENUMMODESCALLBACK2 = HRESULT (*)(DDSURFACEDESC2* description, LPVOID context);

// The destructor is protected and not virtual, so callers cannot delete an object through this
// pointer. The two interfaces below follow the same rule.
class IDirectDrawPalette {
public:
    virtual HRESULT SetEntries(DWORD flags, DWORD start, DWORD count,
                               const PALETTEENTRY* entries) = 0;

protected:
    ~IDirectDrawPalette() = default;
};

class IDirectDrawSurface7 {
public:
    virtual HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface) = 0;
    virtual HRESULT SetPalette(IDirectDrawPalette* palette) = 0;
    // Reports the pixel address and pitch through the description; both hold only until Unlock. A
    // null rect means the whole surface.
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* description, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Unlock(RECT* rect) = 0;
    virtual HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) = 0;
    // Answers DDERR_SURFACELOST once the surface memory is gone. Restore brings back the memory
    // but not the pixels, so the picture must be drawn again.
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Restore() = 0;

protected:
    ~IDirectDrawSurface7() = default;
};

// Compatible with the real interface in source only: the method table lacks the COM methods, so
// its slots do not line up with those of Windows.
class IDirectDraw7 {
public:
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, LPVOID context,
                                     LPDDENUMMODESCALLBACK2 callback) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel,
                                   DWORD refreshRate, DWORD flags) = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface,
                                  void* outer) = 0;
    virtual HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries,
                                  IDirectDrawPalette** palette, void* outer) = 0;

protected:
    ~IDirectDraw7() = default;
};

using LPDIRECTDRAW7 = IDirectDraw7*;
using LPDIRECTDRAWSURFACE7 = IDirectDrawSurface7*;
using LPDIRECTDRAWPALETTE = IDirectDrawPalette*;

HRESULT DirectDrawCreateEx(GUID* driver, LPVOID* directDraw, REFIID iid, void* outer);

constexpr HRESULT DD_OK = 0;
// The cast is needed because the value exceeds the positive range of a 32-bit signed HRESULT; the
// set top bit makes every DDERR_ code negative there.
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DDERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
// The upper half 0x8876 marks a DirectDraw failure and the lower half is its number: 0x0078 is
// 120.
constexpr HRESULT DDERR_INVALIDMODE = static_cast<HRESULT>(0x88760078u);
constexpr HRESULT DDERR_INVALIDOBJECT = static_cast<HRESULT>(0x88760082u);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = static_cast<HRESULT>(0x887600E1u);
constexpr HRESULT DDERR_NOTFOUND = static_cast<HRESULT>(0x887600FFu);
constexpr HRESULT DDERR_NOTLOCKED = static_cast<HRESULT>(0x88760248u);
constexpr HRESULT DDERR_NODIRECTDRAWHW = static_cast<HRESULT>(0x88760233u);
constexpr HRESULT DDERR_NOHWND = static_cast<HRESULT>(0x88760239u);
constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x887601C2u);
constexpr HRESULT DDERR_SURFACEBUSY = static_cast<HRESULT>(0x887601AEu);
constexpr HRESULT DDERR_WRONGMODE = static_cast<HRESULT>(0x8876024Bu);

// Flags combine by OR within one family only. Values repeat between families: DDSCL_FULLSCREEN,
// DDSD_CAPS and DDLOCK_WAIT are all 1.
constexpr DWORD DDSCL_FULLSCREEN = 0x00000001;
constexpr DWORD DDSCL_EXCLUSIVE = 0x00000010;
constexpr DWORD DDEDM_STANDARDVGAMODES = 0x00000002;
constexpr DWORD DDSDM_STANDARDVGAMODE = 0x00000001;
constexpr DWORD DDSD_CAPS = 0x00000001;
constexpr DWORD DDSD_HEIGHT = 0x00000002;
constexpr DWORD DDSD_WIDTH = 0x00000004;
constexpr DWORD DDSD_PITCH = 0x00000008;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr DWORD DDSD_LPSURFACE = 0x00000800;
constexpr DWORD DDSD_PIXELFORMAT = 0x00001000;
constexpr DWORD DDSCAPS_BACKBUFFER = 0x00000004;
constexpr DWORD DDSCAPS_COMPLEX = 0x00000008;
constexpr DWORD DDSCAPS_FLIP = 0x00000010;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x00000020;
// A flip chain's front surface combines this with DDSCAPS_FLIP and DDSCAPS_COMPLEX: 0x200 + 0x10 +
// 0x8 = 0x218.
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr DWORD DDPCAPS_8BIT = 0x00000004;
constexpr DWORD DDPCAPS_ALLOW256 = 0x00000040;
constexpr DWORD DDPF_RGB = 0x00000040;
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr DWORD DDLOCK_WAIT = 0x00000001;
constexpr DWORD DDFLIP_WAIT = 0x00000001;
// An enumeration callback returns this to stop and 1 to go on, so DD_OK, being 0, would end the
// enumeration.
constexpr HRESULT DDENUMRET_CANCEL = 0;
constexpr HRESULT DDENUMRET_OK = 1;

#endif

// The size of DDSURFACEDESC2 in the 32-bit Windows layout, which is what the
// display object expects in dwSize whatever the host's pointer width.
constexpr DWORD kSurfaceDescSize = 124;
