// The message shown for each display failure code the reporter knows, in table order.
//
// Each text describes its code in English sentences, one byte per character in
// the Windows-1252 code page; all but six end with a single space.
#include "display/error_messages.h"

// Rows are found by a linear search that stops at the first match, so row order affects neither
// which codes are known nor what they show, as long as no code has two rows. DD_OK has no row,
// which is how a successful result ends up with no message. The array length is fixed by
// kErrorMessageCount: one row too many fails to compile, while one too few leaves a last entry of
// code 0 with null text, so the count must change together with the rows. Texts are string
// literals, so a pointer taken from a row stays valid for the whole run.
const ErrorMessage MessageTable[kErrorMessageCount] = {
    {DDERR_ALREADYINITIALIZED, "The object has already been initialized."},
    {DDERR_BLTFASTCANTCLIP,
     "A DirectDrawClipper object is attached to a source surface that has passed into a "
     "call to the IDirectDrawSurface7::BltFast method."},
    {DDERR_CANNOTATTACHSURFACE, "A surface cannot be attached to another requested surface."},
    {DDERR_CANNOTDETACHSURFACE, "A surface cannot be detached from another requested surface."},
    {DDERR_CANTCREATEDC,
     "Windows cannot create any more device contexts (DCs), or a DC has requested a "
     "palette-indexed surface when the surface had no palette and the display mode was "
     "not palette-indexed (in this case DirectDraw cannot select a proper palette into "
     "the DC)."},
    {DDERR_CANTDUPLICATE,
     "Primary and 3-D surfaces, or surfaces that are implicitly created, cannot be "
     "duplicated."},
    {DDERR_CANTLOCKSURFACE,
     "The surface cannot be locked, because the display driver gives no direct access to "
     "the memory of the primary surface. "},
    {DDERR_CANTPAGELOCK,
     "The surface could not be page-locked. Page locking is not possible for surfaces in "
     "display memory or for an emulated primary surface. "},
    {DDERR_CANTPAGEUNLOCK,
     "The surface could not be page-unlocked. Page unlocking is not possible for surfaces "
     "in display memory or for an emulated primary surface. "},
    {DDERR_CLIPPERISUSINGHWND,
     "A clip list cannot be given to a DirectDrawClipper object that is already tracking "
     "a window handle (HWND). "},
    {DDERR_COLORKEYNOTSET, "The operation needs a source color key, and none has been set. "},
    {DDERR_CURRENTLYNOTAVAIL,
     "The requested operation is supported, but it cannot be performed at this time. "},
    {DDERR_DDSCAPSCOMPLEXREQUIRED,
     "New for DirectX 7.0. The surface requires the DDSCAPS_COMPLEX flag. "},
    {DDERR_DCALREADYCREATED,
     "A device context (DC) has already been handed out for this surface. A surface gives "
     "out only one DC at a time. "},
    {DDERR_DEVICEDOESNTOWNSURFACE,
     "The surface belongs to a different DirectDraw device; a surface made by one device "
     "cannot be used directly by another. "},
    {DDERR_DIRECTDRAWALREADYCREATED,
     "This process already has a DirectDraw object for this display driver. "},
    {DDERR_EXCEPTION, "An exception was raised while the operation was being carried out. "},
    {DDERR_EXCLUSIVEMODEALREADYSET,
     "Exclusive mode cannot be granted, because another application already holds the "
     "display in exclusive mode. "},
    {DDERR_EXPIRED, "The data is out of date and can no longer be used. "},
    {DDERR_GENERIC, "There is an undefined error condition. "},
    {DDERR_HEIGHTALIGN,
     "The height of the given rectangle is not a multiple of the alignment that the "
     "hardware requires. "},
    {DDERR_HWNDALREADYSET,
     "The window handle for the cooperative level has already been set. It cannot be "
     "changed while the process still has surfaces or palettes. "},
    {DDERR_HWNDSUBCLASSED,
     "DirectDraw cannot restore its earlier state, because the window handle given for "
     "the cooperative level has been subclassed. "},
    {DDERR_IMPLICITLYCREATED,
     "The surface was created implicitly, as part of another surface, and cannot be "
     "restored on its own. "},
    {DDERR_INCOMPATIBLEPRIMARY,
     "The description given for the primary surface does not agree with the primary "
     "surface that already exists. "},
    {DDERR_INVALIDCAPS, "One or more of the capability flags given to the method are not valid. "},
    {DDERR_INVALIDCLIPLIST, "The given clip list is not one that DirectDraw supports. "},
    {DDERR_INVALIDDIRECTDRAWGUID,
     "The globally unique identifier (GUID) given to the DirectDrawCreateEx function does "
     "not name a DirectDraw driver. "},
    {DDERR_INVALIDMODE, "DirectDraw does not support the requested mode. "},
    {DDERR_INVALIDOBJECT,
     "DirectDraw was handed a pointer that is not a valid DirectDraw object. "},
    {DDERR_INVALIDPARAMS, "One or more of the parameters passed to the method are incorrect. "},
    {DDERR_INVALIDPIXELFORMAT, "The pixel format given is not valid. "},
    {DDERR_INVALIDPOSITION,
     "The overlay can no longer be shown at its position on the destination surface. "},
    {DDERR_INVALIDRECT, "The given rectangle is not valid. "},
    {DDERR_INVALIDSTREAM, "The data in the given stream is not valid. "},
    {DDERR_INVALIDSURFACETYPE,
     "The surface is not of the type that the requested operation works on. "},
    {DDERR_LOCKEDSURFACES,
     "The operation cannot be carried out while one or more surfaces are locked. "},
    {DDERR_MOREDATA, "The data available is larger than the buffer given to hold it. "},
    {DDERR_NEWMODE,
     "New for DirectX 7.0. When IDirectDraw7::StartModeTest is called with the "
     "DDSMT_ISTESTREQUIRED flag, it may return this value to denote that some or all of "
     "the resolutions can and should be tested. IDirectDraw7::EvaluateMode returns this "
     "value to indicate that the test has switched to a new display mode. "},
    {DDERR_NO3D, "There is no 3-D hardware and no 3-D emulation. "},
    {DDERR_NOALPHAHW,
     "The operation cannot be carried out, because no hardware for alpha blending is "
     "present or available. "},
    {DDERR_NOBLTHW, "There is no blitter hardware. "},
    {DDERR_NOCLIPLIST, "There is no clip list to return. "},
    {DDERR_NOCLIPPERATTACHED, "The surface has no DirectDrawClipper object attached to it. "},
    {DDERR_NOCOLORCONVHW,
     "The operation cannot be carried out, because no color-conversion hardware is "
     "present or available. "},
    {DDERR_NOCOLORKEY, "The surface has no color key at present. "},
    {DDERR_NOCOLORKEYHW,
     "The operation cannot be carried out, because the hardware has no support for a "
     "destination color key. "},
    {DDERR_NOCOOPERATIVELEVELSET,
     "A creation method was called before the cooperative level had been set with "
     "IDirectDraw7::SetCooperativeLevel. "},
    {DDERR_NODC, "No device context (DC) has been obtained for this surface. "},
    {DDERR_NODDROPSHW, "There is no hardware for DirectDraw raster operations (ROPs). "},
    {DDERR_NODIRECTDRAWHW,
     "A DirectDraw object that uses only hardware cannot be created, because the display "
     "driver supports no hardware acceleration. "},
    {DDERR_NODIRECTDRAWSUPPORT, "The current display driver does not support DirectDraw. "},
    {DDERR_NODRIVERSUPPORT,
     "New for DirectX 7.0. Testing cannot proceed because the display adapter driver does "
     "not enumerate refresh rates. "},
    {DDERR_NOEMULATION, "There is no software emulation for the operation. "},
    {DDERR_NOEXCLUSIVEMODE,
     "The operation requires the application to have exclusive mode, but the application "
     "does not have exclusive mode. "},
    {DDERR_NOFLIPHW, "The hardware does not support flipping visible surfaces. "},
    {DDERR_NOFOCUSWINDOW,
     "A device window cannot be created or set before a focus window has been set. "},
    {DDERR_NOGDI, "There is no GDI. "},
    {DDERR_NOHWND,
     "Clipper notification needs a window handle (HWND), or no window handle has been set "
     "as the window of the cooperative level. "},
    {DDERR_NOMIPMAPHW,
     "The operation cannot be carried out, because no texture-mapping hardware that "
     "supports mipmaps is present or available. "},
    {DDERR_NOMIRRORHW,
     "The operation cannot be carried out, because no hardware for mirroring is present "
     "or available. "},
    {DDERR_NOMONITORINFORMATION,
     "New for DirectX 7.0. Testing cannot proceed because the monitor has no associated "
     "EDID data. "},
    {DDERR_NONONLOCALVIDMEM, "Nonlocal video memory was requested from a device that has none. "},
    {DDERR_NOOPTIMIZEHW, "The device has no support for optimized surfaces. "},
    {DDERR_NOOVERLAYDEST,
     "IDirectDrawSurface7::GetOverlayPosition was called on an overlay that has not yet "
     "been given a destination with IDirectDrawSurface7::UpdateOverlay. "},
    {DDERR_NOOVERLAYHW,
     "The operation cannot be carried out, because no overlay hardware is present or "
     "available. "},
    {DDERR_NOPALETTEATTACHED, "The surface has no palette object attached to it. "},
    {DDERR_NOPALETTEHW, "The hardware has no support for 16-color or 256-color palettes. "},
    {DDERR_NORASTEROPHW,
     "The operation cannot be carried out, because no hardware for the requested raster "
     "operation is present or available. "},
    {DDERR_NOROTATIONHW,
     "The operation cannot be carried out, because no rotation hardware is present or "
     "available. "},
    {DDERR_NOSTEREOHARDWARE, "No stereo hardware is present or available. "},
    {DDERR_NOSTRETCHHW,
     "The operation cannot be carried out, because the hardware has no support for "
     "stretching. "},
    {DDERR_NOSURFACELEFT,
     "No surface for the left eye is available, because the hardware has no support for "
     "stereo surfaces. "},
    {DDERR_NOT4BITCOLOR,
     "The operation needs a 4-bit color palette, and the DirectDrawSurface object does "
     "not use one. "},
    {DDERR_NOT4BITCOLORINDEX,
     "The operation needs a 4-bit color index palette, and the DirectDrawSurface object "
     "does not use one. "},
    {DDERR_NOT8BITCOLOR,
     "The operation needs an 8-bit color palette, and the DirectDrawSurface object does "
     "not use one. "},
    {DDERR_NOTAOVERLAYSURFACE,
     "An overlay method was called on a surface that is not an overlay surface. "},
    {DDERR_NOTEXTUREHW,
     "The operation cannot be carried out, because no texture-mapping hardware is present "
     "or available. "},
    {DDERR_NOTFLIPPABLE, "An attempt was made to flip a surface that cannot be flipped. "},
    {DDERR_NOTFOUND, "The requested item could not be found. "},
    {DDERR_NOTINITIALIZED,
     "An attempt was made to call an interface method of a DirectDraw object created by "
     "CoCreateInstance before the object was initialized. "},
    {DDERR_NOTLOADED, "The optimized surface has not yet been given any memory. "},
    {DDERR_NOTLOCKED, "The surface cannot be unlocked, because it is not locked. "},
    {DDERR_NOTPAGELOCKED, "The surface cannot be page-unlocked, because it holds no page locks. "},
    {DDERR_NOTPALETTIZED, "The surface in use does not have a palette-indexed pixel format. "},
    {DDERR_NOVSYNCHW,
     "There is no hardware support for vertical blank\x96"
     "synchronized operations. "},
    {DDERR_NOZBUFFERHW,
     "A depth buffer cannot be created in display memory, and a blit that uses one cannot "
     "be carried out, because the hardware has no support for depth buffers. "},
    {DDERR_NOZOVERLAYHW,
     "The overlays cannot be ordered by depth, because the hardware has no support for "
     "the z-order of overlays. "},
    {DDERR_OUTOFCAPS, "The hardware that the operation needs has already been given out. "},
    {DDERR_OUTOFMEMORY, "DirectDraw does not have enough memory to perform the operation. "},
    {DDERR_OUTOFVIDEOMEMORY,
     "DirectDraw does not have enough display memory to perform the operation. "},
    {DDERR_OVERLAPPINGRECTS,
     "The source and destination rectangles lie on the same surface and overlap. "},
    {DDERR_OVERLAYCANTCLIP, "The hardware has no support for clipping overlays. "},
    {DDERR_OVERLAYCOLORKEYONLYONEACTIVE,
     "Only one color key can be active on an overlay at a time. "},
    {DDERR_OVERLAYNOTVISIBLE,
     "IDirectDrawSurface7::GetOverlayPosition was called on an overlay that is hidden. "},
    {DDERR_PALETTEBUSY, "Access to the palette is refused, because another thread has locked it. "},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "This process has already created a primary surface. "},
    {DDERR_REGIONTOOSMALL,
     "The region given to IDirectDrawClipper::GetClipList is too small to hold the clip "
     "list. "},
    {DDERR_SURFACEALREADYATTACHED,
     "The surface is already attached to the surface it was to be attached to. "},
    {DDERR_SURFACEALREADYDEPENDENT,
     "The surface already depends on the surface it was to be made dependent on. "},
    {DDERR_SURFACEBUSY, "Access to the surface is refused, because another thread has locked it. "},
    {DDERR_SURFACEISOBSCURED, "Access to the surface is refused, because the surface is covered. "},
    {DDERR_SURFACELOST,
     "Access to the surface is refused because the surface memory is gone. Call the "
     "IDirectDrawSurface7::Restore method on this surface to restore the memory "
     "associated with it. "},
    {DDERR_SURFACENOTATTACHED, "The requested surface is not attached. "},
    {DDERR_TESTFINISHED,
     "New for DirectX 7.0. When returned by the IDirectDraw7::StartModeTest method, this "
     "value means that no test could be initiated because all the resolutions chosen for "
     "testing already have refresh rate information in the registry. When returned by "
     "IDirectDraw7::EvaluateMode, the value means that DirectDraw has completed a refresh "
     "rate test. "},
    {DDERR_TOOBIGHEIGHT, "The requested height is larger than DirectDraw can provide. "},
    {DDERR_TOOBIGSIZE,
     "The requested size is larger than DirectDraw can provide, although the height and "
     "the width are each acceptable on their own. "},
    {DDERR_TOOBIGWIDTH, "The requested width is larger than DirectDraw can provide. "},
    {DDERR_UNSUPPORTED, "The operation is not supported. "},
    {DDERR_UNSUPPORTEDFORMAT, "DirectDraw does not support the requested pixel format. "},
    {DDERR_UNSUPPORTEDMASK,
     "DirectDraw does not support the color bit masks of the requested pixel format. "},
    {DDERR_UNSUPPORTEDMODE, "The display is in a mode that is not supported. "},
    {DDERR_VERTICALBLANKINPROGRESS, "A vertical blank is taking place. "},
    {DDERR_VIDEONOTACTIVE, "The video port is not running. "},
    {DDERR_WASSTILLDRAWING,
     "The previous blit operation that is transferring information to or from this "
     "surface is incomplete. "},
    {DDERR_WRONGMODE,
     "The surface was created in another display mode and cannot be restored in this one. "},
    {DDERR_XALIGN,
     "The horizontal position of the given rectangle is not on the boundary that the "
     "hardware requires. "},
};
