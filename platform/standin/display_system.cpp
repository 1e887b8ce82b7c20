/*
 * Implements DirectDraw in memory for one flip chain of a primary and a back surface, and leaves
 * timing and drawing to a backend's virtual methods. Calls build on each other:
 * SetCooperativeLevel supplies the window that SetDisplayMode needs, and CreateSurface needs both.
 * Flip swaps the two surfaces' memory and sets scanOutPending_; flushScanOut later copies the
 * picture with its palette and hands it to scanOut. The display owns the surfaces and palettes,
 * and callers get plain pointers to them.
 */
#include "platform/standin/display_system.h"

#ifndef _WIN32

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Not owned: whoever installs a system keeps it alive while calls can still arrive. While it is
// null, DirectDrawCreateEx reports that there is no hardware.
DisplaySystem* current = nullptr;

void describePixelFormat(const DisplayModeInfo& mode, DDPIXELFORMAT& format) {
    format.dwSize = sizeof(DDPIXELFORMAT);
    format.dwFlags = mode.bitsPerPixel == 8 ? (DDPF_RGB | DDPF_PALETTEINDEXED8) : DDPF_RGB;
    format.dwRGBBitCount = mode.bitsPerPixel;
    format.dwRBitMask = mode.redMask;
    format.dwGBitMask = mode.greenMask;
    format.dwBBitMask = mode.blueMask;
}

}  // namespace

void installDisplaySystem(DisplaySystem* system) {
    current = system;
}

HRESULT DirectDrawCreateEx(GUID* driver, LPVOID* directDraw, REFIID iid, void* outer) {
    if (!current) return DDERR_NODIRECTDRAWHW;
    return current->directDrawCreateEx(driver, directDraw, iid, outer);
}

std::vector<DisplayModeInfo> standardDisplayModes() {
    // The last three numbers are the red, green and blue masks. They are 0 in 8-bit modes, where
    // colours come from the palette; 0xF800, 0x07E0 and 0x001F give 5, 6 and 5 bits in 16-bit
    // modes.
    return {
        {320, 200, 8, 0, 0, 0},
        {320, 240, 8, 0, 0, 0},
        {640, 400, 8, 0, 0, 0},
        {640, 480, 8, 0, 0, 0},
        {320, 240, 16, 0xF800, 0x07E0, 0x001F},
        {640, 480, 16, 0xF800, 0x07E0, 0x001F},
        {320, 240, 32, 0xFF0000, 0x00FF00, 0x0000FF},
        {640, 480, 32, 0xFF0000, 0x00FF00, 0x0000FF},
        {800, 600, 32, 0xFF0000, 0x00FF00, 0x0000FF},
    };
}

class SoftwareDisplay::Palette final : public IDirectDrawPalette {
  public:
    // Copies all 256 entries, so the caller's array must be that long but need not outlive the
    // call.
    Palette(SoftwareDisplay& display, const PALETTEENTRY* entries) : display_(display) {
        std::memcpy(entries_, entries, sizeof(entries_));
    }

    HRESULT SetEntries(DWORD, DWORD start, DWORD count, const PALETTEENTRY* entries) override;

    PALETTEENTRY entries_[256];

  private:
    SoftwareDisplay& display_;
};

// One buffer of the flip chain. Its pitch and memory are sized from the mode in force when it is
// built, which is why CreateSurface refuses to run before a mode is set. Flip exchanges only the
// memory; palette, lost and locked state stay with each surface.
class SoftwareDisplay::Surface final : public IDirectDrawSurface7 {
  public:
    Surface(SoftwareDisplay& display, bool primary)
        : display_(display),
          primary_(primary),
          pitch_(display.surfacePitch(display.mode_)),
          memory_(static_cast<std::size_t>(pitch_) * display.mode_.height) {}

    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** surface) override {
        if (HRESULT r = display_.beforeCall("GetAttachedSurface",
                                            {caps ? caps->dwCaps : 0u, caps ? caps->dwCaps2 : 0u,
                                             caps ? caps->dwCaps3 : 0u, caps ? caps->dwCaps4 : 0u}))
            return r;
        if (!caps || !surface) return DDERR_INVALIDPARAMS;
        // The back surface is the only one attached, and only to the primary; the display still
        // owns what is handed out.
        if (!primary_ || !(caps->dwCaps & DDSCAPS_BACKBUFFER)) return DDERR_NOTFOUND;
        *surface = display_.back_.get();
        return DD_OK;
    }

    HRESULT SetPalette(IDirectDrawPalette* palette) override {
        if (HRESULT r =
                display_.beforeCall("SetPalette", {reinterpret_cast<std::uintptr_t>(palette)}))
            return r;
        if (!primary_) return DDERR_UNSUPPORTED;
        // Attaching the palette that is already attached changes no colour:
        // only a picture still waiting for its scan-out needs showing.
        auto* attached = static_cast<Palette*>(palette);
        // This also covers null when no palette is attached.
        if (attached == palette_) {
            display_.flushScanOut();
            return DD_OK;
        }
        // Stored before paletteChanged, so a flipped picture still waiting goes out with the new
        // palette. Null detaches the palette and the picture turns black.
        palette_ = attached;
        display_.paletteChanged();
        return DD_OK;
    }

    HRESULT Lock(RECT* rect, DDSURFACEDESC2* description, DWORD flags, HANDLE event) override {
        if (HRESULT r = display_.beforeCall("Lock", {reinterpret_cast<std::uintptr_t>(rect),
                                                     description ? description->dwSize : 0u, flags,
                                                     reinterpret_cast<std::uintptr_t>(event)}))
            return r;
        // Only the whole surface can be locked, so a rectangle is refused.
        if (rect || !description || description->dwSize != kSurfaceDescSize)
            return DDERR_INVALIDPARAMS;
        // The program is about to draw its next frame, so the flipped one stops waiting for a
        // palette, even if the lock is then refused.
        display_.flushScanOut();
        if (lost_) return DDERR_SURFACELOST;
        if (locked_) return DDERR_SURFACEBUSY;
        locked_ = true;
        description->dwFlags =
            DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_LPSURFACE | DDSD_PIXELFORMAT;
        description->dwWidth = display_.mode_.width;
        description->dwHeight = display_.mode_.height;
        description->lPitch = pitch_;
        // The pointer leads to the memory this surface holds now. After a Flip that memory belongs
        // to the other surface, so the program has to lock again for each frame.
        description->lpSurface = memory_.data();
        describePixelFormat(display_.mode_, description->ddpfPixelFormat);
        return DD_OK;
    }

    HRESULT Unlock(RECT* rect) override {
        if (HRESULT r = display_.beforeCall("Unlock", {reinterpret_cast<std::uintptr_t>(rect)}))
            return r;
        if (!locked_) return DDERR_NOTLOCKED;
        locked_ = false;
        return DD_OK;
    }

    // Checks first, then waits, then swaps: a refused flip costs no refresh and leaves both
    // buffers as they were.
    HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) override {
        if (HRESULT r =
                display_.beforeCall("Flip", {reinterpret_cast<std::uintptr_t>(target), flags}))
            return r;
        if (!primary_ || target) return DDERR_INVALIDPARAMS;
        // The earlier picture must go out before the swap, which would move its pixels to the back
        // surface before they were copied.
        display_.flushScanOut();
        if (lost_ || display_.back_->lost_) return DDERR_SURFACELOST;
        if (locked_ || display_.back_->locked_) return DDERR_SURFACEBUSY;
        display_.waitForRefresh();
        // Swapping the vectors exchanges their storage without copying pixels. The back surface
        // then holds the picture that was visible before, not a blank one.
        std::swap(memory_, display_.back_->memory_);
        display_.scanOutPending_ = true;
        return DD_OK;
    }

    // Does not go through beforeCall, so a test fake neither records it nor makes it fail.
    HRESULT IsLost() override { return lost_ ? DDERR_SURFACELOST : DD_OK; }

    // Restoring the primary surface restores its whole chain.
    HRESULT Restore() override {
        if (HRESULT r = display_.beforeCall("Restore", {})) return r;
        lost_ = false;
        // Losing a surface only sets its flag, so after a restore the pixels are still those from
        // before.
        if (primary_ && display_.back_) display_.back_->lost_ = false;
        return DD_OK;
    }

    SoftwareDisplay& display_;
    const bool primary_;
    // Must be declared before memory_, whose size the constructor works out from it.
    const LONG pitch_;
    std::vector<std::uint8_t> memory_;
    Palette* palette_ = nullptr;
    bool lost_ = false;
    bool locked_ = false;
};

HRESULT SoftwareDisplay::Palette::SetEntries(DWORD flags, DWORD start, DWORD count,
                                             const PALETTEENTRY* entries) {
    if (HRESULT r = display_.beforeCall(
            "SetEntries", {flags, start, count, reinterpret_cast<std::uintptr_t>(entries)}))
        return r;
    // start is checked first so that 256 - start cannot wrap around. From 250, a count of 6 passes
    // and 7 fails; start 256 passes only with count 0.
    if (!entries || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
    std::memcpy(entries_ + start, entries, count * sizeof(PALETTEENTRY));
    // Only the palette on the primary surface affects what is seen; another one just keeps its
    // entries until it is attached.
    if (display_.primary_ && display_.primary_->palette_ == this) display_.paletteChanged();
    return DD_OK;
}

SoftwareDisplay::SoftwareDisplay(std::vector<DisplayModeInfo> modes) : modes_(std::move(modes)) {}

// Defined here because destroying the unique_ptr members needs the full Surface and Palette
// classes, which the header only declares.
SoftwareDisplay::~SoftwareDisplay() = default;

// The display itself is the DirectDraw object handed out, so nothing is created. It has two base
// classes and the pointer leaves as a void pointer, so the cast to IDirectDraw7 is needed to give
// the address the caller will use.
HRESULT SoftwareDisplay::directDrawCreateEx(GUID* driver, LPVOID* directDraw, REFIID iid,
                                            void* outer) {
    if (HRESULT r = beforeCall("DirectDrawCreateEx",
                               {reinterpret_cast<std::uintptr_t>(driver), iid == IID_IDirectDraw7,
                                reinterpret_cast<std::uintptr_t>(outer)}))
        return r;
    if (driver || !directDraw || !(iid == IID_IDirectDraw7)) return DDERR_INVALIDPARAMS;
    *directDraw = static_cast<IDirectDraw7*>(this);
    return DD_OK;
}

HRESULT SoftwareDisplay::SetCooperativeLevel(HWND window, DWORD flags) {
    if (HRESULT r =
            beforeCall("SetCooperativeLevel", {reinterpret_cast<std::uintptr_t>(window), flags}))
        return r;
    // Normal use gives the display back; the window keeps its picture.
    if (flags == DDSCL_NORMAL) return DD_OK;
    const DWORD exclusiveFullScreen = DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN;
    // Both flags must be present; others may come with them.
    if ((flags & exclusiveFullScreen) != exclusiveFullScreen) return DDERR_INVALIDPARAMS;
    if (!window) return DDERR_NOHWND;
    window_ = window;
    return DD_OK;
}

HRESULT SoftwareDisplay::RestoreDisplayMode() {
    if (HRESULT r = beforeCall("RestoreDisplayMode", {})) return r;
    // window_ outlives a return to DDSCL_NORMAL, so this succeeds whether it is called before or
    // after that.
    return window_ ? DD_OK : DDERR_NOEXCLUSIVEMODE;
}

// The flip chain's front is all there is to show here: the desktop is already visible.
HRESULT SoftwareDisplay::FlipToGDISurface() {
    if (HRESULT r = beforeCall("FlipToGDISurface", {})) return r;
    return primary_ ? DD_OK : DDERR_NOTFOUND;
}

HRESULT SoftwareDisplay::EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, LPVOID context,
                                          LPDDENUMMODESCALLBACK2 callback) {
    if (HRESULT r = beforeCall("EnumDisplayModes", {flags, reinterpret_cast<std::uintptr_t>(filter),
                                                    reinterpret_cast<std::uintptr_t>(context)}))
        return r;
    if (!callback) return DDERR_INVALIDPARAMS;
    for (const DisplayModeInfo& mode : modes_) {
        // Built anew for each mode, so a callback that writes into it cannot disturb the next one.
        // The pitch is that of rows without a gap: 640 pixels at 32 bits give 2560 bytes.
        DDSURFACEDESC2 description = {};
        description.dwSize = kSurfaceDescSize;
        description.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        description.dwWidth = mode.width;
        description.dwHeight = mode.height;
        description.lPitch = static_cast<LONG>(mode.width * (mode.bitsPerPixel / 8));
        describePixelFormat(mode, description.ddpfPixelFormat);
        if (callback(&description, context) == DDENUMRET_CANCEL) break;
    }
    return DD_OK;
}

HRESULT SoftwareDisplay::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel,
                                        DWORD refreshRate, DWORD flags) {
    if (HRESULT r = beforeCall("SetDisplayMode", {width, height, bitsPerPixel, refreshRate, flags}))
        return r;
    if (!window_) return DDERR_NOEXCLUSIVEMODE;
    // Only size and depth choose the mode; refreshRate and flags are passed to beforeCall but not
    // matched.
    auto found = std::find_if(modes_.begin(), modes_.end(), [&](const DisplayModeInfo& m) {
        return m.width == width && m.height == height && m.bitsPerPixel == bitsPerPixel;
    });
    // The backend goes first, and mode_ changes only if it agrees, so a refused switch leaves the
    // recorded mode alone.
    if (found == modes_.end() || !enterMode(*found)) return DDERR_INVALIDMODE;
    mode_ = *found;
    modeSet_ = true;
    return DD_OK;
}

HRESULT SoftwareDisplay::CreateSurface(DDSURFACEDESC2* description, IDirectDrawSurface7** surface,
                                       void* outer) {
    if (description) {
        // Every byte but the ones the chain asks for must be 0.
        DDSURFACEDESC2 rest = *description;
        rest.dwSize = 0;
        rest.dwFlags = 0;
        rest.dwBackBufferCount = 0;
        rest.ddsCaps.dwCaps = 0;
        DDSURFACEDESC2 zero;
        std::memset(&zero, 0, sizeof(zero));
        // Tells beforeCall whether the caller left the other fields at 0; the checks below do not
        // use it.
        const bool restZero = std::memcmp(&rest, &zero, sizeof(rest)) == 0;
        if (HRESULT r = beforeCall(
                "CreateSurface",
                {description->dwSize, description->dwFlags, description->dwBackBufferCount,
                 description->ddsCaps.dwCaps, restZero, reinterpret_cast<std::uintptr_t>(outer)}))
            return r;
    }
    // All three capabilities and exactly one back buffer are required, so no other kind of surface
    // can be made.
    const DWORD chainCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    if (!description || !surface || description->dwSize != kSurfaceDescSize ||
        !(description->dwFlags & DDSD_CAPS) || !(description->dwFlags & DDSD_BACKBUFFERCOUNT) ||
        (description->ddsCaps.dwCaps & chainCaps) != chainCaps ||
        description->dwBackBufferCount != 1)
        return DDERR_INVALIDPARAMS;
    if (!window_) return DDERR_NOEXCLUSIVEMODE;
    if (!modeSet_) return DDERR_WRONGMODE;
    // A second call replaces the chain and destroys the old surfaces, so pointers to them must no
    // longer be used. The new primary starts without a palette.
    primary_ = std::make_unique<Surface>(*this, true);
    back_ = std::make_unique<Surface>(*this, false);
    *surface = primary_.get();
    return DD_OK;
}

HRESULT SoftwareDisplay::CreatePalette(DWORD flags, PALETTEENTRY* entries,
                                       IDirectDrawPalette** palette, void* outer) {
    if (HRESULT r = beforeCall("CreatePalette", {flags, reinterpret_cast<std::uintptr_t>(entries),
                                                 reinterpret_cast<std::uintptr_t>(outer)}))
        return r;
    if (!(flags & DDPCAPS_8BIT) || !entries || !palette) return DDERR_INVALIDPARAMS;
    // Palettes stay in this list as long as the display lives, which keeps the plain pointer in a
    // surface valid. Each has its own allocation, so the list can grow without moving them.
    palettes_.push_back(std::make_unique<Palette>(*this, entries));
    *palette = palettes_.back().get();
    return DD_OK;
}

LONG SoftwareDisplay::surfacePitch(const DisplayModeInfo& mode) const {
    // At least one byte a pixel, since a depth below 8 bits would divide to 0. A width of 320
    // gives 320 bytes at 8 bits and 640 at 16.
    return static_cast<LONG>(mode.width * std::max<DWORD>(1, mode.bitsPerPixel / 8));
}

void SoftwareDisplay::loseSurfaces() {
    if (primary_) primary_->lost_ = true;
    if (back_) back_->lost_ = true;
}

// Copies the primary surface into the picture without gaps between rows. It needs a primary:
// flushScanOut gets here only after a Flip on one, and paletteChanged checks for it.
void SoftwareDisplay::takePicture(Picture& picture) const {
    const DWORD bytesPerPixel = std::max<DWORD>(1, mode_.bitsPerPixel / 8);
    const std::size_t rowBytes = mode_.width * bytesPerPixel;
    const std::size_t size = rowBytes * mode_.height;
    // Guards the comparison below, which reads size bytes from the old pixels; for 320x240 at 8
    // bits that is 76,800.
    const bool sameShape = picture.width == mode_.width && picture.height == mode_.height &&
                           picture.bytesPerPixel == bytesPerPixel && picture.pixels.size() == size;
    picture.width = mode_.width;
    picture.height = mode_.height;
    picture.bytesPerPixel = bytesPerPixel;
    const std::uint8_t* memory = primary_->memory_.data();
    if (static_cast<std::size_t>(primary_->pitch_) == rowBytes) {
        // Many of the show's flips repeat the picture before: comparing costs
        // less than copying, and tells the backend it may skip its own work.
        picture.pixelsKept = sameShape && std::memcmp(picture.pixels.data(), memory, size) == 0;
        if (!picture.pixelsKept) picture.pixels.assign(memory, memory + size);
    } else {
        // Padded rows are copied one by one to drop the gap, and no comparison is made, so the
        // backend is told the pixels are new.
        picture.pixelsKept = false;
        picture.pixels.resize(size);
        for (DWORD y = 0; y < picture.height; ++y)
            std::memcpy(picture.pixels.data() + y * rowBytes,
                        memory + static_cast<std::size_t>(y) * primary_->pitch_, rowBytes);
    }
    // Copied even when the pixels were kept, because the palette can change without them.
    if (primary_->palette_)
        std::memcpy(picture.palette, primary_->palette_->entries_, sizeof(picture.palette));
    else
        std::memset(picture.palette, 0, sizeof(picture.palette));
}

void SoftwareDisplay::flushScanOut() {
    if (!scanOutPending_) return;
    // Cleared before the backend runs, so a flush reached from inside scanOut finds nothing
    // waiting and does not show the picture twice.
    scanOutPending_ = false;
    if (looksAtPictures()) takePicture(picture_);
    scanOut(picture_);
}

// With a flip still waiting, the new colours belong to that picture and it is scanned out once.
// Otherwise the visible picture is taken again and recoloured; before any surface exists there is
// nothing to show.
void SoftwareDisplay::paletteChanged() {
    if (scanOutPending_) {
        flushScanOut();
    } else if (primary_) {
        if (looksAtPictures()) takePicture(picture_);
        showPaletteChange(picture_);
    }
}

#endif
